// The arithmetic evaluator: every line ends with a result or the failure
// value, never a hang or a crash.
#include "services/patterns/evaluator.h"
#include "fuzz/fuzz_check.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0; // calculation lines are short; longer ones only cost time
    static rg_TovrinShuZhiBiaoDaShiYunSuanLei evaluator;
    Text line = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const double value = evaluator.Evaluate(line);
    FUZZ_CHECK(std::isfinite(value));
    return 0;
}

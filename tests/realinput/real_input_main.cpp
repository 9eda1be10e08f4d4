// The main of the tests that give the program real X input: each run of this
// program (ctest runs one test a process) gets an X server and a window
// manager of its own before the application object exists, so that tests
// running beside each other never take the pointer or the keyboard focus
// from one another.
#include "tests/realinput/private_display.h"
#include "tests/support/test_program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Whether the run only lists the tests (as ctest does to find them), which
// needs no display.
bool ListsTestsOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    PrivateDisplay display;
    if (!ListsTestsOnly(argc, argv)) {
        if (display.Start()) {
            setenv("DISPLAY", display.Name().c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
        } else {
            // The tests say so and fail; the application runs offscreen.
            PrivateDisplayProblem() = display.Problem();
            std::fprintf(stderr, "no display of the tests' own: %s\n", display.Problem().c_str());
            display.Stop();
            unsetenv("DISPLAY");
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
    }
    const int result = RunTestProgram(argc, argv);
    display.Stop();
    return result;
}

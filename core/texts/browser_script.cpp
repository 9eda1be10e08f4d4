#include "core/texts/browser_script.h"

#include "core/texts/escaping.h"

Text RunBrowserScriptForText(
    BrowserBox& browser, const Text& script, int32_t keepQuotes, ScriptStatus* status)
{
    // Without a web view nothing runs and the answer is empty (NoWebView).
    Text result = browser.ExecuteScriptSync(script, 500, status);
    UnescapeScriptText(result, 0);
    // Nothing checks that these are quotes: a caller that reads a value other
    // than a string asks to keep them.
    if (keepQuotes == 0 && result.size() > 1)
        result = result.mid(1, result.size() - 2);
    return result;
}

#pragma once
// Reading an editor page's answer to a script as plain text.
#include "platform/browser_box.h"
#include "platform/runtime_types.h"

// Runs the script in the browser (waiting at most 500 ms while events keep
// flowing), undoes the JSON escapes of its answer and, with keepQuotes 0,
// drops the answer's first and last character (the quotes of a string) when
// it has more than one. Every failure gives an empty text; status, when
// given, tells a real answer (ScriptStatus::Answered, possibly an empty
// string) from none: no web view, a null or failed script, or no answer in
// time. A caller that stores the answer must check it.
Text RunBrowserScriptForText(
    BrowserBox& browser, const Text& script, int32_t keepQuotes, ScriptStatus* status = nullptr);

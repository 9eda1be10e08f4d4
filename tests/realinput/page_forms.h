#pragma once
// Broken or slow forms of the Markdown page, put into the program folder in
// place of its script, for the tests of opens that wait for such a page; each
// on a quiet machine or on a core shared with busy loops.
#include "platform/runtime_types.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// The sample store's Markdown note, whose page the forms replace.
inline const Text MarkdownNote = QStringLiteral("Calvenor\\MD");

struct PageForm {
    const char* name;
    const char* script; // what stands in the program folder's editor/md.js
    bool noPageFile = false; // editor/md.html removed
};

struct PageFormCase {
    PageForm page;
    bool busy;
};

inline void PrintTo(const PageFormCase& step, std::ostream* out)
{
    *out << step.page.name << (step.busy ? " on a busy core" : "");
}

// The case's name in the test's own: the form's, and "OnABusyCore".
inline std::string PageFormCaseName(const ::testing::TestParamInfo<PageFormCase>& info)
{
    return std::string(info.param.page.name) + (info.param.busy ? "OnABusyCore" : "");
}

// The main window's calls into the two editor pages: loading a page and
// waiting for it, setting and reading its document, its mode and its
// selection.
#include "app/mainwindow/main_window.h"

#include "app/editors/selection_sync.h"

#include "core/globals/title_tip.h"
#include "core/texts/browser_script.h"
#include "core/texts/escaping.h"
#include "core/texts/html_filter.h"
#include "platform/message_loop.h"
#include "services/json/lenient_json.h"

#include <QWebEnginePage>
#include <QWebEngineView>

namespace {
Text PageObject(int32_t type)
{
    return type == 1 ? QStringLiteral("window.HtmlEditor.") : QStringLiteral("window.MarkdownEditor.");
}
} // namespace

Text rg_ZhuChuangKouLei::EditorPageAddress(int32_t type) const
{
    return ProgramFolderPath
        + (type == 1 ? QStringLiteral("editor\\html.html") : QStringLiteral("editor\\md.html"));
}

// A whole document takes longer to pass than a short answer: allow 500 ms
// and one more for every thousand characters.
int32_t rg_ZhuChuangKouLei::DocumentScriptLimitMs(qsizetype length) const
{
    return int32_t(qMin<qsizetype>(500 + length / 1000, 60000));
}

bool rg_ZhuChuangKouLei::LoadWebEditor(const Text& text, int32_t type)
{
    BrowserBox& browser = WebEditorBrowser(type);
    int32_t& ready = WebPageReadyFlag(type);
    if (!ready) {
        if (!browser.HasWebView()) {
            browser.CreateWebView();
            QObject::connect(browser.WebView()->page(), &QWebEnginePage::renderProcessTerminated, this,
                [this, type](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                    if (status != QWebEnginePage::NormalTerminationStatus)
                        OnPageCrashed(type);
                });
        }
        browser.SetAddress(EditorPageAddress(type));
        const Text script = PageObject(type) + QStringLiteral("isReady();");
        const int64_t start = GetTickCount64Ms();
        while (RunBrowserScriptForText(browser, script, 0) != QStringLiteral("1")) {
            if (GetTickCount64Ms() - start > PageReadyLimitMs) {
                TellUserOnce(QStringLiteral("编辑页面没有就绪，笔记没有打开：") + EditorPageAddress(type));
                return false;
            }
            WaitPumpingMessages(10, nullptr);
        }
        ready = 1;
        const int32_t mode = type == 1 ? HtmlEditorMode : MarkdownEditorMode;
        if (mode != 0)
            SetWebEditorMode(type, mode);
    }
    const Text script = PageObject(type)
        + (type == 1 ? QStringLiteral("setHTML('") : QStringLiteral("setMarkdown('"))
        + EscapeForScriptString(text) + QStringLiteral("');");
    ScriptStatus status = ScriptStatus::NoAnswer;
    browser.ExecuteScriptSync(script, DocumentScriptLimitMs(text.size()), &status);
    // setHTML and setMarkdown give no value; only a page that did not run the
    // call at all leaves the document unknown.
    if (status == ScriptStatus::NoAnswer || status == ScriptStatus::NoWebView) {
        TellUserOnce(QStringLiteral("编辑页面没有响应，笔记没有打开。"));
        return false;
    }
    return true;
}

Text rg_ZhuChuangKouLei::GetWebEditorText(int32_t type, ScriptStatus* status)
{
    const Text script = type == 1 ? QStringLiteral("window.HtmlEditor.getHTML();")
                                  : QStringLiteral("window.MarkdownEditor.getMarkdown();");
    return RunBrowserScriptForText(
        WebEditorBrowser(type), script, 0, status, DocumentScriptLimitMs(OpenTextLength));
}

int32_t rg_ZhuChuangKouLei::IsWebEditorAltMode(int32_t type, ScriptStatus* status)
{
    if (type != 1 && type != 2) {
        if (status)
            *status = ScriptStatus::NoValue;
        return 0;
    }
    const Text mode = RunBrowserScriptForText(
        WebEditorBrowser(type), PageObject(type) + QStringLiteral("getMode();"), 0, status);
    return mode != (type == 1 ? QStringLiteral("design") : QStringLiteral("split")) ? 1 : 0;
}

void rg_ZhuChuangKouLei::SetWebEditorMode(int32_t type, int32_t mode)
{
    const bool other = mode >= 1;
    const Text name = type == 1 ? (other ? QStringLiteral("source") : QStringLiteral("design"))
                                : (other ? QStringLiteral("editor-only") : QStringLiteral("split"));
    WebEditorBrowser(type).ExecuteScriptSync(
        PageObject(type) + QStringLiteral("setMode(\"") + name + QStringLiteral("\");"));
}

Text rg_ZhuChuangKouLei::SelectionHtmlToText(const Text& html)
{
    Text copy = html;
    FilterHtmlTags(copy, Text(), Text(), Text(), Text());
    return copy;
}

Text rg_ZhuChuangKouLei::GetWebSelectedText(int32_t type)
{
    BrowserBox& browser = WebEditorBrowser(type);
    if (type == 1 && IsWebEditorAltMode(1) == 0)
        return SelectionHtmlToText(
            RunBrowserScriptForText(browser, QStringLiteral("window.HtmlEditor.getSelectedText(true);"), 0));
    return RunBrowserScriptForText(browser, PageObject(type) + QStringLiteral("getSelectedText();"), 0);
}

Text rg_ZhuChuangKouLei::GetWebTextAfterCursor(int32_t type)
{
    BrowserBox& browser = WebEditorBrowser(type);
    if (type == 1 && IsWebEditorAltMode(1) == 0)
        return SelectionHtmlToText(RunBrowserScriptForText(
            browser, QStringLiteral("window.HtmlEditor.getTextAfterCursor(true);"), 0));
    return RunBrowserScriptForText(browser, PageObject(type) + QStringLiteral("getTextAfterCursor();"), 0);
}

Text rg_ZhuChuangKouLei::GetWebSelectionRangeText(int32_t type)
{
    return RunBrowserScriptForText(
        WebEditorBrowser(type), PageObject(type) + QStringLiteral("getSelectionRange();"), 1);
}

void rg_ZhuChuangKouLei::GetWebSelectionRange(int32_t type, int32_t& start, int32_t& end)
{
    rg_TovrinJSONLei json;
    json.ParseText(GetWebSelectionRangeText(type));
    start = json.GetInteger(QStringLiteral("start"));
    end = json.GetInteger(QStringLiteral("end"));
}

int32_t rg_ZhuChuangKouLei::GetWebSelectionStart(int32_t type)
{
    int32_t start = 0;
    int32_t end = 0;
    GetWebSelectionRange(type, start, end);
    return start;
}

void rg_ZhuChuangKouLei::SetWebSelectionRange(int32_t type, int32_t start, int32_t end, const Text& rangeText)
{
    const Text range = rangeText.isEmpty() ? SelectionRangeArgument(start, end) : rangeText;
    WebEditorBrowser(type).ExecuteScriptSync(
        PageObject(type) + QStringLiteral("setSelectionRange(") + range + QStringLiteral(");"));
}

// A crashed page forgets its document: it is loaded again and, when it held
// the open node, the node is read again from its file; nothing is saved from
// the crashed page.
void rg_ZhuChuangKouLei::OnPageCrashed(int32_t type)
{
    WebPageReadyFlag(type) = 0;
    const bool heldOpenNode = OpenNodeType == type && !OpenNodePath.isEmpty();
    if (heldOpenNode)
        OpenNodeFilled = 0;
    TellUserOnce(QStringLiteral("编辑页面意外退出，已重新载入，笔记文件保持原样。"));
    QMetaObject::invokeMethod(
        this,
        [this, type, heldOpenNode] {
            WebEditorBrowser(type).Navigate(EditorPageAddress(type));
            // A change of selection under way fills the editors itself.
            if (heldOpenNode && !switching_ && OpenNodeType == type && !OpenNodeFilled)
                ReopenOpenNode();
        },
        Qt::QueuedConnection);
}

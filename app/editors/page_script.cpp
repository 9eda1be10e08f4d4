// The main window's calls into the two editor pages go through its one
// WebEditorPages; here the window adds what the user is told when a page
// fails, and reopens the open node after a page crashed.
#include "app/mainwindow/main_window.h"

bool rg_ZhuChuangKouLei::LoadWebEditor(const Text& text, int32_t type, const Text& selection, bool opensNote)
{
    if (WebEditors.LoadWebEditor(text, type, selection, opensNote))
        return true;
    // A closing window gave up the wait itself.
    if (!WebEditors.WaitingStopped())
        TellUserOnce(TitleNotice::Case::NoteNotOpened, Texts.PageNotReady);
    return false;
}

// A page that was not ready in time for the open node, or whose open was
// given up, can take it now: the node opens, and the notice that it did not
// goes. A change of selection under way fills the editors itself; a close
// or an end under way does so when it is refused (EndingRefused).
void rg_ZhuChuangKouLei::OnPageReady(int32_t type)
{
    if (InNoteTransfer()) {
        AfterNoteTransfer([this, type] { OnPageReady(type); });
        return;
    }
    if (OpenNodeType != type || OpenNodePath.isEmpty() || OpenNodeFilled || ending_ != Ending::None)
        return;
    ReopenOpenNode();
    if (OpenNodeFilled)
        ClearOpenNotice();
}

void rg_ZhuChuangKouLei::OnPageAnswersAgain(int32_t type)
{
    AfterNoteTransfer([this, type] {
        // A note that did not go in while the page did not answer goes in now.
        if (OpenNodeType == type && !OpenNodePath.isEmpty() && !OpenNodeFilled
            && !WebEditors.IsPageHung(type)) {
            ReopenOpenNode();
            if (OpenNodeFilled)
                ClearOpenNotice();
            return;
        }
        if (OpenNodeType != type || !OpenNodeFilled || !LastSaveFailed || WebEditors.IsPageHung(type))
            return;
        Text path;
        SaveCurrentNode(path);
    });
}

Text rg_ZhuChuangKouLei::GetWebEditorText(int32_t type, ScriptStatus* status)
{
    return WebEditors.GetWebEditorText(type, status);
}

int32_t rg_ZhuChuangKouLei::IsWebEditorAltMode(int32_t type)
{
    return WebEditors.IsWebEditorAltMode(type);
}

void rg_ZhuChuangKouLei::SetWebEditorMode(int32_t type, int32_t mode)
{
    WebEditors.SetWebEditorMode(type, mode);
}

Text rg_ZhuChuangKouLei::GetWebSelectedText(int32_t type)
{
    return WebEditors.GetWebSelectedText(type);
}

Text rg_ZhuChuangKouLei::GetWebTextAfterCursor(int32_t type)
{
    return WebEditors.GetWebTextAfterCursor(type);
}

Text rg_ZhuChuangKouLei::GetWebSelectionRangeText(int32_t type)
{
    return WebEditors.GetWebSelectionRangeText(type);
}

void rg_ZhuChuangKouLei::GetWebSelectionRange(int32_t type, int32_t& start, int32_t& end)
{
    WebEditors.GetWebSelectionRange(type, start, end);
}

int32_t rg_ZhuChuangKouLei::GetWebSelectionStart(int32_t type)
{
    return WebEditors.GetWebSelectionStart(type);
}

void rg_ZhuChuangKouLei::SetWebSelectionRange(int32_t type, int32_t start, int32_t end, const Text& rangeText)
{
    WebEditors.SetWebSelectionRange(type, start, end, rangeText);
}

void rg_ZhuChuangKouLei::TellPageCrashed()
{
    // Over whatever the title told (a page that hung and then went took its
    // edit with it), and past the next note's open: what was typed into the
    // page since the last save is gone, which only this notice says.
    TellUser(
        TitleNotice::Case::PageCrashed, QStringLiteral("编辑页面意外退出，已重新载入，笔记文件保持原样。"));
}

// A lost page (crashed, or gone to another address) forgets its document:
// nothing is saved from it, and when it held the open node the node is read
// again from its file (the page loads again on the way).
void rg_ZhuChuangKouLei::OnPageCrashed(int32_t type)
{
    const bool heldOpenNode = OpenNodeType == type && !OpenNodePath.isEmpty();
    if (heldOpenNode)
        OpenNodeFilled = 0;
    TellPageCrashed();
    // Once the transfer under way (if any) is over: a change of selection
    // may have filled the editor with its note meanwhile.
    if (heldOpenNode)
        AfterNoteTransfer([this, type] {
            if (OpenNodeType == type && !OpenNodePath.isEmpty() && !OpenNodeFilled)
                ReopenOpenNode();
        });
}

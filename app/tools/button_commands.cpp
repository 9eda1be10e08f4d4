// The commands of the main window's buttons, on the left and the right
// click: panels, always on top, the notification-area icon, adding and
// deleting nodes, the open node's content, the find box and the help box.
#include "app/mainwindow/main_window.h"

#include "core/globals/program_globals.h"
#include "core/globals/title_tip.h"
#include "dialogs/input_box.h"
#include "dialogs/message_box.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/system_message_box.h"
#include "platform/window_helpers.h"
#include "widgets/windows/title_helpers.h"

#include <QUrl>
#include <QWebEngineView>

namespace {
constexpr int32_t ControlKey = 0x11;

// The page about the program that comes in the program folder: what the
// program is, its version and licence, where new versions come from.
const Text AboutPageName = QStringLiteral("关于.html");
// Where a distributor puts the address of a page of their own, in the
// settings file.
const Text HomePageSection = QStringLiteral("主界面");
const Text HomePageKey = QStringLiteral("软件主页地址");
// The contact section of the about page, as the contact button shows it.
const Text ContactText
    = QStringLiteral("使用中的问题和建议，请告诉向你提供这份软件的分发者；新版本也从那里获得。");
constexpr int32_t ContactFontSize = 15; // as the program's other notices
} // namespace

Text rg_ZhuChuangKouLei::HomePageAddress() const
{
    const Text address = ProgramConfig.GetValue(HomePageSection, HomePageKey, Text()).trimmed();
    if (!address.isEmpty())
        return address;
    return QUrl::fromLocalFile(ToNativePath(ProgramFolderPath + AboutPageName)).toString();
}

int32_t rg_ZhuChuangKouLei::OnButtonClick(QObject* sender, int32_t flag)
{
    if (sender == &PreviewButton) {
        RefreshPreview();
        ShowActiveEditor();
        return 0;
    }
    const std::pair<rg_TovrinAnNiu1*, QWidget*> panels[] = { { &FindPanelButton, &FindPanel },
        { &ReadAloudButton, &ReadAloudPanel }, { &FontButton, &FontPanel } };
    for (const auto& [toggle, panel] : panels) {
        if (sender != toggle)
            continue;
        if (toggle->Checked) {
            LayOutControls(1);
            panel->show();
            if (toggle == &FindPanelButton)
                FindTextCombo.setFocus();
            else if (toggle == &ReadAloudButton)
                FillVoiceList();
            else
                FillFontList();
        } else {
            panel->hide();
            LayOutControls(1);
        }
        return 0;
    }

    if (sender == &TrayButton) {
        ShowTrayIcon(TrayButton.Checked != 0);
    } else if (sender == &TopMostButton) {
        const bool visible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, TopMostButton.Checked != 0);
        if (visible)
            show();
    } else if (sender == &HelpButton) {
        ShowInputBox(HelpText.isEmpty() ? ProductDescription : HelpText, Text(), Text(), nullptr, Text(),
            Text(), Text(), nullptr);
    } else if (sender == &HomePageButton || sender == &MakerLogoButton) {
        Text address = HomePageAddress();
        OpenUrlOrPath(address);
    } else if (sender == &ContactButton) {
        ShowInfoBoxEx(ContactText, int32_t(MessageBoxFlags::IconInformation), QStringLiteral("信息:"), Text(),
            nullptr, ContactFontSize);
    } else if (sender == &NewTextNodeButton) {
        AddNodeFromButton(0, flag);
    } else if (sender == &NewHtmlNodeButton) {
        AddNodeFromButton(1, flag);
    } else if (sender == &NewMarkdownNodeButton) {
        AddNodeFromButton(2, flag);
    } else if (sender == &DeleteButton) {
        NoteStore.DeleteNode(0);
    } else if (sender == &ClearContentButton || sender == &PasteContentButton) {
        // A read-only note keeps its text; the title tells why again.
        if (!OpenNodeReadOnlyReason.isEmpty()) {
            ShowTitleCountdownTip(OpenNodeReadOnlyReason, Text());
            return 0;
        }
        ReplaceOpenNoteText(sender == &PasteContentButton ? GetClipboardText() : Text());
    } else if (sender == &CopyContentButton) {
        if (PendingNodeType == 0)
            SetClipboardText(PlainEditor.text());
        else if (PendingNodeType == 1 || PendingNodeType == 2) {
            // A page that gave no document leaves the clipboard as it was.
            ScriptStatus status = ScriptStatus::NoAnswer;
            const Text text = GetWebEditorText(PendingNodeType, &status);
            if (status == ScriptStatus::Answered)
                SetClipboardText(text);
            else
                ShowTitleCountdownTip(Texts.PageGaveNoDocument, Text());
        }
    } else if (sender == &PasteFindTextButton) {
        FindTextCombo.SelectByText(GetClipboardText());
    } else if (sender == &FindMenuButton) {
        ShowButtonMenu(sender);
    } else if (sender == &BackupButton) {
        BackupNotes(1);
    } else if (sender == &FindInContentButton) {
        FindInOpenEditorCommand(&FindInContentButton, flag);
    } else if (sender == &FindInNamesButton) {
        FindInNotesCommand(&FindInNamesButton, flag, 0);
    } else if (sender == &FindButton) {
        FindInNotesCommand(&FindButton, flag, 1);
    } else if (sender == &StartReadingButton) {
        StartOrPauseReading();
    } else if (sender == &StopReadingButton) {
        StopReading(flag == 0);
    }
    return 0;
}

void rg_ZhuChuangKouLei::ReplaceOpenNoteText(Text text)
{
    if (PendingNodeType == 0) {
        // The plain editor's own line breaks, as Ctrl+V gives.
        PlainEditor.UseOwnLineBreaks(text);
        SetPlainText(&text, 0, true);
        if (!PreviewButton.Checked)
            PlainEditor.setFocus();
    } else if (PendingNodeType == 1 || PendingNodeType == 2) {
        // The text goes into the page as a note's would: a wait for a page
        // that is not ready lets nothing else open a note meanwhile.
        NoteTransfer transfer(*this, NoteTransfer::Kind::Command);
        ScriptStatus status = ScriptStatus::NoValue;
        if (!WebEditors.ReplaceWebEditorText(text, PendingNodeType, &status)) {
            // A page that holds no note (it was not ready) takes the text as
            // the open note's, changed from its file, so that the save
            // writes it: there is nothing to take back. A page without the
            // edit takes it into the note it holds. One that gave no answer
            // (hung or lost) is left as it is.
            const bool opensNote = status == ScriptStatus::NoWebView && OpenNodeType == PendingNodeType
                && !OpenNodePath.isEmpty() && OpenNodeReadOnlyReason.isEmpty();
            if ((status == ScriptStatus::NoWebView || status == ScriptStatus::NoValue)
                && LoadWebEditor(text, PendingNodeType, Text(), opensNote) && opensNote) {
                OpenNodeFilled = 1;
                OpenNodeToken = WebEditors.NoteToken(OpenNodeType);
                WebNoteFileAsOpened = 0;
                ClearOpenNotice();
            }
            // The user's edit was not made: the title says so until an edit
            // is saved.
            if (status == ScriptStatus::NoAnswer)
                TellUser(TitleNotice::Case::TypingNotTaken, Texts.EditNotMade);
        } else if (!PreviewButton.Checked) {
            if (QWebEngineView* view = WebEditorBrowser(PendingNodeType).WebView())
                view->setFocus();
        }
    }
    ArmAutoSave();
}

int32_t rg_ZhuChuangKouLei::OnButtonRightClick(QObject* sender)
{
    if (sender == &CalculateButton) {
        ShowButtonMenu(sender);
    } else if (sender == &StartReadingButton) {
        SaveReadingToWaveFile();
    } else if (sender == &FindButton || sender == &FindInNamesButton || sender == &FindInContentButton
        || sender == &NewTextNodeButton || sender == &NewMarkdownNodeButton || sender == &NewHtmlNodeButton) {
        OnButtonClick(sender, 1);
    } else if (sender == &DeleteButton) {
        NoteStore.DeleteNode(1);
    }
    return 0;
}

void rg_ZhuChuangKouLei::AddNodeFromButton(int32_t type, int32_t flag)
{
    const bool ctrl = IsKeyDown(ControlKey);
    const int32_t position = flag == 0 ? (ctrl ? 0 : 1) : (ctrl ? 2 : 3);
    const int32_t item = NoteStore.AddNodeAtSelection(type, position);
    if (item >= 0)
        NoteTreeBox.SelectItem(item);
    if (type != 0)
        NewNodeTypePanel.hide();
    TreeSaveTimer.SetInterval(1000);
}

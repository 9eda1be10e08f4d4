/*
 * Builds and runs a window for entering text. Prepare takes in the starting text and fills the
 * list, ShowOn creates the window and calls OnShown to load the field, and button clicks then
 * reach OnCommand. StoredText is the shared reference: restoring copies it back, OnClosing
 * compares the field with it, and OnDestroyed hands it to the caller after a confirmed close. The
 * user's own instructions sit in the list above a separator item, and SaveOwnInstructions rebuilds
 * the stored string from them. ShowInputBox has the box made on the user-interface thread and
 * waits for its result.
 */
#include "dialogs/input_box.h"

#include "core/files/dropped_paths.h"
#include "core/files/encodings.h"
#include "core/files/file_dialog.h"
#include "core/globals/program_globals.h"
#include "core/texts/text_utils.h"
#include "dialogs/dialog_wait.h"
#include "dialogs/message_beep.h"
#include "dialogs/message_box.h"
#include "platform/clipboard.h"
#include "platform/colours.h"
#include "platform/dpi_scale.h"
#include "platform/files.h"
#include "platform/system_message_box.h"
#include "platform/virtual_keys.h"
#include "platform/window_helpers.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>

const Text PickListSeparator = QStringLiteral("===== 列表分割线 =====");
const Text OwnInstructionSeparator = QStringLiteral("===== 提示词 =====");

namespace {

// Marks the border in the pick list: own instructions stand above this item, ready-made ones below
// it.
const Text SeparatorItem = QStringLiteral("[-]");
const Text OwnLabel = QStringLiteral("【自定义】");
const Text OpenBracket = QStringLiteral("【");
const Text CloseBracket = QStringLiteral("】");
const Text ImportFilter
    = QStringLiteral("文本文件(*.txt)|*.txt|网页文件(*.htm;*.html)|*.htm;*.html|全部文件(*.*)|*.*");

// Texts longer than this are shown without wrapping: wrapping them would
// keep the editor busy for too long.
constexpr qsizetype LongestWrappedText = 5242880;

// The item shown in the pick list for an own instruction.
Text OwnItemText(const Text& instruction)
{
    // A text that brings its own label keeps it: "abc" becomes "【自定义】abc", while "【译】abc" stays as
    // it is.
    return instruction.startsWith(OpenBracket) ? instruction : OwnLabel + instruction;
}

// Whether decoded file text is text rather than binary data read as text:
// no NUL, no broken surrogate pair, and almost no control characters.
bool LooksLikeText(const Text& text)
{
    qsizetype controls = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == 0)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text.at(i + 1).unicode()))
                return false;
            // Steps over the low half as well; otherwise the next turn would meet it alone and
            // reject a valid pair.
            ++i;
            continue;
        }
        if (QChar::isLowSurrogate(c))
            return false;
        const bool allowedControl = c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == 0x1A;
        // U+FFFD is the character decoders put in place of bytes they cannot decode, so it counts
        // against the text like a control character.
        if ((c < 0x20 && !allowedControl) || c == 0xFFFD || (c >= 0x7F && c < 0xA0))
            ++controls;
    }
    // At most one control per hundred UTF-16 units passes: 200 units may hold 2, but 3 fail
    // because 300 > 200. Below 100 units a single one is too many, and an empty text passes.
    return controls * 100 <= text.size();
}

} // namespace

Text StripInstructionLabel(const Text& text, bool ownOnly)
{
    // The cut is made after the first closing bracket. With ownOnly, "【自定义】abc" gives "abc" but
    // "【译】abc" stays whole, so a label chosen by the user survives saving.
    if (text.startsWith(OpenBracket) && text.contains(CloseBracket) && (!ownOnly || text.contains(OwnLabel)))
        return text.mid(text.indexOf(CloseBracket) + CloseBracket.size());
    return text;
}

bool ReadImportedText(const Text& path, Text& text)
{
    // Cleared first, so that each failing return leaves the caller an empty text and not an old
    // one.
    text.clear();
    const QFileInfo info(ToNativePath(path));
    if (!FileExists(path) || !info.isReadable())
        return false;
    Text encoding;
    bool hasBom = false;
    text = ReadTextFile(path, encoding, hasBom);
    if (text.isEmpty() && info.size() > 0)
        return false; // nothing came back from a file that has bytes
    if (!LooksLikeText(text)) {
        text.clear();
        return false;
    }
    return true;
}

rg_TovrinShuRuKuangLei::rg_TovrinShuRuKuangLei()
{
    PromptMeasure.setVisible(false);
}

rg_TovrinShuRuKuangLei::~rg_TovrinShuRuKuangLei()
{
    // Gives up this object's hold on the token the event handlers were bound with while the member
    // controls still exist; those handlers capture this.
    eventTarget_.reset();
}

void rg_TovrinShuRuKuangLei::DescribeFields(FieldList& f)
{
    Base::DescribeFields(f);
    f.Add("OwnInstructions", OwnInstructions).Add("SettingsSection", SettingsSection);
    f.Add("Editable", Editable).Add("Result", Result).Add("Closed", Closed);
    f.Add("RestoreButton", RestoreButton).Add("ClearButton", ClearButton).Add("PasteButton", PasteButton);
    f.Add("ImportContentsButton", ImportContentsButton).Add("ImportPathsButton", ImportPathsButton);
    f.Add("DoneButton", DoneButton).Add("PromptMeasure", PromptMeasure).Add("CancelButton", CancelButton);
    f.Add("AddButton", AddButton).Add("DeleteButton", DeleteButton).Add("ModifyButton", ModifyButton);
    f.Add("Suppress", Suppress);
}

int32_t rg_TovrinShuRuKuangLei::GetDesignWidth()
{
    return RoundByDpi(884);
}

int32_t rg_TovrinShuRuKuangLei::GetDesignHeight()
{
    return RoundByDpi(610);
}

void rg_TovrinShuRuKuangLei::CreateControls()
{
    // Coordinates here are design units scaled by the DPI. LayOut later moves most of the
    // controls, so their positions are only starting values, but the button sizes and the list
    // height set here are kept.
    auto r = [](int32_t v) { return RoundByDpi(v); };
    const int32_t face = SystemButtonFaceColour();
    const Text buttonFont = QStringLiteral("微软雅黑, 16, 0, 0, 0, 0, 0");

    SpareField.setParent(this);
    SpareField.setGeometry(r(526), r(178), r(304), r(144));
    SetControlFontSpec(SpareField, QStringLiteral("微软雅黑, 13, 0, 0, 0, 0, 0"));

    TextField.CreateWindow(this, r(3), r(55), r(480), r(184));
    TextField.setFrameShape(QFrame::StyledPanel);
    TextField.SetFontSpec(QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0"));
    // Wrapping is on at the start; OnShown switches it off for texts longer than
    // LongestWrappedText.
    TextField.SetWrapMode(2);
    TextField.FilesDropped.Bind(eventTarget_, [this](InputTextField*, const TextArray& paths) {
        OnFilesDropped(paths);
        return 0;
    });

    ToolBar.setParent(this);
    ToolBar.setGeometry(r(10), r(339), r(595), r(51));

    // Each button is made here, so all clicks arrive in OnCommand, which tells the buttons apart
    // by address. Icon 0 or an empty font leaves that setting untouched.
    auto button = [&](rg_TovrinAnNiu1& b, QWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h,
                      const Text& caption, int32_t icon, const Text& font) {
        b.ParentBackColour = face;
        if (!font.isEmpty())
            b.SetFont(font);
        b.SetCaption(caption);
        if (icon != 0)
            b.SetIcon(icon);
        b.CreateWindow(parent, r(x), r(y), r(w), r(h));
        // The event hands over the base type; the cast holds because this handler is bound to
        // rg_TovrinAnNiu1 objects only.
        b.Click.Bind(eventTarget_, [this](rg_TovrinBuJuQi* source) {
            OnCommand(static_cast<rg_TovrinAnNiu1*>(source));
            return 0;
        });
    };
    // The five tool buttons are children of ToolBar: their coordinates are relative to it, and
    // they move and hide with it.
    button(RestoreButton, &ToolBar, 0, 0, 96, 45, QStringLiteral("恢复"), 537, buttonFont);
    button(ClearButton, &ToolBar, 101, 0, 96, 45, QStringLiteral("清空"), 538, buttonFont);
    button(PasteButton, &ToolBar, 202, 0, 96, 45, QStringLiteral("粘贴"), 539, buttonFont);
    button(ImportContentsButton, &ToolBar, 303, 0, 136, 45, QStringLiteral("导入内容"), 540, buttonFont);
    button(ImportPathsButton, &ToolBar, 445, 0, 136, 45, QStringLiteral("导入路径"), 541, buttonFont);
    button(DoneButton, this, 611, 339, 96, 45, QStringLiteral("完成"), 532, buttonFont);

    Prompt.setParent(this);
    Prompt.setGeometry(r(5), r(6), r(464), r(40));
    SetControlFontSpec(Prompt, QStringLiteral("微软雅黑, 12, 0, 0, 0, 0, 0"));
    Prompt.setWordWrap(true);
    Prompt.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Prompt.setToolTip(QStringLiteral("点击复制信息"));
    // QLabel has no click signal, so eventFilter catches the mouse press that copies the prompt.
    Prompt.installEventFilter(this);
    PromptMeasure.CreateWindow(this, r(493), r(86), r(136), r(32), false);
    // The font must match the label's, or LayOut would reserve the wrong height for the prompt.
    // Copy it only after the label's font has been set.
    PromptMeasure.setFont(Prompt.font());

    button(CancelButton, this, 714, 339, 96, 45, QStringLiteral("取消"), 534, buttonFont);

    PickList.SetIcon(542, 0);
    PickList.SetIcon(543, 1);
    PickList.CreateWindow(this, r(542), r(51), r(114), r(30));
    PickList.SelectionChanged.Bind(eventTarget_, [this](rg_TovrinZuGeKuang1*) {
        OnPickListSelected();
        return 0;
    });
    button(AddButton, this, 663, 51, 70, 30, QStringLiteral("添加"), 0, Text());
    button(DeleteButton, this, 817, 51, 70, 30, QStringLiteral("删除"), 0, Text());
    button(ModifyButton, this, 740, 51, 70, 30, QStringLiteral("修改"), 0, Text());
}

void rg_TovrinShuRuKuangLei::Prepare(const Text& initialText, const Text& prompt, const Text& title,
    const Text& pickListText, const Text& pickListCaption)
{
    // The text "-1" is a marker, not content: StoredText stays as it was and SpareField is not
    // hidden.
    if (initialText != QStringLiteral("-1")) {
        SpareField.hide();
        StoredText = initialText;
    }
    Prompt.setText(prompt);
    setWindowTitle(
        !title.isEmpty() ? title : (Editable != 0 ? QStringLiteral("输入：") : QStringLiteral("信息：")));
    // LayOut looks at the list's hidden state, so this choice also decides whether the list row
    // takes up space.
    const bool withList = !pickListText.isEmpty();
    PickList.SetListText(Text());
    PickList.setVisible(withList);
    for (rg_TovrinAnNiu1* b : { &AddButton, &DeleteButton, &ModifyButton })
        b->setVisible(withList);
    if (!withList)
        return;
    PickList.ShowNumbers = 1;
    // Empty parts are dropped, so two separators in a row do not produce a blank item.
    for (const Text& item : pickListText.split(PickListSeparator)) {
        if (!item.isEmpty())
            PickList.AddItem(item, int32_t(0x80000000), Text());
    }
    if (!SettingsSection.isEmpty()) {
        // The reads and writes below name only a key, so the section has to be selected first.
        ProgramConfig.CurrentSection = SettingsSection;
        OwnInstructions = ProgramConfig.GetText(QStringLiteral("自定义"), Text());
        // The flag is stored with the settings so that the conversion runs once; a second pass
        // would split instructions at their real line breaks.
        if (!ProgramConfig.GetBool(QStringLiteral("已转换"), false)) {
            // The older format kept one instruction per line, with "\n"
            // standing for a line break inside one.
            ProgramConfig.SetBool(QStringLiteral("已转换"), true);
            // Real line ends must become separators before the "\n" marks become line ends. In the
            // other order, the line breaks just restored inside an instruction would split it too.
            OwnInstructions.replace(QStringLiteral("\r\n"), OwnInstructionSeparator);
            OwnInstructions.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
            ProgramConfig.SetText(QStringLiteral("自定义"), OwnInstructions);
        }
    }
    if (!OwnInstructions.isEmpty()) {
        PickList.InsertItem(SeparatorItem, 0, Text());
        const TextArray own = OwnInstructions.split(OwnInstructionSeparator);
        // Each item goes in at index 0, so walking backwards keeps the stored order: for A and B
        // the list grows from "[-]" to B, "[-]" and then A, B, "[-]", with the ready-made items
        // after it.
        for (qsizetype i = own.size() - 1; i >= 0; --i) {
            if (!own[i].isEmpty())
                PickList.InsertItem(OwnItemText(own[i]), 0, Text());
        }
    }
    PickList.SelectItem(-1);
    if (!pickListCaption.isEmpty())
        PickList.SetCaption(pickListCaption);
}

void rg_TovrinShuRuKuangLei::ShowOn(QWidget* owner)
{
    if (owner == nullptr)
        owner = RegisteredMainWindow.data();
    OwnerForm = owner;
    CreateForm(owner,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint
            | Qt::CustomizeWindowHint);
    // The owner takes no clicks or keys while the box is open.
    setWindowModality(Qt::WindowModal);
    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        // The area's origin matters on a further screen: with x 1920, width 1920 and a box 884
        // wide, the box starts at 1920 + 518 = 2438.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    LayOut();
    show();
    raise();
    activateWindow();
    OnShown();
}

void rg_TovrinShuRuKuangLei::OnShown()
{
    // Fits the bar to its last button, 445 + 136 = 581 wide and 45 high at scale 1. This has to
    // precede LayOut below, which subtracts the bar's height from the text field.
    ToolBar.resize(ImportPathsButton.x() + ImportPathsButton.width(), ImportPathsButton.height());
    // Decided before the text is loaded, so a very long text is not wrapped even once.
    if (StoredText.size() > LongestWrappedText)
        TextField.SetWrapMode(0);
    TextField.SetText(StoredText);
    DoneButton.setVisible(Editable != 0);
    ToolBar.setVisible(Editable != 0);
    CancelButton.SetCaption(Editable != 0 ? QStringLiteral("取消") : QStringLiteral("关闭"));
    // Comes after SetText because a Scintilla document in read-only mode takes no changes.
    TextField.setReadOnly(Editable == 0);
    LayOut();
    TextField.setFocus(Qt::OtherFocusReason);
}

void rg_TovrinShuRuKuangLei::resizeEvent(QResizeEvent*)
{
    LayOut();
}

void rg_TovrinShuRuKuangLei::LayOut()
{
    const double s = DpiFactor();
    const int32_t m = int32_t(5 * s);
    const int32_t w = width();
    const int32_t h = height();
    // Resize events can call this before CreateControls has made the measuring window, and the
    // prompt's height cannot be found without it.
    if (w <= 0 || h <= 0 || !PromptMeasure.HasWindow())
        return;
    const int32_t promptWidth = w - 2 * m;
    // Everything below depends on this height: a longer prompt pushes the list row down and
    // shortens the text field.
    const int32_t promptHeight
        = MeasureWrappedTextHeight(Prompt.text(), w - 2 * m - 2, nullptr, &PromptMeasure, int32_t(0.8 * h))
        + int32_t(5 * s);
    Prompt.setGeometry(m, m, promptWidth, promptHeight);
    const int32_t promptBottom = m + promptHeight;

    QWidget* anchor = &Prompt;
    // isHidden reports an explicit hide even before the window is shown. isVisible would be false
    // for all children at that time, and the layout made before show() would leave out the row.
    if (!PickList.isHidden()) {
        const int32_t addWidth = AddButton.width();
        const int32_t listWidth = std::max(1, promptWidth - 3 * addWidth - m);
        PickList.setGeometry(m, promptBottom + m, listWidth, PickList.height());
        const int32_t top = PickList.y();
        // With width 884 at scale 1, m is 5 and the list is 874 - 210 - 5 = 659 wide. The buttons
        // start at 671, 740 and 809, overlapping by one pixel, and the last ends at 879, exactly m
        // from the right edge.
        AddButton.move(PickList.x() + PickList.width() + m + 2, top);
        ModifyButton.move(AddButton.x() + AddButton.width() - 1, top);
        DeleteButton.move(ModifyButton.x() + ModifyButton.width() - 1, top);
        anchor = &PickList;
    }
    const int32_t fieldTop = anchor->y() + anchor->height() + m;
    // The three margins lie above the field, between field and bar, and below the bar. In a small
    // window the height stays at least 1.
    const int32_t fieldHeight = h - 3 * m - anchor->y() - anchor->height() - ToolBar.height();
    TextField.setGeometry(m, fieldTop, promptWidth, std::max(1, fieldHeight));
    ToolBar.move(m, TextField.y() + TextField.height() + m);
    // The buttons are centred on the bar's line. A hidden bar still counts with its height, which
    // keeps room for the close button of a read-only box.
    const int32_t buttonTop = ToolBar.y() + (ToolBar.height() - CancelButton.height()) / 2;
    CancelButton.move(w - CancelButton.width() - m, buttonTop);
    DoneButton.move(CancelButton.x() - DoneButton.width() - 5, buttonTop);
}

void rg_TovrinShuRuKuangLei::Tell(const Text& message)
{
    SystemMessageBox(this, message, QStringLiteral("信息:"), MessageBoxFlags::Ok);
    TextField.setFocus(Qt::OtherFocusReason);
}

void rg_TovrinShuRuKuangLei::OnCommand(rg_TovrinAnNiu1* button)
{
    if (IsWindowDestroyed())
        return;
    if (button == &RestoreButton) {
        // StoredText is still the starting text here, since only DoneButton replaces it and that
        // closes the box.
        TextField.SetText(StoredText);
    } else if (button == &ClearButton) {
        TextField.SetText(Text());
    } else if (button == &PasteButton) {
        TextField.SetText(GetClipboardText());
    } else if (button == &ImportContentsButton || button == &ImportPathsButton) {
        ImportFiles(button == &ImportContentsButton);
    } else if (button == &DoneButton) {
        // Result and StoredText are set before the window goes, because OnDestroyed reads both.
        Result = 1;
        StoredText = TextField.GetText();
        DestroyWindow();
    } else if (button == &CancelButton) {
        DestroyWindow();
    } else if (button == &AddButton) {
        const Text instruction = TextField.GetText();
        if (instruction.isEmpty()) {
            Tell(QStringLiteral("指令为空，不能添加！"));
            return;
        }
        // Without a separator no item counts as the user's own, so it must be in place before
        // SaveOwnInstructions runs.
        if (PickList.FindSeparatorItem() < 0)
            PickList.InsertItem(SeparatorItem, 0, Text());
        PickList.InsertItem(OwnItemText(instruction), 0, Text());
        SaveOwnInstructions();
        // The field keeps its text when the new item becomes current; a
        // selection made by the program raises no event, so the flag goes
        // again at once.
        Suppress = 1;
        PickList.SelectItem(0);
        Suppress = 0;
    } else if (button == &ModifyButton || button == &DeleteButton) {
        const bool modify = button == &ModifyButton;
        const int32_t current = PickList.GetCurrentIndex();
        const int32_t separator = PickList.FindSeparatorItem();
        // Only items above the separator may be changed: with two own instructions it has index 2,
        // so 0 and 1 pass and the rest are refused.
        if (current < 0 || separator < 0 || current >= separator) {
            Tell(modify ? QStringLiteral("请先选择一个你自己的添加的指令才能修改！")
                        : QStringLiteral("请先选择一个你自己的添加的指令才能删除！"));
            return;
        }
        if (modify) {
            const Text typed = TextField.GetText();
            if (typed.isEmpty()) {
                Tell(QStringLiteral("指令为空，不能修改！"));
                return;
            }
            const Text item = PickList.GetItemText(current);
            Text changed = typed;
            // A text typed without a label takes over the item's label: "new" typed for "【译】old"
            // gives "【译】new". A typed label replaces the old one.
            if (!typed.startsWith(OpenBracket)) {
                if (item.startsWith(OpenBracket)) {
                    BoxedInt position { 0 };
                    changed = OpenBracket + TextBetween(item, OpenBracket, CloseBracket, position)
                        + CloseBracket + typed;
                } else {
                    changed = OwnLabel + typed;
                }
            }
            PickList.SetItemText(current, changed);
            SaveOwnInstructions();
        } else {
            PickList.RemoveItem(current);
            SaveOwnInstructions();
            // A separator at index 0 has no own instructions left above it, so it goes too;
            // AddButton inserts it again when needed.
            if (PickList.FindSeparatorItem() == 0)
                PickList.RemoveItem(0);
        }
    }
}

void rg_TovrinShuRuKuangLei::ImportFiles(bool contents)
{
    const Text title = contents
        ? QStringLiteral("导入文件内容（按下Ctrl键保留原来内容）：")
        : QStringLiteral("导入文件路径（按下Ctrl键保留原来内容，按下Alt键提取文件路径中的文件名）：");
    TextArray paths;
    if (ShowOpenFilesDialog(this, title, ImportFilter, Text(), paths) == 0)
        return;
    // Read after the file dialog has closed, so Ctrl has to be held at that moment, not when the
    // button is clicked.
    const bool keep = IsKeyDown(VirtualKey::Control);
    if (contents) {
        Text result = keep ? TextField.GetText() : Text();
        TextArray refused;
        for (const Text& path : paths) {
            Text text;
            // A refused file does not stop the import; its path is collected and reported after
            // the others are in the field.
            if (!ReadImportedText(path, text)) {
                refused.append(path);
                continue;
            }
            if (!result.isEmpty())
                result += QStringLiteral("\r\n");
            result += text;
        }
        TextField.SetText(result);
        if (!refused.isEmpty()) {
            Tell(QStringLiteral("以下文件不是可以读取的文本文件，没有导入：\r\n")
                + refused.join(QStringLiteral("\r\n")));
        }
        return;
    }
    const Text joined = JoinTextArray(paths, QStringLiteral("\r\n"), 0, IsKeyDown(VirtualKey::Alt) ? 1 : 0);
    if (keep) {
        TextField.AppendTextScrollToEnd(
            TextField.GetText().isEmpty() ? joined : QStringLiteral("\r\n") + joined);
    } else {
        TextField.SetText(joined);
    }
}

void rg_TovrinShuRuKuangLei::OnFilesDropped(const TextArray& paths)
{
    rg_TovrinWenBenShuZuLei list;
    for (const Text& path : paths)
        list.Append(path);
    Text result;
    ReadDroppedPaths(result, list, QStringLiteral("*.*"), this);
    // Dropped files replace the whole text; Ctrl has no effect here, unlike in ImportFiles.
    TextField.SetText(result);
}

void rg_TovrinShuRuKuangLei::OnPickListSelected()
{
    if (Suppress != 0) {
        Suppress = 0;
        return;
    }
    const int32_t current = PickList.GetCurrentIndex();
    if (current < 0)
        return;
    // Any leading label is removed, not just "【自定义】"; ModifyButton takes it from the list item
    // again.
    TextField.SetText(StripInstructionLabel(PickList.GetItemText(current), false));
    TextField.setFocus(Qt::OtherFocusReason);
}

void rg_TovrinShuRuKuangLei::OnPromptClick()
{
    SetClipboardText(Prompt.text());
    MessageBeep(0);
}

void rg_TovrinShuRuKuangLei::SaveOwnInstructions()
{
    // Without a separator the index is negative, the loop does not run and an empty string is
    // stored.
    const int32_t separator = PickList.FindSeparatorItem();
    TextArray own;
    for (int32_t i = 0; i < separator; ++i)
        own.append(StripInstructionLabel(PickList.GetItemText(i), true));
    OwnInstructions = own.join(OwnInstructionSeparator);
    // Without a section the instructions have no place in the settings.
    if (SettingsSection.isEmpty())
        return;
    ProgramConfig.CurrentSection = SettingsSection;
    ProgramConfig.SetText(QStringLiteral("自定义"), OwnInstructions);
}

bool rg_TovrinShuRuKuangLei::OnClosing()
{
    // While the question is open, a further close request is refused instead of raising a second
    // question.
    if (asking_)
        return false;
    // A read-only box closes without a question, and so does a confirmed one, whose text already
    // equals StoredText.
    if (Editable == 0 || TextField.GetText() == StoredText)
        return true;
    asking_ = true;
    const int32_t answer = ShowInfoBoxEx(
        QStringLiteral("内容已经修改，确认要放弃？"), 0x3001, QStringLiteral("信息:"), Text(), this, 15);
    asking_ = false;
    return answer != InfoBoxButton::Cancel;
}

void rg_TovrinShuRuKuangLei::OnDestroyed()
{
    Closed = 1;
    if (Result == 1 && ConfirmedText)
        *ConfirmedText = StoredText;
}

bool rg_TovrinShuRuKuangLei::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &Prompt && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        OnPromptClick();
    // The press is still passed on after copying, so the label gets its normal handling.
    return DialogForm::eventFilter(watched, event);
}

int32_t ShowInputBox(const Text& initialText, const Text& prompt, const Text& title, Text* resultText,
    const Text& pickListText, const Text& pickListCaption, const Text& settingsSection, QWidget* owner)
{
    // The box and this function share the string, so it outlives whichever ends first. The
    // caller's resultText is never given to the box; it is written below, on the calling thread.
    const auto confirmed = std::make_shared<Text>();
    // Becomes null if the owner is destroyed before make runs; ShowOn then uses the main window.
    const QPointer<QWidget> ownerRef(owner);
    const int32_t editable = resultText != nullptr ? 1 : 0;
    const auto make = [=]() -> DialogForm* {
        auto* box = new rg_TovrinShuRuKuangLei;
        box->Editable = editable;
        box->SettingsSection = settingsSection;
        box->ConfirmedText = confirmed;
        box->CreateForm(nullptr, Qt::Window);
        box->Prepare(initialText, prompt, title, pickListText, pickListCaption);
        box->ShowOn(ownerRef.data());
        return box;
    };
    const int32_t answer = ShowDialogAndWait(make, 0);
    // Closing result 0 makes a box that could not be shown count as cancelled, and resultText
    // keeps its old value.
    if (answer != 1)
        return 0;
    if (resultText != nullptr)
        *resultText = *confirmed;
    return 1;
}

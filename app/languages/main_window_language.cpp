// The main window's language table: every text of the window that a
// language pack replaces, in the order and under the names the packs use.
#include "app/mainwindow/main_window.h"

#include "core/globals/program_globals.h"
#include "core/globals/title_tip.h"

namespace {

// Kept as a constant here and copied into Texts.ExpressionHelp by ApplyLanguagePack when that text
// is still empty. The text then goes through the pack like the other constants, under the key
// "运算表达式帮助".
const Text kExpressionHelp = QStringLiteral(
    "当某一行输入回车键或等号（="
    "）时，软件会自动对该行的数值表达式进行运算并在表达式尾部给出运算结果。\r\n\r\n"
    "支持复杂的多联优先级表达式，支持的运算符号：加+ 减- 乘* 除/ 求余% 整除\\ 幂数^ 平方根&\r\n"
    "可以在任何位置加括号()提高运算优先级。其中乘的默认符号是*，你还可以使用×或字母x来代表*\r\n\r\n"
    "【回车键位置】\r\n"
    "当按下回车键时：如果是在行头则不会运算；如果是在行中，运算后不会出现换行；如果是在行尾，运算后根据菜单设"
    "置[行尾回车禁止换行]决定是否出现换行。\r\n\r\n"
    "如果在按下回车键时不想触发运算，可以按住Ctrl键再回车，在菜单设置[Ctrl回车禁止运算]。\r\n\r\n"
    "【错误表达式】\r\n"
    "如果输入的表达式不符合标准，则不会触发运算。比如表达式中有汉字、字母或其它非数字、非运算符号。这也能确保"
    "不会对正常文字进行运算。\r\n\r\n"
    "【长度限制】\r\n"
    "内部自动限制运算表达式最多一万个字符，避免对超长文本进行表达式标准判定而影响反应体验。");

// The plain editor's context-menu captions: key, command id.
const std::pair<const char16_t*, int32_t> kEditMenuKeys[]
    = { { u"剪切", 8002 }, { u"复制", 8003 }, { u"粘贴", 8004 }, { u"删除", 8005 }, { u"全选", 8006 },
          { u"撤销", 8001 }, { u"重做", 8009 }, { u"粘贴全部", 8008 }, { u"复制全部", 8007 } };

} // namespace

// Puts the window's texts into the current language. Flag 0 is the start-up call, which loads the
// route and fills the language list; OnLanguageSelected passes 1 after it has switched the
// language itself, so the route is not read again and the early return is not taken.
void rg_ZhuChuangKouLei::ApplyLanguagePack(int32_t flag)
{
    rg_TovrinDuoYuYanZhiChiLei& pack = LanguagePack;
    // Filled when empty and otherwise left, so a second call does not put the Chinese text over a
    // translated one. The built-in form has to be in place before the first translation, because
    // that is when the pack keeps it for switching back.
    if (Texts.ExpressionHelp.isEmpty())
        Texts.ExpressionHelp = kExpressionHelp;
    if (HelpText.isEmpty())
        HelpText = ProductDescription;

    if (flag == 0 && pack.LanguagePackMode == 1) {
        // Bound ahead of LoadRoute, so that a notice raised while the packs are being read already
        // reaches the user.
        pack.Notice.Unbind();
        pack.Notice.Bind(this, [](const Text& notice) {
            ShowTitleCountdownTip(notice, Text());
            return 0;
        });
        pack.LoadRoute(ProgramConfig.GetValue(QStringLiteral("多语言"), QStringLiteral("路由路径"), Text()));
        // The list is filled and its item chosen here; the language is the
        // one the route named, so the choice must not switch again.
        LanguageComboFilling = 1;
        for (const Text& name : pack.LanguageNames)
            LanguageCombo.AddItem(name, -1, Text());
        // CurrentLanguage is empty for the built-in language, which has no entry of its own name
        // in the list. The check that follows then falls back to entry 0, the one
        // OnLanguageSelected reads as built-in.
        LanguageCombo.SelectByText(pack.CurrentLanguage);
        if (LanguageCombo.GetCurrentIndex() < 0
            || LanguageCombo.GetCurrentIndex() >= LanguageCombo.ItemCount())
            LanguageCombo.SelectItem(0);
        // Has to return to 0 before the early return below; while it is set, OnLanguageSelected
        // ignores the user's choices.
        LanguageComboFilling = 0;
    }
    // At start-up without a pack the texts are the built-in ones already. A
    // switch back to the built-in language goes on, so that every text gets
    // its built-in form again.
    if (flag == 0 && pack.LanguagePackMode == 1 && pack.CurrentLanguage.isEmpty())
        return;

    // The control-state keys are formed afresh from the captions about to be shown.
    ProgramConfig.KeyRegistry.clear();

    // The start button's caption says whether a reading is idle, under way
    // or paused (and the button acts on it); the state is read in the old
    // texts here and shown in the new ones at the end.
    Text* const readingCaptions[] = { &Texts.StartReading, &Texts.PauseReading, &Texts.ResumeReading };
    // An index into readingCaptions, which holds pointers and not copies: the same index gives the
    // old text now and the translated one at the end. With a paused reading the caption equals
    // ResumeReading, so the index is 2 and the button ends with the new ResumeReading. A caption
    // that matches none counts as idle, 0.
    qsizetype readingState = 0;
    for (qsizetype i = 0; i < qsizetype(std::size(readingCaptions)); ++i)
        if (StartReadingButton.Caption == *readingCaptions[i])
            readingState = i;
    // Its name in the packs is its idle caption.
    StartReadingButton.SetCaption(Texts.StartReading);

    // The calls below pass an empty group, which stands for this one. Each block therefore sets
    // CurrentGroup before its first translation, or its texts would be looked up under the
    // previous group's keys.
    pack.CurrentGroup = QStringLiteral("主界面");
    // A null name becomes an empty text, which leaves the pack to name the control itself;
    // listItems says whether the entries of a combo are translated too.
    struct ControlRow {
        QObject* control;
        const char16_t* name;
        bool listItems;
    };
    // Two rows carry a fixed name: MakerLogoButton is created with no caption to be named by, and
    // FindButton starts with the same caption, "查找", as FindPanelButton. List entries are
    // translated for the rates and match modes, which are fixed words. The entries of
    // LanguageCombo must stay as they are, since OnLanguageSelected hands them to SwitchLanguage.
    const ControlRow controls[] = { { &NewTextNodeButton, nullptr, false },
        { &NewMarkdownNodeButton, nullptr, false }, { &NewHtmlNodeButton, nullptr, false },
        { &DeleteButton, nullptr, false }, { &FindPanelButton, nullptr, false },
        { &PasteContentButton, nullptr, false }, { &CopyContentButton, nullptr, false },
        { &ClearContentButton, nullptr, false }, { &ReadAloudButton, nullptr, false },
        { &FontButton, nullptr, false }, { &CalculateButton, nullptr, false },
        { &PreviewButton, nullptr, false }, { &MoreButton, nullptr, false },
        { &HomePageButton, nullptr, false }, { &HelpButton, nullptr, false },
        { &TopMostButton, nullptr, false }, { &TrayButton, nullptr, false },
        { &BackupButton, nullptr, false }, { &MakerLogoButton, u"Tovrin", false },
        { &LanguageCombo, nullptr, false }, { &FontCombo, nullptr, false }, { &BoldCheckBox, nullptr, false },
        { &VoiceCombo, nullptr, false }, { &RateCombo, nullptr, true },
        { &StartReadingButton, nullptr, false }, { &StopReadingButton, nullptr, false },
        { &FindTextCombo, nullptr, false }, { &FindButton, u"查找树及内容", false },
        { &FindInNamesButton, nullptr, false }, { &FindInContentButton, nullptr, false },
        { &MatchModeCombo, nullptr, true }, { &ContactButton, nullptr, false } };
    for (const ControlRow& row : controls)
        pack.TranslateControl(
            row.control, row.name ? QString::fromUtf16(row.name) : Text(), Text(), row.listItems);

    struct MenuGroup {
        const char16_t* group;
        PlatformMenu* menu;
        QList<int32_t> ids;
    };
    using namespace MenuCommand;
    // The ids are looked up in the menu of their own row. A menu item missing from this table
    // keeps its caption in every language.
    const MenuGroup menus[] = {
        { u"树菜单", &TreeMenu,
            { Rename, Cut, Copy, PasteAsFirstChild, PasteAsLastChild, PasteBefore, PasteAfter, MoveUp,
                MoveDown, MoveLeft, MoveRight, NodeType, ToPlainText, ToMarkdown, ToHtml, ShowRecycleTree,
                ShowPathBox } },
        { u"回收树菜单", &RecycleMenu, { RecycleCut, RecycleCopy, RecycleDelete, RecycleEmpty } },
        { u"查找菜单", &FindMenu, { IgnoreCase } },
        { u"计算菜单", &CalcMenu,
            { ComputeSelection, ComputeOnEquals, ComputeOnEnter, NoNewLineOnEnter, CtrlEnterSkipsCompute,
                ExpressionHelp } },
    };
    // A group for each menu keeps keys apart when two menus have items with the same caption.
    for (const MenuGroup& group : menus) {
        pack.CurrentGroup = QString::fromUtf16(group.group);
        for (int32_t id : group.ids)
            pack.TranslateMenuItem(id, *group.menu, Text(), Text());
    }

    pack.CurrentGroup = QStringLiteral("常量");
    // These keys are written out rather than taken from the text, so they stay the same when the
    // text is already translated. Renaming one here loses its translation in existing packs. The
    // pointers lead into Texts, so code that reads Texts later gets the new language, while
    // captions already on buttons have to be set again, as happens below.
    const std::pair<const char16_t*, Text*> constants[] = { { u"疑点说明", &HelpText },
        { u"开始朗读", &Texts.StartReading }, { u"暂停朗读", &Texts.PauseReading },
        { u"继续朗读", &Texts.ResumeReading }, { u"托盘提示", &Texts.TrayTip },
        { u"运算表达式帮助", &Texts.ExpressionHelp }, { u"将拖动到的节点", &Texts.DragTarget },
        { u"同级前面", &Texts.DragBefore }, { u"作为子级", &Texts.DragAsChild },
        { u"同级后面", &Texts.DragAfter }, { u"请移动到节点上面", &Texts.DragOntoNode },
        { u"当前移动位置没有节点", &Texts.DragNoNode }, { u"文本转语音保存", &Texts.SpeechToFile },
        { u"收缩", &Texts.Collapse }, { u"展开", &Texts.Expand }, { u"节点", &Texts.Node },
        { u"成功", &Texts.Succeeded }, { u"失败", &Texts.Failed }, { u"先停止朗读", &Texts.StopReadingFirst },
        { u"文本转语音文件", &Texts.SpeechFileTitle }, { u"已在笔记名中找到", &Texts.FoundInName },
        { u"已在笔记内容中找到", &Texts.FoundInContent }, { u"未找到", &Texts.NotFound },
        { u"已找到", &Texts.Found }, { u"请先输入查找内容", &Texts.EnterFindTextFirst },
        { u"查找内容不是有效的正则表达式", &Texts.BadFindPattern },
        { u"正则表达式太耗时", &Texts.FindTooCostly }, { u"确定要退出", &Texts.ConfirmExit },
        { u"立即备份", &Texts.BackupNow }, { u"正在备份", &Texts.BackingUp },
        { u"手动备份", &Texts.ManualBackup }, { u"笔记没能保存", &Texts.NoteNotSaved },
        { u"仍然关闭窗口", &Texts.CloseAnyway }, { u"保存失败时切换", &Texts.SwitchAfterFailedSave },
        { u"重试保存", &Texts.RetrySave }, { u"放弃修改", &Texts.DropChanges },
        { u"继续编辑", &Texts.KeepEditing }, { u"设置文件不是文件", &Texts.SettingsNotAFile },
        { u"备份略过的项目", &Texts.BackupLeftOut }, { u"备份读取失败", &Texts.BackupReadFailed },
        { u"备份写入失败", &Texts.BackupWriteFailed }, { u"笔记等待树操作", &Texts.NoteWaitsForChange },
        { u"笔记文本是符号链接", &Texts.NoteTextIsLink },
        { u"编辑页面没有交出内容", &Texts.PageGaveNoDocument },
        { u"编辑页面里不是当前笔记", &Texts.PageHoldsOtherNote },
        { u"输入没有被接收", &Texts.TypingNotTaken }, { u"编辑页面没有做修改", &Texts.EditNotMade },
        { u"笔记文本链接到程序文件夹外", &Texts.NoteTextLinksOutside },
        { u"正在打开笔记", &Texts.OpeningNote }, { u"正在保存笔记", &Texts.SavingNote },
        { u"编辑页面正忙", &Texts.PageBusy } };
    for (const auto& [key, text] : constants)
        pack.TranslateText(*text, QString::fromUtf16(key), Text());

    pack.CurrentGroup = QStringLiteral("树操作常量");
    // Both bounds are needed: OperationTextCount limits the key table and size() the list of
    // texts, and the loop stops at the shorter one.
    for (int32_t i = 0; i < rg_ShuBiJiLei::OperationTextCount && i < NoteStore.OperationTexts.size(); ++i)
        pack.TranslateText(
            NoteStore.OperationTexts[i], QString::fromUtf16(rg_ShuBiJiLei::OperationTextKeys[i]), Text());

    pack.CurrentGroup = QStringLiteral("火花代码框右键菜单常量");
    // The table gives the order and the command id makes the match, so EditMenuCaptions may be in
    // any order: "剪切" goes to whichever caption has id 8002. An id without a caption is passed
    // over.
    for (const auto& [key, id] : kEditMenuKeys) {
        for (EditMenuCaption& caption : EditMenuCaptions)
            if (caption.CommandId == id)
                pack.TranslateText(caption.Caption, QString::fromUtf16(key), Text());
    }

    // Must come after the constants are translated, since it reads the new text through the
    // pointer.
    StartReadingButton.SetCaption(*readingCaptions[readingState]);
    // The button was translated as a control further up, before Texts.BackupNow was; this gives it
    // the wording of the constant.
    if (pack.LanguagePackMode == 1)
        BackupButton.SetCaption(Texts.BackupNow);
    // Comes last because collect mode writes out what the calls above have gathered; a text
    // translated after this line would be missing from the written pack.
    pack.WriteBuiltInPack();
}

int32_t rg_ZhuChuangKouLei::OnLanguageSelected()
{
    // Set while ApplyLanguagePack fills the list; without this test the filling could switch the
    // language and record it in the route file.
    if (LanguageComboFilling)
        return 0;
    const int32_t index = LanguageCombo.GetCurrentIndex();
    // "中文" makes SwitchLanguage take the built-in language. With two packs after the default entry
    // the count is 3: indexes 1 and 2 give the pack names, while -1 (nothing chosen), 0 and 3 give
    // "中文".
    const Text language = index <= 0 || index >= LanguageCombo.ItemCount() ? QStringLiteral("中文")
                                                                           : LanguageCombo.GetItemText(index);
    // The order matters: the language is switched first, then the texts are applied from it, and
    // the layout runs last with the new captions in place.
    LanguagePack.SwitchLanguage(language);
    ApplyLanguagePack(1);
    LayOutControls(1);
    return 0;
}

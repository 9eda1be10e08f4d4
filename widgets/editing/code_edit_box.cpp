#include "widgets/editing/code_edit_box.h"

#include "core/globals/program_globals.h"
#include "core/texts/text_split.h"
#include "core/texts/text_utils.h"
#include "platform/clipboard.h"
#include "platform/dpi_scale.h"
#include "platform/message_loop.h"
#include "platform/number_text.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QMouseEvent>

#include <cmath>
#include <regex>

namespace {

// The layout of Scintilla's Sci_TextToFind in this build (positions are long).
struct FindRequest {
    long cpMin;
    long cpMax;
    const char* text;
    long foundMin;
    long foundMax;
};

// A number field of a font text: "0x" hexadecimal, else decimal; empty 0.
int32_t FontNumber(const Text& field)
{
    if (field.size() >= 2 && field[0] == u'0' && (field[1] == u'x' || field[1] == u'X'))
        return ParseHexInt(field);
    return TextToInt(field);
}

struct MenuItemDefinition {
    int32_t Level;
    const char16_t* Caption;
    const char16_t* Name;
    int32_t CommandId;
    int32_t Separator;
};

const MenuItemDefinition EditMenuItems[] = {
    { 0, u"顶级菜单", u"顶级菜单", 8000, 0 },
    { 1, u"剪切(&C)", u"剪切", CodeEditCommand::Cut, 0 },
    { 1, u"复制(&O)", u"复制", CodeEditCommand::Copy, 0 },
    { 1, u"粘贴(&P)", u"粘贴", CodeEditCommand::Paste, 0 },
    { 1, u"删除(&D)", u"删除", CodeEditCommand::Delete, 0 },
    { 1, u"全选(&A)", u"全选", CodeEditCommand::SelectAll, 0 },
    { 1, u"", u"", 0, 1 },
    { 1, u"撤销(&U)", u"撤销", CodeEditCommand::Undo, 0 },
    { 1, u"重做(&Y)", u"重做", CodeEditCommand::Redo, 0 },
    { 1, u"", u"", 0, 1 },
    { 1, u"复制全部", u"复制全部", CodeEditCommand::CopyAll, 0 },
    { 1, u"粘贴全部", u"粘贴全部", CodeEditCommand::PasteAll, 0 },
};

} // namespace

Text rg_HuoHuaBianJiKuangYouJianCaiChanLei::MenuDefinitionText() const
{
    TextArray lines { QStringLiteral("2") };
    for (const MenuItemDefinition& item : EditMenuItems) {
        lines << Text::number(item.Level) << QString::fromUtf16(item.Caption) << QString::fromUtf16(item.Name)
              << Text::number(item.CommandId) << Text() << Text() << QStringLiteral("0")
              << QStringLiteral("0") << Text::number(item.Separator) << QStringLiteral("0")
              << QStringLiteral("0") << QStringLiteral("-1");
    }
    return lines.join(QStringLiteral("\r\n"));
}

QMenu* rg_HuoHuaBianJiKuangYouJianCaiChanLei::Menu()
{
    if (menu_)
        return menu_.get();
    // The items below the first level-0 item make its popup menu.
    TextArray lines = MenuDefinitionText().split(QStringLiteral("\r\n"));
    auto menu = std::make_shared<QMenu>();
    for (qsizetype at = 1; at + 12 <= lines.size(); at += 12) {
        const int32_t level = TextToInt(lines[at]);
        if (level != 1)
            continue;
        if (TextToInt(lines[at + 8]) == 1) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(lines[at + 1]);
        action->setData(TextToInt(lines[at + 3]));
    }
    menu_ = menu;
    return menu_.get();
}

QAction* rg_HuoHuaBianJiKuangYouJianCaiChanLei::ItemAction(int32_t commandId)
{
    for (QAction* action : Menu()->actions()) {
        if (!action->isSeparator() && action->data().toInt() == commandId)
            return action;
    }
    return nullptr;
}

bool rg_HuoHuaBianJiKuangYouJianCaiChanLei::AssignFrom(const PlatformObject& other)
{
    if (!Base::AssignFrom(other))
        return false;
    menu_ = static_cast<const rg_HuoHuaBianJiKuangYouJianCaiChanLei&>(other).menu_;
    return true;
}

rg_TovrinHuoHuaBianJiKuang1::rg_TovrinHuoHuaBianJiKuang1(QWidget* parent)
    : QsciScintilla(parent)
{
    setUtf8(true);
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this,
        [this, alive = std::weak_ptr<int>(eventTarget_)](int updated) {
            if (!alive.expired())
                HandleUpdateUi(updated);
        });
}

rg_TovrinHuoHuaBianJiKuang1::~rg_TovrinHuoHuaBianJiKuang1()
{
    // Notifications still on their way find no target.
    eventTarget_.reset();
}

void rg_TovrinHuoHuaBianJiKuang1::DescribeFields(FieldList& f)
{
    Base::DescribeFields(f);
    f.Add("FindPosition", FindPosition)
        .AddUnstreamed("ContextMenu", ContextMenu)
        .Add("MarginDigitWidth", MarginDigitWidth)
        .Add("FontSpec", FontSpec);
}

void rg_TovrinHuoHuaBianJiKuang1::CreateWindow(
    QWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height, bool visible)
{
    if (parent != parentWidget())
        setParent(parent);
    setGeometry(x, y, width, height);
    if (windowCreated_)
        return;
    windowCreated_ = true;
    ApplyDefaultLook();
    setVisible(visible);
}

long rg_TovrinHuoHuaBianJiKuang1::Call(unsigned int message, unsigned long wParam, long lParam) const
{
    if (!windowCreated_)
        return 0;
    return SendScintilla(message, wParam, lParam);
}

void rg_TovrinHuoHuaBianJiKuang1::StyleFont(int style, const Text& face)
{
    if (!windowCreated_)
        return;
    const QByteArray name = face.toUtf8();
    SendScintilla(SCI_STYLESETFONT, uintptr_t(style), name.constData());
}

void rg_TovrinHuoHuaBianJiKuang1::ApplyDefaultLook()
{
    Call(SCI_SETMARGINTYPEN, 1, SC_MARGIN_NUMBER);
    Call(SCI_SETMARGINBACKN, 1, 0x808080);
    Call(SCI_SETMARGINMASKN, 1, 1);
    // A font chosen before the window existed is applied now.
    ApplyFontSpec();
    Call(SCI_SETCARETLINEVISIBLE, 1);
    Call(SCI_SETCARETLINEBACK, 0xECECEC);
    Call(SCI_SETCARETLINEVISIBLEALWAYS, 1);
    Call(SCI_SETSELFORE, 1, 0xECECEC);
    Call(SCI_SETSELBACK, 1, 0xC06000);
    Call(SCI_SETSCROLLWIDTHTRACKING, 1);
    // Enter and paste-all write CR LF, the line break of the note files and
    // of everything else the program writes into the editor.
    Call(SCI_SETEOLMODE, SC_EOL_CRLF);
    // The editor shows no annotations. Shown (the library's default), they
    // make every insertion lay out all its lines at once, so that putting a
    // note's text in shaped the whole text; hidden, lines are laid out when
    // they are first shown or scrolled to.
    Call(SCI_ANNOTATIONSETVISIBLE, ANNOTATION_HIDDEN);
    // The lines of the page in view keep their layout between the wrapping
    // and the painting of a new text.
    Call(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);
    // These keys belong to the owner window (save, new, find, replace, go to).
    for (const long key : { 0x20053L, 0x30053L, 0x2004EL, 0x3004EL, 0x20046L, 0x20048L, 0x20047L })
        Call(SCI_CLEARCMDKEY, key);
    UpdateLineNumberMargin();
}

void rg_TovrinHuoHuaBianJiKuang1::UpdateLineNumberMargin()
{
    const long lines = Call(SCI_GETLINECOUNT);
    const int32_t digits = int32_t(QString::number(lines).size());
    const double scale = DpiFactor();
    const long width = digits * long(std::trunc(MarginDigitWidth * scale)) + long(std::trunc(5 * scale));
    Call(SCI_SETMARGINWIDTHN, 1, width);
}

void rg_TovrinHuoHuaBianJiKuang1::HandleUpdateUi(int32_t updated)
{
    if (updated == SC_UPDATE_V_SCROLL || updated == SC_UPDATE_H_SCROLL)
        return;
    if (updated != SC_UPDATE_SELECTION) {
        UpdateLineNumberMargin();
        ContentUpdated.Fire(this);
    }
    CaretUpdated.Fire(this);
}

void rg_TovrinHuoHuaBianJiKuang1::SetFontSpec(const Text& fontSpec)
{
    if (fontSpec == FontSpec)
        return;
    FontSpec = fontSpec;
    ApplyFontSpec();
}

void rg_TovrinHuoHuaBianJiKuang1::ApplyFontSpec()
{
    TextArray parts = SplitTrimmed(FontSpec, QStringLiteral(","));
    parts.resize(7);
    // A size from a settings file may be anything; the editor and the margin
    // take sizes in a sane range only.
    const int32_t size = qBound(1, FontNumber(parts[1]), 400);
    // The text is drawn in style 0, not in the default style: the default
    // style takes the font and is then copied to every style, the text's and
    // the margin's included. The copy would also take the text colour, so
    // the default style gets that first, and the margin its colours after.
    Call(SCI_STYLESETFORE, STYLE_DEFAULT, Call(SCI_STYLEGETFORE, 0));
    StyleFont(STYLE_DEFAULT, parts[0]);
    Call(SCI_STYLESETSIZE, STYLE_DEFAULT, size);
    Call(SCI_STYLESETBOLD, STYLE_DEFAULT, FontNumber(parts[2]) == 1);
    Call(SCI_STYLESETITALIC, STYLE_DEFAULT, FontNumber(parts[3]) == 1);
    Call(SCI_STYLESETUNDERLINE, STYLE_DEFAULT, FontNumber(parts[4]) == 1);
    Call(SCI_STYLECLEARALL);
    Call(SCI_STYLESETBACK, STYLE_LINENUMBER, 0x808080);
    Call(SCI_STYLESETFORE, STYLE_LINENUMBER, 0x00FFFF);
    MarginDigitWidth = qMax(2, size - 2);
    UpdateLineNumberMargin();
}

Text rg_TovrinHuoHuaBianJiKuang1::GetText() const
{
    return text();
}

void rg_TovrinHuoHuaBianJiKuang1::KeepLineLayoutsFor(qsizetype length)
{
    // A note of ordinary length keeps the layout of every line, so that the
    // lines wrapped to scroll its selection into view are painted without
    // being laid out again; a long one keeps only the page's, for memory.
    Call(SCI_SETLAYOUTCACHE, length <= LineLayoutsKeptLimit ? SC_CACHE_DOCUMENT : SC_CACHE_PAGE);
}

void rg_TovrinHuoHuaBianJiKuang1::SetText(const Text& content)
{
    KeepLineLayoutsFor(content.size());
    setText(content);
}

void rg_TovrinHuoHuaBianJiKuang1::ReplaceAllText(const Text& content)
{
    if (!windowCreated_)
        return;
    KeepLineLayoutsFor(content.size());
    // The text goes in with its length: it may hold NUL characters.
    const QByteArray utf8 = content.toUtf8();
    Call(SCI_BEGINUNDOACTION);
    Call(SCI_SETTARGETSTART, 0);
    Call(SCI_SETTARGETEND, Call(SCI_GETTEXTLENGTH));
    SendScintilla(SCI_REPLACETARGET, uintptr_t(utf8.size()), utf8.constData());
    Call(SCI_ENDUNDOACTION);
    Call(SCI_GOTOPOS, Call(SCI_GETTARGETEND));
}

bool rg_TovrinHuoHuaBianJiKuang1::HasSelection() const
{
    return Call(SCI_GETSELECTIONSTART) < Call(SCI_GETSELECTIONEND);
}

Text rg_TovrinHuoHuaBianJiKuang1::GetSelectedText() const
{
    if (!HasSelection())
        return Text();
    return selectedText();
}

int32_t rg_TovrinHuoHuaBianJiKuang1::GetCurrentLine() const
{
    return int32_t(Call(SCI_LINEFROMPOSITION, Call(SCI_GETCURRENTPOS)));
}

void rg_TovrinHuoHuaBianJiKuang1::SelectRange(int32_t start, int32_t end, bool noScroll)
{
    if (!windowCreated_)
        return;
    Call(SCI_SETSELECTIONSTART, start);
    Call(SCI_SETSELECTIONEND, end);
    if (noScroll)
        return;
    ProcessPendingMessages();
    Call(SCI_SCROLLRANGE, start, end);
    ProcessPendingMessages();
    Call(SCI_SCROLLRANGE, end, start);
}

void rg_TovrinHuoHuaBianJiKuang1::SelectRangeInView(int32_t start, int32_t end)
{
    if (!windowCreated_)
        return;
    Call(SCI_SETSELECTIONSTART, start);
    Call(SCI_SETSELECTIONEND, end);
    // A new text's lines are wrapped later, when they are painted or the
    // editor is idle; until then each counts as one row. The range is
    // scrolled by rows, so the lines up to it are wrapped now (making a line
    // visible wraps the pending lines first). A range at the start needs no
    // scrolling.
    if (qMax(start, end) > 0 && Call(SCI_GETWRAPMODE) != SC_WRAP_NONE)
        Call(SCI_ENSUREVISIBLE, Call(SCI_LINEFROMPOSITION, qMax(start, end)));
    Call(SCI_SCROLLRANGE, start, end);
    Call(SCI_SCROLLRANGE, end, start);
}

void rg_TovrinHuoHuaBianJiKuang1::AppendTextScrollToEnd(const Text& content)
{
    if (!windowCreated_)
        return;
    const QByteArray utf8 = content.toUtf8();
    SendScintilla(SCI_APPENDTEXT, uintptr_t(utf8.size()), utf8.constData());
    const long length = Call(SCI_GETTEXTLENGTH);
    Call(SCI_SCROLLRANGE, length - 1, length - 1);
}

void rg_TovrinHuoHuaBianJiKuang1::InsertAtCaret(const Text& content)
{
    if (!windowCreated_)
        return;
    const QByteArray utf8 = content.toUtf8();
    if (HasSelection())
        SendScintilla(SCI_REPLACESEL, uintptr_t(0), utf8.constData());
    else
        SendScintilla(SCI_INSERTTEXT, uintptr_t(Call(SCI_GETCURRENTPOS)), utf8.constData());
}

void rg_TovrinHuoHuaBianJiKuang1::AdaptLineBreaks(Text& content) const
{
    switch (Call(SCI_GETEOLMODE)) {
    case SC_EOL_LF:
        content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        content.replace(u'\r', u'\n');
        break;
    case SC_EOL_CR:
        content.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
        content.replace(u'\n', u'\r');
        break;
    default:
        break;
    }
}

void rg_TovrinHuoHuaBianJiKuang1::UseOwnLineBreaks(Text& content) const
{
    switch (Call(SCI_GETEOLMODE)) {
    case SC_EOL_CRLF:
        NormalizeLineBreaks(content, QStringLiteral("\r\n"));
        break;
    case SC_EOL_CR:
        NormalizeLineBreaks(content, QStringLiteral("\r"));
        break;
    case SC_EOL_LF:
        NormalizeLineBreaks(content, QStringLiteral("\n"));
        break;
    default:
        break;
    }
}

namespace {

// Whether a group that holds a repeat is itself repeated ("(a*)*", "(x+y)+"):
// a backtracking engine takes time exponential in the line's length on such
// a pattern when it fails.
bool HasNestedRepeat(const Text& pattern)
{
    QList<bool> groupRepeats; // per open group: it holds a repeat
    bool lastGroupRepeats = false; // the group just closed held one
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\\') {
            ++i;
            lastGroupRepeats = false;
            continue;
        }
        if (inClass) {
            if (c == u']')
                inClass = false;
            continue;
        }
        const bool unbounded = c == u'*' || c == u'+'
            || (c == u'{' && pattern.indexOf(u',', i) != -1
                && pattern.indexOf(u',', i) < pattern.indexOf(u'}', i));
        if (unbounded) {
            if (lastGroupRepeats)
                return true;
            if (!groupRepeats.isEmpty())
                groupRepeats.last() = true;
        }
        lastGroupRepeats = false;
        if (c == u'[') {
            inClass = true;
        } else if (c == u'(') {
            groupRepeats.append(false);
        } else if (c == u')' && !groupRepeats.isEmpty()) {
            lastGroupRepeats = groupRepeats.takeLast();
            if (lastGroupRepeats && !groupRepeats.isEmpty())
                groupRepeats.last() = true;
        }
    }
    return false;
}

} // namespace

rg_TovrinHuoHuaBianJiKuang1::RegexSearch rg_TovrinHuoHuaBianJiKuang1::CheckRegexSearch(
    const Text& pattern, bool matchCase) const
{
    // The editor's engine is std::regex (ECMAScript); a pattern it cannot
    // compile is reported as not found rather than left to the editor.
    try {
        auto flags = std::regex_constants::ECMAScript;
        if (!matchCase)
            flags |= std::regex_constants::icase;
        std::wregex compiled(pattern.toStdWString(), flags);
    } catch (...) {
        return RegexSearch::DoesNotCompile;
    }
    if (HasNestedRepeat(pattern))
        return RegexSearch::TooCostly;
    // The engine matches recursively, several levels per character of a
    // line: a long line would exhaust the stack.
    const long lines = Call(SCI_GETLINECOUNT);
    for (long line = 0; line < lines; ++line) {
        if (Call(SCI_LINELENGTH, line) > RegexLineLimit)
            return RegexSearch::TooCostly;
    }
    return RegexSearch::Runs;
}

bool rg_TovrinHuoHuaBianJiKuang1::FindPass(
    const QByteArray& utf8, int32_t start, bool backwards, int32_t flags)
{
    FindPosition = start;
    if (!windowCreated_) {
        FindPosition = -1;
        return false;
    }
    const long length = Call(SCI_GETTEXTLENGTH);
    FindRequest request { start, backwards ? 0 : length, utf8.constData(), 0, 0 };
    const long hit = SendScintilla(SCI_FINDTEXT, uintptr_t(flags), static_cast<void*>(&request));
    FindPosition = int32_t(hit);
    if (Call(SCI_GETSTATUS) != SC_STATUS_OK) {
        // The engine gave up on the expression (the pattern compiled: it ran
        // out of its limits): not found.
        Call(SCI_SETSTATUS, SC_STATUS_OK);
        FindPosition = -1;
        findTooCostly_ = (flags & SCFIND_REGEXP) != 0;
        return false;
    }
    if (hit < 0)
        return false;
    SelectRange(int32_t(request.foundMin), int32_t(request.foundMax), false);
    return true;
}

bool rg_TovrinHuoHuaBianJiKuang1::FindText(
    Text& content, bool backwards, bool matchCase, bool regularExpression)
{
    findTooCostly_ = false;
    int32_t flags = 0;
    if (matchCase)
        flags |= SCFIND_MATCHCASE;
    if (regularExpression)
        flags |= SCFIND_REGEXP | SCFIND_CXX11REGEX;
    for (int pass = 0; pass < 2; ++pass) {
        int32_t start;
        const int32_t length = int32_t(Call(SCI_GETTEXTLENGTH));
        if (pass == 1 || FindPosition == -1)
            start = backwards ? length : 0;
        else if (Call(SCI_GETSELECTIONEND) > Call(SCI_GETSELECTIONSTART))
            start = int32_t(backwards ? Call(SCI_GETSELECTIONSTART) : Call(SCI_GETSELECTIONEND));
        else
            start = int32_t(Call(SCI_GETCURRENTPOS));
        AdaptLineBreaks(content);
        if (regularExpression) {
            const RegexSearch search = CheckRegexSearch(content, matchCase);
            if (search != RegexSearch::Runs) {
                FindPosition = -1;
                findTooCostly_ = search == RegexSearch::TooCostly;
                return false;
            }
        }
        if (FindPass(content.toUtf8(), start, backwards, flags))
            return true;
        if (findTooCostly_)
            return false;
    }
    return false;
}

QMenu* rg_TovrinHuoHuaBianJiKuang1::PrepareContextMenu()
{
    for (const EditMenuCaption& caption : EditMenuCaptions) {
        if (caption.Caption.isEmpty())
            continue;
        if (QAction* action = ContextMenu.ItemAction(caption.CommandId))
            action->setText(caption.Caption);
    }
    const bool readOnly = Call(SCI_GETREADONLY) != 0;
    const bool selectionEmpty = Call(SCI_GETSELECTIONEMPTY) != 0;
    auto enable = [this](int32_t id, bool on) {
        if (QAction* action = ContextMenu.ItemAction(id))
            action->setEnabled(on);
    };
    enable(CodeEditCommand::Undo, Call(SCI_CANUNDO) != 0 && !readOnly);
    enable(CodeEditCommand::Redo, Call(SCI_CANREDO) != 0 && !readOnly);
    enable(CodeEditCommand::Cut, !selectionEmpty && !readOnly);
    enable(CodeEditCommand::Delete, !selectionEmpty && !readOnly);
    enable(CodeEditCommand::Copy, !selectionEmpty);
    return ContextMenu.Menu();
}

void rg_TovrinHuoHuaBianJiKuang1::ShowContextMenu(const QPoint& globalPos)
{
    QMenu* menu = PrepareContextMenu();
    setFocus();
    const std::weak_ptr<int> alive = eventTarget_;
    QAction* chosen = menu->exec(globalPos + QPoint(3, 3));
    if (chosen != nullptr && !alive.expired())
        RunMenuCommand(chosen->data().toInt());
}

void rg_TovrinHuoHuaBianJiKuang1::RunMenuCommand(int32_t commandId)
{
    switch (commandId) {
    case CodeEditCommand::Undo:
        Call(SCI_UNDO);
        break;
    case CodeEditCommand::Redo:
        Call(SCI_REDO);
        break;
    case CodeEditCommand::Cut:
        Call(SCI_CUT);
        break;
    case CodeEditCommand::Copy:
        Call(SCI_COPY);
        break;
    case CodeEditCommand::Paste:
        Call(SCI_PASTE);
        break;
    case CodeEditCommand::Delete:
        Call(SCI_CLEAR);
        break;
    case CodeEditCommand::SelectAll:
        Call(SCI_SELECTALL);
        break;
    case CodeEditCommand::CopyAll:
        SetClipboardText(GetText());
        break;
    case CodeEditCommand::PasteAll: {
        Text content = GetClipboardText();
        UseOwnLineBreaks(content);
        ReplaceAllText(content);
        break;
    }
    default:
        break;
    }
}

void rg_TovrinHuoHuaBianJiKuang1::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        ShowContextMenu(QCursor::pos());
        return;
    }
    QsciScintilla::mousePressEvent(event);
}

void rg_TovrinHuoHuaBianJiKuang1::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu opens on the right-button press; the editor's own menu never shows.
    event->accept();
}

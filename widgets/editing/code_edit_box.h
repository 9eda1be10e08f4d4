#pragma once
// The plain-text editor of the program: a Scintilla control with the
// program's look (line numbers, caret line, selection colours, default
// font), a line-number margin as wide as the line count needs, find with
// wrap-around, insertion at the caret, range selection with scrolling, a font
// set from a FontSpecText, and its own right-click menu. Every call into the
// editor is a Scintilla message, sent only while the control's window exists
// (CreateWindow); without a window messages are skipped and queries give 0.
#include "platform/event_slot.h"
#include "platform/object_protocol.h"

// The library's headers use Qt's keywords, which this project switches off.
#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qsciscintilla.h>
#undef signals
#undef slots

#include <QMenu>

#include <memory>

// The command ids of the right-click menu.
namespace CodeEditCommand {
constexpr int32_t Undo = 8001;
constexpr int32_t Cut = 8002;
constexpr int32_t Copy = 8003;
constexpr int32_t Paste = 8004;
constexpr int32_t Delete = 8005;
constexpr int32_t SelectAll = 8006;
constexpr int32_t CopyAll = 8007;
constexpr int32_t PasteAll = 8008;
constexpr int32_t Redo = 8009;
} // namespace CodeEditCommand

// The editor's right-click menu, built from its MenuDefinitionText when it is
// first needed. Copies share the built menu.
class rg_HuoHuaBianJiKuangYouJianCaiChanLei : public PlatformObject {
    PLATFORM_CLASS(rg_HuoHuaBianJiKuangYouJianCaiChanLei, PlatformObject)
public:
    // The header line "2", then twelve lines per item: level, caption, name,
    // command id, two empty texts, five flags (the third: separator) and -1.
    virtual Text MenuDefinitionText() const;

    // The popup menu of the top-level item (built on first use); its actions
    // carry their command id as data.
    QMenu* Menu();
    // The action of a command id in Menu(); null when there is none.
    QAction* ItemAction(int32_t commandId);

    bool AssignFrom(const PlatformObject& other) override;

private:
    std::shared_ptr<QMenu> menu_;
};

class rg_TovrinHuoHuaBianJiKuang1 : public QsciScintilla, public PlatformObject {
    PLATFORM_CLASS(rg_TovrinHuoHuaBianJiKuang1, PlatformObject)
public:
    explicit rg_TovrinHuoHuaBianJiKuang1(QWidget* parent = nullptr);
    ~rg_TovrinHuoHuaBianJiKuang1() override;

    // Where the last search pass started, then its hit; -1 after a pass
    // without a hit (the next search starts at the start or end of the text).
    int32_t FindPosition = 0;
    rg_HuoHuaBianJiKuangYouJianCaiChanLei ContextMenu;
    int32_t MarginDigitWidth = 9; // one digit of the line-number margin, 96-DPI pixels
    Text FontSpec = QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0");

    EventSlot<rg_TovrinHuoHuaBianJiKuang1*> ContentUpdated;
    EventSlot<rg_TovrinHuoHuaBianJiKuang1*> CaretUpdated;

    // Stream order: FindPosition, MarginDigitWidth, FontSpec (the menu and
    // the menu's identity add nothing).
    void DescribeFields(FieldList& f) override;

    // Creates the control's window as a child of parent (a second call only
    // moves it) and applies the default look.
    void CreateWindow(
        QWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height, bool visible = true);
    bool HasWindow() const { return windowCreated_; }

    // A Scintilla message, skipped (0) without a window.
    long Call(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;

    // Finds text (its line breaks adapted to the editor's, in place) from the
    // selection or caret, once more from the other end when nothing was
    // found, and selects the hit. A regular expression that does not compile
    // counts as not found. So does one too costly to match, and
    // FindWasTooCostly then tells so until the next find: one that repeats a
    // group holding a repeat (exponential time), that would run over a line
    // longer than RegexLineLimit, or that the engine gives up on.
    bool FindText(Text& text, bool backwards, bool matchCase, bool regularExpression);
    bool FindWasTooCostly() const { return findTooCostly_; }
    void AppendTextScrollToEnd(const Text& text);
    void InsertAtCaret(const Text& text);
    Text GetSelectedText() const;
    void SelectRange(int32_t start, int32_t end, bool noScroll);
    // Selects the range and scrolls it into view as SelectRange does, at
    // once and without letting other events run: the wrapped rows the scroll
    // counts on are laid out first. For a text just put in the editor.
    void SelectRangeInView(int32_t start, int32_t end);
    int32_t GetCurrentLine() const;
    void SetFontSpec(const Text& fontSpec);
    bool HasSelection() const;
    Text GetText() const;
    // Puts a new text in and starts the undo history anew (a note opened).
    void SetText(const Text& text);
    // Replaces the whole text by one edit of the editor's own, which its undo
    // takes back as a whole; the caret goes to the end of the new text.
    void ReplaceAllText(const Text& text);

    void UpdateLineNumberMargin();
    // The search text's line breaks made the editor's own (its EOL mode).
    void AdaptLineBreaks(Text& text) const;
    // The lone CRs and LFs of a pasted text made the line break of the
    // editor's line-end mode (paste-all and the owner's paste button).
    void UseOwnLineBreaks(Text& text) const;
    // Sets the captions and the enabled states of the menu's items as they
    // are for a right-button press now, and returns the menu.
    QMenu* PrepareContextMenu();
    void ShowContextMenu(const QPoint& globalPos);
    void RunMenuCommand(int32_t commandId);
    // The editor's update notification with its flags.
    void HandleUpdateUi(int32_t updated);

    // The longest line (in bytes) on which a regular expression is searched;
    // the recursive engine would run out of stack on longer ones.
    static constexpr long RegexLineLimit = 3000;
    // The longest text (in characters) whose line layouts are all kept.
    static constexpr qsizetype LineLayoutsKeptLimit = 200000;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ApplyDefaultLook();
    // Keeps the layout of every line for a text of ordinary length.
    void KeepLineLayoutsFor(qsizetype length);
    // Gives the text and the line-number margin the font of FontSpec.
    void ApplyFontSpec();
    void StyleFont(int style, const Text& face);
    // Whether the editor's engine can search with a regular expression.
    enum class RegexSearch { Runs, DoesNotCompile, TooCostly };
    RegexSearch CheckRegexSearch(const Text& pattern, bool matchCase) const;
    bool FindPass(const QByteArray& utf8, int32_t start, bool backwards, int32_t flags);

    bool windowCreated_ = false;
    bool findTooCostly_ = false; // see FindWasTooCostly
    std::shared_ptr<int> eventTarget_ = std::make_shared<int>(0);
};

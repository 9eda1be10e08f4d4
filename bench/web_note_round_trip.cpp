// Whole documents through the web editor pages in the real main window: a
// large Markdown or HTML note opened from the tree, one character typed into
// it as the user types (a real key event into the page) and another note
// chosen, which saves it, and the window closed with the edited note open.
// Beside each, in the same run and in turn with the window, the same editor
// alone in a bare web view (bare pages built by editor/build.mjs --bare next
// to the benchmarks) does the same work: the document set, one key, the
// document read; a switch and a close are held against that read plus the
// note's bytes written to a file as the store writes one.
//
// Each row is one note size; per phase it prints the window's median in
// milliseconds (<phase>_ms), the bare page's (<phase>_ref_ms) and their
// ratio (<phase>_ratio):
//   open    the click on the note's row to the page's first frame with the
//           text; the bare page: the text set to its first frame;
//   type    a key to the page's first frame after it;
//   switch  kLookMs later, the click on a small plain note to the plain
//           editor's first paint (the save reads the document, which must
//           hold the key's character, and writes the note); the anchor:
//           the document read back from the bare page as long after its
//           key, plus the write of its bytes;
//   close   the window's close with the edited note open until the note's
//           file is written (close_window_ms: until the window is gone),
//           in a window opened once the note's last write has settled;
//           the anchor: the document read back from the bare page, plus the
//           write of its bytes. A close in a new window is held against a
//           bare page made anew with it, neither page read before.
// The write is the note's bytes (UTF-16 LE) written as the store writes a
// file: into a temporary file beside, to disk, renamed over the old one.
// "saved" is 1 when every save held every typed character, "met" 1 when
// that holds and each ratio is within 1.5. "write_ms" is the write alone.
//
// The Leave rows time leaving a note a moment after a key: the note opened
// from the tree (a Markdown note's preview follows the caret there), one key
// typed, lookMs later the click on the small plain note, until the note's
// file holds the key (leave_ms); the anchor: the bare page's document read
// back as long after the same key, plus the write of its bytes
// (leave_ref_ms). A look of 150 ms leaves the Markdown note before its page
// renders the preview again, one of 650 ms after.
//
// The Close row times the close with an edit alone (as in the rows above),
// each close in a new window beside a new bare page.
//
// The Typing rows type into HTML notes long enough for the page's plain box
// (paragraphs of markup, one a line, 107 characters each), beside the bare
// page with the same document in the same box:
//   key      a key to the page's first frame after it;
//   keys6    six keys typed one after another, kLookMs, then the click on
//            the small plain note to the plain editor's first paint, timed
//            from the first key; the bare page: the same keys and pause,
//            then the document read back.
// "asked" counts the switches after which the window asked what to do with
// a note it could not save (the page taken for hung); "saved" and "met" are
// as above.
//
// Run under a display: xvfb-run -a -s "-screen 0 1280x1024x24"
//   build/<dir>/bench/bench_web_note_round_trip --benchmark_counters_tabular=true
#include "bench/bench_support.h"
#include "bench/window_driving.h"
#include "platform/files.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace bench_support;
using namespace window_driving;

// Long enough for a page to take a note of megabytes.
constexpr int kLongWaitMs = 120000;
// The character typed: a key the user presses, counted in the saved text.
constexpr char kTypedKey = 'z';
// How long the user looks at the typed character before choosing another
// note: longer than a page waits before it starts on work of its own after
// a key (the Markdown preview of a long note).
constexpr int kLookMs = 650;
struct NoteSize {
    const char16_t* name; // the note's name in the tree
    int32_t type; // 1 HTML, 2 Markdown
    qsizetype utf8Bytes; // about this many bytes in UTF-8
    // Rounds of open, key and switch, and closes: the first close in the
    // window of the rounds, each other in a new window. A small note's
    // figures are a few milliseconds, which the machine moves by a third
    // from one time to the next: their medians take more of them.
    int rounds;
    int closes;
};

const NoteSize kSizes[] = {
    { u"标记100KB", 2, 100 * 1000, 15, 11 },
    { u"标记1MB", 2, 1000 * 1000, 5, 5 },
    { u"标记10MB", 2, 10 * 1000 * 1000, 3, 5 },
    { u"网页100KB", 1, 100 * 1000, 15, 11 },
    { u"网页1MB", 1, 1000 * 1000, 5, 5 },
    { u"网页5MB", 1, 5 * 1000 * 1000, 3, 5 },
};

// Notes of markup paragraphs for the typing rows: over a million characters,
// so that the page shows them in its plain box.
struct TypingNote {
    const char16_t* name;
    int paragraphs; // of 107 characters each
};

const TypingNote kTypingNotes[] = {
    { u"网页段落1.3MB", 12150 },
    { u"网页段落5MB", 47000 },
};

// The small plain note the switches go to.
const Text kLandingNote = QStringLiteral("落脚");
// A small note of each web type (HTML, Markdown), opened before each large
// one so that its page holds another document, as after other notes.
const Text kSmallNotes[2] = { QStringLiteral("小网页"), QStringLiteral("小标记") };

// A note of prose in both scripts: HTML paragraphs with headings and bold
// words, or Markdown with headings, emphasis and lists.
Text LargeNoteText(int32_t type, qsizetype utf8Bytes)
{
    const int chinese = int(std::size(ChineseParagraphs));
    const int english = int(std::size(EnglishParagraphs));
    Text text;
    qsizetype bytes = 0;
    for (int i = 0; bytes < utf8Bytes; ++i) {
        const Text paragraph = i % 2 == 0 ? Text::fromUtf16(ChineseParagraphs[(i / 2) % chinese])
                                          : Text::fromUtf16(EnglishParagraphs[(i / 2 + i / 16) % english]);
        Text block;
        if (type == 1) {
            if (i % 10 == 0)
                block = QStringLiteral("<h2>第%1节</h2>\r\n").arg(i / 10 + 1);
            block += QStringLiteral("<p><b>%1.</b> ").arg(i) + paragraph + QStringLiteral("</p>\r\n");
        } else {
            if (i % 10 == 0)
                block = QStringLiteral("## 第%1节\r\n\r\n").arg(i / 10 + 1);
            if (i % 7 == 3)
                block += QStringLiteral("- *%1* ").arg(i) + paragraph + QStringLiteral("\r\n- **列表**\r\n\r\n");
            else
                block += paragraph + QStringLiteral("\r\n\r\n");
        }
        bytes += block.toUtf8().size();
        text += block;
    }
    return text;
}

// Paragraphs of markup, one a line: each of 107 characters.
Text MarkupParagraphs(int paragraphs)
{
    Text text;
    text.reserve(qsizetype(paragraphs) * 107);
    for (int i = 1; i <= paragraphs; ++i)
        text
            += QStringLiteral("<p>paragraph %1 lorem ipsum dolor sit amet, <b>bold</b> <i>it</i> consectetur "
                              "adipiscing elit et.</p>\r\n")
                   .arg(i, 6, 10, QLatin1Char('0'));
    return text;
}

// Where a note's caret was left: three fifths down its text.
int32_t StoredCaret(const Text& text)
{
    return int32_t(text.size() * 3 / 5);
}

// A program folder with the program's editor pages, the large notes and the
// small plain one.
class RoundTripFolder {
public:
    RoundTripFolder()
    {
        const QString root = dir_.path();
        const QString pages = QStringLiteral(NOTES_PROGRAM_DIR) + QStringLiteral("/editor");
        QDir().mkpath(root + QStringLiteral("/editor"));
        for (const QFileInfo& file : QDir(pages).entryInfoList(QDir::Files))
            QFile::copy(file.absoluteFilePath(), root + QStringLiteral("/editor/") + file.fileName());
        WriteNote(kLandingNote, 0, QStringLiteral("落脚的笔记。\r\n"), 0);
        for (int32_t type : { 1, 2 }) {
            const Text text = LargeNoteText(type, 2000);
            WriteNote(kSmallNotes[type - 1], type, text, 0);
            smallTexts_[type - 1] = text;
        }
        for (const NoteSize& size : kSizes) {
            const Text text = LargeNoteText(size.type, size.utf8Bytes);
            WriteNote(Text::fromUtf16(size.name), size.type, text, StoredCaret(text));
            texts_.push_back(text);
        }
        for (const TypingNote& note : kTypingNotes) {
            const Text text = MarkupParagraphs(note.paragraphs);
            WriteNote(Text::fromUtf16(note.name), 1, text, StoredCaret(text));
            typingTexts_.push_back(text);
        }
    }

    Text ProgramFolder() const { return ToProgramPath(dir_.path()) + QStringLiteral("\\"); }
    // A file outside the store for the bare write of a note's bytes.
    Text ScratchFile() const { return ToProgramPath(dir_.path() + QStringLiteral("/写入.txt")); }
    const Text& NoteText(int row) const { return texts_[row]; }
    const Text& TypingText(int row) const { return typingTexts_[row]; }
    const Text& SmallText(int32_t type) const { return smallTexts_[type - 1]; }

    // The note's text file.
    Text NoteFile(const Text& name) const
    {
        return ToProgramPath(dir_.path() + QStringLiteral("/元库/") + name + QStringLiteral(".txt"));
    }

    // The note's text as its file holds it now.
    Text FileText(const Text& name) const
    {
        QFile file(ToNativePath(NoteFile(name)));
        if (!file.open(QIODevice::ReadOnly))
            return Text();
        const QByteArray bytes = file.readAll();
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    }

private:
    void WriteNote(const Text& name, int32_t type, const Text& text, int32_t caret)
    {
        const QString path = dir_.path() + QStringLiteral("/元库/") + name;
        WriteBytes(path + QStringLiteral(".json"),
            Utf16(QStringLiteral("{\"类型\":%1,\"选择起始位置\":%2,\"选择结束位置\":%2}").arg(type).arg(caret)));
        WriteBytes(path + QStringLiteral(".txt"), Utf16(text));
    }

    QTemporaryDir dir_;
    std::vector<Text> texts_;
    std::vector<Text> typingTexts_;
    Text smallTexts_[2];
};

RoundTripFolder* Folder = nullptr;

qsizetype TypedCount(const Text& text)
{
    return text.count(QLatin1Char(kTypedKey));
}

// Tells which save lost a typed character.
bool CheckSaved(const char* what, qsizetype count, qsizetype expected)
{
    if (count != expected)
        fprintf(stderr, "%s: %lld typed characters, %lld expected\n", what, (long long)count, (long long)expected);
    return count == expected;
}

// When a note's file is written anew: after each file the program writes
// (the files' step seam) the note's file is looked at.
class NoteFileWatch {
public:
    static void Start(const Text& file, QElapsedTimer& clock)
    {
        file_ = file;
        before_ = FileStampOf(file);
        writtenMs_ = -1;
        clock_ = &clock;
        AfterFileStep = [] {
            if (writtenMs_ < 0 && FileStampOf(file_) != before_)
                writtenMs_ = double(clock_->nsecsElapsed()) / 1e6;
        };
        clock.start();
    }

    // The milliseconds from Start to the note's file in place; -1 when it
    // was not written.
    static double Stop()
    {
        AfterFileStep = nullptr;
        return writtenMs_;
    }

private:
    static inline Text file_;
    static inline std::optional<FileStamp> before_;
    static inline double writtenMs_ = -1;
    static inline QElapsedTimer* clock_ = nullptr;
};

// The widget of a web view that takes the mouse and the keys.
QWidget* PageInput(QWebEngineView& view)
{
    return view.focusProxy() ? view.focusProxy() : &view;
}

// Lets events flow until the page has done what it started (a preview drawn
// a moment after a change, say): a pause, then until a trivial script is
// answered at once.
void Quiet(QWebEngineView& view)
{
    Settle(1000);
    for (int i = 0; i < 600; ++i) {
        QElapsedTimer clock;
        clock.start();
        RunScript(view, QStringLiteral("0"), kLongWaitMs);
        if (clock.elapsed() < 30)
            return;
        Settle(100);
    }
}

// Clicks into the editor's text as the user does (the middle of the first
// visible element of the selectors) and waits until the page has the focus
// there.
bool ClickIntoText(QWebEngineView& view, const QString& selectors)
{
    const QVariantMap box = RunScript(view,
        QStringLiteral("(() => { for (const s of %1) { const e = document.querySelector(s);"
                       " if (!e || !e.offsetParent) continue; const r = e.getBoundingClientRect();"
                       " return { x: r.x + r.width / 2, y: r.y + Math.min(r.height / 2, 200), s }; }"
                       " return null; })()")
            .arg(selectors),
        kLongWaitMs)
                                .toMap();
    if (box.isEmpty())
        return false;
    const QPoint point(box.value(QStringLiteral("x")).toInt(), box.value(QStringLiteral("y")).toInt());
    view.window()->activateWindow();
    WaitFor([&] { return view.window()->isActiveWindow(); }, 5000);
    QTest::mouseClick(PageInput(view), Qt::LeftButton, Qt::NoModifier, point);
    const QString focused = box.value(QStringLiteral("s")).toString();
    return WaitFor(
        [&] {
            return RunScript(view,
                QStringLiteral("!!document.activeElement && !!document.activeElement.closest('%1')")
                    .arg(focused == QStringLiteral(".cm-scroller") ? QStringLiteral(".cm-content") : focused),
                kLongWaitMs)
                .toBool();
        },
        10000);
}

// Where the user clicks to type: the Markdown source, the HTML page's
// visual editor or its text box for large documents.
QString TextSelectors(int32_t type)
{
    return type == 2 ? QStringLiteral("['.cm-scroller']") : QStringLiteral("['.jodit-wysiwyg', '#large']");
}

void TypeKey(QWebEngineView& view)
{
    QTest::keyClick(PageInput(view), kTypedKey);
}

// The text as a script's string literal, in one pass: the least a page can
// be given a text with.
QString StringLiteral(const Text& text)
{
    QString literal;
    literal.reserve(text.size() + text.size() / 16 + 2);
    literal += QLatin1Char('\'');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            literal += QStringLiteral("\\\\");
            break;
        case u'\'':
            literal += QStringLiteral("\\'");
            break;
        case u'\r':
            literal += QStringLiteral("\\r");
            break;
        case u'\n':
            literal += QStringLiteral("\\n");
            break;
        default:
            literal += c;
        }
    }
    literal += QLatin1Char('\'');
    return literal;
}

// The reference: a top-level window as large as the main window with the
// bare pages where the window's editor pages are.
class BarePages {
public:
    explicit BarePages(rg_ZhuChuangKouLei& window)
    {
        top.resize(window.size());
        const char* files[2] = { "/bare-html.html", "/bare-md.html" };
        for (int i = 0; i < 2; ++i) {
            views[i] = new QWebEngineView(&top);
            views[i]->setGeometry(window.WebEditorBrowser(i + 1).geometry());
            views[i]->setUrl(QUrl::fromLocalFile(QStringLiteral(NOTES_BARE_PAGES_DIR) + QLatin1String(files[i])));
        }
        top.show();
        for (QWebEngineView* view : views)
            WaitFor([&] { return RunScript(*view, QStringLiteral("typeof window.bare")).toString() == QStringLiteral("object"); });
    }

    QWebEngineView& View(int32_t type) { return *views[type - 1]; }

    void Set(int32_t type, const Text& text, int32_t caret)
    {
        RunScript(View(type), QStringLiteral("bare.set(") + StringLiteral(text) + QStringLiteral(", %1); 0").arg(caret),
            kLongWaitMs);
        View(type).raise();
    }

    Text Read(int32_t type) { return RunScript(View(type), QStringLiteral("bare.get()"), kLongWaitMs).toString(); }

    QWidget top;
    QWebEngineView* views[2] = {};
};

// Writes the text's bytes (UTF-16 LE) as the store writes a note's file:
// into a temporary file beside, to disk, renamed over the old one; the
// milliseconds that took.
double WriteMs(const Text& text)
{
    const QByteArray bytes = Utf16(text);
    QElapsedTimer clock;
    clock.start();
    WriteFileAtomic(Folder->ScratchFile(), bytes);
    return double(clock.nsecsElapsed()) / 1e6;
}

// The anchor of a save: the bare page's document read, plus the write of
// the note's bytes (kept in writes too), in milliseconds. The read must hold
// `typed` typed characters, or saved turns false.
double BareSaveMs(BarePages& bare, int32_t type, const Text& text, const char* what, qsizetype typed, bool& saved,
    std::vector<double>& writes)
{
    QElapsedTimer clock;
    clock.start();
    const Text read = bare.Read(type);
    const double readMs = double(clock.nsecsElapsed()) / 1e6;
    saved = CheckSaved(what, TypedCount(read), typed) && saved;
    writes.push_back(WriteMs(text));
    return readMs + writes.back();
}

// Lets events flow until the file's last change is older than the store's
// settled time: a save compares with the text the open read only when the
// file was older than that then (else it reads the file again to compare).
// A user's close comes long after the last write, as a rule.
void WaitUntilSettled(const Text& file, int64_t settledMs)
{
    const std::optional<FileStamp> stamp = FileStampOf(file);
    if (!stamp)
        return;
    const int64_t changedMs = qMax(stamp->modifiedNs, stamp->changedNs) / 1000000;
    const int64_t leftMs = changedMs + settledMs + 100 - QDateTime::currentMSecsSinceEpoch();
    if (leftMs > 0)
        Settle(int(leftMs));
}

std::unique_ptr<rg_ZhuChuangKouLei> OpenWindow()
{
    auto window = std::make_unique<rg_ZhuChuangKouLei>(Folder->ProgramFolder());
    window->CreateAsMainWindow();
    WaitFor([&] { return window->IsReady() && !window->StartupTimer.IsRunning(); }, kLongWaitMs);
    return window;
}

// The window's web editor page of the note's type, once the note opened
// from the tree has settled in it (the page exists once a note of its type
// was open).
QWebEngineView& OpenedPage(rg_ZhuChuangKouLei& window, const Text& name, int32_t type)
{
    ClickNote(window.NoteTreeBox, name);
    QWebEngineView& page = *window.WebEditorBrowser(type).WebView();
    Quiet(page);
    return page;
}

struct Phase {
    std::vector<double> ms, ref;
};

void ReportPhase(benchmark::State& state, const char* name, const Phase& phase, bool& met)
{
    const double ms = Median(phase.ms);
    const double ref = Median(phase.ref);
    const double ratio = ref > 0 ? ms / ref : 0;
    state.counters[std::string(name) + "_ms"] = ms;
    state.counters[std::string(name) + "_ref_ms"] = ref;
    state.counters[std::string(name) + "_ratio"] = ratio;
    met = met && ratio <= 1.5;
}

// What the closes of a row measured (see the top of this file).
struct CloseRun {
    Phase& closing;
    std::vector<double>& closingWindow; // the whole close, the window gone
    std::vector<double>& writes; // the note's bytes written as the store writes a file
    bool& saved;
};

// One close of the window with the edited note open, once the note's file
// has settled, beside the bare page's read of the same edit plus the write.
// window and bare: the window of the rounds and its bare page, whose
// document holds bareTyped typed characters; when null, a new window and a
// new bare page holding the note's text as its file gives it.
void TimeClose(benchmark::State& state, int row, int64_t settledMs,
    std::unique_ptr<rg_ZhuChuangKouLei> window, std::unique_ptr<BarePages> bare, qsizetype bareTyped,
    CloseRun& run)
{
    const Text name = Text::fromUtf16(kSizes[row].name);
    const int32_t type = kSizes[row].type;
    const Text& text = Folder->NoteText(row);
    WaitUntilSettled(Folder->NoteFile(name), settledMs);
    if (!window) {
        window = OpenWindow();
        // The anchor's page is as new as the window's, and holds the note's
        // text as the window's page does: neither is read before its close,
        // for a page's first read of a document costs more than the next.
        bare = std::make_unique<BarePages>(*window);
        const Text onDisk = Folder->FileText(name);
        bare->Set(type, onDisk, StoredCaret(text));
        bareTyped = TypedCount(onDisk);
        Quiet(bare->View(type));
    }
    QWebEngineView& barePage = bare->View(type);
    // The page exists once a note of its type was open.
    if (window->OpenNodePath != name) {
        ClickNote(window->NoteTreeBox, name);
        PageFrameMs(*window->WebEditorBrowser(type).WebView(), EpochMs(), kLongWaitMs);
    }
    QWebEngineView& shown = *window->WebEditorBrowser(type).WebView();
    Quiet(shown);
    const qsizetype before = TypedCount(Folder->FileText(name));
    if (!ClickIntoText(shown, TextSelectors(type))) {
        state.SkipWithError("the text could not be clicked into");
        return;
    }
    TypeKey(shown);
    Quiet(shown);
    QElapsedTimer clock;
    NoteFileWatch::Start(Folder->NoteFile(name), clock);
    window->close();
    run.closingWindow.push_back(double(clock.nsecsElapsed()) / 1e6);
    run.closing.ms.push_back(NoteFileWatch::Stop());
    run.saved = CheckSaved("close", TypedCount(Folder->FileText(name)), before + 1) && run.saved;
    window.reset();

    ClickIntoText(barePage, TextSelectors(type));
    TypeKey(barePage);
    Quiet(barePage);
    run.closing.ref.push_back(
        BareSaveMs(*bare, type, text, "bare close read", ++bareTyped, run.saved, run.writes));
}

void RoundTrip(benchmark::State& state, int row)
{
    const NoteSize& size = kSizes[row];
    const Text name = Text::fromUtf16(size.name);
    const int32_t type = size.type;
    const Text& text = Folder->NoteText(row);
    auto window = OpenWindow();
    auto bare = std::make_unique<BarePages>(*window);
    TreeBoxControl& tree = window->NoteTreeBox;
    QWebEngineView* barePage = &bare->View(type);
    QWebEngineView& page = OpenedPage(*window, name, type);
    Phase open, typing, switching, closing;
    std::vector<double> closingWindow; // the whole close, the window gone
    std::vector<double> writes; // the note's bytes written as the store writes a file
    bool saved = true;

    ClickNote(tree, kLandingNote);
    Settle();
    for (auto _ : state) {
        const qsizetype before = TypedCount(Folder->FileText(name));
        // Open: from the plain note to the large one, with the page holding
        // a small note.
        ClickNote(tree, kSmallNotes[type - 1]);
        Quiet(page);
        ClickNote(tree, kLandingNote);
        bare->Set(type, Folder->SmallText(type), 0);
        Quiet(*barePage);
        Settle();
        const QPoint rowPoint = RowPoint(tree, name);
        QCoreApplication::processEvents();
        double start = EpochMs();
        ClickAt(tree, rowPoint);
        open.ms.push_back(PageFrameMs(page, start, kLongWaitMs));
        start = EpochMs();
        bare->Set(type, text, StoredCaret(text));
        open.ref.push_back(PageFrameMs(*barePage, start, kLongWaitMs));
        Quiet(page);
        Quiet(*barePage);

        // Type: a key to the frame that shows it. Switch: the user looks at
        // the character for a moment and clicks the small note, which saves
        // the large one; from the click to the plain editor's first paint.
        // The bare page: the same key, the same pause, the document read.
        const QString where = TextSelectors(type);
        if (!ClickIntoText(page, where)) {
            state.SkipWithError("the window's page could not be clicked into");
            break;
        }
        start = EpochMs();
        TypeKey(page);
        typing.ms.push_back(PageFrameMs(page, start, kLongWaitMs));
        const QPoint landingPoint = RowPoint(tree, kLandingNote);
        Settle(kLookMs);
        {
            QElapsedTimer clock;
            FirstPaint painted(window->PlainEditor.viewport(), clock);
            clock.start();
            ClickAt(tree, landingPoint);
            switching.ms.push_back(painted.Wait());
        }
        state.SetIterationTime(switching.ms.back() / 1000);
        saved = CheckSaved("switch", TypedCount(Folder->FileText(name)), before + 1) && saved;

        if (!ClickIntoText(*barePage, where)) {
            state.SkipWithError("the bare page could not be clicked into");
            break;
        }
        start = EpochMs();
        TypeKey(*barePage);
        typing.ref.push_back(PageFrameMs(*barePage, start, kLongWaitMs));
        Settle(kLookMs);
        switching.ref.push_back(BareSaveMs(*bare, type, text, "bare read", TypedCount(text) + 1, saved, writes));
        Quiet(page);
        Quiet(*barePage);
    }

    // Close: the window goes with the edited large note open; the first
    // close in the window of the rounds, each other in a new one.
    CloseRun closes { closing, closingWindow, writes, saved };
    const int64_t settledMs = window->NoteStore.SettledFileMs;
    // The typed characters the bare page holds: counted along, not read out
    // of it (see TimeClose).
    TimeClose(state, row, settledMs, std::move(window), std::move(bare), TypedCount(text) + 1, closes);
    for (int i = 1; i < size.closes && !state.error_occurred(); ++i)
        TimeClose(state, row, settledMs, nullptr, nullptr, 0, closes);
    bool met = saved;
    ReportPhase(state, "open", open, met);
    ReportPhase(state, "type", typing, met);
    ReportPhase(state, "switch", switching, met);
    ReportPhase(state, "close", closing, met);
    state.counters["close_window_ms"] = Median(closingWindow);
    state.counters["write_ms"] = Median(writes);
    state.counters["saved"] = saved ? 1 : 0;
    state.counters["met"] = met ? 1 : 0;
}

// Closes with an edit alone, each in a new window beside a new bare page
// (see the top of this file).
void ClosesAlone(benchmark::State& state, int row)
{
    int64_t settledMs = 0;
    {
        // A window only to learn the store's settled time, left with the
        // small plain note open and nothing edited.
        auto window = OpenWindow();
        settledMs = window->NoteStore.SettledFileMs;
        ClickNote(window->NoteTreeBox, kLandingNote);
        window->close();
    }
    Phase closing;
    std::vector<double> closingWindow;
    std::vector<double> writes;
    bool saved = true;
    CloseRun closes { closing, closingWindow, writes, saved };
    for (auto _ : state) {
        TimeClose(state, row, settledMs, nullptr, nullptr, 0, closes);
        if (state.error_occurred())
            break;
        state.SetIterationTime(qMax(0.0, closing.ms.back()) / 1000);
    }
    bool met = saved;
    ReportPhase(state, "close", closing, met);
    state.counters["close_window_ms"] = Median(closingWindow);
    state.counters["write_ms"] = Median(writes);
    state.counters["saved"] = saved ? 1 : 0;
    state.counters["met"] = met ? 1 : 0;
}

// Leaving a large note a moment after a key (see the top of this file).
void LeaveAfterKey(benchmark::State& state, int row, int lookMs)
{
    const NoteSize& size = kSizes[row];
    const Text name = Text::fromUtf16(size.name);
    const int32_t type = size.type;
    const Text& text = Folder->NoteText(row);
    auto window = OpenWindow();
    BarePages bare(*window);
    TreeBoxControl& tree = window->NoteTreeBox;
    QWebEngineView& barePage = bare.View(type);
    QWebEngineView& page = OpenedPage(*window, name, type);
    const QString where = TextSelectors(type);
    Phase leave;
    std::vector<double> writes;
    bool saved = true;
    // The typed characters the bare page holds, counted along.
    qsizetype bareTyped = TypedCount(text);
    bare.Set(type, text, StoredCaret(text));
    Quiet(barePage);

    for (auto _ : state) {
        // The note opened anew from the plain one, as the user comes back
        // to it: the page holds another note first.
        ClickNote(tree, kSmallNotes[type - 1]);
        Quiet(page);
        ClickNote(tree, kLandingNote);
        Settle();
        ClickNote(tree, name);
        PageFrameMs(page, EpochMs(), kLongWaitMs);
        Quiet(page);
        const qsizetype before = TypedCount(Folder->FileText(name));
        if (!ClickIntoText(page, where)) {
            state.SkipWithError("the window's page could not be clicked into");
            break;
        }
        const QPoint landingPoint = RowPoint(tree, kLandingNote);
        TypeKey(page);
        Settle(lookMs);
        {
            QElapsedTimer clock;
            NoteFileWatch::Start(Folder->NoteFile(name), clock);
            ClickAt(tree, landingPoint);
            WaitFor([&] { return window->OpenNodePath == kLandingNote; }, kLongWaitMs);
            leave.ms.push_back(NoteFileWatch::Stop());
        }
        state.SetIterationTime(qMax(0.0, leave.ms.back()) / 1000);
        saved = CheckSaved("leave", TypedCount(Folder->FileText(name)), before + 1) && saved;

        if (!ClickIntoText(barePage, where)) {
            state.SkipWithError("the bare page could not be clicked into");
            break;
        }
        TypeKey(barePage);
        Settle(lookMs);
        leave.ref.push_back(BareSaveMs(bare, type, text, "bare leave read", ++bareTyped, saved, writes));
        Quiet(barePage);
    }
    bool met = saved;
    ReportPhase(state, "leave", leave, met);
    state.counters["write_ms"] = Median(writes);
    state.counters["saved"] = saved ? 1 : 0;
    state.counters["met"] = met ? 1 : 0;
}

// Counts the modal dialogs that open and closes each (the window's question
// after a save that failed: closed, it keeps the note open for editing).
class ModalCounter {
public:
    ModalCounter()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || modal == last_)
                return;
            last_ = modal;
            ++count;
            modal->close();
        });
        timer_.start(100);
    }

    int count = 0;

private:
    QTimer timer_;
    QPointer<QWidget> last_;
};

// Typing into a large HTML note in the page's plain box, beside the bare
// page (see the top of this file).
void TypingIntoLargeHtml(benchmark::State& state, int row)
{
    const Text name = Text::fromUtf16(kTypingNotes[row].name);
    const Text& text = Folder->TypingText(row);
    constexpr int32_t kHtml = 1;
    constexpr int kKeys = 6;
    auto window = OpenWindow();
    BarePages bare(*window);
    TreeBoxControl& tree = window->NoteTreeBox;
    QWebEngineView& barePage = bare.View(kHtml);
    QWebEngineView& page = OpenedPage(*window, name, kHtml);
    const QString where = TextSelectors(kHtml);
    ModalCounter asked;
    Phase key, keys;
    bool saved = true;

    for (auto _ : state) {
        // The note opened anew from the small plain one, as the user comes
        // back to it; the bare page holds the same document.
        ClickNote(tree, kLandingNote);
        Settle();
        const qsizetype before = TypedCount(Folder->FileText(name));
        ClickNote(tree, name);
        PageFrameMs(page, EpochMs(), kLongWaitMs);
        Quiet(page);
        bare.Set(kHtml, text, 0);
        Quiet(barePage);

        if (!ClickIntoText(page, where)) {
            state.SkipWithError("the window's page could not be clicked into");
            break;
        }
        double start = EpochMs();
        TypeKey(page);
        key.ms.push_back(PageFrameMs(page, start, kLongWaitMs));
        Quiet(page);
        const QPoint landingPoint = RowPoint(tree, kLandingNote);
        const int askedBefore = asked.count;
        {
            QElapsedTimer clock;
            FirstPaint painted(window->PlainEditor.viewport(), clock);
            clock.start();
            for (int i = 0; i < kKeys; ++i)
                TypeKey(page);
            Settle(kLookMs);
            ClickAt(tree, landingPoint);
            // A switch that asked stays on the note: no paint comes.
            const double painting = painted.Wait();
            keys.ms.push_back(painting >= 0 ? painting : double(clock.nsecsElapsed()) / 1e6);
        }
        state.SetIterationTime(keys.ms.back() / 1000);
        saved = asked.count == askedBefore && saved;
        saved = CheckSaved("six keys, then a switch", TypedCount(Folder->FileText(name)), before + 1 + kKeys)
            && saved;

        if (!ClickIntoText(barePage, where)) {
            state.SkipWithError("the bare page could not be clicked into");
            break;
        }
        start = EpochMs();
        TypeKey(barePage);
        key.ref.push_back(PageFrameMs(barePage, start, kLongWaitMs));
        Quiet(barePage);
        {
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < kKeys; ++i)
                TypeKey(barePage);
            Settle(kLookMs);
            const Text read = bare.Read(kHtml);
            keys.ref.push_back(double(clock.nsecsElapsed()) / 1e6);
            saved = CheckSaved("bare six keys, then a read", TypedCount(read), TypedCount(text) + 1 + kKeys)
                && saved;
        }
        Quiet(page);
        Quiet(barePage);
    }
    bool met = saved;
    ReportPhase(state, "key", key, met);
    ReportPhase(state, "keys6", keys, met);
    state.counters["asked"] = asked.count;
    state.counters["saved"] = saved ? 1 : 0;
    state.counters["met"] = met ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The real window on the display the bench runs under.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    for (int row = 0; row < int(std::size(kSizes)); ++row) {
        const QString name = QString::fromUtf16(kSizes[row].name)
                                 .replace(QStringLiteral("标记"), QStringLiteral("Markdown"))
                                 .replace(QStringLiteral("网页"), QStringLiteral("Html"));
        benchmark::RegisterBenchmark(
            name.toStdString().c_str(), [row](benchmark::State& state) { RoundTrip(state, row); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(kSizes[row].rounds);
    }
    // The 1 MB Markdown note, left 150 and 650 ms after a key; the 100 KB
    // notes 150 ms after one, the HTML note in more rounds for its few
    // milliseconds.
    struct Leave {
        const char* name;
        int row;
        int lookMs;
        int rounds;
    };
    for (const Leave& leave :
        { Leave { "MarkdownLeave1MB/look:150", 1, 150, 9 }, Leave { "MarkdownLeave1MB/look:650", 1, 650, 9 },
            Leave { "MarkdownLeave100KB/look:150", 0, 150, 9 }, Leave { "HtmlLeave100KB/look:150", 3, 150, 21 } }) {
        benchmark::RegisterBenchmark(
            leave.name, [leave](benchmark::State& state) { LeaveAfterKey(state, leave.row, leave.lookMs); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(leave.rounds);
    }
    // The 5 MB HTML note's close with an edit alone, in more windows than
    // its row's.
    benchmark::RegisterBenchmark("HtmlClose5MB", [](benchmark::State& state) { ClosesAlone(state, 5); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(9);
    for (int row = 0; row < int(std::size(kTypingNotes)); ++row) {
        // 网页段落1.3MB: HtmlTyping1.3MB
        const QString name = QStringLiteral("HtmlTyping") + QString::fromUtf16(kTypingNotes[row].name).mid(4);
        benchmark::RegisterBenchmark(
            name.toStdString().c_str(), [row](benchmark::State& state) { TypingIntoLargeHtml(state, row); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    return bench_support::RunWithFixture(argc, argv, Folder);
}

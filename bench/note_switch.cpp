// Switching notes in the real main window as the user feels it: from the
// click on the note's row in the tree to the new text on the screen, with
// notes of about 5,000 characters whose caret lies well down the text. Each
// row times, in the same run and in turn with the window, a reference doing
// the same work with bare parts of the same size: a bare Scintilla editor for
// the plain editor and bare web views holding a text area for the pages.
//
// A plain row ends at the editor's first paint after the click. A web row
// ends when the page has drawn its first frame after the switch put the new
// text in: a paint of the view right after the click may still show the
// page's last frame (a raised view repaints what it had).
//
// Run under a display (xvfb-run); the figures are medians in milliseconds:
// "ms" the window, "ref_ms" the reference, "ratio" the two, "target_ms" and
// "target_ratio" what the row must stay within, "met" 1 when it does.
#include "app/mainwindow/main_window.h"
#include "bench/bench_support.h"
#include "bench/window_driving.h"
#include "platform/files.h"

#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace bench_support;
using namespace window_driving;

// A note of about 5,000 characters: which picks the order of the paragraphs,
// type 1 wraps them as HTML paragraphs and type 2 gives them Markdown headings.
Text NoteText(int which, int32_t type)
{
    const int chinese = int(std::size(ChineseParagraphs));
    const int english = int(std::size(EnglishParagraphs));
    Text text;
    for (int i = 0; text.size() < 5000; ++i) {
        const Text paragraph = i % 2 == 0 ? Text::fromUtf16(ChineseParagraphs[(i / 2 + which * 3) % chinese])
                                          : Text::fromUtf16(EnglishParagraphs[(i / 2 + which * 5) % english]);
        if (type == 1)
            text += QStringLiteral("<p>") + paragraph + QStringLiteral("</p>\r\n");
        else if (type == 2 && i % 3 == 0)
            text += QStringLiteral("## 第%1节\r\n\r\n").arg(i / 3 + 1) + paragraph
                + QStringLiteral("\r\n\r\n");
        else
            text += paragraph + QStringLiteral("\r\n");
    }
    return text;
}

// Where each note's caret was left: three fifths down its text, past the
// first screen.
int32_t StoredCaret(const Text& text)
{
    return int32_t(text.left(text.size() * 3 / 5).toUtf8().size());
}

Text NoteName(int32_t type, int which)
{
    static const char16_t* const kinds[] = { u"纯文本", u"网页", u"标记" };
    return Text::fromUtf16(kinds[type]) + (which == 0 ? QStringLiteral("甲") : QStringLiteral("乙"));
}

// A program folder with the program's editor pages and two notes of each type.
class SwitchFolder {
public:
    SwitchFolder()
    {
        const QString root = dir_.path();
        const QString pages = QStringLiteral(NOTES_PROGRAM_DIR) + QStringLiteral("/editor");
        QDir().mkpath(root + QStringLiteral("/editor"));
        for (const QFileInfo& file : QDir(pages).entryInfoList(QDir::Files))
            QFile::copy(file.absoluteFilePath(), root + QStringLiteral("/editor/") + file.fileName());
        for (int32_t type = 0; type < 3; ++type) {
            for (int which = 0; which < 2; ++which) {
                const Text text = NoteText(which, type);
                // The web pages count in characters, the plain editor in UTF-8 bytes.
                const int32_t caret = type == 0 ? StoredCaret(text) : int32_t(text.size() * 3 / 5);
                const QString path = root + QStringLiteral("/元库/") + NoteName(type, which);
                WriteBytes(path + QStringLiteral(".json"),
                    Utf16(QStringLiteral("{\"类型\":%1,\"选择起始位置\":%2,\"选择结束位置\":%2}")
                              .arg(type)
                              .arg(caret)));
                WriteBytes(path + QStringLiteral(".txt"), Utf16(text));
            }
        }
    }

    Text ProgramFolder() const { return ToProgramPath(dir_.path()) + QStringLiteral("\\"); }

private:
    QTemporaryDir dir_;
};

SwitchFolder* Folder = nullptr;

// The reference: a top-level window as large as the main window with a bare
// Scintilla editor where the plain editor is and two bare web views holding
// a text area where the pages are, all set up like the window's.
class Reference {
public:
    explicit Reference(rg_ZhuChuangKouLei& window)
    {
        top.resize(window.size());
        CodeEditControl& plain = window.PlainEditor;
        editor = new QsciScintilla(&top);
        editor->setGeometry(plain.geometry());
        editor->setUtf8(true);
        // The same font, margin, caret line and wrapping as the plain editor.
        QByteArray font(256, '\0');
        plain.SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT, 0UL, font.data());
        for (int style : { int(QsciScintillaBase::STYLE_DEFAULT), 0 }) {
            editor->SendScintilla(QsciScintillaBase::SCI_STYLESETFONT, uintptr_t(style), font.constData());
            editor->SendScintilla(QsciScintillaBase::SCI_STYLESETSIZE, style,
                plain.Call(QsciScintillaBase::SCI_STYLEGETSIZE, 0));
        }
        editor->SendScintilla(QsciScintillaBase::SCI_SETMARGINTYPEN, 1, QsciScintillaBase::SC_MARGIN_NUMBER);
        editor->SendScintilla(
            QsciScintillaBase::SCI_SETMARGINWIDTHN, 1, plain.Call(QsciScintillaBase::SCI_GETMARGINWIDTHN, 1));
        editor->SendScintilla(QsciScintillaBase::SCI_SETCARETLINEVISIBLE, 1);
        editor->SendScintilla(
            QsciScintillaBase::SCI_SETWRAPMODE, plain.Call(QsciScintillaBase::SCI_GETWRAPMODE));
        for (int i = 0; i < 2; ++i) {
            views[i] = new QWebEngineView(&top);
            views[i]->setGeometry(window.WebEditorBrowser(i + 1).geometry());
            views[i]->setHtml(QStringLiteral(R"(<!doctype html><meta charset="utf-8">
<textarea id="d" style="width:100%;height:95vh"></textarea>
<script>const d = document.getElementById('d');</script>)"));
        }
        top.show();
        WaitFor([&] {
            return RunScript(*views[0], QStringLiteral("typeof d")).toString() == QStringLiteral("object")
                && RunScript(*views[1], QStringLiteral("typeof d")).toString() == QStringLiteral("object");
        });
    }

    // Reads the editor's text and selection as a save does.
    void ReadEditor()
    {
        benchmark::DoNotOptimize(editor->text());
        benchmark::DoNotOptimize(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
    }

    // Puts the text in the editor with its caret shown.
    void FillEditor(const Text& text, int32_t caret)
    {
        editor->setText(text);
        editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, caret, caret);
        editor->raise();
    }

    // Reads the view's text and selection back as a save does.
    void ReadView(int i)
    {
        benchmark::DoNotOptimize(
            RunScript(*views[i], QStringLiteral("[d.value, d.selectionStart, d.selectionEnd]")));
    }

    void FillView(int i, const Text& text, int32_t caret)
    {
        const QString literal = QString::fromUtf8(
            QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact).chopped(1).mid(1));
        RunScript(*views[i],
            QStringLiteral("d.value = %1; d.setSelectionRange(%2, %2); d.focus(); 0")
                .arg(literal)
                .arg(caret));
        views[i]->raise();
    }

    QWidget top;
    QsciScintilla* editor = nullptr;
    QWebEngineView* views[2] = {};
};

std::unique_ptr<rg_ZhuChuangKouLei> OpenWindow()
{
    auto window = std::make_unique<rg_ZhuChuangKouLei>(Folder->ProgramFolder());
    window->CreateAsMainWindow();
    WaitFor([&] { return window->IsReady() && !window->StartupTimer.IsRunning(); });
    return window;
}

void Report(benchmark::State& state, const std::vector<double>& measured,
    const std::vector<double>& reference, double targetMs, double targetRatio)
{
    const double ms = Median(measured);
    const double ref = Median(reference);
    state.counters["ms"] = ms;
    state.counters["ref_ms"] = ref;
    state.counters["ratio"] = ref > 0 ? ms / ref : 0;
    state.counters["target_ms"] = targetMs;
    state.counters["target_ratio"] = targetRatio;
    state.counters["met"] = ms <= targetMs && ms <= targetRatio * ref ? 1 : 0;
}

// One row: before() brings the window and the reference to the note type the
// switch starts from (untimed), then the window's switch and the reference's
// are timed in turn, each to its first frame with the new text.
struct Row {
    int32_t fromType;
    int32_t toType;
    double targetMs;
    double targetRatio;
};

void RunRow(benchmark::State& state, const Row& row)
{
    auto window = OpenWindow();
    Reference reference(*window);
    TreeBoxControl& tree = window->NoteTreeBox;
    const Text texts[2] = { NoteText(0, row.toType), NoteText(1, row.toType) };
    std::vector<double> measured;
    std::vector<double> referenced;
    int which = 0;
    // Into the state the row starts from: both notes of the target type were
    // open once.
    for (int i = 0; i < 2; ++i) {
        ClickNote(tree, NoteName(row.toType, i));
        Settle();
    }
    for (auto _ : state) {
        which ^= 1;
        if (row.fromType != row.toType) {
            ClickNote(tree, NoteName(row.fromType, which));
            if (row.fromType == 0)
                reference.FillEditor(NoteText(which, 0), 0);
            else
                reference.FillView(row.fromType - 1, NoteText(which, row.fromType), 0);
            Settle();
        }
        QElapsedTimer clock;
        const QPoint rowPoint = RowPoint(tree, NoteName(row.toType, which));
        QCoreApplication::processEvents(); // a redraw the scrolling asked for
        if (row.toType == 0) {
            FirstPaint painted(window->PlainEditor.viewport(), clock);
            clock.start();
            ClickAt(tree, rowPoint);
            measured.push_back(painted.Wait());
        } else {
            const double start = EpochMs();
            ClickAt(tree, rowPoint);
            measured.push_back(PageFrameMs(*window->WebEditorBrowser(row.toType).WebView(), start));
        }
        state.SetIterationTime(measured.back() / 1000);
        Settle();

        const Text& text = texts[which];
        const auto readOld = [&] {
            if (row.fromType == 0)
                reference.ReadEditor();
            else
                reference.ReadView(row.fromType - 1);
        };
        if (row.toType == 0) {
            FirstPaint painted(reference.editor->viewport(), clock);
            clock.start();
            readOld();
            reference.FillEditor(text, StoredCaret(text));
            referenced.push_back(painted.Wait());
        } else {
            const double start = EpochMs();
            readOld();
            reference.FillView(row.toType - 1, text, int32_t(text.size() * 3 / 5));
            referenced.push_back(PageFrameMs(*reference.views[row.toType - 1], start));
        }
        Settle();
    }
    Report(state, measured, referenced, row.targetMs, row.targetRatio);
}

void SwitchPlainToPlain(benchmark::State& state)
{
    RunRow(state, { 0, 0, 5, 1.5 });
}

void SwitchHtmlToPlain(benchmark::State& state)
{
    RunRow(state, { 1, 0, 5, 1.5 });
}

void SwitchPlainToMarkdown(benchmark::State& state)
{
    RunRow(state, { 0, 2, 30, 1.3 });
}

void SwitchMarkdownToHtml(benchmark::State& state)
{
    RunRow(state, { 2, 1, 30, 1.3 });
}

BENCHMARK(SwitchPlainToPlain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(SwitchHtmlToPlain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(SwitchPlainToMarkdown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(SwitchMarkdownToHtml)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char** argv)
{
    // The real window on the display the bench runs under.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    return bench_support::RunWithFixture(argc, argv, Folder);
}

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

// Prose for the notes: paragraphs a note might hold, in Chinese and English.
const char16_t* const ChineseParagraphs[] = {
    u"清晨的雾还没有散，河边的柳树只露出淡淡的影子。老人推着小车沿着石板路慢慢走过，车上放着刚出炉的烧饼，"
    u"香气一路飘进巷子深处。孩子们背着书包跑过桥头，笑声惊起了屋檐下的几只麻雀。",
    u"周三的会议定了三件事：第一，下个月起每周五下午整理一次资料室，旧报纸按年份捆好送到二楼；第二，"
    u"打印机的墨盒由小王统一采购，发票交到财务时写清楚用途；第三，年底的参观活动改到城东的博物馆，"
    u"报名截止到本月二十号。",
    u"红烧肉的做法：五花肉切成三厘米见方的块，冷水下锅焯一下，捞出洗净。锅里放少许油，小火把冰糖炒成枣红色，"
    u"下肉块翻炒上色，加姜片、葱段、八角和一小块桂皮，倒入料酒和生抽，再加没过肉的热水，盖上锅盖炖一个小时，"
    u"最后大火收汁。",
    u"这本书讲的是一个小镇上的钟表匠。他一辈子没有离开过镇子，却修好了从各地寄来的上千只表。每只表的背面，"
    u"他都会刻一个很小的记号，只有他自己认得。书的最后一章，他的孙女在外地的旧货摊上找到了一只刻着记号的怀表"
    u"。",
    u"山路比想象的难走。过了第二个垭口，雨就下起来了，雾气从谷底一层层漫上来，十步之外什么也看不见。"
    u"我们在一间废弃的护林站里躲了一个多小时，靠着一包饼干和半壶热水等到雨停，傍晚才走到山脚下的村子。",
    u"搬家前要做的事：把不用的书捐给社区图书馆；联系房东约好交钥匙的时间；网络和燃气办理过户或者停用；"
    u"冰箱提前一天断电除霜；贵重物品和证件自己随身带，不要装进纸箱。",
    u"今天在花市买了两盆茉莉和一盆薄荷。卖花的阿姨说茉莉喜欢阳光，但夏天正午要挪到阴凉处，浇水要见干见湿；"
    u"薄荷长得快，最好隔一段时间掐一次尖，这样会长得更密。回家以后把它们摆在了朝南的窗台上。",
    u"读书笔记：作者认为，一个城市的性格藏在它的街道里。宽阔笔直的大道让人想到秩序和效率，弯弯曲曲的小巷"
    u"则保存着过去的生活方式。书里举了许多例子，从老城的骑楼到新区的步行街，每一条街都有自己的来历。",
};

const char16_t* const EnglishParagraphs[] = {
    u"The train left the station twenty minutes late, and by the time it reached the coast the sky had "
    u"turned the colour of slate. Most of the passengers slept; a man across the aisle read the same page "
    u"of his newspaper for an hour, folding and unfolding it as if the words might change.",
    u"To do before Friday: renew the library books, call the plumber about the kitchen tap, send the "
    u"signed form back to the school, buy a birthday card for Aunt Mei, and find out whether the bicycle "
    u"shop can replace the rear wheel or only repair it.",
    u"Notes from the lecture: the speaker argued that most software fails not because the code is wrong "
    u"but because nobody agreed on what it was for. She showed three projects that were rewritten twice, "
    u"each time with better tools and the same misunderstanding at the centre.",
    u"The garden needs attention before the frost. The tomatoes are finished and can come out; the beans "
    u"should be left to dry on the plant for seed. Cut back the mint, mulch the strawberries with straw, "
    u"and move the lemon tree into the porch before the end of the month.",
    u"I have been keeping a list of the birds that come to the feeder. This week: a pair of great tits, "
    u"several sparrows, a robin that chases the others away, and once, early on Sunday, a woodpecker that "
    u"stayed for almost ten minutes and left the suet half gone.",
    u"Recipe for the bread my grandmother made: five hundred grams of flour, ten grams of salt, a spoon of "
    u"honey, seven grams of dried yeast and three hundred and twenty millilitres of warm water. Knead for "
    u"ten minutes, leave it covered until it doubles, shape it, and bake it hot for forty minutes.",
    u"The meeting with the landlord went better than expected. He agreed to fix the window in the back "
    u"room before winter and to leave the rent as it is for another year, provided we repaint the hallway "
    u"ourselves. We settled on a pale grey and a weekend in October.",
    u"Reading this novel is like walking through a house at night: every room is familiar and yet each "
    u"one holds something you did not expect. The narrator never tells you what she knows, and the story "
    u"is in the gaps between what she says and what she leaves out.",
};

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

// Times the first paint of a widget after a switch from its start: the time is
// taken once the paint is over and the window's picture is flushed to the
// screen (the event it posts to itself comes right after the window's
// update, with the highest priority).
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* widget, const QElapsedTimer& start)
        : widget_(widget)
        , start_(start)
    {
        widget->installEventFilter(this);
    }
    ~FirstPaint() override { widget_->removeEventFilter(this); }

    // Lets events flow until the widget was painted; the time in
    // milliseconds. Paints while the switch itself ran (the pages are waited
    // for with events flowing) showed the old text and do not count.
    double Wait()
    {
        armed_ = true;
        WaitFor([&] { return ms_ >= 0; }, 5000);
        return ms_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget_ && event->type() == QEvent::Paint && armed_ && !painted_) {
            painted_ = true;
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        }
        return false;
    }

    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ms_ = double(start_.nsecsElapsed()) / 1e6;
        return true;
    }

private:
    QWidget* widget_;
    const QElapsedTimer& start_;
    bool armed_ = false;
    bool painted_ = false;
    double ms_ = -1;
};

// Milliseconds since the epoch, on the clock the pages read too.
double EpochMs()
{
    return double(std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
                      .count())
        / 1000.0;
}

QVariant RunScript(QWebEngineView& view, const QString& script);

// The time from start (EpochMs) to the end of the page's first frame drawn
// after every script sent to it so far: the page marks the moment once the
// frame it asked for has been drawn, and the mark is fetched afterwards.
double PageFrameMs(QWebEngineView& view, double start)
{
    RunScript(view,
        QStringLiteral("window.benchFrameAt = 0; requestAnimationFrame(() => setTimeout(() => "
                       "{ window.benchFrameAt = performance.timeOrigin + performance.now(); })); 0"));
    double at = 0;
    WaitFor(
        [&] {
            at = RunScript(view, QStringLiteral("window.benchFrameAt")).toDouble();
            return at > 0;
        },
        5000);
    return at - start;
}

// Lets the window finish what it does after a switch (idle work, the
// pages' frames, the Markdown preview drawn a moment after the text came)
// so that the next switch starts from a quiet window, as after a look at
// the note.
void Settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

int32_t ItemOfName(TreeBoxControl& tree, const Text& name)
{
    for (int32_t i = 0; i < tree.GetItemCount(-1); ++i)
        if (tree.GetItemText(i) == name)
            return i;
    return -1;
}

// Where the note's row lies on the tree's surface, scrolled into view
// first: the user clicks a row already on the screen.
QPoint RowPoint(TreeBoxControl& tree, const Text& name)
{
    const int32_t item = ItemOfName(tree, name);
    TreeItemLocator locator;
    tree.EnsureVisible(item, locator);
    QPoint point;
    for (int32_t slot = 0; slot < tree.RowItems.size(); ++slot) {
        if (tree.RowItems[slot] != item)
            continue;
        point = QPoint((tree.RowHitLeft[slot] + tree.RowHitRight[slot]) / 2 + tree.SurfaceLeft,
            slot * (tree.RowGap + tree.RowHeight) + tree.Margin + tree.RowHeight / 2);
    }
    return point;
}

// A left click at that point, as the user gives it.
void ClickAt(TreeBoxControl& tree, const QPoint& point)
{
    QWidget* surface = &tree.RowSurface;
    const QPointF global = surface->mapToGlobal(QPointF(point));
    QMouseEvent press(
        QEvent::MouseButtonPress, QPointF(point), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &press);
    QMouseEvent release(
        QEvent::MouseButtonRelease, QPointF(point), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &release);
}

void ClickNote(TreeBoxControl& tree, const Text& name)
{
    ClickAt(tree, RowPoint(tree, name));
}

// Runs a script in the bare view and waits for its value.
QVariant RunScript(QWebEngineView& view, const QString& script)
{
    QVariant value;
    bool done = false;
    view.page()->runJavaScript(script, [&](const QVariant& result) {
        value = result;
        done = true;
    });
    WaitFor([&] { return done; }, 5000);
    return value;
}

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

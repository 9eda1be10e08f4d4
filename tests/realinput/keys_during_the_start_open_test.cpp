// A word typed into the large web note that opens at start, real keys 20 ms
// apart after a click into its editor and Ctrl+Home, lands at the start of
// the note in the order typed, whatever the moment: while the note goes in,
// right as it is in, or just after. An end request follows at various
// delays; the end's save writes the note as it was with the word before it,
// and nothing else of the note changes. Round after round on the same store,
// each in a new window, so that the note opens at the selection the last
// round left.
#include "tests/app/dialog_answers.h"
#include "tests/realinput/real_input_window.h"
#include "tests/support/busy_core.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <optional>

namespace {

struct NoteForm {
    const char* name;
    int32_t type;
    Text path;
    QString file; // below the program folder
    QString line; // "%1" the number of the line
};

const NoteForm NoteForms[] = {
    { "Html", 1, QStringLiteral("Calvenor\\网页"), QStringLiteral("元库/Calvenor/网页.txt"),
        QStringLiteral("<p>paragraph %1 lorem ipsum <b>bold</b> <i>it</i></p>") },
    { "Markdown", 2, QStringLiteral("Calvenor\\MD"), QStringLiteral("元库/Calvenor/MD.txt"),
        QStringLiteral("Line %1 of a large note, *lorem* ipsum dolor sit amet.") },
};

struct StartTypingCase {
    NoteForm note;
    bool busy;
};

void PrintTo(const StartTypingCase& step, std::ostream* out)
{
    *out << step.note.name << (step.busy ? " on a busy core" : "");
}

// One start: when the keys come and when the end request follows them.
struct Round {
    // -1: the keys follow the click into the editor, 0.5 s after the window
    // shows (the note may still be going in); else they come this long after
    // the note is in (and not before the click has had its moment).
    int typeAfterInMs;
    int endAfterWordMs;
    bool signal; // SIGTERM; else the program's own end request
};

const Round Rounds[] = {
    { -1, 500, true },
    { 250, 1500, false },
    { 200, 4000, true },
    { 280, 2500, true },
    { 150, 800, false },
};
// A start on a busy core takes much longer: the first rounds only.
constexpr size_t RoundsOnABusyCore = 3;

// The window shows, the click into the editor half a second later, the keys
// at least this long after the click: the window manager holds a click on a
// window for a moment, and keys sent at once would overtake it.
constexpr int ClickAfterShownMs = 500;
constexpr int KeysAfterClickMs = 400;
constexpr int KeyGapMs = 20;

class KeysDuringTheStartOpenTest : public RealInputTest,
                                   public ::testing::WithParamInterface<StartTypingCase> {
protected:
    const NoteForm& Note() const { return GetParam().note; }

    // Leaves the note selected at the close, then gives it a text of over a
    // million characters.
    void PrepareStore()
    {
        auto first = OpenWindowOnScreen();
        ASSERT_TRUE(ClickNote(*first, Note().path));
        EXPECT_TRUE(first->close());
        first.reset();
        WriteTestFile(folder.NativePathOf(Note().file), Utf16Bytes(NumberedLines(Note().line, 1'100'000)));
    }

    // Starts the window, gives the click, the keys and the end request of the
    // round as a user would, and waits until the program has ended. False
    // when a moment of the round never came.
    bool RunRound(const Round& round, const QString& word)
    {
        std::optional<BusyCore> busy;
        LoadProgramSettings(Root());
        auto window = std::make_unique<rg_ZhuChuangKouLei>(Root());
        QElapsedTimer sinceShown;
        QElapsedTimer sinceClick;
        QElapsedTimer sinceIn;
        QElapsedTimer sinceKey;
        QElapsedTimer sinceWord;
        int keysSent = 0; // Ctrl+Home, then the word's characters
        bool ended = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (ended)
                return;
            BrowserBox& page = window->WebEditorBrowser(Note().type);
            QWidget* view = page.WebView() ? PageInput(page) : nullptr;
            if (!sinceIn.isValid() && window->OpenNodePath == Note().path && window->OpenNodeFilled == 1)
                sinceIn.start();
            if (!sinceShown.isValid()) {
                if (!view || !view->isVisible() || !window->isActiveWindow())
                    return;
                sinceShown.start();
                // The note goes in, and the keys come, on the busy core; the
                // start of the web engine before is not what the round looks at.
                if (GetParam().busy)
                    busy.emplace(6);
                return;
            }
            if (!sinceClick.isValid()) {
                if (sinceShown.elapsed() >= ClickAfterShownMs) {
                    // Into the text: the Markdown page's preview takes its right half.
                    SendClickNow(*view, QPoint(view->width() / 4, view->height() / 2));
                    sinceClick.start();
                }
                return;
            }
            if (keysSent == 0) {
                const bool inLongEnough = round.typeAfterInMs < 0
                    || (sinceIn.isValid() && sinceIn.elapsed() >= round.typeAfterInMs);
                if (sinceClick.elapsed() < KeysAfterClickMs || !inLongEnough)
                    return;
                input.PressKey("Home", Qt::ControlModifier);
                ++keysSent;
                sinceKey.start();
                return;
            }
            if (keysSent <= word.size()) {
                if (sinceKey.elapsed() < KeyGapMs)
                    return;
                input.TypeText(word.mid(keysSent - 1, 1));
                ++keysSent;
                sinceKey.start();
                if (keysSent > word.size())
                    sinceWord.start();
                return;
            }
            if (sinceWord.elapsed() < round.endAfterWordMs)
                return;
            ended = true;
            if (round.signal)
                SendEndRequestTo(window.get());
            else
                window->EndOnRequest();
        });
        watch.start(5);
        // A question, which must not come (the end's save writes the
        // note), is answered so that the window goes; what it asked is kept.
        BoxAnswers answer(InfoBoxButton::Ok);
        window->CreateAsMainWindow();
        window->BackupTimer.SetInterval(0);
        const bool endGiven = WaitUntil([&] { return ended; }, WindowReadyLimitMs);
        watch.stop();
        const bool gone = endGiven && WaitUntil([&] { return !window->isVisible(); }, WindowReadyLimitMs);
        asked_ += answer.seen;
        SendEndRequestTo(nullptr);
        EXPECT_EQ(busy.has_value() && busy->Busy(), GetParam().busy) << "whether the core was busy";
        busy.reset();
        window.reset();
        return gone;
    }

    QStringList asked_; // what the questions that came asked
};

// Where a saved text first differs from the text before, with a little of
// each around it.
std::string ChangeOf(const Text& before, const Text& saved)
{
    qsizetype at = 0;
    while (at < before.size() && at < saved.size() && before[at] == saved[at])
        ++at;
    const qsizetype from = qMax<qsizetype>(0, at - 20);
    return "at " + std::to_string(at) + " of " + std::to_string(before.size()) + " characters (now "
        + std::to_string(saved.size()) + "): \"" + before.mid(from, 60).toStdString() + "\" became \""
        + saved.mid(from, 60).toStdString() + "\"";
}

// Regression: the start's 300 ms restore of the web note's selection came
// after keys typed right as the note went in: the caret jumped back to the
// stored selection in the middle of the word, whose end then landed before
// its start ("01WORDU<p>...") or inside the note's text.
TEST_P(KeysDuringTheStartOpenTest, AWordTypedAtTheStartLandsThereInOrder)
{
    ASSERT_NO_FATAL_FAILURE(PrepareStore());
    int reached = 0;
    const size_t rounds = GetParam().busy ? RoundsOnABusyCore : std::size(Rounds);
    for (size_t i = 0; i < rounds; ++i) {
        const Round& round = Rounds[i];
        const QString word = QStringLiteral("WORDU%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        SCOPED_TRACE(word.toStdString() + " typed "
            + (round.typeAfterInMs < 0 ? std::string("while the note opens")
                                       : std::to_string(round.typeAfterInMs) + " ms after the note is in")
            + ", the end " + std::to_string(round.endAfterWordMs) + " ms later");
        const Text before = NodeFileText(Root(), Note().path);
        ASSERT_TRUE(RunRound(round, word)) << "the round did not come to its end";
        EXPECT_TRUE(asked_.isEmpty()) << asked_.join(u'\n').toStdString();
        asked_.clear();
        const Text saved = NodeFileText(Root(), Note().path);
        // A word that could not reach the note leaves its file as it was
        // (the title said so); any other change is the word before the text.
        if (saved == before)
            continue;
        ++reached;
        EXPECT_EQ(saved.left(60).toStdString(), (word + before.left(60 - word.size())).toStdString());
        EXPECT_TRUE(saved == word + before) << "the note's text changed beyond the word: " << ChangeOf(before, saved);
    }
    EXPECT_GE(reached, int(rounds) - 1) << "the words did not reach the note: the test shows nothing";
}

std::vector<StartTypingCase> StartTypingCases()
{
    std::vector<StartTypingCase> cases;
    for (const bool busy : { false, true })
        for (const NoteForm& note : NoteForms)
            cases.push_back({ note, busy });
    return cases;
}

INSTANTIATE_TEST_SUITE_P(NoteForms, KeysDuringTheStartOpenTest, ::testing::ValuesIn(StartTypingCases()),
    [](const ::testing::TestParamInfo<StartTypingCase>& info) {
        return std::string(info.param.note.name) + (info.param.busy ? "OnABusyCore" : "");
    });

} // namespace

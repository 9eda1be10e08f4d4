#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <atomic>
#include <functional>
#include <optional>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/browser_box.h"
#include "tests/support/slow_page.h"
#include "tests/support/web_page.h"

namespace {

const char kIndexPage[] = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Start</title><script src="sibling.js"></script></head>
<body><script>
window.received = [];
window.chrome.webview.addEventListener('message', function (e) {
  window.received.push(e.data);
  if (e.data && e.data.echo) window.chrome.webview.postMessage({ echoed: e.data.echo });
});
// Posted while the page loads, before the message channel is up.
window.chrome.webview.postMessage('loading');
window.wakeProgram();
</script></body></html>
)HTML";

const char kSecondPage[]
    = "<!doctype html><html><head><meta charset=\"utf-8\"><title>第二页</title></head><body></body></html>";

// A script that keeps the page busy until its thread has run the given
// milliseconds, and then gives its value. A loaded machine holds the page
// back as it holds back the program's own thread: against what the program
// does meanwhile, the answer comes no sooner than on a quiet machine.
QString BusyScript(int ms, const QString& value)
{
    return QStringLiteral("(function(){%1return %2;})()").arg(PageThreadWork(ms), value);
}

// How long a test waits for the answer of a page that works the time of a
// BusyScript first: the work takes as long as a loaded machine makes it.
constexpr int BusyAnswerLimitMs = PageWorkCapMs + PageAnswerLimitMs;

class BrowserBoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        page_ = new TestPage({ { "index.html", kIndexPage }, { "sibling.js", "window.siblingValue = 42;" },
            { "second.html", kSecondPage } });
        messages_ = new std::vector<WebMessageArgs>;
        page_->Box().WebMessageReceived.Bind([](const WebMessageArgs& m) {
            messages_->push_back(m);
            return 0;
        });
        loaded_ = page_->Load();
    }
    static void TearDownTestSuite()
    {
        delete page_;
        delete messages_;
        page_ = nullptr;
        messages_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(loaded_); }

    BrowserBox& Box() { return page_->Box(); }

    // Waits for a message from the page after the first `before` ones.
    bool NextMessage(size_t before, WebMessageArgs& message)
    {
        if (!WaitUntil([&] { return messages_->size() > before; }, 30000))
            return false;
        message = messages_->back();
        return true;
    }

    static TestPage* page_;
    static std::vector<WebMessageArgs>* messages_;
    static bool loaded_;
};

TestPage* BrowserBoxTest::page_ = nullptr;
std::vector<WebMessageArgs>* BrowserBoxTest::messages_ = nullptr;
bool BrowserBoxTest::loaded_ = false;

} // namespace

TEST(BrowserBox, WithoutWebViewRunsNothing)
{
    BrowserBox box;
    EXPECT_FALSE(box.HasWebView());
    ScriptStatus status = ScriptStatus::Answered;
    EXPECT_EQ(box.ExecuteScriptSync(QStringLiteral("1"), 500, &status), QString());
    EXPECT_EQ(status, ScriptStatus::NoWebView);
    EXPECT_FALSE(box.PostWebMessageAsJson(QStringLiteral("{}")));
    EXPECT_FALSE(box.PostWebMessageAsString(QStringLiteral("x")));
    box.CreateWebView();
    EXPECT_TRUE(box.HasWebView());
}

TEST_F(BrowserBoxTest, ValuesComeBackAsJsonText)
{
    struct Case {
        const char* script;
        QString json;
    };
    const Case cases[] = {
        { "'ab\\nc\"d\\\\'", QStringLiteral("\"ab\\nc\\\"d\\\\\"") },
        { "''", QStringLiteral("\"\"") },
        { "'中文\\t\\u0001'", QStringLiteral("\"中文\\t\\u0001\"") },
        { "42", QStringLiteral("42") },
        { "-1.5", QStringLiteral("-1.5") },
        { "true", QStringLiteral("true") },
        { "[1, 'x', null]", QStringLiteral("[1,\"x\",null]") },
        { "({a: 1, b: [true]})", QStringLiteral("{\"a\":1,\"b\":[true]}") },
        { "var v = 3; v + 4;", QStringLiteral("7") },
    };
    for (const Case& c : cases) {
        ScriptStatus status = ScriptStatus::NoValue;
        EXPECT_EQ(Box().ExecuteScriptSync(QString::fromUtf8(c.script), PageAnswerLimitMs, &status), c.json)
            << c.script;
        EXPECT_EQ(status, ScriptStatus::Answered) << c.script;
    }
}

// A whole document is read without JSON: a string comes as it is, any other
// value still as JSON text, and no value as none.
TEST_F(BrowserBoxTest, StringsComeAsTheyAreWhenAskedFor)
{
    struct Case {
        const char* script;
        QString text;
        ScriptStatus status;
    };
    const Case cases[] = {
        { "'ab\\nc\"d\\\\\\r\\n'", QStringLiteral("ab\nc\"d\\\r\n"), ScriptStatus::Answered },
        { "'中文\\t\\u0001'", QStringLiteral("中文\t\u0001"), ScriptStatus::Answered },
        { "''", QString(), ScriptStatus::Answered },
        { "42", QStringLiteral("42"), ScriptStatus::Answered },
        { "[1, 'x']", QStringLiteral("[1,\"x\"]"), ScriptStatus::Answered },
        { "null", QString(), ScriptStatus::NoValue },
        { "undefined", QString(), ScriptStatus::NoValue },
    };
    for (const Case& c : cases) {
        ScriptStatus status = ScriptStatus::NoAnswer;
        EXPECT_EQ(Box().ExecuteScriptSync(
                      QString::fromUtf8(c.script), PageAnswerLimitMs, &status, ScriptAnswerForm::StringAsIs),
            c.text)
            << c.script;
        EXPECT_EQ(status, c.status) << c.script;
    }
}

TEST_F(BrowserBoxTest, NoValueGivesEmptyText)
{
    for (const char* script :
        { "undefined", "null", "void 0", "", "throw new Error('broken')", "1 +", "noSuchName" }) {
        ScriptStatus status = ScriptStatus::Answered;
        EXPECT_EQ(Box().ExecuteScriptSync(QString::fromUtf8(script), PageAnswerLimitMs, &status), QString())
            << script;
        EXPECT_EQ(status, ScriptStatus::NoValue) << script;
    }
}

TEST_F(BrowserBoxTest, PageReachesItsSiblingFiles)
{
    EXPECT_EQ(Box().ExecuteScriptSync(QStringLiteral("window.siblingValue"), PageAnswerLimitMs),
        QStringLiteral("42"));
}

TEST_F(BrowserBoxTest, SlowScriptTimesOutAndItsLateAnswerIsDropped)
{
    QElapsedTimer clock;
    clock.start();
    ScriptStatus status = ScriptStatus::Answered;
    EXPECT_EQ(Box().ExecuteScriptSync(BusyScript(800, QStringLiteral("'late'")), 500, &status), QString());
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(status, ScriptStatus::NoAnswer);
    EXPECT_GE(elapsed, 500);
    // The page is still busy; the next call gets its own answer, not the
    // late one (with time for a loaded machine to finish the busy one).
    EXPECT_EQ(Box().ExecuteScriptSync(QStringLiteral("'next'"), BusyAnswerLimitMs, &status),
        QStringLiteral("\"next\""));
    EXPECT_EQ(status, ScriptStatus::Answered);
}

namespace {

// Keeps threads from the processor, as a loaded machine does: they go to one
// processor at the lowest priority there is, beside a thread of this process
// that never stops working on it. A thread with work stays ready to run and
// gets a few milliseconds a second.
class StarvedThreads {
public:
    explicit StarvedThreads(const std::vector<pid_t>& threads)
    {
        cpu_set_t own;
        if (threads.empty() || sched_getaffinity(0, sizeof own, &own) != 0)
            return;
        int cpu = 0;
        while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &own))
            ++cpu;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        const sched_param lowest {};
        for (const pid_t thread : threads) {
            cpu_set_t before;
            // A thread may end meanwhile; the others are starved all the same.
            if (sched_getaffinity(thread, sizeof before, &before) != 0)
                continue;
            if (sched_setaffinity(thread, sizeof one, &one) == 0
                && sched_setscheduler(thread, SCHED_IDLE, &lowest) == 0)
                starved_.emplace_back(thread, before);
        }
        if (starved_.empty())
            return;
        spinner_ = std::thread([this, one] {
            sched_setaffinity(0, sizeof one, &one);
            while (!stop_)
                ;
        });
    }
    ~StarvedThreads()
    {
        stop_ = true;
        if (spinner_.joinable())
            spinner_.join();
        const sched_param normal {};
        for (const auto& [thread, before] : starved_) {
            sched_setscheduler(thread, SCHED_OTHER, &normal);
            sched_setaffinity(thread, sizeof before, &before);
        }
    }
    StarvedThreads(const StarvedThreads&) = delete;
    StarvedThreads& operator=(const StarvedThreads&) = delete;

    bool Starved() const { return !starved_.empty(); }

private:
    std::vector<std::pair<pid_t, cpu_set_t>> starved_;
    std::atomic<bool> stop_ { false };
    std::thread spinner_;
};

// The threads of the process, but one.
std::vector<pid_t> ThreadsOf(qint64 pid, pid_t except)
{
    std::vector<pid_t> threads;
    for (const QString& task :
        QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (pid_t(task.toInt()) != except)
            threads.push_back(pid_t(task.toInt()));
    return threads;
}

} // namespace

// A page whose thread waits for the processor is at work, however little
// processor time it gets: its answer is waited for. (A stopped page, whose
// thread does not wait to run, gives none; see the stopped pages of the
// editor's tests.) The page is kept from the processor for three times the
// idle limit, then let go: how much it gets meanwhile depends on the
// machine's load, so the script's work is left for after.
TEST_F(BrowserBoxTest, APageKeptFromTheProcessorIsWaitedFor)
{
    LivePageLimits limits;
    limits.idleMs = 1000;
    // The call's limit counts the page's own work (a second), not the time
    // it waited for the processor.
    limits.totalMs = 2000;
    ScriptStatus status = ScriptStatus::NoAnswer;
    Text answer;
    {
        std::optional<StarvedThreads> starved;
        starved.emplace(std::vector<pid_t> { pid_t(Box().RenderProcessId()) });
        ASSERT_TRUE(starved->Starved());
        QTimer letGo;
        letGo.setSingleShot(true);
        QObject::connect(&letGo, &QTimer::timeout, [&starved] { starved.reset(); });
        letGo.start(3 * limits.idleMs);
        answer = Box().ExecuteScriptWhileAlive(BusyScript(1000, QStringLiteral("'done'")), limits, &status);
    }
    EXPECT_EQ(status, ScriptStatus::Answered);
    EXPECT_EQ(answer, QStringLiteral("\"done\""));
}

// A page's thread that waits for another thread is at work while that one
// waits for the processor: the other threads of the page's process, or the
// engine's threads in this process, which the page's work goes through. The
// page reads a large file while they are kept from the processor for three
// times the idle limit, its own thread asleep all the while. (The thread that
// keeps them from it carries the program's name: it works for no page.)
TEST_F(BrowserBoxTest, APageWaitingForThreadsKeptFromTheProcessorIsWaitedFor)
{
    {
        QFile large(page_->Folder().NativePathOf(QStringLiteral("large.txt")));
        ASSERT_TRUE(large.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'x');
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ(large.write(block), block.size());
    }
    const QString readLarge
        = QStringLiteral("(function(){const r=new XMLHttpRequest();"
                         "r.open('GET','large.txt',false);r.send();return r.responseText.length;})()");
    struct Case {
        const char* starved;
        std::function<std::vector<pid_t>()> threads;
    };
    const Case cases[] = {
        { "the page's other threads",
            [&] { return ThreadsOf(Box().RenderProcessId(), pid_t(Box().RenderProcessId())); } },
        { "the engine's threads in this process", [] { return ThreadsOf(getpid(), pid_t(gettid())); } },
    };
    for (const Case& c : cases) {
        LivePageLimits limits;
        limits.idleMs = 1000;
        ScriptStatus status = ScriptStatus::NoAnswer;
        Text answer;
        {
            std::optional<StarvedThreads> starved;
            starved.emplace(c.threads());
            ASSERT_TRUE(starved->Starved()) << c.starved;
            QTimer letGo;
            letGo.setSingleShot(true);
            QObject::connect(&letGo, &QTimer::timeout, [&starved] { starved.reset(); });
            letGo.start(3 * limits.idleMs);
            answer = Box().ExecuteScriptWhileAlive(readLarge, limits, &status);
        }
        EXPECT_EQ(status, ScriptStatus::Answered) << c.starved;
        EXPECT_EQ(answer, QString::number(32 << 20)) << c.starved;
    }
}

TEST_F(BrowserBoxTest, TimersKeepFiringWhileWaiting)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    // A generous limit: the point is that the timer fires during the wait,
    // not how often a loaded machine manages to fire it.
    EXPECT_EQ(Box().ExecuteScriptSync(BusyScript(300, QStringLiteral("'done'")), BusyAnswerLimitMs),
        QStringLiteral("\"done\""));
    EXPECT_GE(ticks, 3);
}

TEST_F(BrowserBoxTest, MessageQueuedDuringLoadArrives)
{
    ASSERT_TRUE(WaitUntil([] { return !messages_->empty(); }));
    const WebMessageArgs& first = messages_->front();
    EXPECT_TRUE(first.IsString);
    EXPECT_EQ(first.String, QStringLiteral("loading"));
    EXPECT_EQ(first.Json, QStringLiteral("\"loading\""));
}

TEST_F(BrowserBoxTest, PagePostsMessages)
{
    struct Case {
        const char* value;
        QString json;
        bool isString;
        QString string;
    };
    const Case cases[] = {
        { "{action: 'selectLocalImage', id: 3}", QStringLiteral("{\"action\":\"selectLocalImage\",\"id\":3}"),
            false, QString() },
        { "'a\"b\\n中'", QStringLiteral("\"a\\\"b\\n中\""), true, QStringLiteral("a\"b\n中") },
        { "undefined", QStringLiteral("null"), false, QString() },
    };
    for (const Case& c : cases) {
        const size_t before = messages_->size();
        Box().ExecuteScriptSync(
            QStringLiteral("window.chrome.webview.postMessage(%1);").arg(QString::fromUtf8(c.value)),
            PageAnswerLimitMs);
        WebMessageArgs message;
        ASSERT_TRUE(NextMessage(before, message)) << c.value;
        EXPECT_EQ(message.Json, c.json) << c.value;
        EXPECT_EQ(message.IsString, c.isString) << c.value;
        EXPECT_EQ(message.String, c.string) << c.value;
    }
}

TEST_F(BrowserBoxTest, ProgramPostsMessages)
{
    Box().ExecuteScriptSync(QStringLiteral("window.received = [];"), PageAnswerLimitMs);
    const size_t before = messages_->size();
    ASSERT_TRUE(Box().PostWebMessageAsJson(QStringLiteral("{\"echo\":\"你好\",\"n\":[1,2]}")));
    WebMessageArgs reply;
    ASSERT_TRUE(NextMessage(before, reply));
    EXPECT_EQ(reply.Json, QStringLiteral("{\"echoed\":\"你好\"}"));

    ASSERT_TRUE(Box().PostWebMessageAsString(QStringLiteral("line\r\n\"quoted\"")));
    EXPECT_FALSE(Box().PostWebMessageAsJson(QStringLiteral("{broken")));
    EXPECT_FALSE(Box().PostWebMessageAsJson(QString()));
    ASSERT_TRUE(WaitUntil([&] {
        return Box().ExecuteScriptSync(QStringLiteral("window.received.length"), PageAnswerLimitMs) == "2";
    }));
    EXPECT_EQ(Box().ExecuteScriptSync(QStringLiteral("window.received"), PageAnswerLimitMs),
        QStringLiteral("[{\"echo\":\"你好\",\"n\":[1,2]},\"line\\r\\n\\\"quoted\\\"\"]"));
}

// The program's pause between two polls of the page ends when the page
// wakes it, and does not begin when the page woke since the poll. The limits
// are far apart so that a loaded machine cannot blur them.
TEST_F(BrowserBoxTest, APageWakeEndsThePauseBeforeTheNextPoll)
{
    // The wake made while the page loaded arrives once the channel is up.
    ASSERT_TRUE(WaitUntil([&] { return Box().PageWakes() >= 1; }));

    const int64_t beforeWake = Box().PageWakes();
    Box().ExecuteScriptSync(QStringLiteral("window.wakeProgram(); 1"), PageAnswerLimitMs);
    ASSERT_TRUE(WaitUntil([&] { return Box().PageWakes() > beforeWake; }));
    QElapsedTimer paused;
    paused.start();
    Box().WaitForPageWake(120000, beforeWake);
    EXPECT_LT(paused.elapsed(), 60000);

    const int64_t seen = Box().PageWakes();
    Box().ExecuteScriptSync(QStringLiteral("setTimeout(() => window.wakeProgram(), 300); 1"), PageAnswerLimitMs);
    paused.restart();
    Box().WaitForPageWake(120000, seen);
    EXPECT_LT(paused.elapsed(), 60000);
    EXPECT_EQ(Box().PageWakes(), seen + 1);
}

TEST(BrowserBoxNavigation, EventsAddressAndCancel)
{
    TestPage page({ { "index.html", kIndexPage }, { "sibling.js", "" }, { "second.html", kSecondPage } });
    BrowserBox& box = page.Box();
    std::vector<QString> starting;
    std::vector<QString> titles;
    box.NavigationStarting.Bind([&](const Text& url) {
        starting.push_back(url);
        return url.endsWith(QStringLiteral("second.html")) ? 1 : 0;
    });
    box.DocumentTitleChanged.Bind([&](const Text& title) {
        titles.push_back(title);
        return 0;
    });
    ASSERT_TRUE(page.Load());
    ASSERT_EQ(starting.size(), 1u);
    EXPECT_TRUE(starting[0].startsWith(QStringLiteral("file:///")));
    EXPECT_TRUE(starting[0].endsWith(QStringLiteral("/index.html")));
    EXPECT_EQ(box.Address(), page.Folder().ProgramPathOf(QStringLiteral("index.html")));
    ASSERT_TRUE(WaitUntil([&] { return !titles.empty() && titles.back() == QStringLiteral("Start"); }));

    // A cancelled navigation leaves the page as it was.
    box.ExecuteScriptSync(QStringLiteral("window.marker = 1;"), PageAnswerLimitMs);
    box.Navigate(page.Folder().ProgramPathOf(QStringLiteral("second.html")));
    ASSERT_TRUE(WaitUntil([&] { return starting.size() == 2; }));
    EXPECT_EQ(box.ExecuteScriptSync(QStringLiteral("window.marker"), PageAnswerLimitMs), QStringLiteral("1"));

    // The same address again does not reload; Navigate does.
    box.NavigationStarting.Unbind();
    const QString index = page.Folder().ProgramPathOf(QStringLiteral("index.html"));
    box.SetAddress(index);
    box.SetAddress(index);
    EXPECT_EQ(box.ExecuteScriptSync(QStringLiteral("window.marker"), PageAnswerLimitMs), QStringLiteral("1"));
    ASSERT_TRUE(page.Load(QStringLiteral("second.html")));
    EXPECT_EQ(box.ExecuteScriptSync(QStringLiteral("document.title"), PageAnswerLimitMs),
        QStringLiteral("\"第二页\""));
    EXPECT_EQ(titles.back(), QStringLiteral("第二页"));
    // A URL is taken as it is.
    box.SetAddress(QStringLiteral("about:blank"));
    ASSERT_TRUE(WaitUntil([&] {
        return box.ExecuteScriptSync(QStringLiteral("location.href"), PageAnswerLimitMs)
            == QStringLiteral("\"about:blank\"");
    }));
}

TEST(BrowserBoxNavigation, NewWindowRequestOpensNothing)
{
    TestPage page({ { "index.html", kIndexPage }, { "sibling.js", "" } });
    ASSERT_TRUE(page.Load());
    std::vector<QString> requests;
    page.Box().NewWindowRequested.Bind([&](const Text& url) {
        requests.push_back(url);
        return 1;
    });
    page.Box().ExecuteScriptSync(QStringLiteral("window.open('file:///tmp/a%20b.txt');"), PageAnswerLimitMs);
    ASSERT_TRUE(WaitUntil([&] { return !requests.empty(); }));
    EXPECT_EQ(requests[0], QStringLiteral("file:///tmp/a%20b.txt"));
}

TEST(BrowserBoxLifetime, BoxDeletedWhileWaitingGivesNoAnswer)
{
    auto* box = new BrowserBox;
    bool loaded = false;
    box->NavigationCompleted.Bind([&](bool) {
        loaded = true;
        return 0;
    });
    box->Navigate(QStringLiteral("about:blank"));
    ASSERT_TRUE(WaitUntil([&] { return loaded; }));
    QTimer::singleShot(50, [&] {
        delete box;
        box = nullptr;
    });
    // The script answers only long after the deletion, however late a
    // loaded machine lets the timer fire.
    ScriptStatus status = ScriptStatus::Answered;
    EXPECT_EQ(box->ExecuteScriptSync(BusyScript(5000, QStringLiteral("1")), 20000, &status), QString());
    EXPECT_EQ(status, ScriptStatus::NoAnswer);
    EXPECT_EQ(box, nullptr);
}

// Each page gets the message interface anew, so a reloaded or another page
// still reaches the program and hears from it.
TEST(BrowserBoxNavigation, MessagesWorkAfterTheNextPageLoads)
{
    TestPage page({ { "index.html", kIndexPage }, { "sibling.js", "" } });
    std::vector<WebMessageArgs> messages;
    page.Box().WebMessageReceived.Bind([&](const WebMessageArgs& m) {
        messages.push_back(m);
        return 0;
    });
    ASSERT_TRUE(page.Load());
    ASSERT_TRUE(page.Load());
    ASSERT_TRUE(WaitUntil([&] { return messages.size() == 2; }));
    EXPECT_EQ(messages[1].String, QStringLiteral("loading"));
    ASSERT_TRUE(page.Box().PostWebMessageAsJson(QStringLiteral("{\"echo\":1}")));
    ASSERT_TRUE(WaitUntil([&] { return messages.size() == 3; }));
    EXPECT_EQ(messages[2].Json, QStringLiteral("{\"echoed\":1}"));
}

// The program folder may lie anywhere: a page whose path holds Chinese
// characters, blanks, "#" and "%" loads from its file and reaches its siblings.
TEST(BrowserBoxNavigation, PagePathWithChineseBlanksAndUrlCharacters)
{
    const QByteArray page = "<!doctype html><html><head><meta charset=\"utf-8\">"
                            "<script src=\"%E8%84%9A%20%E6%9C%AC.js\"></script></head><body></body></html>";
    const QString name = QStringLiteral("编辑 页#1%41.html");
    TestPage test({ { name, page }, { QStringLiteral("脚 本.js"), "window.v = 5;" } });
    ASSERT_TRUE(test.Load(name));
    EXPECT_EQ(
        test.Box().ExecuteScriptSync(QStringLiteral("window.v"), PageAnswerLimitMs), QStringLiteral("5"));
    const QString script = QStringLiteral("decodeURIComponent(location.pathname).split('/').pop()");
    EXPECT_EQ(test.Box().ExecuteScriptSync(script, PageAnswerLimitMs),
        QStringLiteral("\"") + name + QStringLiteral("\""));
}

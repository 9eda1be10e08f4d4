#include <gtest/gtest.h>

#include "services/web/http_client.h"
#include "tests/services/web/local_http_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <memory>
#include <thread>

namespace {

QList<AnswerPiece> Whole(const QByteArray& answer)
{
    return { AnswerPiece { answer, 0 } };
}

// A GET as the program's runtime check sends it: every setting at its default.
ByteBuffer Get(rg_TovrinWangYeFangWenLei& client, const QString& url, int32_t timeoutMs = 0)
{
    return client.Download(url, std::nullopt, timeoutMs, "", "", "-1", "", "", "", nullptr);
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name)
        , had_(qEnvironmentVariableIsSet(name))
        , old_(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

} // namespace

TEST(HttpClientAddress, NormalizedAsRequested)
{
    const struct {
        const char* given;
        const char* expected;
    } cases[] = {
        { "//h/p", "https://h/p" },
        { "h/p", "http://h/p" },
        { "ftp://h/p", "ftp://h/p" },
        { "h/p?u=a://b", "h/p?u=a://b" },
        { "http://h/p#top", "http://h/p#" },
        { "h/p#a#b", "http://h/p#" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(rg_TovrinWangYeFangWenLei::NormalizeRequestUrl(c.given), c.expected) << c.given;
}

TEST(HttpClientHeaders, AddedLinesUnlessTheCallerWroteThem)
{
    const QString ua = "User-Agent: " + DefaultUserAgent;
    const struct {
        const char* headers;
        const char* contentType;
        const char* userAgent;
        const char* referer;
        TextArray expected;
    } cases[] = {
        { "", "", "", "-1", { ua } },
        { "", "", "", "", { ua, "Referer: http://h/p#" } },
        { "", "", "-1", "r", { "Referer: r" } },
        { "user-agent: x", "", "", "-1", { "user-agent: x" } },
        { "Content-type: a", "text/plain", "ua", "-1", { "Content-type: a", "User-Agent: ua" } },
        { "", "text/plain", "-1", "-1", { "Content-Type: text/plain" } },
        { " X-A: 1 \r\n\r\n\u3000X-B: 2", "", "-1", "-1", { "X-A: 1", "X-B: 2" } },
        { "REFERER: mine", "", "-1", "", { "REFERER: mine" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(rg_TovrinWangYeFangWenLei::BuildHeaderLines(
                      QString::fromUtf8(c.headers), c.contentType, c.userAgent, c.referer, "http://h/p#"),
            c.expected)
            << c.headers << "|" << c.userAgent << "|" << c.referer;
}

TEST(HttpClientProxy, AddressUserAndPassword)
{
    ScopedEnvironment noHttp("http_proxy", QByteArray());
    ScopedEnvironment noHttps("https_proxy", QByteArray());
    ScopedEnvironment noHttpsUpper("HTTPS_PROXY", QByteArray());
    const struct {
        const char* proxy;
        TextArray expected;
    } cases[] = {
        { "p:8080,user,secret", { "http://p:8080", "user", "secret" } },
        { " p:8080 , , secret", { "http://p:8080", "secret", "" } },
        { "socks5://p:1080", { "socks5://p:1080", "", "" } },
        { "", { "", "", "" } },
        { "IE", { "", "", "" } },
        // Credentials inside the address go to their own items.
        { "u:pw@p:3128", { "http://p:3128", "u", "pw" } },
        { "http://u%40x:p%3Aw%25@p:8080/", { "http://p:8080/", "u@x", "p:w%" } },
        { "http://only@p:1", { "http://p:1", "only", "" } },
        { "http://p:1/a@b", { "http://p:1/a@b", "", "" } },
        // Given both ways, the text is left as the caller wrote it.
        { "http://a:b@p:1,user,pw", { "http://a:b@p:1", "user", "pw" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(rg_TovrinWangYeFangWenLei::ProxyParts(c.proxy, "http://h/"), c.expected) << c.proxy;
}

TEST(HttpClientProxy, SystemProxyComesFromTheEnvironment)
{
    ScopedEnvironment http("http_proxy", "10.0.0.1:3128");
    ScopedEnvironment https("https_proxy", "https://10.0.0.2:443");
    ScopedEnvironment httpsUpper("HTTPS_PROXY", QByteArray());
    ScopedEnvironment noProxy("no_proxy", "localhost,.internal.example");
    ScopedEnvironment noProxyUpper("NO_PROXY", QByteArray());
    auto address = [](const char* url) { return rg_TovrinWangYeFangWenLei::ProxyParts("IE", url).at(0); };
    EXPECT_EQ(address("http://h/"), "http://10.0.0.1:3128");
    EXPECT_EQ(address("https://h/"), "https://10.0.0.2:443");
    EXPECT_EQ(address("http://localhost/"), "");
    EXPECT_EQ(address("http://a.internal.example/"), "");
    EXPECT_EQ(address("ftp://h/"), "");
}

TEST(HttpClientFileName, TakenFromTheHeadersAndReducedToABareName)
{
    const struct {
        TextArray lines;
        const char* expected;
    } cases[] = {
        { { "Content-Disposition: attachment; filename=\"a b.exe\"\r\n" }, "a b.exe" },
        { { "content-disposition: attachment; FILENAME='x.zip'\r\n" }, "x.zip" },
        { { "Location: /dl/x%20y.exe\r\n" }, "x y.exe" },
        { { "X: 1\r\n" }, "" },
        // Only the first Content-Disposition line counts; without a name in it
        // the Location line is used.
        { { "Content-Disposition: inline\r\n", "Content-Disposition: a; filename=\"no.exe\"\r\n",
              "Location: http://h/f/setup.msi\r\n" },
            "setup.msi" },
        // Names that would reach outside the folder they are saved in.
        { { "Content-Disposition: attachment; filename=\"../../evil.exe\"\r\n" }, "evil.exe" },
        { { "Content-Disposition: attachment; filename=\"..\\..\\evil.exe\"\r\n" }, "evil.exe" },
        { { "Content-Disposition: attachment; filename=\"..\"\r\n" }, "" },
        { { "Location: /dl/..%2F..%2Fevil.exe\r\n" }, "evil.exe" },
        { { "Location: /dl/%2E%2E\r\n" }, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(rg_TovrinWangYeFangWenLei::FileNameFromHeaders(c.lines), c.expected)
            << c.lines.join("|").toStdString();
}

TEST(HttpClient, DefaultDownloadSendsOnlyTheUserAgentLine)
{
    LocalHttpServer server(
        [](const ReceivedRequest&) { return Whole(LocalHttpServer::Answer(200, {}, "installer")); });
    rg_TovrinWangYeFangWenLei client;
    ByteBuffer copy;
    const ByteBuffer body
        = client.Download(server.Url("/setup#frag"), std::nullopt, 120000, "", "", "-1", "", "", "", &copy);
    EXPECT_EQ(body, "installer");
    EXPECT_EQ(copy, "installer");
    EXPECT_EQ(client.LastUrl, server.Url("/setup#"));
    ASSERT_EQ(server.RequestCount(), 1);
    const ReceivedRequest sent = server.Requests().at(0);
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.target, "/setup");
    EXPECT_EQ(QString::fromLatin1(sent.Header("User-Agent")), DefaultUserAgent);
    EXPECT_FALSE(sent.HasHeader("Referer"));
    EXPECT_FALSE(sent.HasHeader("Cookie"));
    EXPECT_FALSE(sent.HasHeader("Content-Type"));
}

TEST(HttpClient, CallerHeadersCookieAndRefererReachTheServer)
{
    LocalHttpServer server(
        [](const ReceivedRequest&) { return Whole(LocalHttpServer::Answer(200, {}, "ok")); });
    rg_TovrinWangYeFangWenLei client;
    client.Download(server.Url("/p"), QStringLiteral("a=1&b=2"), 0, "k=v; k2=v2", "", "",
        "application/x-form", "-1", "X-One: 1\r\nX-Two: 2", nullptr);
    const ReceivedRequest sent = server.Requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.body, "a=1&b=2");
    EXPECT_EQ(sent.Header("Cookie"), "k=v; k2=v2");
    EXPECT_EQ(QString::fromLatin1(sent.Header("Referer")), server.Url("/p"));
    EXPECT_EQ(sent.Header("Content-Type"), "application/x-form");
    EXPECT_EQ(sent.Header("X-One"), "1");
    EXPECT_EQ(sent.Header("X-Two"), "2");
    EXPECT_FALSE(sent.HasHeader("User-Agent"));
}

TEST(HttpClient, PostTextIsSentInTheAnsiCodePage)
{
    EXPECT_TRUE(IsAbsent(rg_TovrinWangYeFangWenLei::PostTextToBytes(std::nullopt)));
    const ByteBuffer empty = rg_TovrinWangYeFangWenLei::PostTextToBytes(QString());
    EXPECT_FALSE(IsAbsent(empty));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(rg_TovrinWangYeFangWenLei::PostTextToBytes(QStringLiteral("中a")),
        QByteArray("\xD6\xD0"
                   "a"));
}

TEST(HttpClient, CookiesOfTheWholeChainAreJoined)
{
    LocalHttpServer server([](const ReceivedRequest& request) {
        if (request.target == "/start")
            return Whole(LocalHttpServer::Answer(302, { "Location: /end", "Set-Cookie: a=1; Path=/" }, ""));
        return Whole(LocalHttpServer::Answer(200, { "set-cookie: b=2" }, "done"));
    });
    rg_TovrinWangYeFangWenLei client;
    EXPECT_EQ(Get(client, server.Url("/start")), "done");
    EXPECT_EQ(client.LastCookies, "a=1; Path=/; b=2");
}

TEST(HttpClient, AnEmptyAnswerIsAskedAgainOnlyForAGet)
{
    const struct {
        const char* answerBody;
        std::optional<Text> post;
        int expectedRequests;
    } cases[] = {
        { "", std::nullopt, 2 },
        { "", QStringLiteral(""), 1 },
        { "", QStringLiteral("x=1"), 1 },
        { "full", std::nullopt, 1 },
    };
    for (const auto& c : cases) {
        const QByteArray answerBody = c.answerBody;
        LocalHttpServer server([answerBody](const ReceivedRequest&) {
            return Whole(LocalHttpServer::Answer(200, {}, answerBody));
        });
        rg_TovrinWangYeFangWenLei client;
        const ByteBuffer body
            = client.Download(server.Url("/e"), c.post, 0, "", "", "-1", "", "", "", nullptr);
        EXPECT_EQ(body, answerBody);
        EXPECT_EQ(server.RequestCount(), c.expectedRequests) << c.answerBody << " " << c.post.has_value();
        if (c.post && c.post->isEmpty()) {
            EXPECT_EQ(server.Requests().at(0).method, "POST");
            EXPECT_EQ(server.Requests().at(0).Header("Content-Length"), "0");
        }
    }
}

TEST(HttpClient, FileNameOfARedirectedDownload)
{
    LocalHttpServer server([](const ReceivedRequest& request) {
        if (request.target == "/get")
            return Whole(LocalHttpServer::Answer(302, { "Location: /files/x%20y.exe" }, ""));
        if (request.target == "/named")
            return Whole(LocalHttpServer::Answer(
                200, { "Content-Disposition: attachment; filename=\"../up/a b.exe\"" }, "data"));
        return Whole(LocalHttpServer::Answer(200, {}, "data"));
    });
    rg_TovrinWangYeFangWenLei client;
    client.DeriveFileName = 1;
    EXPECT_EQ(Get(client, server.Url("/get")), "data");
    EXPECT_EQ(client.FileName, "x y.exe");
    Get(client, server.Url("/named"));
    EXPECT_EQ(client.FileName, "a b.exe");
    Get(client, server.Url("/plain"));
    EXPECT_EQ(client.FileName, "");
}

TEST(HttpClient, TimeLimitEndsBothAttempts)
{
    LocalHttpServer server([](const ReceivedRequest&) {
        return QList<AnswerPiece> { { LocalHttpServer::Answer(200, {}, "late"), 60000 } };
    });
    rg_TovrinWangYeFangWenLei client;
    QElapsedTimer clock;
    clock.start();
    const ByteBuffer body = Get(client, server.Url("/stall"), 250);
    EXPECT_TRUE(body.isEmpty());
    EXPECT_GE(clock.elapsed(), 450); // two attempts of 250 ms each
    EXPECT_LT(clock.elapsed(), 30000); // far below the answer's delay, even on a busy machine
}

TEST(HttpClient, UserInterfaceTimerKeepsFiringDuringADownload)
{
    LocalHttpServer server([](const ReceivedRequest&) {
        return QList<AnswerPiece> {
            { "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nab", 0 }, { "cd", 800 }
        };
    });
    ASSERT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(20);
    rg_TovrinWangYeFangWenLei client;
    EXPECT_EQ(Get(client, server.Url("/big")), "abcd");
    timer.stop();
    EXPECT_GE(ticks, 5); // about 40 fit; a busy machine may delay some
}

TEST(HttpClient, ReceivingTransferModes)
{
    LocalHttpServer server([](const ReceivedRequest&) {
        return QList<AnswerPiece> {
            { "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nContent-Disposition: attachment; filename=\"f.bin\"\r\n"
              "Content-Length: 4\r\nConnection: close\r\n\r\nab",
                0 },
            { "cd", 1000 } // long enough for the worker to take "ab" alone on a busy machine
        };
    });
    const struct {
        int32_t mode;
        const char* prefix;
        const char* suffix;
        const char* expected;
    } cases[] = {
        { 1, "", "", "ab|cd" },
        { 1, "[", "]", "[ab|cd]" },
        { 2, "", "", "cd" },
        { 2, "[", "]", "[cd]" },
    };
    for (const auto& c : cases) {
        rg_TovrinWangYeFangWenLei client;
        client.ReceiveMode = c.mode;
        client.ChunkSeparator = "|";
        client.BodyPrefix = c.prefix;
        client.BodySuffix = c.suffix;
        client.DeriveFileName = 1;
        QList<QByteArray> chunks;
        std::thread::id chunkThread;
        client.DataReceived.Bind([&](rg_TovrinWangYeFangWenLei* sender, const ByteBuffer& chunk) {
            EXPECT_EQ(sender, &client);
            chunks.append(chunk);
            chunkThread = std::this_thread::get_id();
            return 0;
        });
        EXPECT_EQ(Get(client, server.Url("/r")), c.expected) << c.mode << c.prefix;
        EXPECT_EQ(chunks, QList<QByteArray>({ "ab", "cd" }));
        // Asked on the user-interface thread, the transfer ran on a worker.
        EXPECT_NE(chunkThread, std::this_thread::get_id());
        // The receiving transfer collects no header lines.
        EXPECT_EQ(client.LastCookies, "");
        EXPECT_EQ(client.FileName, "");
    }
}

TEST(HttpClient, RequestFromAnotherThreadRunsInPlace)
{
    LocalHttpServer server(
        [](const ReceivedRequest&) { return Whole(LocalHttpServer::Answer(200, {}, "xy")); });
    rg_TovrinWangYeFangWenLei client;
    client.ReceiveMode = 1;
    std::thread::id chunkThread;
    client.DataReceived.Bind([&](rg_TovrinWangYeFangWenLei*, const ByteBuffer&) {
        chunkThread = std::this_thread::get_id();
        return 0;
    });
    ByteBuffer body;
    std::thread::id callerThread;
    std::thread caller([&] {
        callerThread = std::this_thread::get_id();
        body = Get(client, server.Url("/t"));
    });
    caller.join();
    EXPECT_EQ(body, "xy");
    EXPECT_EQ(chunkThread, callerThread);
}

TEST(HttpClient, NestedRequestDuringTheWaitIsRefused)
{
    LocalHttpServer server([](const ReceivedRequest&) {
        return QList<AnswerPiece> { { LocalHttpServer::Answer(200, {}, "outer"), 1500 } };
    });
    rg_TovrinWangYeFangWenLei client;
    ByteBuffer nested = "unset";
    // A timer object of the test's own, so that a late tick cannot outlive it.
    QTimer nestedTimer;
    nestedTimer.setSingleShot(true);
    QObject::connect(&nestedTimer, &QTimer::timeout, [&] { nested = Get(client, server.Url("/nested")); });
    nestedTimer.start(50);
    EXPECT_EQ(Get(client, server.Url("/outer")), "outer");
    EXPECT_TRUE(nested.isEmpty());
    EXPECT_EQ(server.RequestCount(), 1);
    // The results describe the request that ran.
    EXPECT_EQ(client.LastUrl, server.Url("/outer"));
}

TEST(HttpClient, ClientDestroyedDuringTheWaitEndsTheRequest)
{
    // The answer would come long after the test's bound below.
    LocalHttpServer server([](const ReceivedRequest&) {
        return QList<AnswerPiece> { { LocalHttpServer::Answer(200, {}, "late"), 120000 } };
    });
    auto client = std::make_unique<rg_TovrinWangYeFangWenLei>();
    bool destroyed = false;
    // Destroys the client once the server holds its request, however long a
    // busy machine takes to get there.
    QTimer destroyer;
    QObject::connect(&destroyer, &QTimer::timeout, [&] {
        if (destroyed || server.RequestCount() == 0)
            return;
        client.reset();
        destroyed = true;
    });
    destroyer.start(20);
    QElapsedTimer clock;
    clock.start();
    const ByteBuffer body = Get(*client, server.Url("/gone"), 100000);
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(body.isEmpty());
    EXPECT_EQ(server.RequestCount(), 1); // no second attempt on a client that is gone
    EXPECT_LT(clock.elapsed(), 60000); // the transfer was stopped, not run to its limit
}

TEST(HttpClient, ExplicitProxyCarriesTheRequestAndItsCredentials)
{
    LocalHttpServer proxy(
        [](const ReceivedRequest&) { return Whole(LocalHttpServer::Answer(200, {}, "via proxy")); });
    rg_TovrinWangYeFangWenLei client;
    const Text proxyText = QStringLiteral("127.0.0.1:%1,user,pa55").arg(proxy.Port());
    EXPECT_EQ(client.Download("http://download.invalid/file", std::nullopt, 5000, "", proxyText, "-1", "", "",
                  "", nullptr),
        "via proxy");
    ASSERT_EQ(proxy.RequestCount(), 1);
    const ReceivedRequest sent = proxy.Requests().at(0);
    EXPECT_EQ(sent.target, "http://download.invalid/file");
    EXPECT_EQ(sent.Header("Proxy-Authorization"), "Basic " + QByteArray("user:pa55").toBase64());
}

TEST(HttpClient, SystemProxyFromTheEnvironmentIsUsed)
{
    LocalHttpServer proxy(
        [](const ReceivedRequest&) { return Whole(LocalHttpServer::Answer(200, {}, "env proxy")); });
    ScopedEnvironment http("http_proxy", QByteArray("127.0.0.1:") + QByteArray::number(proxy.Port()));
    ScopedEnvironment noProxy("no_proxy", QByteArray());
    ScopedEnvironment noProxyUpper("NO_PROXY", QByteArray());
    rg_TovrinWangYeFangWenLei client;
    EXPECT_EQ(
        client.Download("http://download.invalid/f", std::nullopt, 5000, "", "IE", "-1", "", "", "", nullptr),
        "env proxy");
    ASSERT_EQ(proxy.RequestCount(), 1);
    EXPECT_EQ(proxy.Requests().at(0).target, "http://download.invalid/f");
}

TEST(HttpClientObject, ProxyPasswordNeverLeavesInWriting)
{
    LocalHttpServer proxy(
        [](const ReceivedRequest&) { return Whole(LocalHttpServer::Answer(200, {}, "x")); });
    rg_TovrinWangYeFangWenLei client;
    client.Download("http://h.invalid/", std::nullopt, 5000, "",
        QStringLiteral("127.0.0.1:%1,u,Secret42").arg(proxy.Port()), "-1", "", "", "", nullptr);
    EXPECT_EQ(client.WorkerProxyUser, "u"); // the hand-over did carry the credentials
    EXPECT_EQ(client.WorkerProxyPassword.Value, "Secret42");
    ByteStream stream;
    client.SaveToStream(stream);
    EXPECT_FALSE(stream.Bytes().contains(QStringLiteral("Secret42").toUtf8()));
    const QByteArray utf16(reinterpret_cast<const char*>(QStringLiteral("Secret42").utf16()), 16);
    EXPECT_FALSE(stream.Bytes().contains(utf16));
    EXPECT_FALSE(client.Dump().contains("Secret42"));

    // The stream keeps its shape: every other field comes back.
    rg_TovrinWangYeFangWenLei back;
    ByteStream reader(stream.Bytes());
    back.LoadFromStream(reader);
    EXPECT_EQ(reader.Status(), 0);
    EXPECT_EQ(back.WorkerProxyUser, "u");
    EXPECT_EQ(back.WorkerProxyPassword.Value, "");
    EXPECT_EQ(back.WorkerResponse.Body, client.WorkerResponse.Body);
    EXPECT_EQ(back.LastUrl, client.LastUrl);
}

TEST(HttpClientObject, SystemProxyPasswordNeverLeavesInWriting)
{
    LocalHttpServer proxy(
        [](const ReceivedRequest&) { return Whole(LocalHttpServer::Answer(200, {}, "env proxy")); });
    ScopedEnvironment http(
        "http_proxy", QByteArray("http://envuser:EnvSecret7@127.0.0.1:") + QByteArray::number(proxy.Port()));
    ScopedEnvironment noProxy("no_proxy", QByteArray());
    ScopedEnvironment noProxyUpper("NO_PROXY", QByteArray());
    rg_TovrinWangYeFangWenLei client;
    EXPECT_EQ(
        client.Download("http://download.invalid/f", std::nullopt, 5000, "", "IE", "-1", "", "", "", nullptr),
        "env proxy");
    ASSERT_EQ(proxy.RequestCount(), 1);
    EXPECT_EQ(proxy.Requests().at(0).Header("Proxy-Authorization"),
        "Basic " + QByteArray("envuser:EnvSecret7").toBase64());
    ByteStream stream;
    client.SaveToStream(stream);
    const QByteArray utf16(reinterpret_cast<const char*>(QStringLiteral("EnvSecret7").utf16()), 20);
    EXPECT_FALSE(stream.Bytes().contains(utf16));
    EXPECT_FALSE(client.Dump().contains("EnvSecret7"));
}

TEST(HttpClientObject, CopiesShareHandleAndLockButNotTheEventBinding)
{
    rg_TovrinWangYeFangWenLei client;
    client.ReceiveMode = 2;
    client.LastUrl = "u";
    client.OwnResponse.Body = "own";
    client.DataReceived.Bind([](rg_TovrinWangYeFangWenLei*, const ByteBuffer&) { return 0; });
    auto copy = std::static_pointer_cast<rg_TovrinWangYeFangWenLei>(client.Clone());
    EXPECT_TRUE(copy->IsKindOf<NetworkAccess>());
    EXPECT_TRUE(copy->SharesHandleWith(client));
    EXPECT_TRUE(copy->RequestLock.SharesWith(client.RequestLock));
    EXPECT_EQ(copy->ReceiveMode, 2);
    EXPECT_EQ(copy->LastUrl, "u");
    EXPECT_EQ(copy->OwnResponse.Body, "own");
    EXPECT_FALSE(copy->DataReceived.IsBound());
    EXPECT_FALSE(copy->IsEqual(client));
    EXPECT_TRUE(client.IsEqual(client));
    NetworkAccess plain;
    EXPECT_FALSE(client.AssignFrom(plain));
}

TEST(HttpClientObject, LastBodyTextReadsTheBodyAsUtf16)
{
    LocalHttpServer server(
        [](const ReceivedRequest&) { return Whole(LocalHttpServer::Answer(200, {}, "r")); });
    rg_TovrinWangYeFangWenLei client;
    client.SendRequest(server.Url("/"), QByteArray("A\0B\0", 4), 0, "", "", "-1", "", "-1", "", nullptr);
    EXPECT_EQ(client.LastBodyText, "AB");
    client.SendRequest(server.Url("/"), QByteArray("A\0\0\0B\0", 6), 0, "", "", "-1", "", "-1", "", nullptr);
    EXPECT_EQ(client.LastBodyText, "A");
    client.SendRequest(server.Url("/"), AbsentBytes(), 0, "", "", "-1", "", "-1", "", nullptr);
    EXPECT_EQ(client.LastBodyText, "");
}

TEST(HttpClientObject, WorkerHeadOnlyAsksWithHead)
{
    LocalHttpServer server([](const ReceivedRequest& request) {
        if (request.target == "/first")
            return Whole(LocalHttpServer::Answer(302, { "Location: /second" }, ""));
        return Whole(LocalHttpServer::Answer(200, {}, "body"));
    });
    const struct {
        int32_t headOnly;
        int32_t status;
        int requests;
    } cases[] = { { 1, 302, 1 }, { -1, 200, 2 } }; // above 0 also turns redirects off
    for (const auto& c : cases) {
        const int before = server.RequestCount();
        rg_TovrinWangYeFangWenLei client;
        client.WorkerUrl = server.Url("/first");
        client.WorkerBody = AbsentBytes();
        client.WorkerHeadOnly = c.headOnly;
        EXPECT_EQ(RequestWorkerThread(&client), 0);
        EXPECT_EQ(client.WorkerDone.load(), 1);
        EXPECT_EQ(client.WorkerResponse.StatusCode, c.status);
        EXPECT_TRUE(client.WorkerResponse.Body.isEmpty());
        ASSERT_EQ(server.RequestCount(), before + c.requests);
        for (const ReceivedRequest& sent : server.Requests())
            EXPECT_EQ(sent.method, "HEAD");
    }
}

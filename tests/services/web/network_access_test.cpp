/*
 * Runs HTTP transfers against a server inside the test process, and checks the header-line parser
 * and the stream form of the response record on their own. A transfer test gives the server a
 * handler, sends through Fetch, then compares the filled record or the request the server
 * received. Several tests send more than one request through one NetworkAccess, because settings
 * left on its handle by an earlier request must not show in the next. The object tests cover who
 * shares that handle and who keeps it alive.
 */
#include <gtest/gtest.h>

#include "services/web/network_access.h"
#include "tests/services/web/local_http_server.h"

#include <QElapsedTimer>

namespace {

// The defaults ask for a plain GET: no body, no time limit given, and maxRedirects -1, with which
// a redirect is followed; 0 hands back the redirect itself. Each call fills a new record, so a
// value seen in a result can't be left over from an earlier fetch.
rg_WangYeFangWenXiangYingLei Fetch(NetworkAccess& access, const QString& url, int32_t method = 0,
    const ByteBuffer& body = AbsentBytes(), int32_t timeoutMs = 0, int32_t maxRedirects = -1)
{
    rg_WangYeFangWenXiangYingLei response;
    access.Request(response, url, method, body, TextArray(), Text(), Text(""), Text(), Text(), Text(),
        timeoutMs, maxRedirects);
    return response;
}

QList<AnswerPiece> Whole(const QByteArray& answer)
{
    // A single piece with a delay of 0, so the answer goes out at once. The time limit test builds
    // its own pieces to stall halfway.
    return { AnswerPiece { answer, 0 } };
}

} // namespace

TEST(ResponseHeaderFields, NamedFieldsAreReadWithoutRegardToCase)
{
    rg_WangYeFangWenXiangYingLei response;
    // The lines keep their "\r\n" as a transfer delivers them. The spacing around values differs
    // on purpose: "SET-COOKIE:b=2 " has no space before the value and one after it, and
    // Content-MD5 has two before it, yet all must come out trimmed.
    response.HeaderLines = {
        "HTTP/1.1 200 OK\r\n",
        "Set-Cookie: a=1\r\n",
        "set-cookie: c=3\r\n",
        "SET-COOKIE:b=2 \r\n",
        "content-type: text/html\r\n",
        "Content-MD5:  abc\r\n",
        "Content-Encoding: gzip\r\n",
        "Location: /first\r\n",
        "location: /second\r\n",
        "X-Other: value\r\n",
        "\r\n",
    };
    ReadResponseHeaderFields(response);
    // Cookies add up in order of arrival, whatever the case of the field name, while a repeated
    // single-valued field such as Location is overwritten.
    EXPECT_EQ(response.Cookies, TextArray({ "a=1", "c=3", "b=2" }));
    EXPECT_EQ(response.ContentType, "text/html");
    EXPECT_EQ(response.ContentMd5, "abc");
    EXPECT_EQ(response.ContentEncoding, "gzip");
    EXPECT_EQ(response.Location, "/second"); // the last one wins
}

TEST(ResponseHeaderFields, ContentLengthForms)
{
    // A hexadecimal prefix counts in either case: 0x1A is 1 * 16 + 10 = 26. Reading skips leading
    // spaces, accepts a sign and stops at the first character that is no digit, so "12abc" gives
    // 12 and "abc" gives 0. A number too large for 64 bits is held at INT64_MAX instead of
    // wrapping round.
    const struct {
        const char* value;
        int64_t expected;
    } cases[] = {
        { "0x1A", 26 },
        { "0X1a", 26 },
        { "12abc", 12 },
        { "  42", 42 },
        { "-7", -7 },
        { "abc", 0 },
        { "99999999999999999999", INT64_MAX },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseContentLength(c.value), c.expected) << c.value;
}

TEST(ResponseHeaderFields, MethodTexts)
{
    EXPECT_STREQ(MethodTextOfIndex(1), "POST");
    EXPECT_STREQ(MethodTextOfIndex(2), "HEAD");
    EXPECT_STREQ(MethodTextOfIndex(8), "PATCH");
    // An index without a method of its own, above the list or below it, falls back to GET, so the
    // caller gets a usable text and not a null pointer.
    EXPECT_STREQ(MethodTextOfIndex(9), "GET");
    EXPECT_STREQ(MethodTextOfIndex(-1), "GET");
}

TEST(NetworkAccessTransfer, GetFillsBodyHeadersCookiesAndStatus)
{
    LocalHttpServer server([](const ReceivedRequest&) {
        return Whole(LocalHttpServer::Answer(
            201, { "Set-Cookie: a=1", "set-cookie: b=2", "Content-Type: text/plain" }, "hello"));
    });
    NetworkAccess access;
    const auto response = Fetch(access, server.Url("/x"));
    EXPECT_EQ(response.StatusCode, 201);
    EXPECT_EQ(response.Body, "hello");
    EXPECT_EQ(response.Cookies, TextArray({ "a=1", "b=2" }));
    EXPECT_EQ(response.ContentType, "text/plain");
    // The handler names no Content-Length; 5 is the size of "hello".
    EXPECT_EQ(response.ContentLength, 5);
    ASSERT_FALSE(response.HeaderLines.isEmpty());
    EXPECT_TRUE(response.HeaderLines.first().startsWith("HTTP/1.1 201"));
    EXPECT_EQ(response.HeaderLines.last(), "\r\n"); // lines keep their breaks, the blank line included
    EXPECT_GE(response.TotalTimeMicros, 0);
}

TEST(NetworkAccessTransfer, MethodIndexAndBodyDecideWhatIsSent)
{
    LocalHttpServer server(
        [](const ReceivedRequest&) { return Whole(LocalHttpServer::Answer(200, {}, "ok")); });
    // The order of the cases matters: a request without a body follows one that had a body, twice
    // ("abc" before the first GET, "put" before DELETE), so a leftover body or length would show.
    // Absent and empty bodies differ as well: POST with an empty present body must still announce
    // a length of 0, whereas an absent body sends no length at all.
    const struct {
        int32_t method;
        ByteBuffer body;
        QByteArray sentMethod;
        QByteArray sentBody;
        bool hasLength;
    } cases[] = {
        { 1, ByteBuffer("abc"), "POST", "abc", true },
        { 9, AbsentBytes(), "GET", "", false },
        { 0, AbsentBytes(), "GET", "", false },
        { 1, EmptyPresentBytes(), "POST", "", true },
        { 3, ByteBuffer("put"), "PUT", "put", true },
        { 5, AbsentBytes(), "DELETE", "", false },
    };
    NetworkAccess access; // one handle for every request: options must be set anew each time
    for (const auto& c : cases) {
        const int before = server.RequestCount();
        const auto response = Fetch(access, server.Url("/m"), c.method, c.body);
        // Exactly one new request makes back() below this case's own. Without the stop here, a
        // request that never arrived would have the previous case's request checked in its place.
        ASSERT_EQ(server.RequestCount(), before + 1) << c.method;
        const ReceivedRequest sent = server.Requests().back();
        EXPECT_EQ(sent.method, c.sentMethod);
        EXPECT_EQ(sent.body, c.sentBody);
        if (c.hasLength) {
            EXPECT_EQ(sent.Header("Content-Length"), QByteArray::number(c.sentBody.size())) << c.method;
        } else {
            // No trace of an earlier request's body on the same handle.
            EXPECT_FALSE(sent.HasHeader("Content-Length")) << c.method;
            EXPECT_FALSE(sent.HasHeader("Content-Type")) << c.method;
        }
        EXPECT_EQ(response.Body, "ok");
    }
}

TEST(NetworkAccessTransfer, HeadAsksWithoutBody)
{
    LocalHttpServer server(
        [](const ReceivedRequest&) { return Whole(LocalHttpServer::Answer(200, {}, "body")); });
    NetworkAccess access;
    // Method 2 is HEAD. The handler returns a body text for it as for any other request, yet the
    // record's body must stay empty.
    const auto response = Fetch(access, server.Url("/h"), 2);
    EXPECT_EQ(server.Requests().at(0).method, "HEAD");
    EXPECT_TRUE(response.Body.isEmpty());
    EXPECT_EQ(response.StatusCode, 200);
    // The next GET on the same handle has a body again.
    EXPECT_EQ(Fetch(access, server.Url("/g")).Body, "body");
}

TEST(NetworkAccessTransfer, RedirectKeepsEveryResponsesHeaderLines)
{
    LocalHttpServer server([](const ReceivedRequest& request) {
        if (request.target == "/first")
            return Whole(LocalHttpServer::Answer(302, { "Location: /second", "Set-Cookie: a=1" }, "moved"));
        return Whole(LocalHttpServer::Answer(200, { "Set-Cookie: b=2" }, "final"));
    });
    NetworkAccess access;
    // The 302 is followed, so two responses fill one record. Body and status are those of the last
    // response, but header lines add up: two blank lines, one closing each header block, and the
    // cookies of both.
    const auto followed = Fetch(access, server.Url("/first"));
    EXPECT_EQ(followed.Body, "final");
    EXPECT_EQ(followed.RedirectCount, 1);
    EXPECT_EQ(followed.StatusCode, 200);
    // The final response has no Location, so the one from the 302 stays: fields are read from the
    // lines of all responses together.
    EXPECT_EQ(followed.Location, "/second");
    EXPECT_EQ(followed.Cookies, TextArray({ "a=1", "b=2" }));
    EXPECT_EQ(followed.HeaderLines.count(QStringLiteral("\r\n")), 2);

    // With maxRedirects 0 the 302 is the result, its body included, and Location tells the caller
    // where it pointed.
    const auto stopped = Fetch(access, server.Url("/first"), 0, AbsentBytes(), 0, 0);
    EXPECT_EQ(stopped.Body, "moved");
    EXPECT_EQ(stopped.StatusCode, 302);
    EXPECT_EQ(stopped.RedirectCount, 0);
    EXPECT_EQ(stopped.Location, "/second");
    // Two requests for the followed fetch and one for the stopped one.
    EXPECT_EQ(server.RequestCount(), 3);
}

TEST(NetworkAccessTransfer, TimeLimitEndsAStalledTransfer)
{
    LocalHttpServer server([](const ReceivedRequest&) {
        // The header promises 10 bytes, but only "ab" comes with it; the other 8 are held back for
        // 10 seconds, so the transfer can't complete within the limit.
        return QList<AnswerPiece> { { "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nab", 0 },
            { "cdefghij", 10000 } };
    });
    NetworkAccess access;
    QElapsedTimer clock;
    clock.start();
    const auto response = Fetch(access, server.Url("/slow"), 0, AbsentBytes(),
        1500); // room for a busy machine to deliver the first piece
    // 8000 lies between the limit of 1500 and the 10000 the server waits, so passing shows that
    // the limit ended the transfer and not the arrival of the rest.
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_EQ(response.Body, "ab"); // what arrived before the limit
    EXPECT_EQ(response.StatusCode, 200);
}

TEST(NetworkAccessTransfer, RefusedConnectionGivesAnEmptyRecord)
{
    int port = 0;
    {
        // The inner scope destroys the server before the fetch, which leaves a port number that
        // nothing listens on. The handler is never asked.
        LocalHttpServer gone([](const ReceivedRequest&) { return QList<AnswerPiece>(); });
        port = gone.Port();
    }
    NetworkAccess access;
    const auto response = Fetch(access, QStringLiteral("http://127.0.0.1:%1/").arg(port));
    // Status 0 means that no response came at all, as opposed to an error status sent by a server.
    EXPECT_EQ(response.StatusCode, 0);
    EXPECT_TRUE(response.Body.isEmpty());
    EXPECT_TRUE(response.HeaderLines.isEmpty());
}

TEST(NetworkAccessObject, CopiesShareTheHandleAndResetTakesAFreshOne)
{
    NetworkAccess access;
    auto copy = std::static_pointer_cast<NetworkAccess>(access.Clone());
    EXPECT_TRUE(copy->SharesHandleWith(access));
    EXPECT_TRUE(copy->IsEqual(access));
    // Reset gives only the copy a new handle; the original keeps the old one. Equality follows the
    // handle, so the two stop being equal.
    copy->Reset();
    EXPECT_FALSE(copy->SharesHandleWith(access));
    EXPECT_FALSE(copy->IsEqual(access));

    // The handle outlives the object that made it while a copy still holds it.
    LocalHttpServer server(
        [](const ReceivedRequest&) { return Whole(LocalHttpServer::Answer(200, {}, "still")); });
    auto first = std::make_unique<NetworkAccess>();
    EXPECT_EQ(Fetch(*first, server.Url("/a")).Body, "still");
    NetworkAccess second;
    // second starts with a handle of its own and gives it up here for the one first has already
    // used.
    second.AssignFrom(*first);
    // From here on second alone holds the handle; had it only borrowed it, the next fetch would
    // use a freed one.
    first.reset();
    EXPECT_EQ(Fetch(second, server.Url("/b")).Body, "still");
}

TEST(ResponseRecordObject, StreamRoundTripAndIdentity)
{
    rg_WangYeFangWenXiangYingLei record;
    record.Body = "\x01\x02";
    record.Cookies = { "a=1" };
    record.HeaderLines = { "X: y\r\n" };
    record.Location = "/l";
    record.RedirectCount = 2;
    record.StatusCode = 404;
    // Larger than 32 bits can hold, so a field written or read too narrow would not come back the
    // same.
    record.TotalTimeMicros = 1234567890123;
    record.ContentType = "t";
    record.ContentMd5 = "m";
    record.ContentEncoding = "e";
    record.ContentLength = -5;
    ByteStream stream;
    record.SaveToStream(stream);
    rg_WangYeFangWenXiangYingLei back;
    ByteStream reader(stream.Bytes());
    back.LoadFromStream(reader);
    EXPECT_EQ(reader.Status(), 0);
    EXPECT_EQ(back.Dump(), record.Dump());
    EXPECT_EQ(back.Body, record.Body);
    EXPECT_EQ(back.TotalTimeMicros, record.TotalTimeMicros);
    // Equality of records is identity, not content: back holds the same values and is still not
    // equal to record.
    EXPECT_FALSE(back.IsEqual(record));
    EXPECT_TRUE(record.IsEqual(record));
}

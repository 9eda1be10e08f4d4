#include "services/web/http_client.h"

#include "core/texts/escaping.h"
#include "core/texts/text_split.h"
#include "core/texts/text_utils.h"
#include "platform/codepage.h"
#include "platform/message_loop.h"
#include "platform/system_proxy.h"

#include <QCoreApplication>
#include <QThread>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <system_error>
#include <thread>

const Text DefaultUserAgent
    = QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                     "Chrome/139.0.0.0 Safari/537.36 Edg/139.0.0.0");

namespace {

// Header names and markers match without regard to the case of the ASCII
// letters only; every other character must be equal.
char16_t FoldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

qsizetype IndexOfAsciiNoCase(const Text& text, const Text& wanted)
{
    const qsizetype n = wanted.size();
    for (qsizetype i = 0; i + n <= text.size(); ++i) {
        qsizetype k = 0;
        while (k < n && FoldAscii(text[i + k].unicode()) == FoldAscii(wanted[k].unicode()))
            ++k;
        if (k == n)
            return i;
    }
    return -1;
}

bool ContainsAsciiNoCase(const Text& text, const char* wanted)
{
    return IndexOfAsciiNoCase(text, QString::fromLatin1(wanted)) >= 0;
}

// The part after the last folder separator of either kind; "." and ".."
// name no file. A name that a server or an address supplies may be used to
// save a file, so it must not reach outside the folder it is saved in.
Text BareFileName(const Text& name)
{
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    Text bare = name.mid(cut + 1);
    if (bare == QLatin1String(".") || bare == QLatin1String(".."))
        bare.clear();
    return bare;
}

// Moves "user:password@" out of a proxy address into the empty user name and
// password items (percent escapes decoded, as libcurl reads them there), so
// that the password travels only in its own hand-over member, which is never
// written out. Proxy settings from the environment carry their credentials
// this way.
void MoveProxyCredentials(TextArray& parts)
{
    Text& address = parts[0];
    if (!parts[1].isEmpty() || !parts[2].isEmpty())
        return;
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    const qsizetype hostStart = scheme < 0 ? 0 : scheme + 3;
    qsizetype hostEnd = hostStart;
    while (hostEnd < address.size() && !QStringView(u"/?#").contains(address[hostEnd]))
        ++hostEnd;
    const qsizetype at = hostEnd > hostStart ? address.lastIndexOf(QLatin1Char('@'), hostEnd - 1) : -1;
    if (at < hostStart)
        return;
    const Text userInfo = address.mid(hostStart, at - hostStart);
    address.remove(hostStart, at + 1 - hostStart);
    const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
    parts[1] = QUrl::fromPercentEncoding(userInfo.left(colon < 0 ? userInfo.size() : colon).toUtf8());
    parts[2] = colon < 0 ? Text() : QUrl::fromPercentEncoding(userInfo.mid(colon + 1).toUtf8());
}

// The body's bytes read as UTF-16LE code units up to the first zero unit.
Text BodyAsUtf16Text(const ByteBuffer& body)
{
    if (body.isEmpty())
        return Text();
    Text text;
    text.reserve(body.size() / 2);
    for (qsizetype i = 0; i + 1 < body.size() + 4; i += 2) {
        const auto byteAt = [&body](qsizetype k) { return k < body.size() ? uint8_t(body[k]) : uint8_t(0); };
        const char16_t unit = char16_t(byteAt(i) | (byteAt(i + 1) << 8));
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

// Whether the caller runs the application's message loop.
bool OnUserInterfaceThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

} // namespace

ByteBuffer rg_TovrinWangYeFangWenLei::PostTextToBytes(const std::optional<Text>& text)
{
    if (!text)
        return AbsentBytes();
    ByteBuffer bytes = TextToAnsiBytes(*text);
    if (bytes.isNull())
        bytes = EmptyPresentBytes();
    return bytes;
}

ByteBuffer rg_TovrinWangYeFangWenLei::Download(const Text& Url, const std::optional<Text>& PostData,
    int32_t TimeoutMs, const Text& Cookie, const Text& Proxy, const Text& Referer, const Text& ContentType,
    const Text& UserAgent, const Text& Headers, ByteBuffer* BodyOut)
{
    return SendRequest(Url, PostTextToBytes(PostData), TimeoutMs, Cookie, Proxy, Referer, ContentType,
        UserAgent, Headers, BodyOut);
}

Text rg_TovrinWangYeFangWenLei::NormalizeRequestUrl(const Text& url)
{
    Text address = url;
    if (address.startsWith(QLatin1String("//")))
        address.prepend(QLatin1String("https:"));
    if (!address.contains(QLatin1String("://")))
        address.prepend(QLatin1String("http://"));
    const qsizetype hash = address.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        address.truncate(hash + 1);
    return address;
}

TextArray rg_TovrinWangYeFangWenLei::BuildHeaderLines(const Text& headers, const Text& contentType,
    const Text& userAgent, const Text& referer, const Text& normalizedUrl)
{
    Text text = headers;
    if (!contentType.isEmpty() && !ContainsAsciiNoCase(text, "Content-Type: "))
        text += QStringLiteral("\r\nContent-Type: ") + contentType;
    if (!ContainsAsciiNoCase(text, "User-Agent: ") && userAgent != QLatin1String("-1"))
        text += QStringLiteral("\r\nUser-Agent: ") + (userAgent.isEmpty() ? DefaultUserAgent : userAgent);
    Text refererLine;
    if (referer.isEmpty())
        refererLine = normalizedUrl;
    else if (referer != QLatin1String("-1"))
        refererLine = referer;
    if (!refererLine.isEmpty() && !ContainsAsciiNoCase(text, "Referer: "))
        text += QStringLiteral("\r\nReferer: ") + refererLine;
    return SplitTrimmed(text, QStringLiteral("\r\n"));
}

TextArray rg_TovrinWangYeFangWenLei::ProxyParts(const Text& proxy, const Text& normalizedUrl)
{
    TextArray parts;
    if (proxy == QLatin1String("IE")) {
        parts.append(SystemProxyServer(normalizedUrl));
    } else {
        parts = SplitTrimmed(proxy, QStringLiteral(","));
        parts.append(Text());
    }
    parts.append(Text());
    parts.append(Text());
    parts = parts.mid(0, 3);
    if (!parts[0].isEmpty() && !parts[0].contains(QLatin1String("://")))
        parts[0].prepend(QLatin1String("http://"));
    MoveProxyCredentials(parts);
    return parts;
}

Text rg_TovrinWangYeFangWenLei::FileNameFromHeaders(const TextArray& headerLines)
{
    Text name;
    for (const Text& line : headerLines) {
        if (!ContainsAsciiNoCase(line, "Content-Disposition:"))
            continue;
        BoxedInt position;
        name = TextBetween(line, QStringLiteral("filename=\""), QStringLiteral("\""), position, 1);
        if (name.isEmpty()) {
            position.Value = 0;
            name = TextBetween(line, QStringLiteral("filename='"), QStringLiteral("'"), position, 1);
        }
        break; // only the first such line counts
    }
    if (name.isEmpty()) {
        const Text marker = QStringLiteral("Location:");
        for (const Text& line : headerLines) {
            const qsizetype at = IndexOfAsciiNoCase(line, marker);
            if (at < 0)
                continue;
            Text location = line.mid(at + marker.size());
            TrimBlanks(location, 0);
            name = GetPathFileName(location, 1);
            UrlDecodeText(name);
            break;
        }
    }
    return BareFileName(name);
}

ByteBuffer rg_TovrinWangYeFangWenLei::SendRequest(const Text& Url, const ByteBuffer& Body, int32_t TimeoutMs,
    const Text& Cookie, const Text& Proxy, const Text& Referer, const Text& ContentType,
    const Text& UserAgent, const Text& Headers, ByteBuffer* BodyOut)
{
    const bool onUserInterfaceThread = OnUserInterfaceThread();
    // A request from an event dispatched while this client's worker runs
    // would overwrite the hand-over members and the running request's
    // results: it is refused and sends nothing.
    if (onUserInterfaceThread && worker_.joinable()) {
        if (BodyOut)
            *BodyOut = ByteBuffer();
        return ByteBuffer();
    }
    LastUrl = NormalizeRequestUrl(Url);
    LastBodyText = BodyAsUtf16Text(Body);
    const TextArray headerLines = BuildHeaderLines(Headers, ContentType, UserAgent, Referer, LastUrl);
    const TextArray proxy = ProxyParts(Proxy, LastUrl);
    const int32_t methodIndex = IsAbsent(Body) ? 0 : 1;

    rg_WangYeFangWenXiangYingLei response;
    const std::shared_ptr<bool> alive = alive_;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Only a GET is asked again after an empty answer: a POST may have
        // done its work on the server although nothing came back.
        if (attempt == 1 && (!response.Body.isEmpty() || methodIndex != 0))
            break;
        if (onUserInterfaceThread) {
            response = TransferOnWorker(LastUrl, Body, headerLines, Cookie, proxy, TimeoutMs);
            if (!*alive)
                return ByteBuffer(); // destroyed during the wait: touch nothing of it
        } else if (ReceiveMode <= 0)
            Request(response, LastUrl, methodIndex, Body, headerLines, Cookie, Text(""), proxy[0], proxy[1],
                proxy[2], TimeoutMs, -1);
        else
            response = ReceiveTransfer(LastUrl, methodIndex, Body, headerLines, Cookie, Text(""), proxy[0],
                proxy[1], proxy[2], TimeoutMs, -1);
    }

    LastCookies = JoinTextArray(response.Cookies, QStringLiteral("; "), 1);
    if (BodyOut)
        *BodyOut = response.Body;
    if (DeriveFileName)
        FileName = FileNameFromHeaders(response.HeaderLines);
    return response.Body;
}

rg_WangYeFangWenXiangYingLei rg_TovrinWangYeFangWenLei::TransferOnWorker(const Text& url,
    const ByteBuffer& body, const TextArray& headerLines, const Text& cookie, const TextArray& proxy,
    int32_t timeoutMs)
{
    // Locked through a copy, which shares the lock and outlives the client
    // should an event destroy it during the wait.
    Mutex requestLock = RequestLock;
    MutexLocker lock(requestLock);
    const std::shared_ptr<bool> alive = alive_;
    WorkerUrl = url;
    WorkerHeadOnly = 0;
    WorkerBody = body;
    WorkerHeaders = headerLines;
    WorkerCookie = cookie;
    WorkerProxy = proxy[0];
    WorkerProxyUser = proxy[1];
    WorkerProxyPassword.Value = proxy[2];
    WorkerTimeout = timeoutMs;
    WorkerDone.store(0);
    WorkerResponse.Reset();

    PumpingWait wait;
    try {
        worker_ = std::thread([this, &wait] {
            RequestWorkerThread(this);
            wait.Finish();
        });
    } catch (const std::system_error&) {
        // No thread: the attempt ends at once with an empty response.
        wait.Finish();
    }
    wait.Wait(-1);
    if (!*alive)
        return rg_WangYeFangWenXiangYingLei(); // its destructor joined the worker
    if (worker_.joinable())
        worker_.join();

    rg_WangYeFangWenXiangYingLei response;
    if (WorkerDone.load() == 1)
        response = WorkerResponse;
    return response;
}

rg_TovrinWangYeFangWenLei::~rg_TovrinWangYeFangWenLei()
{
    *alive_ = false;
    if (worker_.joinable()) {
        StopTransfers(true);
        worker_.join();
        StopTransfers(false); // a copy may share the handle and go on using it
    }
}

int RequestWorkerThread(rg_TovrinWangYeFangWenLei* client)
{
    client->RunWorkerRequest();
    return 0;
}

void rg_TovrinWangYeFangWenLei::RunWorkerRequest()
{
    const int32_t methodIndex = WorkerHeadOnly != 0 ? 2 : (IsAbsent(WorkerBody) ? 0 : 1);
    const int32_t maxRedirects = WorkerHeadOnly > 0 ? 0 : -1;
    rg_WangYeFangWenXiangYingLei response;
    if (ReceiveMode <= 0)
        Request(response, WorkerUrl, methodIndex, WorkerBody, WorkerHeaders, WorkerCookie, Text(""),
            WorkerProxy, WorkerProxyUser, WorkerProxyPassword.Value, WorkerTimeout, maxRedirects);
    else
        response = ReceiveTransfer(WorkerUrl, methodIndex, WorkerBody, WorkerHeaders, WorkerCookie, Text(""),
            WorkerProxy, WorkerProxyUser, WorkerProxyPassword.Value, WorkerTimeout, maxRedirects);
    WorkerResponse = response;
    WorkerDone.store(1);
}

rg_WangYeFangWenXiangYingLei rg_TovrinWangYeFangWenLei::ReceiveTransfer(const Text& url, int32_t methodIndex,
    const ByteBuffer& body, const TextArray& headerLines, const Text& cookie,
    const std::optional<Text>& acceptEncoding, const Text& proxy, const Text& proxyUser,
    const Text& proxyPassword, int32_t timeoutMs, int32_t maxRedirects)
{
    CURL* handle = static_cast<CURL*>(Handle());
    if (handle)
        curl_easy_setopt(handle, CURLOPT_TCP_FASTOPEN, 1L);
    ApplyRequestOptions(url, methodIndex, body, headerLines, cookie, acceptEncoding, proxy, proxyUser,
        proxyPassword, timeoutMs, maxRedirects);
    if (handle && curl_easy_setopt(handle, CURLOPT_WRITEDATA, this) == CURLE_OK)
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &OnReceiveChunk);
    OwnResponse.Body.resize(0);
    Perform(nullptr, nullptr);
    if (!BodyPrefix.isEmpty())
        OwnResponse.Body.prepend(BodyPrefix);
    if (!BodySuffix.isEmpty())
        OwnResponse.Body.append(BodySuffix);
    return OwnResponse;
}

size_t rg_TovrinWangYeFangWenLei::OnReceiveChunk(char* data, size_t size, size_t count, void* client)
{
    auto* self = static_cast<rg_TovrinWangYeFangWenLei*>(client);
    const int32_t n = int32_t(size * count);
    ByteBuffer chunk;
    if (n > 0)
        chunk = data ? ByteBuffer(data, n) : ByteBuffer(n, '\0');
    if (self->ReceiveMode == 1) {
        if (!self->OwnResponse.Body.isEmpty())
            self->OwnResponse.Body.append(self->ChunkSeparator);
        self->OwnResponse.Body.append(chunk);
    } else {
        self->OwnResponse.Body = chunk;
    }
    self->DataReceived.Fire(self, chunk);
    return size * count;
}

/*
 * Drives a libcurl easy handle that copies of a NetworkAccess share, and turns one transfer into a
 * response record. Request is the main path: ApplyRequestOptions writes the options through the
 * setters, Perform runs the transfer with callbacks that append to the record, and
 * ReadResponseHeaderFields then derives the named fields from the collected header lines. The
 * handle, its header list and the stop flag live in the shared holder, so a setting made through
 * one object also holds for its copies. Options outlast a transfer, which is why switched-off
 * features are written out explicitly too.
 */
#include "services/web/network_access.h"

#include "core/texts/text_split.h"
#include "platform/codepage.h"
#include "platform/number_text.h"

#include <curl/curl.h>

#include <atomic>
#include <cstring>

// Shared state behind the NetworkAccess copies. It owns both the handle and the header list,
// because libcurl only keeps a pointer to the list.
struct NetworkHandleHolder {
    CURL* handle = nullptr;
    curl_slist* headers = nullptr;
    // Set from another thread to end the running transfer at libcurl's next
    // progress call.
    std::atomic<bool> stopTransfer { false };

    ~NetworkHandleHolder()
    {
        // The handle is still null when no request was ever prepared. Cleanup comes before the
        // list is freed, since the handle may still point at the list.
        if (handle) {
            curl_easy_pause(handle, CURLPAUSE_ALL);
            curl_easy_cleanup(handle);
        }
        curl_slist_free_all(headers);
    }
};

namespace {

// Lets every transfer go on (no progress receiver is ever attached) unless
// the owner is going away and must not wait for the transfer's time limit.
int ContinueTransfer(void* holder, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A nonzero return makes libcurl abort the transfer, so curl_easy_perform returns with an
    // error and the bytes received so far stay in the sinks.
    return static_cast<NetworkHandleHolder*>(holder)->stopTransfer.load() ? 1 : 0;
}

// libcurl's write callback, called once per received piece, so the body grows in arrival order. It
// must return exactly size * count; a different number tells libcurl that writing failed and ends
// the transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* sink)
{
    const size_t n = size * count;
    auto* body = static_cast<ByteBuffer*>(sink);
    if (data)
        body->append(data, qsizetype(n));
    else
        body->append(qsizetype(n), '\0');
    return n;
}

// libcurl calls this once per complete header line, including the status line and the blank line
// that closes each header block. Those end up in the array too, so readers must expect entries
// that are not "name: value".
size_t AppendHeaderLine(char* data, size_t size, size_t count, void* sink)
{
    const size_t n = size * count;
    auto* lines = static_cast<TextArray*>(sink);
    lines->append(AnsiBytesToText(data ? QByteArray(data, qsizetype(n)) : QByteArray(qsizetype(n), '\0')));
    return n;
}

// The ANSI bytes of a text; constData() of a QByteArray always ends with a
// zero, which libcurl's string options need.
QByteArray AnsiZ(const Text& text)
{
    return TextToAnsiBytes(text);
}

// emptyIsNull decides what an empty text means: NULL puts the option back to libcurl's default,
// while "" is passed on as a value of its own.
int SetTextOption(CURL* handle, CURLoption option, const Text& text, bool emptyIsNull)
{
    if (text.isEmpty() && emptyIsNull)
        return curl_easy_setopt(handle, option, static_cast<const char*>(nullptr));
    // The bytes need to live only until the call returns, because libcurl copies string options.
    const QByteArray bytes = AnsiZ(text);
    return curl_easy_setopt(handle, option, bytes.constData());
}

} // namespace

// Adds to Cookies without clearing it, so a second call on the same record would list each cookie
// twice; Request resets the record first. The single-value fields keep the last matching line.
void ReadResponseHeaderFields(rg_WangYeFangWenXiangYingLei& response)
{
    for (const Text& line : response.HeaderLines) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (line.isEmpty() || colon < 0)
            continue;
        const Text name = TrimSplitBlanks(line.left(colon));
        const Text value = TrimSplitBlanks(line.mid(colon + 1));
        auto is = [&name](const char* wanted) {
            return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
        };
        if (is("Set-Cookie"))
            response.Cookies.append(value);
        else if (is("Location"))
            response.Location = value;
        else if (is("Content-Type"))
            response.ContentType = value;
        else if (is("Content-MD5"))
            response.ContentMd5 = value;
        else if (is("Content-Encoding"))
            response.ContentEncoding = value;
        else if (is("Content-Length"))
            response.ContentLength = ParseContentLength(value);
    }
}

int64_t ParseContentLength(const Text& value)
{
    // The size test protects the access to value[1]: a plain "0" has one character and takes the
    // decimal path, while "0x1F" goes to ParseHexInt64 with its prefix.
    if (value.size() >= 2 && value[0] == QLatin1Char('0')
        && (value[1] == QLatin1Char('x') || value[1] == QLatin1Char('X')))
        return ParseHexInt64(value);
    return TextToInt64(value);
}

const char* MethodTextOfIndex(int32_t methodIndex)
{
    // The position in this table is the method index. ApplyRequestOptions tests for index 2 to
    // recognise HEAD, so new methods belong at the end.
    static const char* const methods[]
        = { "GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE", "TRACE", "CONNECT", "PATCH" };
    if (methodIndex < 0 || methodIndex >= int32_t(std::size(methods)))
        return methods[0];
    return methods[methodIndex];
}

// Creates the holder but no handle. The other methods use holder_ without a null check, so it must
// always be set.
NetworkAccess::NetworkAccess()
    : holder_(std::make_shared<NetworkHandleHolder>())
{
}
// Copies the pointer to the holder, not the handle: the copy sees the same options, header list
// and stop flag.
NetworkAccess::NetworkAccess(const NetworkAccess& other) = default;
NetworkAccess& NetworkAccess::operator=(const NetworkAccess& other) = default;
NetworkAccess::~NetworkAccess() = default;

// Two objects are equal only if they share one holder and their base parts match; separate handles
// with identical options count as different.
bool NetworkAccess::IsEqual(const PlatformObject& other) const
{
    if (this == &other)
        return true;
    const auto* access = dynamic_cast<const NetworkAccess*>(&other);
    return access && SharesHandleWith(*access) && PlatformObject::IsEqual(other);
}

// Joins the other object's holder. The kind check must precede the static_cast, which verifies
// nothing itself. If this object was the last one using its old holder, that handle is cleaned up
// here.
bool NetworkAccess::AssignFrom(const PlatformObject& other)
{
    if (!other.IsKindOf(ClassName()))
        return false;
    if (this == &other)
        return true;
    holder_ = static_cast<const NetworkAccess&>(other).holder_;
    return PlatformObject::AssignFrom(other);
}

// Touches only the atomic flag, not the handle, so another thread may call it during a transfer.
// The flag stays set until false is stored; a transfer started before that is aborted as well.
void NetworkAccess::StopTransfers(bool stop)
{
    holder_->stopTransfer.store(stop);
}

bool NetworkAccess::SharesHandleWith(const NetworkAccess& other) const
{
    return holder_ == other.holder_;
}

// A failed curl_easy_init stores nothing, so the next call tries again. Callers must handle
// nullptr; the setters answer it with CURLE_FAILED_INIT.
void* NetworkAccess::Handle()
{
    if (holder_->handle)
        return holder_->handle;
    CURL* handle = curl_easy_init();
    if (!handle)
        return nullptr;
    holder_->handle = handle;
    // What every transfer of this handle keeps: progress calls that never stop
    // a transfer, and TCP Fast Open.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    // The raw holder pointer stays valid because the holder cleans up the handle in its own
    // destructor. The callback is installed only once its data pointer is set, since
    // ContinueTransfer dereferences that pointer unchecked.
    if (curl_easy_setopt(handle, CURLOPT_XFERINFODATA, holder_.get()) == CURLE_OK)
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &ContinueTransfer);
    curl_easy_setopt(handle, CURLOPT_TCP_FASTOPEN, 1L);
    return handle;
}

int NetworkAccess::SetUrl(const Text& url)
{
    CURL* handle = Handle();
    return handle ? SetTextOption(handle, CURLOPT_URL, url, false) : CURLE_FAILED_INIT;
}

// Changes only the method word of the request line. Whether libcurl sends a body or waits for one
// depends on other options, which ApplyRequestOptions sets separately.
int NetworkAccess::SetCustomRequest(const Text& method)
{
    CURL* handle = Handle();
    return handle ? SetTextOption(handle, CURLOPT_CUSTOMREQUEST, method, true) : CURLE_FAILED_INIT;
}

int NetworkAccess::SetCookie(const Text& cookie)
{
    CURL* handle = Handle();
    return handle ? SetTextOption(handle, CURLOPT_COOKIE, cookie, true) : CURLE_FAILED_INIT;
}

int NetworkAccess::SetProxy(const Text& proxy)
{
    CURL* handle = Handle();
    return handle ? SetTextOption(handle, CURLOPT_PROXY, proxy, true) : CURLE_FAILED_INIT;
}

int NetworkAccess::SetProxyUserName(const Text& userName)
{
    CURL* handle = Handle();
    return handle ? SetTextOption(handle, CURLOPT_PROXYUSERNAME, userName, true) : CURLE_FAILED_INIT;
}

int NetworkAccess::SetProxyPassword(const Text& password)
{
    CURL* handle = Handle();
    return handle ? SetTextOption(handle, CURLOPT_PROXYPASSWORD, password, true) : CURLE_FAILED_INIT;
}

int NetworkAccess::SetAcceptEncoding(const std::optional<Text>& encoding)
{
    CURL* handle = Handle();
    if (!handle)
        return CURLE_FAILED_INIT;
    if (!encoding)
        return curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, static_cast<const char*>(nullptr));
    // The empty text must reach libcurl as "" here, because NULL would mean no Accept-Encoding at
    // all.
    return SetTextOption(handle, CURLOPT_ACCEPT_ENCODING, *encoding, false);
}

int NetworkAccess::SetHeaders(const TextArray& lines)
{
    CURL* handle = Handle();
    if (!handle)
        return CURLE_FAILED_INIT;
    // libcurl may still point at the old list: detach it before freeing.
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    curl_slist_free_all(holder_->headers);
    holder_->headers = nullptr;
    curl_slist* list = nullptr;
    for (const Text& line : lines) {
        // curl_slist_append copies the string, so the temporary bytes may go. On failure it
        // returns NULL and leaves the old list untouched, which is why that list is freed below
        // instead of sending only part of the lines.
        curl_slist* grown = curl_slist_append(list, AnsiZ(line).constData());
        if (!grown) {
            curl_slist_free_all(list);
            return curl_easy_setopt(handle, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
        }
        list = grown;
    }
    // libcurl does not copy the list, so the holder keeps it until the next SetHeaders or the
    // cleanup of the handle.
    holder_->headers = list;
    return curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list);
}

int NetworkAccess::SetPostData(const ByteBuffer& data, bool copy)
{
    CURL* handle = Handle();
    if (!handle)
        return CURLE_FAILED_INIT;
    // The size goes first because CURLOPT_COPYPOSTFIELDS copies that many bytes at the moment it
    // is set. Without copy, the caller must keep data alive and unchanged until the transfer has
    // ended.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, long(data.size()));
    const char* pointer = data.isEmpty() ? nullptr : data.constData();
    return curl_easy_setopt(handle, copy ? CURLOPT_COPYPOSTFIELDS : CURLOPT_POSTFIELDS, pointer);
}

// Blocks until the transfer ends; the callbacks fill the sinks on the calling thread. A null sink
// leaves the matching pair of options as it already stands on the handle, both before and after
// the transfer.
int NetworkAccess::Perform(ByteBuffer* bodySink, TextArray* headerSink)
{
    CURL* handle = Handle();
    if (!handle)
        return CURLE_FAILED_INIT;
    if (headerSink && curl_easy_setopt(handle, CURLOPT_HEADERDATA, headerSink) == CURLE_OK)
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &AppendHeaderLine);
    if (bodySink && curl_easy_setopt(handle, CURLOPT_WRITEDATA, bodySink) == CURLE_OK)
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendBody);
    const int result = curl_easy_perform(handle);
    // The sinks belong to the caller and may be gone before the handle is used again, so their
    // pointers must not stay on it.
    if (headerSink) {
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, static_cast<void*>(nullptr));
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, static_cast<curl_write_callback>(nullptr));
    }
    if (bodySink) {
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, static_cast<curl_write_callback>(nullptr));
    }
    return result;
}

void NetworkAccess::ApplyRequestOptions(const Text& url, int32_t methodIndex, const ByteBuffer& body,
    const TextArray& headerLines, const Text& cookie, const std::optional<Text>& acceptEncoding,
    const Text& proxy, const Text& proxyUser, const Text& proxyPassword, int32_t timeoutMs,
    int32_t maxRedirects)
{
    CURL* handle = Handle();
    if (!handle)
        return;
    // The method word comes from methodIndex, the kind of transfer from body, independently of
    // each other: index 3 with a filled body sends "PUT" with that body.
    SetUrl(url);
    SetCustomRequest(QString::fromLatin1(MethodTextOfIndex(methodIndex)));
    SetHeaders(headerLines);
    SetCookie(cookie);
    if (IsAbsent(body)) {
        // A handle that sent a body before would still send this request as
        // one, with Content-Length and a form Content-Type.
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, 0L);
    } else if (!body.isEmpty()) {
        // The size precedes the copy so that a body containing zero bytes is taken whole instead
        // of ending at the first one.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, long(body.size()));
        curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, body.constData());
    } else {
        // A present, empty body is still a POST: a NULL body of size 0.
        SetPostData(AbsentBytes(), false);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, 0L);
    }
    // Must follow the body options, because CURLOPT_HTTPGET switches NOBODY off again. For HEAD
    // the method word alone is not enough: libcurl would wait for a body that never comes.
    curl_easy_setopt(handle, CURLOPT_NOBODY, methodIndex == 2 ? 1L : 0L);
    SetAcceptEncoding(acceptEncoding);
    // With -1 libcurl follows without a limit, with 5 it follows at most five redirects. With 0 a
    // 302 is itself the final answer.
    if (maxRedirects != 0) {
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(handle, CURLOPT_MAXREDIRS, long(maxRedirects));
    } else {
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    }
    SetProxy(proxy);
    SetProxyUserName(proxyUser);
    SetProxyPassword(proxyPassword);
    // The limit covers the whole transfer, not just connecting: 30000 allows 30 seconds, while 0
    // and -5 both become 0, libcurl's value for no limit.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeoutMs >= 1 ? long(timeoutMs) : 0L);
    // Certificates and host names are checked against the system's CA store,
    // for the server and for an HTTPS proxy alike; a download that anyone on
    // the path could change is worse than none.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
}

rg_WangYeFangWenXiangYingLei& NetworkAccess::Request(rg_WangYeFangWenXiangYingLei& response, const Text& url,
    int32_t methodIndex, const ByteBuffer& body, const TextArray& headerLines, const Text& cookie,
    const std::optional<Text>& acceptEncoding, const Text& proxy, const Text& proxyUser,
    const Text& proxyPassword, int32_t timeoutMs, int32_t maxRedirects)
{
    ApplyRequestOptions(url, methodIndex, body, headerLines, cookie, acceptEncoding, proxy, proxyUser,
        proxyPassword, timeoutMs, maxRedirects);
    // Comes after the options are applied, because the arguments are references and could refer to
    // fields of this same record, such as its Location. It comes before the handle check, so a
    // missing handle yields an empty record and not the previous answer.
    response.Reset();
    CURL* handle = Handle();
    if (!handle)
        return response;
    // A failed transfer keeps whatever arrived; the caller judges the body.
    Perform(&response.Body, &response.HeaderLines);
    ReadResponseHeaderFields(response);

    long redirects = 0;
    curl_easy_getinfo(handle, CURLINFO_REDIRECT_COUNT, &redirects);
    response.RedirectCount = int32_t(redirects);
    // The header value wins and stays as the server sent it. After a followed 302 with "Location:
    // /b" and a final 200, the record holds Location "/b", RedirectCount 1 and StatusCode 200. The
    // fallback text belongs to the handle, so it is copied.
    if (response.Location.isEmpty()) {
        char* redirectUrl = nullptr;
        if (curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &redirectUrl) == CURLE_OK && redirectUrl)
            response.Location = QString::fromUtf8(redirectUrl);
    }
    // Stays 0 when no response arrived, for example after a failed connection, which distinguishes
    // that case from an answer with an empty body.
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    response.StatusCode = int32_t(status);
    curl_off_t totalTime = 0;
    curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME_T, &totalTime);
    response.TotalTimeMicros = int64_t(totalTime);
    return response;
}

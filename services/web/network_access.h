#pragma once
// Network access over one libcurl easy handle: the setters that hand a
// request's values to the handle, the standard transfer that runs one request
// with a fixed sequence of options, and the response record it fills.
#include "platform/object_protocol.h"

#include <memory>
#include <optional>

// What one transfer brought back. Because libcurl hands over the header lines
// of every response of a followed redirect chain, the header-derived fields
// cover the whole chain, later responses overwriting the named fields.
class rg_WangYeFangWenXiangYingLei : public PlatformObject {
    PLATFORM_CLASS(rg_WangYeFangWenXiangYingLei, PlatformObject)
public:
    ByteBuffer Body;
    TextArray Cookies;
    TextArray HeaderLines; // as received, line breaks included
    Text Location;
    int32_t RedirectCount = 0;
    int32_t StatusCode = 0;
    int64_t TotalTimeMicros = 0;
    Text ContentType;
    Text ContentMd5;
    Text ContentEncoding;
    int64_t ContentLength = 0;

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("Body", Body)
            .Add("Cookies", Cookies)
            .Add("HeaderLines", HeaderLines)
            .Add("Location", Location)
            .Add("RedirectCount", RedirectCount)
            .Add("StatusCode", StatusCode)
            .Add("TotalTimeMicros", TotalTimeMicros)
            .Add("ContentType", ContentType)
            .Add("ContentMd5", ContentMd5)
            .Add("ContentEncoding", ContentEncoding)
            .Add("ContentLength", ContentLength);
    }
};

// Fills Cookies and the named fields of a record from its HeaderLines. Header
// names are compared without regard to case (HTTP/2 sends them in lower case).
void ReadResponseHeaderFields(rg_WangYeFangWenXiangYingLei& response);

// The value of a Content-Length header: "0x" or "0X" and hexadecimal digits,
// otherwise a signed decimal that saturates at the limits of 64 bits.
int64_t ParseContentLength(const Text& value);

// The request method of a method index: 0 GET, 1 POST, 2 HEAD, 3 PUT,
// 4 OPTIONS, 5 DELETE, 6 TRACE, 7 CONNECT, 8 PATCH, anything else GET.
const char* MethodTextOfIndex(int32_t methodIndex);

struct NetworkHandleHolder;

// Owns, through a shared holder, one libcurl easy handle. Copying a
// NetworkAccess makes both objects use the same handle; the handle is made on
// first use and cleaned up with the last object that shares it. Options stay
// on the handle from one transfer to the next. One handle allows one transfer
// at a time.
class NetworkAccess : public PlatformObject {
    PLATFORM_CLASS(NetworkAccess, PlatformObject)
public:
    NetworkAccess();
    NetworkAccess(const NetworkAccess& other);
    NetworkAccess& operator=(const NetworkAccess& other);
    ~NetworkAccess() override;

    bool IsEqual(const PlatformObject& other) const override;
    bool AssignFrom(const PlatformObject& other) override;

    bool SharesHandleWith(const NetworkAccess& other) const;

    // Each setter converts its text to the ANSI code page and returns the
    // libcurl result code. An empty text gives the empty string for SetUrl and
    // NULL (libcurl's default) for the others.
    int SetUrl(const Text& url);
    int SetCustomRequest(const Text& method);
    int SetCookie(const Text& cookie);
    int SetProxy(const Text& proxy);
    int SetProxyUserName(const Text& userName);
    int SetProxyPassword(const Text& password);
    // An empty text asks for every encoding libcurl decodes; nullopt sends
    // no Accept-Encoding and leaves the body as it comes.
    int SetAcceptEncoding(const std::optional<Text>& encoding);
    // Replaces the request header list with one entry per line.
    int SetHeaders(const TextArray& lines);
    // Sets the body size and then the body; the data pointer is NULL for an
    // absent or empty buffer. With copy, libcurl keeps its own copy.
    int SetPostData(const ByteBuffer& data, bool copy);

    // Runs the transfer with the given sinks (nullptr: none) and returns the
    // libcurl result code. The sinks' callbacks are cleared afterwards.
    int Perform(ByteBuffer* bodySink, TextArray* headerSink);

    // The standard transfer: fills response (from a fresh record) and returns
    // it. maxRedirects -1 follows any number of redirects, 0 none; a timeout
    // of 0 or less sets no limit.
    rg_WangYeFangWenXiangYingLei& Request(rg_WangYeFangWenXiangYingLei& response, const Text& url,
        int32_t methodIndex, const ByteBuffer& body, const TextArray& headerLines, const Text& cookie,
        const std::optional<Text>& acceptEncoding, const Text& proxy, const Text& proxyUser,
        const Text& proxyPassword, int32_t timeoutMs, int32_t maxRedirects);

protected:
    // True makes a transfer running on this handle (on another thread) end at
    // libcurl's next progress call, at most about a second later; false lets
    // transfers run again.
    void StopTransfers(bool stop);
    // The handle, made on first use.
    void* Handle();
    // The option sequence that every transfer applies before it performs.
    void ApplyRequestOptions(const Text& url, int32_t methodIndex, const ByteBuffer& body,
        const TextArray& headerLines, const Text& cookie, const std::optional<Text>& acceptEncoding,
        const Text& proxy, const Text& proxyUser, const Text& proxyPassword, int32_t timeoutMs,
        int32_t maxRedirects);

private:
    std::shared_ptr<NetworkHandleHolder> holder_;
};

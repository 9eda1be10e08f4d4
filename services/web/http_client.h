#pragma once
// The HTTP client: sends one HTTP or HTTPS request and hands back the response
// body. A request issued on the user-interface thread runs its transfer on a
// worker thread while that thread keeps dispatching its events, so the window
// stays responsive for the whole transfer.
#include "platform/event_slot.h"
#include "platform/extra_fields.h"
#include "platform/secret_text.h"
#include "services/web/network_access.h"

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

// The User-Agent that a request carries when the caller names none.
extern const Text DefaultUserAgent;

class rg_TovrinWangYeFangWenLei : public NetworkAccess {
    PLATFORM_CLASS(rg_TovrinWangYeFangWenLei, NetworkAccess)
public:
    rg_TovrinWangYeFangWenLei() = default;
    // Destroyed by an event dispatched while its worker runs (the owner went
    // away during the wait), it stops the transfer and waits for the worker;
    // the waiting request then ends with an empty body.
    ~rg_TovrinWangYeFangWenLei() override;

    // Settings a user writes before a request.
    ByteBuffer ChunkSeparator; // between two chunks while ReceiveMode is 1
    ByteBuffer BodyPrefix; // before the body of a receiving transfer
    ByteBuffer BodySuffix; // after the body of a receiving transfer
    // Results of the last request.
    Text LastCookies;
    Text LastUrl;
    Text LastBodyText;
    int32_t DeriveFileName = 0;
    Text FileName;
    // 0 or less: the standard transfer; 1: the receiving transfer appending
    // every chunk; 2 or more: the receiving transfer keeping the latest chunk.
    int32_t ReceiveMode = 0;
    rg_WangYeFangWenXiangYingLei OwnResponse;
    // Fired on the transfer's thread for every chunk of a receiving transfer;
    // the handler's result is ignored.
    EventSlot<rg_TovrinWangYeFangWenLei*, const ByteBuffer&> DataReceived;

    // The hand-over to the worker thread. The worker sets WorkerDone after it
    // wrote WorkerResponse; the waiting thread reads the response only then.
    std::atomic<int32_t> WorkerDone { 0 };
    Mutex RequestLock;
    Text WorkerUrl;
    ByteBuffer WorkerBody;
    TextArray WorkerHeaders;
    Text WorkerCookie;
    Text WorkerProxy;
    Text WorkerProxyUser;
    SecretText WorkerProxyPassword;
    int32_t WorkerTimeout = 0;
    rg_WangYeFangWenXiangYingLei WorkerResponse;
    int32_t WorkerHeadOnly = 0;

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        // The stream order, in which the own response comes fourth.
        f.Add("ChunkSeparator", ChunkSeparator)
            .Add("BodyPrefix", BodyPrefix)
            .Add("BodySuffix", BodySuffix)
            .Add("OwnResponse", OwnResponse)
            .Add("LastCookies", LastCookies)
            .Add("LastUrl", LastUrl)
            .Add("LastBodyText", LastBodyText)
            .Add("DeriveFileName", DeriveFileName)
            .Add("FileName", FileName)
            .Add("ReceiveMode", ReceiveMode)
            .Add("WorkerDone", WorkerDone)
            .Add("RequestLock", RequestLock)
            .Add("WorkerUrl", WorkerUrl)
            .Add("WorkerBody", WorkerBody)
            .Add("WorkerHeaders", WorkerHeaders)
            .Add("WorkerCookie", WorkerCookie)
            .Add("WorkerProxy", WorkerProxy)
            .Add("WorkerProxyUser", WorkerProxyUser)
            .Add("WorkerProxyPassword", WorkerProxyPassword)
            .Add("WorkerTimeout", WorkerTimeout)
            .Add("WorkerResponse", WorkerResponse)
            .Add("WorkerHeadOnly", WorkerHeadOnly);
    }

    // Sends PostData (nullopt: a GET) as ANSI bytes; see SendRequest.
    ByteBuffer Download(const Text& Url, const std::optional<Text>& PostData, int32_t TimeoutMs,
        const Text& Cookie, const Text& Proxy, const Text& Referer, const Text& ContentType,
        const Text& UserAgent, const Text& Headers, ByteBuffer* BodyOut);

    // nullopt gives an absent buffer; a text its ANSI bytes without a zero.
    static ByteBuffer PostTextToBytes(const std::optional<Text>& text);

    // Sends one request and returns the response body. Body absent: a GET;
    // present, even empty: a POST. TimeoutMs 0 or less: no limit. Proxy "IE"
    // takes the system's proxy, otherwise "address[,user[,password]]".
    // Referer "-1": none; empty: the request's own address. UserAgent "-1":
    // none; empty: DefaultUserAgent. Headers: further lines, CR LF between.
    // BodyOut (nullptr: none) receives a copy of the body. A GET whose answer
    // has an empty body is sent once more.
    ByteBuffer SendRequest(const Text& Url, const ByteBuffer& Body, int32_t TimeoutMs, const Text& Cookie,
        const Text& Proxy, const Text& Referer, const Text& ContentType, const Text& UserAgent,
        const Text& Headers, ByteBuffer* BodyOut);

    // The transfer that hands every received chunk to OnReceiveChunk; it
    // collects no header lines.
    rg_WangYeFangWenXiangYingLei ReceiveTransfer(const Text& url, int32_t methodIndex, const ByteBuffer& body,
        const TextArray& headerLines, const Text& cookie, const std::optional<Text>& acceptEncoding,
        const Text& proxy, const Text& proxyUser, const Text& proxyPassword, int32_t timeoutMs,
        int32_t maxRedirects);

    // The worker's transfer from the hand-over members.
    void RunWorkerRequest();

    // libcurl's write callback of the receiving transfer.
    static size_t OnReceiveChunk(char* data, size_t size, size_t count, void* client);

    // The address as requested: "//" gets "https:", a missing scheme "http://",
    // and the fragment after the first "#" goes (the "#" stays).
    static Text NormalizeRequestUrl(const Text& url);
    // The request's header lines: Headers plus the Content-Type, User-Agent
    // and Referer lines that the arguments ask for and Headers lacks.
    static TextArray BuildHeaderLines(const Text& headers, const Text& contentType, const Text& userAgent,
        const Text& referer, const Text& normalizedUrl);
    // Address (with "http://" when it has no scheme), user name and password;
    // credentials written into the address move to their own items.
    static TextArray ProxyParts(const Text& proxy, const Text& normalizedUrl);
    // The file name a response names: from Content-Disposition, else from the
    // first Location line; always a bare file name (no folders, no "..").
    static Text FileNameFromHeaders(const TextArray& headerLines);

private:
    rg_WangYeFangWenXiangYingLei TransferOnWorker(const Text& url, const ByteBuffer& body,
        const TextArray& headerLines, const Text& cookie, const TextArray& proxy, int32_t timeoutMs);

    // Joinable while this client's worker runs a transfer for the
    // user-interface thread; a request from an event dispatched meanwhile is
    // refused (SendRequest).
    std::thread worker_;
    // Cleared by the destructor; a waiting request holds a share and reads
    // it before it touches the client again.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The start routine of the worker thread.
int RequestWorkerThread(rg_TovrinWangYeFangWenLei* client);

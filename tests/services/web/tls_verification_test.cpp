/*
 * Shows that the client refuses a certificate it has no reason to trust. A plain curl handle that
 * trusts the certificate fetches first, then Download and Request try the same server without that
 * trust and must come back empty. The server's count of answers confirms that neither got through.
 */
#include <gtest/gtest.h>

#include "services/web/http_client.h"
#include "tests/services/web/local_tls_server.h"

#include <curl/curl.h>

namespace {

// curl may call this several times for one body, so it appends. Returning anything but the full
// size would make curl abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* sink)
{
    static_cast<QByteArray*>(sink)->append(data, qsizetype(size * count));
    return size * count;
}

// Fetches with a handle that trusts the test certificate: proves that the
// server works, so that a failure of the client below is the verification's.
QByteArray FetchTrustingTheTestCertificate(const QString& url)
{
    QByteArray body;
    CURL* handle = curl_easy_init();
    const QByteArray address = url.toUtf8();
    const QByteArray certificate = LocalTlsServer::CertificatePath().toUtf8();
    curl_easy_setopt(handle, CURLOPT_URL, address.constData());
    // A self-signed certificate is its own issuer, so naming it as the authority is enough, and
    // curl's default checks stay on.
    curl_easy_setopt(handle, CURLOPT_CAINFO, certificate.constData());
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    // The result code isn't needed: a failed fetch shows as a body that differs from the expected
    // text.
    curl_easy_perform(handle);
    curl_easy_cleanup(handle);
    return body;
}

} // namespace

TEST(HttpClientTls, AnUntrustedCertificateGetsNoDownload)
{
    LocalTlsServer server("secure body");
    ASSERT_TRUE(server.Listening());
    ASSERT_EQ(FetchTrustingTheTestCertificate(server.Url("/check")), "secure body");

    rg_TovrinWangYeFangWenLei client;
    const ByteBuffer body
        = client.Download(server.Url("/setup"), std::nullopt, 10000, "", "", "-1", "", "", "", nullptr);
    EXPECT_TRUE(body.isEmpty());

    NetworkAccess access;
    rg_WangYeFangWenXiangYingLei response;
    access.Request(response, server.Url("/again"), 0, AbsentBytes(), {}, "", Text(""), "", "", "", 10000, -1);
    EXPECT_EQ(response.StatusCode, 0);
    EXPECT_TRUE(response.Body.isEmpty());
    EXPECT_EQ(server.AnsweredCount(), 1); // only the trusting fetch got an answer
}

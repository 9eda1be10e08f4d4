#include "tests/services/web/local_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

QByteArray ReceivedRequest::Header(const char* name) const
{
    const QByteArray wanted = QByteArray(name).toLower() + ':';
    for (const QByteArray& line : headerLines)
        if (line.toLower().startsWith(wanted))
            return line.mid(wanted.size()).trimmed();
    return QByteArray();
}

bool ReceivedRequest::HasHeader(const char* name) const
{
    return !Header(name).isNull();
}

LocalHttpServer::LocalHttpServer(Handler handler)
    : handler_(std::move(handler))
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
}

LocalHttpServer::~LocalHttpServer()
{
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

QString LocalHttpServer::Url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

std::vector<ReceivedRequest> LocalHttpServer::Requests() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

int LocalHttpServer::RequestCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return int(requests_.size());
}

QByteArray LocalHttpServer::Answer(int status, const QList<QByteArray>& headers, const QByteArray& body)
{
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
    for (const QByteArray& header : headers)
        answer += header + "\r\n";
    answer += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    return answer + body;
}

bool LocalHttpServer::SleepUnlessStopped(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (stop_)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !stop_;
}

void LocalHttpServer::Run()
{
    while (!stop_) {
        pollfd waiting { listener_, POLLIN, 0 };
        if (::poll(&waiting, 1, 20) <= 0)
            continue;
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0)
            continue;
        Serve(connection);
        ::close(connection);
    }
}

void LocalHttpServer::Serve(int connection)
{
    QByteArray received;
    qsizetype headerEnd = -1;
    qsizetype wanted = -1;
    char buffer[4096];
    while (!stop_) {
        if (headerEnd < 0) {
            headerEnd = received.indexOf("\r\n\r\n");
            if (headerEnd >= 0) {
                wanted = headerEnd + 4;
                for (const QByteArray& line : received.left(headerEnd).split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        wanted += line.mid(15).trimmed().toLongLong();
            }
        }
        if (headerEnd >= 0 && received.size() >= wanted)
            break;
        pollfd readable { connection, POLLIN, 0 };
        if (::poll(&readable, 1, 20) <= 0)
            continue;
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        received.append(buffer, n);
    }
    if (headerEnd < 0)
        return;

    ReceivedRequest request;
    QList<QByteArray> lines = received.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.takeFirst().trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (const QByteArray& line : lines)
        request.headerLines.append(line.trimmed());
    request.body = received.mid(headerEnd + 4);
    {
        std::lock_guard<std::mutex> guard(lock_);
        requests_.push_back(request);
    }
    for (const AnswerPiece& piece : handler_(request)) {
        if (!SleepUnlessStopped(piece.delayMs))
            return;
        qsizetype sent = 0;
        while (sent < piece.bytes.size()) {
            const ssize_t n = ::send(
                connection, piece.bytes.constData() + sent, size_t(piece.bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return; // the client gave up
            sent += n;
        }
    }
}

namespace {

// The web tests talk only to servers on this machine: a proxy named in the
// environment of the machine that runs them must not carry their requests.
class NoProxyEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        for (const char* name : { "http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
            qunsetenv(name);
    }
};

const auto* const noProxyEnvironment = ::testing::AddGlobalTestEnvironment(new NoProxyEnvironment);

} // namespace

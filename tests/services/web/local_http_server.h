#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the web tests. It runs on its own
// thread, takes one connection at a time, reads one request from it, answers
// with what the test's handler returns and closes the connection.
#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct ReceivedRequest {
    QByteArray method;
    QByteArray target; // the path and query as sent
    QList<QByteArray> headerLines; // without line breaks
    QByteArray body;

    // The value of the first header with this name (any case), or a null array.
    QByteArray Header(const char* name) const;
    bool HasHeader(const char* name) const;
};

// One piece of an answer, written after a pause.
struct AnswerPiece {
    QByteArray bytes;
    int delayMs = 0;
};

class LocalHttpServer {
public:
    using Handler = std::function<QList<AnswerPiece>(const ReceivedRequest&)>;

    explicit LocalHttpServer(Handler handler);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by path.
    QString Url(const QString& path) const;
    std::vector<ReceivedRequest> Requests() const;
    int RequestCount() const;

    // A whole answer: status line, the given header lines, Content-Length
    // and Connection: close, then the body.
    static QByteArray Answer(int status, const QList<QByteArray>& headers, const QByteArray& body);

private:
    void Run();
    void Serve(int connection);
    bool SleepUnlessStopped(int ms);

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_ { false };
    mutable std::mutex lock_;
    std::vector<ReceivedRequest> requests_;
    std::thread thread_;
};

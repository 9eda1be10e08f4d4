#pragma once
// A small HTTPS server on 127.0.0.1 for the web tests, with the self-signed
// certificate from tests/data/web (issued to 127.0.0.1). It runs an event loop
// on its own thread and answers every request with the same body.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

class LocalTlsServer {
public:
    explicit LocalTlsServer(const QByteArray& body);
    ~LocalTlsServer();
    LocalTlsServer(const LocalTlsServer&) = delete;
    LocalTlsServer& operator=(const LocalTlsServer&) = delete;

    // False when the certificate could not be loaded or TLS is missing.
    bool Listening() const { return port_ > 0; }
    QString Url(const QString& path) const;
    // The path of the certificate, for a client that is told to trust it.
    static QString CertificatePath();
    int AnsweredCount() const { return answered_->load(); }

private:
    QThread* thread_ = nullptr;
    int port_ = 0;
    std::shared_ptr<std::atomic<int>> answered_ = std::make_shared<std::atomic<int>>(0);
};

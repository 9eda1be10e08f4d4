#include "tests/services/web/local_tls_server.h"

#include <QEventLoop>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QThread>

#include <future>

namespace {

QByteArray ReadDataFile(const QString& name)
{
    QFile file(qEnvironmentVariable("NOTES_TEST_DATA") + QStringLiteral("/web/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QString LocalTlsServer::CertificatePath()
{
    return qEnvironmentVariable("NOTES_TEST_DATA") + QStringLiteral("/web/local_tls_cert.pem");
}

LocalTlsServer::LocalTlsServer(const QByteArray& body)
{
    const QSslCertificate certificate(ReadDataFile(QStringLiteral("local_tls_cert.pem")), QSsl::Pem);
    const QSslKey key(ReadDataFile(QStringLiteral("local_tls_key.pem")), QSsl::Rsa, QSsl::Pem);
    if (certificate.isNull() || key.isNull() || !QSslSocket::supportsSsl())
        return;

    std::promise<int> started;
    auto answered = answered_;
    thread_ = QThread::create([certificate, key, body, answered, &started] {
        QSslServer server;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate);
        configuration.setPrivateKey(key);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server.setSslConfiguration(configuration);
        server.setHandshakeTimeout(120000); // a loaded test machine can be slow
        QObject::connect(
            &server, &QSslServer::pendingConnectionAvailable, &server, [&server, body, answered] {
                while (QTcpSocket* socket = server.nextPendingConnection()) {
                    auto received = std::make_shared<QByteArray>();
                    QObject::connect(
                        socket, &QTcpSocket::readyRead, socket, [socket, received, body, answered] {
                            received->append(socket->readAll());
                            if (!received->contains("\r\n\r\n"))
                                return;
                            socket->write("HTTP/1.1 200 OK\r\nContent-Length: "
                                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                            ++*answered;
                            socket->disconnectFromHost();
                        });
                    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                }
            });
        const bool listening = server.listen(QHostAddress::LocalHost, 0);
        started.set_value(listening ? int(server.serverPort()) : 0);
        if (listening) {
            QEventLoop loop; // ended by QThread::quit
            loop.exec();
        }
    });
    auto port = started.get_future();
    thread_->start();
    port_ = port.get();
}

LocalTlsServer::~LocalTlsServer()
{
    if (!thread_)
        return;
    thread_->quit();
    thread_->wait();
    delete thread_;
}

QString LocalTlsServer::Url(const QString& path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port_).arg(path);
}

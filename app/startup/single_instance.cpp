#include "app/startup/single_instance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <unistd.h>

namespace {

const QByteArray kShowRequest = "show\n";
const QByteArray kShowAnswer = "shown\n";

// Generous: the first copy may be busy loading a large store.
const int kConnectMs = 5000;
const int kAnswerMs = 5000;

// Asks the copy behind name to show itself. True when a copy answers there.
bool AskRunningCopy(const QString& name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kConnectMs))
        return false;
    socket.write(kShowRequest);
    socket.waitForBytesWritten(kAnswerMs);
    // A copy that accepted the connection runs, whether or not its answer
    // comes in time.
    while (socket.bytesAvailable() < kShowAnswer.size() && socket.waitForReadyRead(kAnswerMs)) { }
    socket.disconnectFromServer();
    return true;
}

} // namespace

SingleInstanceChannel::SingleInstanceChannel(QObject* parent)
    : QObject(parent)
{
}

SingleInstanceChannel::~SingleInstanceChannel() = default;

Text SingleInstanceChannel::ChannelName(const Text& className, const Text& programFile)
{
    const QFileInfo info(programFile);
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = info.absoluteFilePath();
    // Case-sensitive, as the file system compares program files; per user,
    // as each user's desktop runs its own copy.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(className.toUtf8());
    hash.addData(QByteArrayView("\n"));
    hash.addData(QByteArray::number(qulonglong(::getuid())));
    hash.addData(QByteArrayView("\n"));
    hash.addData(path.toUtf8());
    return className + QLatin1Char('-') + QString::fromLatin1(hash.result().toHex().left(32));
}

int32_t SingleInstanceChannel::Claim(const Text& className, const Text& programFile)
{
    if (server_)
        return 1;
    const QString name = ChannelName(className, programFile);
    // Two copies started at the same moment take turns here; a lock left by a
    // killed copy is found stale (its process is gone) and taken over.
    QLockFile lock(QDir(QDir::tempPath()).filePath(name + QStringLiteral(".lock")));
    lock.setStaleLockTime(0);
    const bool locked = lock.tryLock(2 * kConnectMs);

    if (AskRunningCopy(name))
        return 0;

    // Nobody answers: a socket file left by a killed copy is removed.
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        QLocalServer::removeServer(name);
        if (!server->listen(name)) {
            // The program still runs, only without answering later starts.
            delete server;
            return 1;
        }
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstanceChannel::OnNewConnection);
    if (locked)
        lock.unlock();
    return 1;
}

void SingleInstanceChannel::OnNewConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                // Whatever else a local client sends is not listened to.
                if (socket->bytesAvailable() > kShowRequest.size())
                    socket->disconnectFromServer();
                return;
            }
            const QByteArray request = socket->readLine();
            if (request != kShowRequest) {
                socket->disconnectFromServer();
                return;
            }
            socket->write(kShowAnswer);
            socket->flush();
            ShowRequested.Fire();
        });
    }
}

int32_t FindRunningInstance(SingleInstanceChannel& channel, const Text& className)
{
    return channel.Claim(className, QCoreApplication::applicationFilePath());
}

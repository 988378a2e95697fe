#include "Platform/Desktop/SingleInstance.h"

#include "Platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// A request is a 4-byte big-endian length and that many bytes: "reopen", or "open" followed by
// each absolute path, every field ended by a NUL. The running instance answers one byte.
namespace {

constexpr quint32 MaxRequestBytes = 1024 * 1024;
constexpr int AnswerTimeoutMs = 5000;
constexpr int ConnectRetryMs = 50;
constexpr char Accepted = 'K';
// What a quitting holder writes in the lock file; the next holder empties it.
constexpr char QuittingMark[] = "quitting\n";

// The user id at the other end of a connected local socket, or -1.
qint64 peerUid(const QLocalSocket *socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return -1;
    return qint64(credentials.uid);
}

bool sameUser(const QLocalSocket *socket)
{
    return peerUid(socket) == qint64(::geteuid());
}

QByteArray encodeRequest(const QStringList &documents)
{
    QByteArray payload = documents.isEmpty() ? QByteArray("reopen") : QByteArray("open");
    payload += '\0';
    for (const QString &path : documents)
        payload += QFile::encodeName(path) + '\0';
    QByteArray request(4, '\0');
    qToBigEndian(quint32(payload.size()), request.data());
    return request + payload;
}

} // namespace

QString SingleInstance::defaultSocketPath()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (!runtime.isEmpty() && ::stat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
        return QFile::decodeName(runtime) + QStringLiteral("/com.cobaltwren.Cardwell.instance");
    return QDir::tempPath() + QStringLiteral("/com.cobaltwren.Cardwell-%1.instance").arg(::geteuid());
}

QStringList SingleInstance::documentArguments(const QStringList &arguments, QStringList *errors)
{
    QStringList documents;
    for (const QString &argument : arguments) {
        const QFileInfo info(argument);
        if (argument.isEmpty() || !info.exists()) {
            const QString reason = QStringLiteral("The document “%1” does not exist.").arg(argument);
            Log::line("SingleInstance: no such document: %@", argument);
            if (errors)
                errors->append(reason);
            continue;
        }
        documents.append(info.absoluteFilePath());
    }
    return documents;
}

SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent), m_socketPath(std::move(socketPath))
{
}

SingleInstance::~SingleInstance()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::lockPath() const
{
    return m_socketPath + QStringLiteral(".lock");
}

// The lock is a kernel lock on a file of ours: it goes with the process that holds it, however
// that process ends, and no age or process id can make it look stale while its holder lives.
SingleInstance::Lock SingleInstance::lock(QString &error)
{
    const QString path = lockPath();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = QStringLiteral("Cannot open the lock %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return Lock::Unusable;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        error = QStringLiteral("The lock %1 is not a file of this user.").arg(path);
        return Lock::Unusable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        ::close(fd);
        if (reason == EWOULDBLOCK)
            return Lock::HeldByAnother;
        error = QStringLiteral("Cannot lock %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(reason)));
        return Lock::Unusable;
    }
    // What an earlier holder said of itself is no longer true.
    if (::ftruncate(fd, 0) != 0)
        Log::line("SingleInstance: cannot empty %@: %@", path, QString::fromLocal8Bit(std::strerror(errno)));
    m_lockFd = fd;
    return Lock::Taken;
}

bool SingleInstance::holderIsQuitting() const
{
    QFile file(lockPath());
    return file.open(QIODevice::ReadOnly) && file.read(64) == QuittingMark;
}

void SingleInstance::markQuitting()
{
    if (m_lockFd < 0)
        return;
    const qsizetype length = qsizetype(std::strlen(QuittingMark));
    if (::pwrite(m_lockFd, QuittingMark, size_t(length), 0) != length)
        Log::line("SingleInstance: cannot mark %@ as quitting: %@", lockPath(), QString::fromLocal8Bit(std::strerror(errno)));
    // Launches from now on find no one to hand over to; those under way are let go, and each
    // finds the mark.
    if (m_server) {
        m_server->close();
        for (QLocalSocket *socket : m_pending.keys())
            socket->abort();
    }
}

Expected<SingleInstance::Role> SingleInstance::start(const QStringList &documents)
{
    QString error;
    // Set once a quitting holder is waited for: how long this launch waits for its end.
    std::optional<QDeadlineTimer> quitDeadline;
    for (;;) {
        const Lock locked = lock(error);
        if (locked == Lock::Unusable) {
            Log::line("SingleInstance: %@", error);
            return Expected<Role>::failure(QStringLiteral("Cardwell could not find out whether it is already running."));
        }
        if (locked == Lock::Taken)
            break;
        // A live instance holds the lock: hand over to it, or give up; never run beside it. One
        // that is quitting is waited for: this launch then runs in its place, or, when another
        // launch took its place first, hands its documents to that one.
        if (holderIsQuitting()) {
            if (!quitDeadline) {
                Log::line("SingleInstance: waiting for the running Cardwell to quit");
                quitDeadline.emplace(m_quitTimeoutMs);
            }
            if (quitDeadline->hasExpired()) {
                Log::line("SingleInstance: The running Cardwell did not end its quit.");
                return Role::NotAnswering;
            }
            QThread::msleep(ConnectRetryMs);
            continue;
        }
        // An instance that took the place of a quitting one is still starting: it answers once
        // its start is done, which may take longer than a running one's answer.
        const int answerTimeout = quitDeadline ? std::max(m_answerTimeoutMs, m_quitTimeoutMs) : m_answerTimeoutMs;
        switch (handOver(documents, answerTimeout, error)) {
        case HandOver::Done:
            return Role::HandedOver;
        case HandOver::NotAnswering:
            Log::line("SingleInstance: %@", error);
            return Role::NotAnswering;
        case HandOver::Failed:
            Log::line("SingleInstance: %@", error);
            return Expected<Role>::failure(error);
        case HandOver::Quitting:
            break; // it began its quit meanwhile: waited for like the first one
        }
    }
    if (!listen(error)) {
        Log::line("SingleInstance: %@", error);
        return Expected<Role>::failure(error);
    }
    return Role::Running;
}

SingleInstance::HandOver SingleInstance::handOver(const QStringList &documents, int timeoutMs, QString &error)
{
    const QByteArray request = encodeRequest(documents);
    if (quint32(request.size()) - 4 > MaxRequestBytes) {
        error = QStringLiteral("Too many documents to hand to the running Cardwell.");
        return HandOver::Failed;
    }
    // The holder may have taken the lock a moment ago and not be listening yet.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(int(deadline.remainingTime())))
            break;
        if (holderIsQuitting())
            return HandOver::Quitting;
        if (deadline.hasExpired()) {
            error = QStringLiteral("The running Cardwell did not answer.");
            return HandOver::NotAnswering;
        }
        QThread::msleep(ConnectRetryMs);
    }
    if (!sameUser(&socket)) {
        error = QStringLiteral("The socket %1 belongs to another user.").arg(m_socketPath);
        return HandOver::Failed;
    }
    socket.write(request);
    socket.flush();
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime()))) {
            // Let go by an instance that began its quit meanwhile.
            if (holderIsQuitting())
                return HandOver::Quitting;
            error = QStringLiteral("The running Cardwell did not answer.");
            return HandOver::NotAnswering;
        }
    }
    char answer = 0;
    socket.getChar(&answer);
    if (answer != Accepted) {
        error = QStringLiteral("The running Cardwell refused the documents.");
        return HandOver::Failed;
    }
    return HandOver::Done;
}

bool SingleInstance::listen(QString &error)
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket there was left by a program that has ended: it can go.
    if (!m_server->listen(m_socketPath)
        && !(m_server->serverError() == QAbstractSocket::AddressInUseError && QLocalServer::removeServer(m_socketPath)
             && m_server->listen(m_socketPath))) {
        error = QStringLiteral("Cannot listen on %1: %2").arg(m_socketPath, m_server->errorString());
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { m_pending.remove(socket); });
        if (!sameUser(socket)) {
            Log::line("SingleInstance: refused a connection from user %@", peerUid(socket));
            socket->abort();
            continue;
        }
        m_pending.insert(socket, {});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { receive(socket); });
        // A launch that never finishes its request is not waited for.
        QTimer::singleShot(AnswerTimeoutMs, socket, [socket] { socket->abort(); });
        receive(socket);
    }
}

void SingleInstance::receive(QLocalSocket *socket)
{
    QByteArray &buffer = m_pending[socket];
    buffer += socket->readAll();
    if (buffer.size() < 4)
        return;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    if (length > MaxRequestBytes || buffer.size() > qsizetype(length) + 4) {
        Log::line("SingleInstance: refused a request of %@ bytes", qint64(length));
        socket->abort();
        return;
    }
    if (buffer.size() < qsizetype(length) + 4)
        return;
    QList<QByteArray> fields = buffer.mid(4).split('\0');
    buffer.clear();
    const bool wellFormed = !fields.isEmpty() && fields.takeLast().isEmpty();
    const QByteArray command = wellFormed && !fields.isEmpty() ? fields.takeFirst() : QByteArray();
    QStringList paths;
    for (const QByteArray &field : std::as_const(fields)) {
        const QString path = QFile::decodeName(field);
        if (field.size() >= PATH_MAX || !QDir::isAbsolutePath(path))
            break;
        paths.append(path);
    }
    if (paths.size() != fields.size() || (command == "reopen" && !paths.isEmpty())
        || (command == "open" && paths.isEmpty()) || (command != "open" && command != "reopen")) {
        Log::line("SingleInstance: refused a malformed request");
        socket->abort();
        return;
    }
    socket->putChar(Accepted);
    socket->flush();
    socket->disconnectFromServer();
    if (command == "reopen") {
        emit reopenRequested();
        return;
    }
    for (const QString &path : std::as_const(paths))
        emit openDocumentRequested(path);
}

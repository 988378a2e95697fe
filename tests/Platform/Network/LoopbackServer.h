#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// A server of loopback_server.py on 127.0.0.1, run with Debian's Python for as long as the
// object lives.
class LoopbackServer
{
public:
    LoopbackServer() = default;
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    // Starts the server ("http …" or "smtp …") and waits until it listens; false with a reason.
    bool start(const QStringList &arguments, QString *error);
    quint16 port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    // Writes a self-signed certificate for localhost and 127.0.0.1 into `folder` (cert.pem,
    // key.pem), which no client trusts.
    static bool makeCertificate(const QString &folder, QString *error);
    // The messages an SMTP server run with "--out folder" has accepted, oldest first.
    static QList<QJsonObject> receivedMessages(const QString &folder);

private:
    QProcess m_process;
    quint16 m_port = 0;
};

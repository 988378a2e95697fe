/*
 * Runs the Python test server as a child process and talks to it through its standard streams: the
 * port is read from the first line of its output, and closing its input asks it to end. Accepted
 * mail comes back through JSON files in a folder, so reading it needs no running server.
 */
#include "LoopbackServer.h"
#include "Waits.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

LoopbackServer::~LoopbackServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    // A server that does not end by itself within 5 s is killed, so a stuck one cannot outlive the
    // tests.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool LoopbackServer::start(const QStringList &arguments, QString *error)
{
    // Errors of the script appear in the test's own output, while standard output stays readable
    // here for the port line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(CW_TEST_PYTHON), QStringList{QStringLiteral(LOOPBACK_SERVER_SCRIPT)} + arguments);
    if (!m_process.waitForStarted(WaitCeilingMs)) {
        *error = QStringLiteral("cannot run %1: %2").arg(QStringLiteral(CW_TEST_PYTHON), m_process.errorString());
        return false;
    }
    // Output can arrive in pieces, so this waits for a whole line. The wait also fails when the
    // process ends early.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(WaitCeilingMs)) {
            *error = QStringLiteral("the loopback server did not start (%1)").arg(arguments.join(u' '));
            return false;
        }
    }
    const QByteArray line = m_process.readLine().trimmed();
    bool ok = false;
    // "PORT 40123" gives 40123; for any other line `ok` stays false and start() fails.
    m_port = line.startsWith("PORT ") ? quint16(line.mid(5).toUInt(&ok)) : 0;
    if (!ok || m_port == 0) {
        *error = QStringLiteral("the loopback server said: %1").arg(QString::fromUtf8(line));
        return false;
    }
    return true;
}

bool LoopbackServer::makeCertificate(const QString &folder, QString *error)
{
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), folder + QStringLiteral("/key.pem"), QStringLiteral("-out"),
                   folder + QStringLiteral("/cert.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
    if (!openssl.waitForFinished(WaitCeilingMs) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        *error = QStringLiteral("openssl could not make a certificate: %1")
                     .arg(QString::fromUtf8(openssl.readAll()) + openssl.errorString());
        return false;
    }
    return true;
}

QList<QJsonObject> LoopbackServer::receivedMessages(const QString &folder)
{
    QList<QJsonObject> messages;
    const QDir dir(folder);
    // Sorting by file name gives the order of the messages. A missing folder gives an empty list.
    const QStringList names = dir.entryList({QStringLiteral("message-*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            messages.append(QJsonDocument::fromJson(file.readAll()).object());
    }
    return messages;
}

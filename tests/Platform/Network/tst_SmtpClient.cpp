/*
 * Checks how mail is addressed, encoded and sent: server names are turned into endpoints, header
 * text and mailboxes are encoded, and whole messages go to local SMTP servers that store what they
 * accept as JSON. Three servers live as long as the test object: one with a login and no TLS, one
 * with STARTTLS and one with TLS from the first byte. Tests that need a special behaviour or a log
 * of commands start a server of their own. The main outbox is emptied before each test, so the
 * number of messages in it belongs to that test alone. Failing sends must also log one line and
 * keep the password out of it where a login is involved.
 */
#include "Platform/Network/MailHeaders.h"
#include "Platform/Network/SmtpClient.h"

#include "LogCapture.h"
#include "LoopbackServer.h"
#include "TestMain.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

const QString Login = QStringLiteral("marie");
// Holds an @, a space and a letter outside ASCII, so a login that changes any of them on the way
// does not match what the server was started with.
const QString Password = QStringLiteral("p@ss wörd-7f3a");

// A failed QVERIFY here leaves only this helper: the test is marked as failed, but its caller goes
// on. The data is flushed when `file` goes out of scope, so the file is complete on return.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// A value that is not an array gives an empty list, so a missing field shows up as a failed
// comparison in the caller.
QStringList strings(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list.append(item.toString());
    return list;
}

// The system picks a free port, and the probe stops listening when it is destroyed on return,
// after the port has been read.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

class TestSmtpClient : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_work;
    LoopbackServer m_smtp;
    LoopbackServer m_startTls;
    LoopbackServer m_implicitTls;

    // The folder m_smtp writes to. The two TLS servers use the same path with "-starttls" or
    // "-tls" added.
    QString outbox() const { return m_work.filePath(QStringLiteral("outbox")); }

    // Settings for m_smtp with the right login. It offers no TLS, which is accepted because it
    // runs on loopback; see the rows of endpoint_data(). Tests change single fields of the
    // returned copy.
    SmtpServer server() const
    {
        SmtpServer server;
        server.server = m_smtp.address();
        server.login = Login;
        server.password = Password;
        server.timeoutMs = 20000;
        return server;
    }

    // A valid message with one recipient. Tests alter one part of it, so a refusal can be traced
    // to that part.
    MailMessage simpleMessage() const
    {
        MailMessage message;
        message.sender = {QStringLiteral("Marie"), QStringLiteral("marie@example.org")};
        message.to = {{QString(), QStringLiteral("paul@example.org")}};
        message.subject = QStringLiteral("Hello");
        message.textBody = QStringLiteral("Hi Paul");
        return message;
    }

private slots:
    void initTestCase()
    {
        qputenv("no_proxy", "*");
        QString error;
        const QString cert = m_work.filePath(QStringLiteral("cert.pem"));
        const QString key = m_work.filePath(QStringLiteral("key.pem"));
        // Comes before the TLS servers, which are started with the paths of these two files.
        QVERIFY2(LoopbackServer::makeCertificate(m_work.path(), &error), qPrintable(error));
        QVERIFY2(m_smtp.start({QStringLiteral("smtp"), QStringLiteral("--out"), outbox(), QStringLiteral("--auth"), Login,
                               Password},
                              &error),
                 qPrintable(error));
        QVERIFY2(m_startTls.start({QStringLiteral("smtp"), QStringLiteral("--out"), outbox() + QStringLiteral("-starttls"),
                                   QStringLiteral("--starttls"), cert, key},
                                  &error),
                 qPrintable(error));
        QVERIFY2(m_implicitTls.start({QStringLiteral("smtp"), QStringLiteral("--out"), outbox() + QStringLiteral("-tls"),
                                      QStringLiteral("--tls"), cert, key},
                                     &error),
                 qPrintable(error));
    }

    // Qt Test calls this before each test function and before each data row. The folder is made
    // anew at the same path because the running server was told that path once, at its start.
    void init()
    {
        QDir(outbox()).removeRecursively();
        QDir().mkpath(outbox());
    }

    // An empty `url` marks a server name that must be refused; the two flags are then not looked
    // at.
    void endpoint_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("implicitTls");
        QTest::addColumn<bool>("tlsRequired");

        // Without a port, smtp gets 587 and smtps gets 465.
        QTest::newRow("name only") << "smtp.example.org" << "smtp://smtp.example.org:587" << false << true;
        QTest::newRow("port 25") << "smtp.example.org:25" << "smtp://smtp.example.org:25" << false << true;
        // Port 465 means TLS from the first byte even when no scheme is given, so the address
        // becomes smtps.
        QTest::newRow("port 465") << "smtp.example.org:465" << "smtps://smtp.example.org:465" << true << true;
        QTest::newRow("smtps") << "smtps://smtp.example.org" << "smtps://smtp.example.org:465" << true << true;
        QTest::newRow("smtp with port") << "smtp://smtp.example.org:2525" << "smtp://smtp.example.org:2525" << false
                                        << true;
        QTest::newRow("spaces around") << "  smtp.example.org " << "smtp://smtp.example.org:587" << false << true;
        QTest::newRow("loopback") << "127.0.0.1:2525" << "smtp://127.0.0.1:2525" << false << false;
        QTest::newRow("other loopback") << "127.0.0.9" << "smtp://127.0.0.9:587" << false << false;
        QTest::newRow("localhost") << "localhost:2525" << "smtp://localhost:2525" << false << false;
        QTest::newRow("ipv6 loopback") << "[::1]:2525" << "smtp://[::1]:2525" << false << false;
        QTest::newRow("private address") << "192.168.1.10" << "smtp://192.168.1.10:587" << false << true;
        QTest::newRow("empty") << "" << QString() << false << false;
        QTest::newRow("web address") << "http://smtp.example.org" << QString() << false << false;
        // Anything besides scheme, host and port is refused rather than dropped, such as a login
        // or a path. In the last row the port is above 65535.
        QTest::newRow("login in the name") << "marie@smtp.example.org" << QString() << false << false;
        QTest::newRow("path") << "smtp.example.org/x" << QString() << false << false;
        QTest::newRow("bad port") << "smtp.example.org:99999" << QString() << false << false;
    }

    void endpoint()
    {
        QFETCH(QString, server);
        QFETCH(QString, url);
        QFETCH(bool, implicitTls);
        QFETCH(bool, tlsRequired);
        const Expected<SmtpClient::Endpoint> endpoint = SmtpClient::endpoint(server);
        if (url.isEmpty()) {
            QVERIFY(!endpoint.ok());
            QVERIFY(endpoint.error().contains(QLatin1String("is not an SMTP server name")));
            return;
        }
        QVERIFY2(endpoint.ok(), qPrintable(endpoint.error()));
        QCOMPARE(endpoint.value().url, url);
        QCOMPARE(endpoint.value().implicitTls, implicitTls);
        QCOMPARE(endpoint.value().tlsRequired, tlsRequired);
    }

    void encodesHeaderText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // the decoded value
        // True when the text goes out as it is, apart from line breaks; false when it must be
        // written as encoded words.
        QTest::addColumn<bool>("plain");

        QTest::newRow("ascii") << "Meeting at 10" << "Meeting at 10" << true;
        QTest::newRow("accents") << "Réunion à 10 h" << "Réunion à 10 h" << false;
        // Carriage return and line feed each become a space, hence the two spaces. The rest stays
        // part of the same header instead of starting a Bcc line.
        QTest::newRow("line breaks") << "Hi\r\nBcc: evil@example.org" << "Hi  Bcc: evil@example.org" << true;
        // Sent as it is, this text would be shown by a mail reader as "x", the decoded form of
        // "eA==". Encoding it once more keeps it literal.
        QTest::newRow("looks encoded") << "=?UTF-8?B?eA==?=" << "=?UTF-8?B?eA==?=" << false;
        // An encoded word has 75 characters, of which "=?UTF-8?B?" and "?=" take 12. That leaves
        // room for 60 characters of Base64, or 45 bytes, so at most 22 of these two-byte letters
        // fit in one word and 200 need at least 10 words.
        QTest::newRow("long accents") << QString(200, QChar(0xe9)) << QString(200, QChar(0xe9)) << false;
        // Each of these faces takes four bytes in UTF-8 and two units in a QString, so a split at
        // a fixed count could cut one in half.
        QTest::newRow("emoji") << QString::fromUtf8("🗓️ 😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀")
                               << QString::fromUtf8("🗓️ 😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀") << false;
        // Pure ASCII, but with no space at which the line could be folded, and longer than the 998
        // characters a mail line may have.
        QTest::newRow("very long ascii") << QString(1000, u'a') << QString(1000, u'a') << false;
    }

    void encodesHeaderText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(bool, plain);
        const QByteArray encoded = MailHeaders::encodeText(text);
        if (plain) {
            QCOMPARE(QString::fromLatin1(encoded), expected);
            return;
        }
        // Every line is one whole encoded word of at most 75 characters holding whole characters.
        static const QRegularExpression word(QStringLiteral("^=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]+)\\?=$"));
        QString decoded;
        for (const QByteArray &line : encoded.split('\n')) {
            // A folded header continues on a line that starts with a space. That space and the
            // carriage return belong to the folding and not to the encoded word.
            const QString text = QString::fromLatin1(line.startsWith(' ') ? line.mid(1) : line).remove(u'\r');
            const QRegularExpressionMatch match = word.match(text);
            QVERIFY2(match.hasMatch(), line.constData());
            QVERIFY(text.size() <= 75);
            // A new decoder for each word keeps no bytes from the word before. If a character were
            // split across two words, the second would start with stray bytes and hasError() would
            // report them.
            QStringDecoder utf8(QStringDecoder::Utf8);
            // The words are joined without a space, because readers ignore the white space between
            // neighbouring encoded words.
            decoded += utf8.decode(QByteArray::fromBase64(match.captured(1).toLatin1()));
            QVERIFY(!utf8.hasError());
        }
        QCOMPARE(decoded, expected);
    }

    void formatsMailboxes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("expected");
        // Without a name the address stands alone, with no angle brackets.
        QTest::newRow("no name") << QString() << QByteArray("a@example.org");
        QTest::newRow("plain name") << "Ann Lee" << QByteArray("\"Ann Lee\" <a@example.org>");
        // Seen without the C++ escapes, the name Ann "A\L" Lee becomes "Ann \"A\\L\" Lee": quotes
        // and backslashes inside the quoted name each get a backslash.
        QTest::newRow("quotes") << "Ann \"A\\L\" Lee" << QByteArray("\"Ann \\\"A\\\\L\\\" Lee\" <a@example.org>");
        // An encoded name is not put in quotes, since inside quotes a reader would not decode it.
        QTest::newRow("accents") << "Anaïs" << QByteArray("=?UTF-8?B?QW5hw69z?= <a@example.org>");
        // The single line feed becomes one space, so the name cannot start a header of its own.
        QTest::newRow("line break") << "Ann\nBcc: x@y.z" << QByteArray("\"Ann Bcc: x@y.z\" <a@example.org>");
    }

    void formatsMailboxes()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, expected);
        QCOMPARE(MailHeaders::mailbox({name, QStringLiteral("a@example.org")}), expected);
    }

    // Sends one message that uses every field simpleMessage() leaves out, then compares what the
    // server parsed with what went in. Several values are chosen to break a sender that builds the
    // mail carelessly.
    void sendsFullMessage()
    {
        const QString report = m_work.filePath(QStringLiteral("Rapport d’été.pdf"));
        const QString picture = m_work.filePath(QStringLiteral("photo.png"));
        QByteArray binary;
        // As 7 and 256 have no common factor, the bytes run through all 256 values before they
        // repeat. The attachment thus holds NUL, line breaks and bytes above 127, and any that is
        // changed on the way shows up.
        for (int i = 0; i < 70000; ++i)
            binary.append(char(i * 7));
        writeFile(report, binary);
        writeFile(picture, QByteArray("\x89PNG\r\n\x1a\n", 8) + binary.left(100));

        MailMessage message;
        message.sender = {QStringLiteral("Marie Curie-Skłodowska"), QStringLiteral("marie@example.org")};
        message.to = {{QStringLiteral("Paul"), QStringLiteral("paul@example.org")},
                      {QString(), QStringLiteral("anne@example.org")}};
        message.cc = {{QStringLiteral("Éric"), QStringLiteral("eric@example.org")}};
        // Must appear among the recipients given to the server but in no header.
        message.bcc = {{QStringLiteral("Hidden"), QStringLiteral("hidden@example.org")}};
        // The line break tries to add a Bcc header. It must stay text of the subject, and the
        // intruder must not become a recipient.
        message.subject = QStringLiteral("Réunion\r\nBcc: intruder@example.org");
        // A line with a single dot ends a message in SMTP, so it has to be escaped on the way or
        // the last line would be lost. The line endings are mixed on purpose.
        message.textBody = QStringLiteral("Bonjour,\n.\nligne après un point seul\r\nfin");
        message.htmlBody = QStringLiteral("<p>Bonjour <b>Paul</b> — à bientôt</p>");
        message.attachments = {report, picture};

        LogCapture log;
        const Status sent = SmtpClient::send(server(), message);
        QVERIFY2(sent.ok(), qPrintable(sent.error()));
        QVERIFY(log.lines().isEmpty());

        // The server is another process, so its file is waited for instead of being expected at
        // once.
        QTRY_COMPARE(LoopbackServer::receivedMessages(outbox()).size(), 1);
        const QJsonObject mail = LoopbackServer::receivedMessages(outbox()).first();
        QCOMPARE(mail.value("login").toString(), Login);
        QCOMPARE(mail.value("mail_from").toString(), QStringLiteral("marie@example.org"));
        // The envelope lists to, cc and bcc in this order, the hidden recipient included.
        QCOMPARE(strings(mail.value("rcpt_tos")),
                 QStringList({"paul@example.org", "anne@example.org", "eric@example.org", "hidden@example.org"}));
        const QStringList headers = strings(mail.value("header_names"));
        QCOMPARE(headers.count(QStringLiteral("Subject")), 1);
        QVERIFY(!headers.contains(QStringLiteral("Bcc"), Qt::CaseInsensitive));
        QVERIFY(headers.contains(QStringLiteral("Date")));
        QVERIFY(headers.contains(QStringLiteral("Message-ID")));
        QCOMPARE(mail.value("subject").toString(), QStringLiteral("Réunion  Bcc: intruder@example.org"));
        QCOMPARE(mail.value("from").toString(), QStringLiteral("Marie Curie-Skłodowska <marie@example.org>"));
        QCOMPARE(mail.value("to").toString(), QStringLiteral("Paul <paul@example.org>, anne@example.org"));
        QCOMPARE(mail.value("cc").toString(), QStringLiteral("Éric <eric@example.org>"));
        // Mail travels with CRLF line ends, so both kinds of line break in the input are compared
        // as a plain line feed.
        QCOMPARE(mail.value("text").toString().replace(QLatin1String("\r\n"), QLatin1String("\n")),
                 QStringLiteral("Bonjour,\n.\nligne après un point seul\nfin"));
        QCOMPARE(mail.value("html").toString(), message.htmlBody);

        const QJsonArray attachments = mail.value("attachments").toArray();
        QCOMPARE(attachments.size(), 2);
        QCOMPARE(attachments.at(0)["filename"].toString(), QStringLiteral("Rapport d’été.pdf"));
        // The file holds arbitrary bytes and no PDF, so this type can only come from its name.
        QCOMPARE(attachments.at(0)["type"].toString(), QStringLiteral("application/pdf"));
        QCOMPARE(QByteArray::fromBase64(attachments.at(0)["data"].toString().toLatin1()), binary);
        QCOMPARE(attachments.at(1)["filename"].toString(), QStringLiteral("photo.png"));
        QCOMPARE(attachments.at(1)["type"].toString(), QStringLiteral("image/png"));
    }

    void sendsEitherBody_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        QTest::newRow("text only") << "Just text" << QString();
        QTest::newRow("html only") << QString() << "<p>Just HTML</p>";
        QTest::newRow("no body") << QString() << QString();
    }

    // Sends without a login, which this server accepts too although it was started with one. Of
    // the two bodies only the one given may arrive; a message with neither is still sent.
    void sendsEitherBody()
    {
        QFETCH(QString, text);
        QFETCH(QString, html);
        MailMessage message = simpleMessage();
        message.textBody = text;
        message.htmlBody = html;
        SmtpServer plain = server();
        // With an empty login no authentication takes place, which the null "login" below
        // confirms.
        plain.login.clear();
        plain.password.clear();
        const Status sent = SmtpClient::send(plain, message);
        QVERIFY2(sent.ok(), qPrintable(sent.error()));
        QTRY_COMPARE(LoopbackServer::receivedMessages(outbox()).size(), 1);
        const QJsonObject mail = LoopbackServer::receivedMessages(outbox()).first();
        QVERIFY(mail.value("login").isNull());
        // Compared after trimming, since the transfer may leave a line break at the end.
        if (html.isEmpty())
            QCOMPARE(mail.value("text").toString().trimmed(), text);
        else
            QVERIFY(mail.value("text").isNull());
        if (html.isEmpty())
            QVERIFY(mail.value("html").isNull());
        else
            QCOMPARE(mail.value("html").toString().trimmed(), html);
    }

    // The server knows a different password, so the refusal comes from the server itself. The
    // error names the login, while the password appears neither there nor in the log.
    void refusedLogin()
    {
        SmtpServer wrong = server();
        wrong.password = QStringLiteral("not-the-password-9c1");
        LogCapture log;
        const Status sent = SmtpClient::send(wrong, simpleMessage());
        QVERIFY(!sent.ok());
        QVERIFY2(sent.error().contains(QStringLiteral("refused the login “%1”").arg(Login)), qPrintable(sent.error()));
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(!log.contains(wrong.password));
        QVERIFY(!sent.error().contains(wrong.password));
        QVERIFY(LoopbackServer::receivedMessages(outbox()).isEmpty());
    }

    void refusesBadMessages_data()
    {
        // Names the part that refusesBadMessages() spoils; the rest of the message and the server
        // settings stay valid.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("error");
        QTest::newRow("no sender") << "sender" << "has no sender address";
        QTest::newRow("no recipient") << "recipients" << "has no recipient";
        QTest::newRow("bad recipient") << "to" << "is not a valid e-mail address";
        QTest::newRow("option-like recipient") << "option" << "is not a valid e-mail address";
        QTest::newRow("missing attachment") << "attachment" << "does not exist";
        QTest::newRow("folder attachment") << "folder" << "is not a readable file";
        QTest::newRow("bad server") << "server" << "is not an SMTP server name";
    }

    // Each refusal must be logged once and leave the outbox empty. Since the valid recipient in
    // `to` remains in the cc and bcc rows, one bad address has to stop the whole message, not just
    // its own copy.
    void refusesBadMessages()
    {
        QFETCH(QString, field);
        QFETCH(QString, error);
        MailMessage message = simpleMessage();
        SmtpServer target = server();
        if (field == u"sender")
            message.sender = {};
        else if (field == u"recipients")
            message.to.clear();
        else if (field == u"to")
            message.cc = {{QString(), QStringLiteral("paul@example.org\r\nRCPT TO:<x@y.z>")}};
        else if (field == u"option")
            message.bcc = {{QString(), QStringLiteral("--attach=/etc/passwd@x.org")}};
        else if (field == u"attachment")
            message.attachments = {m_work.filePath(QStringLiteral("missing.pdf"))};
        else if (field == u"folder")
            message.attachments = {m_work.path()};
        else
            target.server = QStringLiteral("smtp.example.org/x");
        LogCapture log;
        const Status sent = SmtpClient::send(target, message);
        QVERIFY(!sent.ok());
        QVERIFY2(sent.error().contains(error), qPrintable(sent.error()));
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(LoopbackServer::receivedMessages(outbox()).isEmpty());
    }

    // The settings hold a real password, which must not show up in the log when the connection
    // fails.
    void unreachableServer()
    {
        SmtpServer closed = server();
        closed.server = QStringLiteral("127.0.0.1:%1").arg(closedPort());
        LogCapture log;
        const Status sent = SmtpClient::send(closed, simpleMessage());
        QVERIFY(!sent.ok());
        QVERIFY2(sent.error().contains(QLatin1String("Could not connect")), qPrintable(sent.error()));
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(!log.contains(Password));
    }

    // How far a message got, told apart so that a caller never sends twice what may have gone out.
    void outcomes_data()
    {
        QTest::addColumn<QStringList>("serverOptions");
        QTest::addColumn<int>("outcome");
        // A part of the expected reason; an empty one matches whatever the reason is.
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("delivered");
        // The server's own reply, with its code, has to be passed on in the reason.
        QTest::newRow("refused recipient") << QStringList{"--refuse", "paul@example.org"}
                                           << int(SmtpClient::Outcome::Refused) << "550 5.1.1 <paul@example.org>" << 0;
        // The connection breaks before the end of the message was sent, so the server cannot have
        // accepted it and sending again creates no duplicate.
        QTest::newRow("dropped before the message") << QStringList{"--drop", "1", "before-end"}
                                                    << int(SmtpClient::Outcome::NotSent) << "" << 0;
        // The server has stored the message, hence the 1, but the client never sees the answer. It
        // cannot tell this from a loss, so the outcome must be neither Sent nor NotSent.
        QTest::newRow("dropped after its end") << QStringList{"--drop", "1", "after-end"}
                                               << int(SmtpClient::Outcome::MayHaveGoneOut) << "may have gone out" << 1;
        QTest::newRow("sent") << QStringList() << int(SmtpClient::Outcome::Sent) << "" << 1;
    }

    // Starts a server for each row, because the way it fails is fixed by its start arguments, and
    // gives it a folder named after the row, such as "outcome-sent".
    void outcomes()
    {
        QFETCH(QStringList, serverOptions);
        QFETCH(int, outcome);
        QFETCH(QString, reason);
        QFETCH(int, delivered);
        const QString out = m_work.filePath(QStringLiteral("outcome-%1").arg(QTest::currentDataTag()));
        LoopbackServer smtp;
        QString error;
        QVERIFY2(smtp.start(QStringList{QStringLiteral("smtp"), QStringLiteral("--out"), out} + serverOptions, &error),
                 qPrintable(error));
        SmtpServer target;
        target.server = smtp.address();
        target.timeoutMs = 20000;
        LogCapture log;
        const SmtpClient::Delivery delivery = SmtpClient::deliver(target, simpleMessage());
        // The enum travels through the data table as an int, so both sides are compared as one.
        QCOMPARE(int(delivery.outcome), outcome);
        QVERIFY2(delivery.reason.contains(reason), qPrintable(delivery.reason));
        // Success leaves the log empty, and each of the other three outcomes writes one line.
        QCOMPARE(log.lines().size(), delivery.ok() ? 0 : 1);
        QCOMPARE(LoopbackServer::receivedMessages(out).size(), delivered);
    }

    // Where TLS is required, a server that offers no STARTTLS is left after its greeting: no
    // login, no message. Loopback, where it is not required, is held to the rule here.
    void tlsRequiredWithoutStartTls()
    {
        const QString out = m_work.filePath(QStringLiteral("plain-out"));
        const QString commands = m_work.filePath(QStringLiteral("plain-commands"));
        LoopbackServer plain;
        QString error;
        // This server does offer a login, so the missing TLS is the only thing that can keep the
        // client from sending the password.
        QVERIFY2(plain.start({QStringLiteral("smtp"), QStringLiteral("--out"), out, QStringLiteral("--auth"), Login,
                              Password, QStringLiteral("--log"), commands},
                             &error),
                 qPrintable(error));
        SmtpServer target = server();
        target.server = plain.address();
        // Lifts the exemption that endpoint() grants to loopback addresses.
        target.tlsRequiredOnLoopback = true;
        LogCapture log;
        const SmtpClient::Delivery delivery = SmtpClient::deliver(target, simpleMessage());
        QCOMPARE(int(delivery.outcome), int(SmtpClient::Outcome::NotSent));
        QVERIFY2(delivery.reason.contains(QLatin1String("offers no secure connection (STARTTLS)")),
                 qPrintable(delivery.reason));
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(LoopbackServer::receivedMessages(out).isEmpty());
        QFile received(commands);
        QVERIFY(received.open(QIODevice::ReadOnly));
        const QList<QByteArray> names = received.readAll().split('\n');
        // EHLO proves that the client did reach the server and that the log works; without it the
        // two checks after it would pass on an empty log.
        QVERIFY(names.contains("EHLO"));
        QVERIFY(!names.contains("AUTH"));
        QVERIFY(!names.contains("MAIL"));
    }

    // Even on loopback, a server that offers TLS must prove who it is.
    void verifiesCertificates_data()
    {
        QTest::addColumn<QString>("which");
        // The value is also the end of the server's folder name, which the last check of
        // verifiesCertificates() relies on.
        QTest::newRow("STARTTLS") << "starttls";
        QTest::newRow("implicit TLS") << "tls";
    }

    void verifiesCertificates()
    {
        QFETCH(QString, which);
        SmtpServer secure = server();
        // The scheme is needed for the second server: its port is chosen at start and is not 465,
        // so nothing else would tell the client to begin with TLS.
        secure.server = which == u"tls" ? QStringLiteral("smtps://%1").arg(m_implicitTls.address())
                                        : m_startTls.address();
        LogCapture log;
        const Status sent = SmtpClient::send(secure, simpleMessage());
        QVERIFY(!sent.ok());
        QVERIFY2(sent.error().contains(QLatin1String("No secure connection")), qPrintable(sent.error()));
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(!log.contains(Password));
        // Gives the "-starttls" or "-tls" folder set in initTestCase(). init() does not empty
        // these, and they stay empty because no test gets a message through.
        QVERIFY(LoopbackServer::receivedMessages(outbox() + u'-' + which).isEmpty());
    }
};

CW_TEST_MAIN(TestSmtpClient)
#include "tst_SmtpClient.moc"

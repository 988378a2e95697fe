/*
 * Checks how a message becomes an xdg-email command line, and that this line arrives unchanged in
 * the started program. message() supplies the common input; the script that initTestCase writes
 * stores its arguments in the file that record() names, and recordedArguments() reads them back.
 * PATH and that file are shared by the slots, so init() resets both before each one. Where nothing
 * may be started, the test waits briefly and checks that the file has not appeared.
 */
#include "Platform/Desktop/XdgEmailClient.h"

#include "LogCapture.h"
#include "RecordingMailClient.h"
#include "TestMain.h"

#include <QFile>
#include <QTemporaryDir>

// The real client runs a stand-in xdg-email put first on PATH, which writes down its arguments.
class TestMailClient : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_work;
    // Kept because one row of refusesBadInput replaces PATH; init() puts this value back.
    QByteArray m_path;

    QString record() const { return m_work.filePath(QStringLiteral("arguments")); }

    QStringList recordedArguments() const
    {
        QFile file(record());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList arguments;
        // Each argument ends with a NUL, so two arguments split into three parts, the last one
        // empty and dropped below; an empty argument in between survives.
        for (const QByteArray &argument : file.readAll().split('\0'))
            arguments.append(QString::fromUtf8(argument));
        arguments.removeLast(); // after the last NUL
        return arguments;
    }

    MailMessage message() const
    {
        MailMessage message;
        message.sender = {QStringLiteral("Marie"), QStringLiteral("marie@example.org")};
        message.to = {{QStringLiteral("Paul"), QStringLiteral("paul@example.org")},
                      {QString(), QStringLiteral("anne@example.org")}};
        message.cc = {{QString(), QStringLiteral("eric@example.org")}};
        message.bcc = {{QString(), QStringLiteral("hidden@example.org")}};
        // Run by a shell, the $(touch pwned) part would leave a file behind, which
        // composesThroughXdgEmail looks for.
        message.subject = QStringLiteral("Re: $(touch pwned) `id` \"quoted\" 'single' ; | & été");
        message.textBody = QStringLiteral("Line one\n--attach /etc/passwd\nLine three");
        message.attachments = {m_work.filePath(QStringLiteral("Compte rendu.pdf"))};
        return message;
    }

private slots:
    void initTestCase()
    {
        const QString bin = m_work.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        QFile script(bin + QStringLiteral("/xdg-email"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The arguments go to a .tmp file first, which is then renamed, so a test that sees the
        // record file can read it whole.
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$CW_XDG_EMAIL_RECORD.tmp\"\n"
                     "mv \"$CW_XDG_EMAIL_RECORD.tmp\" \"$CW_XDG_EMAIL_RECORD\"\n");
        // Closing writes out what QFile still buffers, and Linux may refuse to execute a file that
        // is open for writing.
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QFile attachment(m_work.filePath(QStringLiteral("Compte rendu.pdf")));
        QVERIFY(attachment.open(QIODevice::WriteOnly));
        // The old PATH stays behind the new directory, since the script itself needs mv.
        m_path = QFile::encodeName(bin) + ':' + qgetenv("PATH");
        qputenv("PATH", m_path);
        qputenv("CW_XDG_EMAIL_RECORD", QFile::encodeName(record()));
    }

    void init()
    {
        QFile::remove(record());
        qputenv("PATH", m_path);
    }

    void buildsArguments()
    {
        // Options come first and recipients last, as bare addresses; the sender and the display
        // names are not passed on.
        QCOMPARE(XdgEmailClient::arguments(message()),
                 QStringList({"--utf8", "--cc", "eric@example.org", "--bcc", "hidden@example.org", "--subject",
                              message().subject, "--body", message().textBody, "--attach",
                              m_work.filePath(QStringLiteral("Compte rendu.pdf")), "paul@example.org",
                              "anne@example.org"}));
        MailMessage html;
        // Without a text body the HTML is reduced to text: the bold markup goes and each paragraph
        // becomes a line.
        html.htmlBody = QStringLiteral("<p>Hello <b>Paul</b></p><p>Bye</p>");
        QCOMPARE(XdgEmailClient::arguments(html), QStringList({"--utf8", "--body", "Hello Paul\nBye"}));
        QCOMPARE(XdgEmailClient::arguments(MailMessage()), QStringList({"--utf8"}));
    }

    // Every argument reaches the program as it is: no shell sees the subject or the body.
    void composesThroughXdgEmail()
    {
        LogCapture log;
        QVERIFY(MailClient::current()->compose(message()).ok());
        // The script runs in a process of its own and may write its record after compose() has
        // returned, so the file is polled for.
        QTRY_VERIFY(QFile::exists(record()));
        QCOMPARE(recordedArguments(), XdgEmailClient::arguments(message()));
        QVERIFY(!QFile::exists(QStringLiteral("pwned")));
        QVERIFY(log.lines().isEmpty());
    }

    void refusesBadInput_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("error");
        QTest::newRow("option as recipient") << "to" << "is not a valid e-mail address";
        QTest::newRow("space in cc") << "cc" << "is not a valid e-mail address";
        QTest::newRow("missing attachment") << "attachment" << "does not exist";
        QTest::newRow("no xdg-email") << "path" << "xdg-email (xdg-utils) is not installed";
    }

    void refusesBadInput()
    {
        QFETCH(QString, field);
        QFETCH(QString, error);
        // Each row spoils one thing in an otherwise valid setup, so the error can be tied to it.
        // The "path" row takes the last branch and leaves the message itself valid.
        MailMessage bad = message();
        if (field == u"to")
            bad.to = {{QString(), QStringLiteral("--attach=/etc/passwd@x.org")}};
        else if (field == u"cc")
            bad.cc = {{QString(), QStringLiteral("eric @example.org")}};
        else if (field == u"attachment")
            bad.attachments = {m_work.filePath(QStringLiteral("missing.pdf"))};
        else
            qputenv("PATH", QFile::encodeName(m_work.filePath(QStringLiteral("nothing"))));
        LogCapture log;
        const Status status = XdgEmailClient().compose(bad);
        QVERIFY(!status.ok());
        QVERIFY2(status.error().contains(error), qPrintable(status.error()));
        QCOMPARE(log.lines().size(), 1);
        // Nothing signals that a program was not started, so a script launched by mistake gets 200
        // ms to leave its record.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(record()));
    }

    void recordingFakeStandsIn()
    {
        MailClient *real = MailClient::current();
        {
            // The fake is current only while this block lasts; afterwards the earlier client must
            // be back.
            RecordingMailClient fake;
            QCOMPARE(MailClient::current(), &fake);
            QVERIFY(MailClient::current()->compose(message()).ok());
            QCOMPARE(fake.composed.size(), 1);
            QCOMPARE(fake.composed.first().subject, message().subject);
            fake.failure = QStringLiteral("No mail program.");
            QCOMPARE(MailClient::current()->compose(message()).error(), fake.failure);
        }
        QCOMPARE(MailClient::current(), real);
        QTest::qWait(200);
        QVERIFY(!QFile::exists(record()));
    }
};

CW_TEST_MAIN(TestMailClient)
#include "tst_MailClient.moc"

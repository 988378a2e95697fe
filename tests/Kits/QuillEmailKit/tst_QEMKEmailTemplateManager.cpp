/*
 * Loads e-mail templates from property lists written on the spot, and checks how a stored e-mail
 * becomes a MailMessage. write() and plist() build the input files in one temporary folder, which
 * initWithContentsOfFile() then reads by path. A good list gives one e-mail per dictionary, in
 * file order; a bad one gives an error and no manager. The last test needs no file: it fills a
 * QCMKEmail by property and converts it directly.
 */
#include "Kits/QuillEmailKit/QEMKEmailTemplateManager.h"
#include "Kits/QuillEmailKit/QEMKSendEmailController.h"
#include "QuillComKit/Classes/QCMKEmail.h"

#include "LogCapture.h"
#include "TestMain.h"

#include <QTemporaryDir>

class TestQEMKEmailTemplateManager : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests of this object and removed with it. The refusal rows all write bad.plist
    // here, each replacing the one before.
    QTemporaryDir m_work;

    // Gives the full path of the written file, or an empty string when it cannot be opened.
    QString write(const QString &name, const QByteArray &body)
    {
        const QString path = m_work.filePath(name);
        // Closed, and so flushed, when it leaves scope on return; the loader then finds the whole
        // body on disk.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(body);
        return path;
    }

    static QByteArray plist(const QByteArray &root)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + root + "</plist>\n";
    }

private slots:
    void readsTheOlderList()
    {
        const QString path = write(QStringLiteral("emailTemplates.plist"),
                                   plist("<array><dict><key>EMAIL-TITLE</key><string>Hello</string>"
                                         "<key>EMAIL-BODY-TEXT</key><string>Dear ${Firstname}</string></dict>"
                                         "<dict><key>EMAIL-TEXT-EDITION</key><string>2</string></dict></array>"));
        const Expected<QEMKEmailTemplateManager> manager = QEMKEmailTemplateManager::initWithContentsOfFile(path);
        QVERIFY2(manager.ok(), qPrintable(manager.error()));
        const auto &templates = manager.value().emailTemplateArray();
        QCOMPARE(templates.size(), size_t(2));
        QCOMPARE(templates[0]->valueForProperty(kQCMKEmailTitleProperty).toString(), QStringLiteral("Hello"));
        // Placeholders stay as written on loading; they are not filled in here.
        QCOMPARE(templates[0]->valueForProperty(kQCMKEmailTextBodyProperty).toString(), QStringLiteral("Dear ${Firstname}"));
        QCOMPARE(templates[1]->valueForProperty(kQCMKEmailEditionTextModeProperty).toString(), QStringLiteral("2"));
    }

    // Read whole or not at all, naming the file.
    void refusesUnreadableLists_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not a property list") << QByteArray("garbage");
        QTest::newRow("dictionary root") << plist("<dict/>");
        // The first item is a dictionary, so this row shows that a single bad item refuses the
        // whole list instead of being skipped.
        QTest::newRow("item not a dictionary") << plist("<array><dict/><string>x</string></array>");
        // The list is well formed down to this value; its type alone causes the refusal.
        QTest::newRow("wrong value type") << plist("<array><dict><key>CREATION-DATE</key><integer>3</integer></dict></array>");
    }

    void refusesUnreadableLists()
    {
        QFETCH(QByteArray, body);
        const QString path = write(QStringLiteral("bad.plist"), body);
        // Created before the load so that it catches what the load writes. The path must appear
        // both in the returned error and in the log.
        LogCapture log;
        const Expected<QEMKEmailTemplateManager> manager = QEMKEmailTemplateManager::initWithContentsOfFile(path);
        QVERIFY(!manager.ok());
        QVERIFY2(manager.error().contains(path), qPrintable(manager.error()));
        QVERIFY(log.contains(path));
    }

    void messageFromEmail()
    {
        QCMKEmail email;
        QVERIFY(email.setValueForProperty(QStringLiteral("Marie"), kQCMKEmailSenderNameProperty).ok());
        QVERIFY(email.setValueForProperty(QStringLiteral("marie@example.org"), kQCMKEmailSenderProperty).ok());
        QVERIFY(email.setValueForProperty(QVariantList{"paul@example.org", "anne@example.org"}, kQCMKEmailRecipientsProperty).ok());
        QVERIFY(email.setValueForProperty(QVariantList{"Paul", "Anne"}, kQCMKEmailRecipientsNamesProperty).ok());
        QVERIFY(email.setValueForProperty(QVariantList{"eric@example.org"}, kQCMKEmailBccProperty).ok());
        // One local path and one web address go in, and only the path comes out as an attachment.
        QVERIFY(email.setValueForProperty(QVariantList{"/tmp/report.pdf", "https://example.org/page"},
                                          kQCMKEmailFilesProperty).ok());
        const MailMessage message = QEMKSendEmailController::messageFromEmail(email);
        QCOMPARE(message.sender.address, QStringLiteral("marie@example.org"));
        QCOMPARE(message.to.size(), 2);
        QCOMPARE(message.to.at(1).name, QStringLiteral("Anne"));
        QCOMPARE(message.bcc.at(0).address, QStringLiteral("eric@example.org"));
        QCOMPARE(message.attachments, QStringList{QStringLiteral("/tmp/report.pdf")});
    }
};

CW_TEST_MAIN(TestQEMKEmailTemplateManager)
#include "tst_QEMKEmailTemplateManager.moc"

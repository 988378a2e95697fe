/*
 * Checks how OutgoingMailSettings moves the choices for outgoing mail between its fields, the user
 * defaults and a keychain. load() fills the fields, store() writes them back: the server, the way
 * of sending and the login go to the defaults, the password to the keychain under the login's
 * name. The tests work on the real defaults, which they share and which init() therefore clears,
 * while each makes its own MemoryKeyChain. Most prepare a stored state, change a field and then
 * compare the preferences file, the keychain's items or the calls it received.
 */
#include "Controllers/OutgoingMailSettings.h"

#include "MemoryKeyChain.h"

#include "LogCapture.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "TestMain.h"

namespace {
const QString Service = QStringLiteral("SMTPAuthentification");
// init() clears these keys and storedAndLoaded() compares each of them, so a key newly written by
// store() has to be added here to be covered.
const QStringList Keys = {QStringLiteral("ReminderSMTP"), QStringLiteral("NeedsSMTPAuthentication"),
                          QStringLiteral("MailSenderInteger"), QStringLiteral("DisplayMailComposeWindow"),
                          QStringLiteral("SMTPLoginAuthentication")};

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

// Writes pending changes out and reads the file itself, so the tests see the values with the types
// they have on disk. A failed write and an unreadable file both give an empty map.
QVariantMap stored()
{
    if (!defaults()->synchronize())
        return {};
    const Expected<QVariantMap> file = PropertyList::readDictionary(Paths::preferencesFile(UserDefaults::ApplicationDomain));
    return file ? file.value() : QVariantMap();
}
} // namespace

class TestOutgoingMailSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so no row sees what an
    // earlier one stored.
    void init()
    {
        for (const QString &key : Keys)
            defaults()->removeObjectForKey(key);
    }

    // What is written, with its type in the file, and what is shown again when read back.
    void storedAndLoaded_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<bool>("login");
        QTest::addColumn<QVariantMap>("expected");
        // The login key is missing from this row on purpose: the test sets a login in both rows,
        // and without authentication it must not reach the file. The numbers are qint64 because
        // the types are compared as well.
        QTest::newRow("mail program") << int(OutgoingMailSettings::Way::MailProgram) << false
                                      << QVariantMap{{"ReminderSMTP", "smtp.example.org"},
                                                     {"NeedsSMTPAuthentication", false},
                                                     {"MailSenderInteger", qint64(0)},
                                                     {"DisplayMailComposeWindow", true}};
        QTest::newRow("server with login") << int(OutgoingMailSettings::Way::SmtpServer) << true
                                           << QVariantMap{{"ReminderSMTP", "smtp.example.org"},
                                                          {"NeedsSMTPAuthentication", true},
                                                          {"MailSenderInteger", qint64(1)},
                                                          {"DisplayMailComposeWindow", false},
                                                          {"SMTPLoginAuthentication", "marie"}};
    }

    void storedAndLoaded()
    {
        QFETCH(int, way);
        QFETCH(bool, login);
        QFETCH(QVariantMap, expected);
        MemoryKeyChain keychain;
        OutgoingMailSettings settings;
        settings.way = OutgoingMailSettings::Way(way);
        settings.server = QStringLiteral("smtp.example.org");
        settings.needsAuthentication = login;
        settings.login = QStringLiteral("marie");
        settings.password = QStringLiteral("s3cret");
        QVERIFY(settings.store(defaults(), keychain).ok());

        const QVariantMap file = stored();
        for (const QString &key : Keys) {
            // For a key absent from both maps, value() gives an invalid QVariant on either side,
            // so this also proves that nothing was written.
            QCOMPARE(file.value(key), expected.value(key));
            // Needed in addition to the values, because QVariant treats an int and a qint64 of the
            // same value as equal.
            QCOMPARE(file.value(key).typeId(), expected.value(key).typeId());
        }
        QCOMPARE(keychain.items.value(QStringLiteral("marie")), login ? QStringLiteral("s3cret") : QString());

        const OutgoingMailSettings loaded = OutgoingMailSettings::load(defaults(), keychain);
        QCOMPARE(int(loaded.way), way);
        QCOMPARE(loaded.server, settings.server);
        QCOMPARE(loaded.needsAuthentication, login);
        QCOMPARE(loaded.login, login ? QStringLiteral("marie") : QString());
        // Without a login the password is an empty string, not a missing value; std::nullopt is
        // kept for a password that could not be read.
        QCOMPARE(loaded.password, std::optional<QString>(login ? QStringLiteral("s3cret") : QString()));
    }

    // Only "MailSenderInteger" 1 means the server; 0 is the mail program whatever the other key says.
    void storedWayShown_data()
    {
        QTest::addColumn<QVariant>("sender");
        QTest::addColumn<QVariant>("composeWindow");
        QTest::addColumn<int>("way");
        QTest::newRow("0, NO") << QVariant(0) << QVariant(false) << int(OutgoingMailSettings::Way::MailProgram);
        QTest::newRow("0, YES") << QVariant(0) << QVariant(true) << int(OutgoingMailSettings::Way::MailProgram);
        QTest::newRow("1, YES") << QVariant(1) << QVariant(true) << int(OutgoingMailSettings::Way::SmtpServer);
        // Invalid values stand for keys that were never set.
        QTest::newRow("nothing stored") << QVariant() << QVariant() << int(OutgoingMailSettings::Way::MailProgram);
        // An unknown number falls back to the mail program, as 0 does.
        QTest::newRow("7") << QVariant(7) << QVariant() << int(OutgoingMailSettings::Way::MailProgram);
    }

    void storedWayShown()
    {
        QFETCH(QVariant, sender);
        QFETCH(QVariant, composeWindow);
        QFETCH(int, way);
        defaults()->setObjectForKey(sender, QStringLiteral("MailSenderInteger"));
        defaults()->setObjectForKey(composeWindow, QStringLiteral("DisplayMailComposeWindow"));
        MemoryKeyChain keychain;
        QCOMPARE(int(OutgoingMailSettings::load(defaults(), keychain).way), way);
        QVERIFY(keychain.calls.isEmpty()); // no login: the keyring is not asked
    }

    // Switching authentication off has to erase both traces, the login in the preferences and its
    // password in the keychain, so that no password remains for a login no longer in use.
    void boxOffRemovesLoginAndItem()
    {
        MemoryKeyChain keychain;
        keychain.items.insert(QStringLiteral("marie"), QStringLiteral("s3cret"));
        defaults()->setObjectForKey(QStringLiteral("marie"), QStringLiteral("SMTPLoginAuthentication"));
        OutgoingMailSettings settings = OutgoingMailSettings::load(defaults(), keychain);
        settings.needsAuthentication = false;
        QVERIFY(settings.store(defaults(), keychain).ok());
        QVERIFY(!stored().contains(QStringLiteral("SMTPLoginAuthentication")));
        QVERIFY(keychain.items.isEmpty());
    }

    // Only the login is changed; the password that load() read has to move to the new name without
    // being typed again.
    void newLoginTakesThePassword()
    {
        MemoryKeyChain keychain;
        keychain.items.insert(QStringLiteral("marie"), QStringLiteral("s3cret"));
        defaults()->setObjectForKey(QStringLiteral("marie"), QStringLiteral("SMTPLoginAuthentication"));
        OutgoingMailSettings settings = OutgoingMailSettings::load(defaults(), keychain);
        settings.needsAuthentication = true;
        settings.login = QStringLiteral("marie.curie");
        // Drops whatever load() recorded, so that the list below holds the calls of store() alone.
        keychain.calls.clear();
        QVERIFY(settings.store(defaults(), keychain).ok());
        // The order matters: the new item is set before the old one is removed, so a failure in
        // between cannot lose the password.
        QCOMPARE(keychain.calls, QStringList({"set marie.curie", "remove marie"}));
        QCOMPARE(keychain.items, (QMap<QString, QString>{{"marie.curie", "s3cret"}}));
        QCOMPARE(stored().value(QStringLiteral("SMTPLoginAuthentication")), QVariant(QStringLiteral("marie.curie")));
    }

    // When the new login's password cannot be kept, the old one's item stays and the caller is told.
    void newLoginNotKept()
    {
        MemoryKeyChain keychain;
        defaults()->setObjectForKey(QStringLiteral("marie"), QStringLiteral("SMTPLoginAuthentication"));
        OutgoingMailSettings settings;
        settings.needsAuthentication = true;
        settings.login = QStringLiteral("marie.curie");
        settings.password = QStringLiteral("s3cret");
        // From here on the keychain refuses its operations, so setting the new item fails.
        keychain.failing = true;
        LogCapture log;
        const Status status = settings.store(defaults(), keychain);
        QVERIFY(!status.ok());
        // The message may reach the user, so it must not contain the password; the same is checked
        // for the log below.
        QVERIFY(!status.error().contains(QLatin1String("s3cret")));
        // No "remove" follows the failed "set": the old login's item is not touched.
        QCOMPARE(keychain.calls, QStringList({"set marie.curie"}));
        QVERIFY(!log.contains(QStringLiteral("s3cret")));
    }

    void emptiedFieldRemovesTheItem()
    {
        MemoryKeyChain keychain;
        keychain.items.insert(QStringLiteral("marie"), QStringLiteral("s3cret"));
        defaults()->setObjectForKey(QStringLiteral("marie"), QStringLiteral("SMTPLoginAuthentication"));
        OutgoingMailSettings settings = OutgoingMailSettings::load(defaults(), keychain);
        settings.needsAuthentication = true;
        // The optional now holds an empty string, which means "cleared" and removes the item. The
        // login itself stays stored, as the last check shows.
        settings.password = QString();
        QVERIFY(settings.store(defaults(), keychain).ok());
        QVERIFY(keychain.items.isEmpty());
        QCOMPARE(stored().value(QStringLiteral("SMTPLoginAuthentication")), QVariant(QStringLiteral("marie")));
    }

    // An unreadable password is shown as no value with the reason; storing then leaves the keyring alone.
    void unreadablePasswordThenStore()
    {
        MemoryKeyChain keychain;
        keychain.items.insert(QStringLiteral("marie"), QStringLiteral("s3cret"));
        defaults()->setObjectForKey(QStringLiteral("marie"), QStringLiteral("SMTPLoginAuthentication"));
        // Keeps authentication on in the loaded settings, so that store() does not take the path
        // that removes the login and its item.
        defaults()->setBoolForKey(true, QStringLiteral("NeedsSMTPAuthentication"));
        keychain.failing = true;
        LogCapture log;
        OutgoingMailSettings settings = OutgoingMailSettings::load(defaults(), keychain);
        QVERIFY(!settings.password.has_value());
        QCOMPARE(settings.passwordProblem, QStringLiteral("The keyring is locked."));
        QVERIFY(log.contains(QStringLiteral("OutgoingMailSettings: cannot read the SMTP password")));
        // The keychain works again, so an empty list of calls means that store() left it alone,
        // not that an attempt failed.
        keychain.failing = false;
        keychain.calls.clear();
        settings.server = QStringLiteral("smtp.example.org");
        QVERIFY(settings.store(defaults(), keychain).ok());
        // With no password value store() can neither write nor clear the item, as it does not know
        // what the user has; the one stored earlier survives.
        QVERIFY(keychain.calls.isEmpty());
        QCOMPARE(keychain.items.value(QStringLiteral("marie")), QStringLiteral("s3cret"));
    }

    // An empty field is accepted, and so is a port after the host; a scheme in front or a space
    // inside is refused.
    void serverProblem_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("problem");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("host") << "smtp.example.org" << false;
        QTest::newRow("host and port") << "smtp.example.org:465" << false;
        QTest::newRow("other scheme") << "http://smtp.example.org" << true;
        QTest::newRow("space") << "smtp example" << true;
    }

    void serverProblem()
    {
        QFETCH(QString, server);
        QFETCH(bool, problem);
        // An empty text means that the server is accepted. Only its presence is compared, so the
        // wording can change freely.
        QCOMPARE(!OutgoingMailSettings::serverProblem(server).isEmpty(), problem);
    }
};

// The generated meta-object code follows, as the test class is declared in this .cpp file.
CW_TEST_MAIN(TestOutgoingMailSettings)
#include "tst_OutgoingMailSettings.moc"

/*
 * Checks that SecretStore's add, find and delete work against a live keyring: passwords come back
 * unchanged, service and account together pick the entry, and an absent password is a success
 * without a value. Accounts that may be written come from one helper, which records them so that
 * the end of the run can delete what was stored. The last test starts a separate probe program
 * with an environment that reaches no keyring, since the test process itself has a working one.
 */
#include "Platform/Keychain/SecretStore.h"

#include "LogCapture.h"
#include "TestMain.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

namespace {
const QString Service = QStringLiteral("SMTPAuthentification");
} // namespace

// Runs against the gnome-keyring-daemon that scripts/test.sh starts in its private session bus;
// anywhere else it would write into the user's own keyring, so it is skipped there.
class TestSecretStore : public QObject
{
    Q_OBJECT

private:
    // Names handed out by account(), kept for cleanupTestCase(). A name can be listed more than
    // once, because roundTrip() asks for the same one in each row.
    QStringList m_accounts;

    // Adds the process id, so with id 4321 "first" becomes "first-4321" and two runs at the same
    // time do not touch each other's entries. The name is recorded before anything is stored, so
    // it is cleaned up even if the test stops at a failed check.
    QString account(const QString &name)
    {
        const QString unique = name + u'-' + QString::number(QCoreApplication::applicationPid());
        m_accounts.append(unique);
        return unique;
    }

private slots:
    void initTestCase()
    {
        // Skipping here skips the test functions as well, so nothing is written.
        if (qgetenv("CARDWELL_TEST_SESSION") != "1")
            QSKIP("needs the private session bus and keyring that scripts/test.sh starts");
    }

    // Removes entries of Service only; keysAreSeparate() deletes its "OtherService" entry itself.
    void cleanupTestCase()
    {
        for (const QString &name : std::as_const(m_accounts))
            (void)SecretStore::deleteGenericPassword(Service, name); // an entry a test removed itself is gone already
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("ascii") << "s3cret";
        QTest::newRow("accents and emoji") << QString::fromUtf8("pässwörd 🔑 ß");
        // Each é takes two bytes in UTF-8, so these 300 characters make 600 bytes.
        QTest::newRow("longer than 127 bytes") << QString(300, QChar(0xe9));
        // The length is passed because a C string would end at the NUL: 6 + 1 + 5 = 12 bytes.
        QTest::newRow("inner NUL") << QString::fromUtf8("before\0after", 12);
        // An empty password is still a stored one: roundTrip() expects a value here, where
        // absentPassword() expects none.
        QTest::newRow("empty") << QString();
    }

    // The rows share one account, so from the second row on the add also replaces the password of
    // the row before.
    void roundTrip()
    {
        QFETCH(QString, password);
        const QString login = account(QStringLiteral("round-trip"));
        LogCapture log;
        QVERIFY(SecretStore::addGenericPassword(Service, login, password).ok());
        const Expected<std::optional<QString>> found = SecretStore::findGenericPassword(Service, login);
        QVERIFY2(found.ok(), qPrintable(found.error()));
        QVERIFY(found.value().has_value());
        QCOMPARE(*found.value(), password);
        QVERIFY(log.lines().isEmpty());
    }

    // The entries share either the service or the account with one another, so a lookup or
    // deletion that ignored one of the two would hit the wrong password.
    void keysAreSeparate()
    {
        const QString first = account(QStringLiteral("first"));
        const QString second = account(QStringLiteral("second"));
        QVERIFY(SecretStore::addGenericPassword(Service, first, QStringLiteral("one")).ok());
        QVERIFY(SecretStore::addGenericPassword(Service, second, QStringLiteral("two")).ok());
        QVERIFY(SecretStore::addGenericPassword(QStringLiteral("OtherService"), first, QStringLiteral("three")).ok());
        // Adding again replaces the password of that service and account only.
        QVERIFY(SecretStore::addGenericPassword(Service, first, QStringLiteral("one again")).ok());

        QCOMPARE(SecretStore::findGenericPassword(Service, first).value(), std::optional<QString>(QStringLiteral("one again")));
        QCOMPARE(SecretStore::findGenericPassword(Service, second).value(), std::optional<QString>(QStringLiteral("two")));
        QVERIFY(SecretStore::deleteGenericPassword(Service, first).ok());
        QCOMPARE(SecretStore::findGenericPassword(Service, first).value(), std::optional<QString>());
        QCOMPARE(SecretStore::findGenericPassword(Service, second).value(), std::optional<QString>(QStringLiteral("two")));
        QCOMPARE(SecretStore::findGenericPassword(QStringLiteral("OtherService"), first).value(),
                 std::optional<QString>(QStringLiteral("three")));
        QVERIFY(SecretStore::deleteGenericPassword(QStringLiteral("OtherService"), first).ok());
    }

    // Absence is not an error: the call succeeds with an empty optional, and deleting what is not
    // there succeeds too.
    void absentPassword()
    {
        const QString login = account(QStringLiteral("never-stored"));
        const Expected<std::optional<QString>> found = SecretStore::findGenericPassword(Service, login);
        QVERIFY(found.ok());
        QVERIFY(!found.value().has_value());
        QVERIFY(SecretStore::deleteGenericPassword(Service, login).ok());
    }

    void needsServiceAndAccount_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("account");
        QTest::newRow("no service") << QString() << "marie";
        QTest::newRow("no account") << Service << QString();
    }

    // With half of the key missing, find must report an error rather than "no password".
    void needsServiceAndAccount()
    {
        QFETCH(QString, service);
        QFETCH(QString, account);
        QVERIFY(!SecretStore::addGenericPassword(service, account, QStringLiteral("x")).ok());
        QVERIFY(!SecretStore::findGenericPassword(service, account).ok());
        QVERIFY(!SecretStore::deleteGenericPassword(service, account).ok());
    }

    // With no Secret Service the call fails clearly, and the password lands nowhere: not in the
    // keyring, not in a file of the home folder, not in the output.
    void noSecretService()
    {
        const QString login = account(QStringLiteral("no-service"));
        const QString password = QStringLiteral("unstorable-4b7e");
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The socket path lies in the new, empty folder, so no bus answers there. The home and XDG
        // folders point into it as well, so a password file written to one of them would be found
        // by the scan below.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.filePath("no-bus"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(".local/share"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(".config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath("run"));
        environment.remove(QStringLiteral("DISPLAY"));
        QProcess probe;
        probe.setProcessEnvironment(environment);
        // Standard error joins standard output, so the search for the password covers log lines
        // too.
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(QStringLiteral(SECRETSTORE_PROBE), {Service, login, password});
        QVERIFY(probe.waitForFinished(30000));
        const QString output = QString::fromUtf8(probe.readAll());
        // The probe returns 2 for a wrong argument count, so 1 shows that it got as far as the
        // calls.
        QCOMPARE(probe.exitCode(), 1);
        QVERIFY2(output.contains(QLatin1String("add: No keyring (Secret Service) is available")), qPrintable(output));
        QVERIFY2(output.contains(QLatin1String("find: No keyring (Secret Service) is available")), qPrintable(output));
        QVERIFY2(output.contains(QLatin1String("SecretStore: cannot store the password of SMTPAuthentification")),
                 qPrintable(output));
        QVERIFY(!output.contains(password));
        // Folders and hidden entries count as well, so even an empty folder left behind fails the
        // test.
        QDirIterator files(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        QVERIFY2(!files.hasNext(), qPrintable(files.hasNext() ? files.next() : QString()));
        // Asked from this process, which does reach the keyring.
        QCOMPARE(SecretStore::findGenericPassword(Service, login).value(), std::optional<QString>());
    }
};

CW_TEST_MAIN(TestSecretStore)
#include "tst_SecretStore.moc"

/*
 * Exercises KeyChain against a real keyring: storing, reading back and removing a password, then
 * the same calls with an empty service or account. The `_data` slots supply the rows, and Qt Test
 * runs the slot of the matching name once per row, fetching the columns by name. The tests share
 * no stored entry, since each builds its own account name and cleans up through KeyChain itself.
 */
#include "Controllers/KeyChain.h"

#include "LogCapture.h"
#include "TestMain.h"

namespace {
const QString Service = QStringLiteral("SMTPAuthentification");
} // namespace

// Runs against the throw-away keyring of the tests' private session bus.
class TestKeyChain : public QObject
{
    Q_OBJECT

private:
    // The process id keeps entries of one run apart from those of another that uses the same
    // keyring, for example "removal-4711" in process 4711.
    QString account(const QString &name) const
    {
        return name + u'-' + QString::number(QCoreApplication::applicationPid());
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips every test in the class, so nothing touches the keyring
        // of an ordinary desktop session.
        if (qgetenv("CARDWELL_TEST_SESSION") != "1")
            QSKIP("needs the private session bus and keyring that scripts/test.sh starts");
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("200 bytes") << QString(200, u'p');
        QTest::newRow("letters beyond ASCII") << QString::fromUtf8("mötdepässe 🔑 Łódź");
    }

    void roundTrip()
    {
        QFETCH(QString, password);
        const QString login = account(QStringLiteral("round-trip"));
        LogCapture log;
        // The setter takes the password first, while the getter and remover start with the
        // service. All three are QStrings, so a wrong order would still compile.
        QVERIFY(KeyChain::defaultKeyChain()->setGenericPasswordForServiceAccount(password, Service, login).ok());
        QCOMPARE(KeyChain::defaultKeyChain()->genericPasswordForServiceAccount(Service, login), password);
        QVERIFY(KeyChain::defaultKeyChain()->removeGenericPasswordForServiceAccount(Service, login).ok());
        QVERIFY(log.lines().isEmpty());
    }

    // Removal, explicit or by an empty password, leaves "no password", which is not a failure.
    void removal_data()
    {
        QTest::addColumn<bool>("byEmptyPassword");
        QTest::newRow("remove") << false;
        QTest::newRow("empty password") << true;
    }

    void removal()
    {
        QFETCH(bool, byEmptyPassword);
        const QString login = account(QStringLiteral("removal"));
        std::unique_ptr<KeyChain> keychain = KeyChain::defaultKeyChain();
        QVERIFY(keychain->setGenericPasswordForServiceAccount(QStringLiteral("gone soon"), Service, login).ok());
        const Status removed = byEmptyPassword ? keychain->setGenericPasswordForServiceAccount(QString(), Service, login)
                                               : keychain->removeGenericPasswordForServiceAccount(Service, login);
        QVERIFY(removed.ok());
        // The find call tells "no password" (ok, but no value) from a failure (not ok). The plain
        // getter checked below returns just a string, empty in this case.
        const Expected<std::optional<QString>> found = keychain->findGenericPasswordForServiceAccount(Service, login);
        QVERIFY2(found.ok(), qPrintable(found.error()));
        QVERIFY(!found.value().has_value());
        QCOMPARE(keychain->genericPasswordForServiceAccount(Service, login), QString());
        // The entry is already gone here, so this requires that removing a missing password
        // succeeds too.
        QVERIFY(keychain->removeGenericPasswordForServiceAccount(Service, login).ok());
    }

    // An empty service or account is answered without asking the keyring, which would refuse it.
    void emptyServiceOrAccount_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("account");
        QTest::newRow("empty account") << Service << QString();
        QTest::newRow("empty service") << QString() << "marie";
    }

    void emptyServiceOrAccount()
    {
        QFETCH(QString, service);
        // This local hides the account() helper, so the row's value reaches KeyChain without a
        // process id and can stay empty.
        QFETCH(QString, account);
        LogCapture log;
        std::unique_ptr<KeyChain> keychain = KeyChain::defaultKeyChain();
        QVERIFY(keychain->setGenericPasswordForServiceAccount(QStringLiteral("x"), service, account).ok());
        QCOMPARE(keychain->genericPasswordForServiceAccount(service, account), QString());
        const Expected<std::optional<QString>> found = keychain->findGenericPasswordForServiceAccount(service, account);
        QVERIFY(found.ok());
        QVERIFY(!found.value().has_value());
        QVERIFY(keychain->removeGenericPasswordForServiceAccount(service, account).ok());
        // Checked last so that it covers all four calls above: none may log a line.
        QVERIFY(log.lines().isEmpty());
    }
};

CW_TEST_MAIN(TestKeyChain)
#include "tst_KeyChain.moc"

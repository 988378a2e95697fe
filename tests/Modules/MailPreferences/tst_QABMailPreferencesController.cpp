/*
 * Tests the mail preferences pane against two fakes that are found through the class registry. The
 * fakes supply extra tabs and record the calls that reach them, so the tests can tell which owner
 * the pane forwarded an action to. The pane is one shared instance, so setUp() rebuilds its view
 * before each test that looks at tabs or controls. From there the tests drive the real widgets and
 * compare the results with the journals, the user defaults, the preferences file and the keyring.
 * One test needs a real keyring session, while the failure case swaps in an in-memory keychain.
 */
#include "Modules/MailPreferences/QABMailPreferencesController.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Controllers/KeyChain.h"
#include "LogCapture.h"
#include "MemoryKeyChain.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "TestMain.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace {
// The service name under which savedAndShown() looks up the password. It must match the one the
// pane stores under, or the lookup finds nothing.
const QString Service = QStringLiteral("SMTPAuthentification");

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

// The window title is the text the tests expect back on the tab. Each call makes a new widget
// without a parent, so whoever asks for it has to take it over.
QWidget *page(const QString &title)
{
    auto *widget = new QWidget;
    widget->setWindowTitle(title);
    return widget;
}
} // namespace

// Stands in for the e-mail templates: two tabs, and a journal of the pane's calls.
class FakeTemplates : public QObject, public QABPreferencesProtocol, public MailTemplateService
{
    Q_OBJECT
public:
    QStringList calls;
    void setupPreferences() override { calls.append(QStringLiteral("setupPreferences")); }
    void loadPreferences() override {}
    void savePreferences() override { calls.append(QStringLiteral("savePreferences")); }
    void defaultsActivated(QObject *) override { calls.append(QStringLiteral("defaultsActivated")); }
    QWidget *preferencesClientView() override { return nullptr; }
    QPKIconbarPrefItem iconbarPrefItem() const override { return {}; }
    void menuNeedsUpdate(QMenu *) override {}
    MessageDocument *openEmailTo(const MailTemplateRecipient &) override { return nullptr; }
    void addTemplateWithFilename(const QString &) override {}
    void createNewEmailing() override {}
    QMap<QString, QStringList> templateDictionary() override { return {}; }
    QList<QWidget *> prefTabViewItems() override { return {page(QStringLiteral("Templates"))}; }
};

// Supplies the "Mailboxes" tab and keeps its own journal, apart from that of the templates, so a
// call sent to the wrong owner shows up. It is registered only when a test asks for a record
// manager.
class FakeRecordManager : public QObject, public MailRecordPreferences
{
    Q_OBJECT
public:
    QStringList calls;
    void setupPreferences() override { calls.append(QStringLiteral("setupPreferences")); }
    void savePreferences() override { calls.append(QStringLiteral("savePreferences")); }
    void defaultsActivated(QObject *) override { calls.append(QStringLiteral("defaultsActivated")); }
    QList<QWidget *> prefTabViewItems() override { return {page(QStringLiteral("Mailboxes"))}; }
};

class TestQABMailPreferencesController : public QObject
{
    Q_OBJECT

private:
    // Both fakes are registered by address. As members of the test object they last through all
    // its test slots.
    FakeTemplates m_templates;
    FakeRecordManager m_records;

    QABMailPreferencesController *pane() { return QABMailPreferencesController::sharedInstance(); }

    // Lists the texts in index order, so one comparison checks the number of tabs as well as their
    // order.
    QStringList tabTitles()
    {
        QStringList titles;
        for (int index = 0; index < pane()->outlets().mailTabView->count(); ++index)
            titles.append(pane()->outlets().mailTabView->tabText(index));
        return titles;
    }

    // Qt Test does not run this by itself, as it is not a slot: a test has to call it before using
    // outlets(). Defaults and keychain that the pane should load must be in place before the call.
    void setUp(bool withRecordManager)
    {
        ClassRegistry::registerObject<FakeTemplates, QABPreferencesProtocol, MailTemplateService>(
            ClassName::QABAddressBookMailTemplates, &m_templates);
        // The registry outlives a single test or data row, so a record manager left by an earlier
        // one has to be taken out explicitly.
        if (withRecordManager)
            ClassRegistry::registerObject<FakeRecordManager, MailRecordPreferences>(ClassName::QCMKEmailManager, &m_records);
        else
            ClassRegistry::unregisterClass(ClassName::QCMKEmailManager);
        // Emptied before setupPreferences() so that the journals hold this setup's calls alone;
        // tabsByOwner() compares the whole list.
        m_templates.calls.clear();
        m_records.calls.clear();
        // The shared pane may still hold the view of an earlier test. Deleting a null pointer does
        // nothing, so a pane without a view is fine too.
        delete pane()->preferencesClientView();
        pane()->setupPreferences();
    }

private slots:
    void registeredByName()
    {
        QCOMPARE(ClassRegistry::find<MailPreferencesPane>(ClassName::QABMailPreferencesController), pane());
        QCOMPARE(pane()->iconbarPrefItem().identifier(), QStringLiteral("ComMailsId"));
    }

    // The record manager's tabs, then the templates', then our own; tabs are reached by owner.
    void tabsByOwner_data()
    {
        QTest::addColumn<bool>("withRecordManager");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("templateIndex");
        // With "Mailboxes" at 0 the templates tab is at 1; in the next row there is no such tab
        // and it moves to 0.
        QTest::newRow("all services") << true << QStringList{"Mailboxes", "Templates", "Outgoing"} << 1;
        QTest::newRow("no record manager") << false << QStringList{"Templates", "Outgoing"} << 0;
    }

    void tabsByOwner()
    {
        QFETCH(bool, withRecordManager);
        QFETCH(QStringList, titles);
        QFETCH(int, templateIndex);
        setUp(withRecordManager);
        QCOMPARE(tabTitles(), titles);
        QCOMPARE(pane()->outlets().mailTabView->currentIndex(), 0);
        QCOMPARE(m_templates.calls, QStringList{"setupPreferences"});
        QCOMPARE(m_records.calls, withRecordManager ? QStringList{"setupPreferences"} : QStringList());

        // In the first row this has to move the selection from 0 to 1. The templates tab is then
        // in front, which is why the "Defaults" call that follows must reach the templates'
        // journal.
        pane()->showTemplateTabViewItem();
        QCOMPARE(pane()->outlets().mailTabView->currentIndex(), templateIndex);
        pane()->defaultsActivated(nullptr);
        QCOMPARE(m_templates.calls.last(), QStringLiteral("defaultsActivated"));

        // "Defaults" on our own tab resets the outgoing controls only.
        pane()->outlets().smtpTextField->setText(QStringLiteral("smtp.example.org"));
        // Our own tab is the last: index 2 of three titles, or 1 of two.
        pane()->outlets().mailTabView->setCurrentIndex(titles.size() - 1);
        const int templateCalls = m_templates.calls.size();
        pane()->defaultsActivated(nullptr);
        QCOMPARE(m_templates.calls.size(), templateCalls);
        QCOMPARE(pane()->outlets().smtpTextField->text(), QString());
        QCOMPARE(pane()->outlets().outgoingMatrix->checkedId(), int(QABMailPreferences::MailProgramRow));

        pane()->savePreferences();
        QCOMPARE(m_templates.calls.last(), QStringLiteral("savePreferences"));
        // Without a record manager the journal stays empty, and last() must not be called on an
        // empty list.
        QCOMPARE(m_records.calls.isEmpty() ? QString() : m_records.calls.last(),
                 withRecordManager ? QStringLiteral("savePreferences") : QString());
    }

    // The controls' enabled states follow the choice and the login box.
    void enabledStates()
    {
        setUp(false);
        const QABMailPreferences &outlets = pane()->outlets();
        outlets.outgoingMatrix->button(QABMailPreferences::SmtpServerRow)->click();
        QVERIFY(outlets.smtpTextField->isEnabled());
        QVERIFY(outlets.smtpWithLoginPwdButton->isEnabled());
        // The box starts from whatever the defaults hold, so the login field is compared with it
        // instead of with a fixed value.
        QCOMPARE(outlets.smtpLoginTextField->isEnabled(), outlets.smtpWithLoginPwdButton->isChecked());
        // click() toggles the box, so it is switched off first to be sure the click turns it on.
        // Unlike setChecked(), click() also emits clicked().
        outlets.smtpWithLoginPwdButton->setChecked(false);
        outlets.smtpWithLoginPwdButton->click();
        QVERIFY(outlets.smtpLoginTextField->isEnabled());
        QVERIFY(outlets.smtpPwdTextField->isEnabled());
        // The login box was just switched on, so the password field going disabled shows that the
        // choice of program outranks it.
        outlets.outgoingMatrix->button(QABMailPreferences::MailProgramRow)->click();
        QVERIFY(!outlets.smtpTextField->isEnabled());
        QVERIFY(!outlets.smtpPwdTextField->isEnabled());

        outlets.smtpTextField->setText(QStringLiteral("ftp://smtp.example.org"));
        // The view is not shown in this test, so isVisible() would be false either way; isHidden()
        // tells whether the note itself was hidden.
        QVERIFY(!outlets.smtpProblemTextField->isHidden());
        outlets.smtpTextField->setText(QStringLiteral("smtp.example.org"));
        QVERIFY(outlets.smtpProblemTextField->isHidden());
    }

    // Saved through the keyring, then shown again by a fresh load; a screenshot of the tab.
    void savedAndShown()
    {
        if (qgetenv("CARDWELL_TEST_SESSION") != "1")
            QSKIP("needs the private session bus and keyring that scripts/test.sh starts");
        setUp(true);
        const QABMailPreferences &outlets = pane()->outlets();
        // The process id keeps the account name apart from that of another run going on at the
        // same time.
        const QString login = QStringLiteral("marie-") + QString::number(QCoreApplication::applicationPid());
        outlets.outgoingMatrix->button(QABMailPreferences::SmtpServerRow)->click();
        outlets.smtpTextField->setText(QStringLiteral("smtp.example.org"));
        outlets.smtpWithLoginPwdButton->setChecked(false);
        outlets.smtpWithLoginPwdButton->click();
        outlets.smtpLoginTextField->setText(login);
        // Typed as key events, which make the line edit emit textEdited(); setText() does not.
        QTest::keyClicks(outlets.smtpPwdTextField, QStringLiteral("s3cret"));
        pane()->savePreferences();
        QCOMPARE(KeyChain::defaultKeyChain()->genericPasswordForServiceAccount(Service, login), QStringLiteral("s3cret"));
        QVERIFY(defaults()->synchronize());
        // A failed read gives an empty map, so the comparisons below fail instead of the test
        // working on a missing value.
        const QVariantMap file =
            PropertyList::readDictionary(Paths::preferencesFile(UserDefaults::ApplicationDomain)).valueOr({});
        QCOMPARE(file.value(QStringLiteral("MailSenderInteger")), QVariant(qint64(1)));
        QCOMPARE(file.value(QStringLiteral("SMTPLoginAuthentication")), QVariant(login));

        // Emptied first, so the password seen afterwards can only come from the load.
        outlets.smtpPwdTextField->clear();
        pane()->loadPreferences();
        QCOMPARE(outlets.smtpPwdTextField->text(), QStringLiteral("s3cret"));
        QCOMPARE(outlets.outgoingMatrix->checkedId(), int(QABMailPreferences::SmtpServerRow));

        outlets.mailTabView->setCurrentIndex(outlets.mailTabView->count() - 1);
        outlets.prefView->resize(560, 360);
        // QPixmap::save() does not create missing directories.
        QDir(SCREENSHOTS).mkpath(QStringLiteral("."));
        QVERIFY(outlets.prefView->grab().save(QStringLiteral(SCREENSHOTS "/emails-pane.png")));

        // The box off removes the stored login and its item.
        outlets.smtpWithLoginPwdButton->setChecked(false);
        pane()->savePreferences();
        // An empty optional is a lookup that worked and found no item.
        QVERIFY(KeyChain::defaultKeyChain()->findGenericPasswordForServiceAccount(Service, login).value() == std::nullopt);
        QVERIFY(!defaults()->objectForKey(QStringLiteral("SMTPLoginAuthentication")).isValid());
    }

    // A password that could not be read leaves the field empty with a note; saving without
    // touching it leaves the keyring alone, typing a new one stores it.
    void unreadablePassword()
    {
        MemoryKeyChain keychain;
        keychain.items.insert(QStringLiteral("marie"), QStringLiteral("s3cret"));
        // The item exists but reading it fails, so the pane has to tell an unreadable password
        // from an absent one.
        keychain.failing = true;
        KeyChain::setDefaultKeyChainFactory(keychain.factory());
        defaults()->setObjectForKey(QStringLiteral("marie"), QStringLiteral("SMTPLoginAuthentication"));
        defaults()->setBoolForKey(true, QStringLiteral("NeedsSMTPAuthentication"));
        defaults()->setIntegerForKey(1, QStringLiteral("MailSenderInteger"));
        // Capturing starts before the pane loads, so the check at the end covers the load and both
        // saves.
        LogCapture log;
        setUp(false);
        const QABMailPreferences &outlets = pane()->outlets();
        QCOMPARE(outlets.smtpPwdTextField->text(), QString());
        QVERIFY(!outlets.smtpPwdNoteTextField->isHidden());
        QVERIFY(outlets.smtpPwdNoteTextField->text().contains(QLatin1String("The keyring is locked.")));

        // The keychain works again and its journal is emptied of the load's calls. An empty
        // journal after the save then means that the pane left the keychain alone, not that a
        // write failed.
        keychain.failing = false;
        keychain.calls.clear();
        // Another field changes while the password field stays empty and untouched; the stored
        // "s3cret" must survive that save.
        outlets.smtpTextField->setText(QStringLiteral("smtp.example.org"));
        pane()->savePreferences();
        QCOMPARE(keychain.calls, QStringList());
        QCOMPARE(keychain.items.value(QStringLiteral("marie")), QStringLiteral("s3cret"));

        // The field is still empty, so the keys typed make up the whole new password, "n3w".
        QTest::keyClicks(outlets.smtpPwdTextField, QStringLiteral("n3w"));
        QVERIFY(outlets.smtpPwdNoteTextField->isHidden());
        pane()->savePreferences();
        QCOMPARE(keychain.items.value(QStringLiteral("marie")), QStringLiteral("n3w"));
        KeyChain::setDefaultKeyChainFactory({});
        QVERIFY(!log.contains(QStringLiteral("n3w")));
    }
};

// The .moc include after this is needed because classes with Q_OBJECT are defined in a .cpp file.
CW_TEST_MAIN(TestQABMailPreferencesController)
#include "tst_QABMailPreferencesController.moc"

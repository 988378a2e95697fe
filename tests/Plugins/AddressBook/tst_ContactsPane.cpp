// The Contacts preference pane: first setup, load, save and the defaults button.
#include "TestMain.h"

#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QRadioButton>
#include <QTest>

namespace {

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

QABAddressBookController *pane()
{
    return QABAddressBookController::sharedInstance();
}

// The tests address these by position: 0 and 1 are the FullNameOrder pair, 2 and 3 the
// DesktopSingleFile pair. A radio button added or moved in the pane shifts the indices.
QList<QRadioButton *> radios()
{
    return pane()->preferencesClientView()->findChildren<QRadioButton *>();
}

// Position 0 is the ExportNotes box and 1 the Autofill box.
QList<QCheckBox *> switches()
{
    return pane()->preferencesClientView()->findChildren<QCheckBox *>();
}

} // namespace

// The tests share one pane and one defaults store, and Qt Test runs them in the order they are
// declared. Each builds on what the one before left: the "fr" that loadShowsTheSettings stores is
// what the later two still expect to find. Reordering them or running one alone changes the
// results.
class tst_ContactsPane : public QObject
{
    Q_OBJECT

private slots:
    void firstSetupStoresTheDefaults()
    {
        // Needs a store that has never held the key, since the point is that setupPreferences
        // fills it in.
        QVERIFY(!defaults()->objectForKey(QStringLiteral("FullNameOrder")).isValid());
        pane()->setupPreferences();
        QCOMPARE(pane()->iconbarPrefItem().title(), QStringLiteral("Contacts"));
        QCOMPARE(defaults()->objectForKey(QStringLiteral("FullNameOrder")).toInt(), 0);
        // Without a country in the locale, the United States.
        QCOMPARE(QABAddressBookController::defaultCountryCode(), QStringLiteral("us"));
        QCOMPARE(defaults()->stringForKey(QStringLiteral("DefaultAddressCountryCode")), QStringLiteral("us"));
        // The pop-up lists the country table's names in the order of their codes.
        auto *countries = pane()->preferencesClientView()->findChild<QComboBox *>();
        QVERIFY(countries->count() > 100);
        QVERIFY(countries->itemData(0).toString() < countries->itemData(1).toString());
    }

    void loadShowsTheSettings()
    {
        defaults()->setIntegerForKey(1, QStringLiteral("FullNameOrder"));
        defaults()->setObjectForKey(QStringLiteral("fr"), QStringLiteral("DefaultAddressCountryCode"));
        defaults()->setIntegerForKey(1, QStringLiteral("DesktopSingleFile"));
        defaults()->setBoolForKey(false, QStringLiteral("ExportNotes"));
        defaults()->setBoolForKey(true, QStringLiteral("Autofill"));
        // The values go into the store first; loadPreferences then carries them to the controls.
        pane()->loadPreferences();
        const QList<QRadioButton *> choices = radios();
        QCOMPARE(choices.size(), 4);
        QVERIFY(choices.at(1)->isChecked()); // last name first
        QVERIFY(choices.at(3)->isChecked()); // one file per contact
        QCOMPARE(pane()->selectedCountryCode(), QStringLiteral("fr"));
        QVERIFY(!switches().at(0)->isChecked());
        QVERIFY(switches().at(1)->isChecked());
    }

    void saveWritesTheControls()
    {
        radios().at(0)->setChecked(true);
        // setChecked emits no clicked signal, so savePreferences leaves DesktopSingleFile at the 1
        // stored by the load test.
        radios().at(2)->setChecked(true); // written only by its own action
        switches().at(0)->setChecked(true);
        switches().at(1)->setChecked(false);
        pane()->savePreferences();
        QCOMPARE(defaults()->integerForKey(QStringLiteral("FullNameOrder")), 0);
        QCOMPARE(defaults()->stringForKey(QStringLiteral("DefaultAddressCountryCode")), QStringLiteral("fr"));
        QVERIFY(defaults()->boolForKey(QStringLiteral("ExportNotes")));
        QVERIFY(!defaults()->boolForKey(QStringLiteral("Autofill")));
        QCOMPARE(defaults()->integerForKey(QStringLiteral("DesktopSingleFile")), 1);
        // The button is already checked here, but click still emits clicked, and that is what
        // writes the 0.
        radios().at(2)->click();
        QCOMPARE(defaults()->integerForKey(QStringLiteral("DesktopSingleFile")), 0);
        // The box was cleared above, so this click turns it on and stores true without a save.
        switches().at(1)->click();
        QVERIFY(defaults()->boolForKey(QStringLiteral("Autofill")));
    }

    void defaultsChangeOnlyTheControls()
    {
        radios().at(1)->click(); // stored at once
        QCOMPARE(defaults()->integerForKey(QStringLiteral("FullNameOrder")), 1);
        // Only the controls go back: the pane shows "us" and first name first while the store
        // keeps "fr" and 1. savePreferences below then writes "us" and 0.
        pane()->defaultsActivated(nullptr);
        QCOMPARE(pane()->selectedCountryCode(), QStringLiteral("us"));
        QVERIFY(radios().at(0)->isChecked());
        QCOMPARE(defaults()->integerForKey(QStringLiteral("FullNameOrder")), 1);
        QCOMPARE(defaults()->stringForKey(QStringLiteral("DefaultAddressCountryCode")), QStringLiteral("fr"));
        pane()->savePreferences();
        QCOMPARE(defaults()->integerForKey(QStringLiteral("FullNameOrder")), 0);
        QCOMPARE(defaults()->stringForKey(QStringLiteral("DefaultAddressCountryCode")), QStringLiteral("us"));
    }

    void screenshot()
    {
        QWidget *view = pane()->preferencesClientView();
        view->resize(520, 260);
        view->show();
        // Waits until the window system shows the view, so that the grab is of a laid-out pane.
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        QVERIFY(view->grab().toImage().save(QStringLiteral(SCREENSHOT_DIR "/contacts-pane.png")));
    }
};

// The .moc include that follows is needed because a Q_OBJECT class is declared in a .cpp file;
// without it the class's meta-object code would be missing at link time.
CW_TEST_MAIN(tst_ContactsPane)
#include "tst_ContactsPane.moc"

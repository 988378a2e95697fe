// The Actions pane over a recording contacts mode.
#include "Contracts/ClassNames.h"
#include "Kits/QuillPrefKit/QABPreferencesProtocol.h"
#include "Modules/Actions/QABActionsController.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"
#include "RecordingController.h"
#include "TestMain.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>

#include <memory>

namespace {

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

// DoubleClickKeys followed by FieldKeys has the same order as popUps(), and several tests pair the
// two by position. MailActionIndex, for instance, is at 3 + 1 = 4, where popUps() has
// emailActionPopUpButton. A new key must go to the same place in both.
const QStringList DoubleClickKeys{"ContactDoubleActionIndex", "TaskDoubleActionIndex", "CommunicationDoubleActionIndex"};
const QStringList FieldKeys{"PhoneActionIndex", "MailActionIndex",  "AddressActionIndex", "AIMActionIndex",
                            "ChatActionIndex",  "URLActionIndex",   "DateActionIndex"};

// What the user does: picks an item, which the pop-up announces as activated.
void pick(QComboBox *popUp, int index)
{
    // setCurrentIndex() alone does not emit activated(), which Qt keeps for choices made by the
    // user, so the signal is sent by hand. It is sent even when the index stays the same, as it is
    // when a user picks the current item again.
    popUp->setCurrentIndex(index);
    emit popUp->activated(index);
}

} // namespace

class TestQABActionsController : public QObject
{
    Q_OBJECT

private:
    // A pane of the test's own, apart from sharedInstance(), so each test can start from a newly
    // built one. It is null until makePane() runs, and ui() and popUps() dereference it.
    std::unique_ptr<QABActionsController> pane;

    const Actions &ui() const { return pane->outlets(); }

    QList<QComboBox *> popUps() const
    {
        // The outlets are read at each call, so the list follows the view when it is rebuilt.
        // Pointers kept from an earlier call do not.
        return {ui().doubleClickActionPopupButton, ui().doubleClickTaskActionPopupButton,
                ui().doubleClickComActionPopupButton, ui().phoneActionPopUpButton, ui().emailActionPopUpButton,
                ui().addressActionPopUpButton, ui().aimActionPopUpButton, ui().chatActionPopUpButton,
                ui().webActionPopUpButton, ui().dateActionPopUpButton};
    }

    // Stored values must be set before this call, because setupPreferences() fills the pop-ups
    // from them. It also sends the contact double-click action to the address book controller, so
    // tests that look at later messages clear the journal afterwards.
    void makePane()
    {
        pane = std::make_unique<QABActionsController>();
        pane->setupPreferences();
    }

    // Gives the number alone; where a test must know that nothing was stored, it asks
    // objectForKey().isValid() instead.
    static qint64 stored(const QString &key) { return defaults()->integerForKey(key); }

private slots:
    void initTestCase() { RecordingController::registerAs(QLatin1String(ClassName::QABAddressBookController)); }

    void cleanupTestCase() { RecordingController::unregisterAll(); }

    void init()
    {
        // The defaults outlive a test function, and init() runs before each data row too, so a
        // value left by one row would otherwise show up in the next.
        for (const QString &key : DoubleClickKeys + FieldKeys)
            defaults()->removeObjectForKey(key);
        RecordingController::journal.clear();
    }

    void cleanup() { pane.reset(); }

    void registeredAsAPaneOfTheGeneralCategory()
    {
        auto *registered = ClassRegistry::find<QABPreferencesProtocol>(ClassName::QABActionsController);
        QVERIFY(registered);
        QCOMPARE(registered, static_cast<QABPreferencesProtocol *>(QABActionsController::sharedInstance()));
        makePane();
        QCOMPARE(pane->iconbarPrefItem().identifier(), QStringLiteral("Actions"));
        QCOMPARE(pane->iconbarPrefItem().title(), QStringLiteral("Actions"));
        QCOMPARE(pane->iconbarPrefItem().categoryName(), QStringLiteral("General"));
        QVERIFY(!pane->iconbarPrefItem().image().isNull());
        QCOMPARE(pane->preferencesClientView(), ui().actionsView);
        QVERIFY(!pane->helpURL().isValid());
    }

    void nothingStoredShowsFirstItemsAndEdits()
    {
        makePane();
        for (QComboBox *popUp : popUps())
            QCOMPARE(popUp->currentIndex(), 0);
        // Item 0 of the contact pop-up stands for "edit". Setting up the pane applies that action
        // once, even with nothing stored.
        QCOMPARE(RecordingController::journal, QStringList{"QABAddressBookController.setDoubleAction(edit)"});
        for (const QString &key : DoubleClickKeys + FieldKeys)
            QVERIFY(!defaults()->objectForKey(key).isValid()); // showing stores nothing
    }

    void storedChoicesShown()
    {
        // Only the contact value is 2, which separates its pop-up from the others and selects
        // openInSeparateWindow. The nine values of 1 cannot tell the other pop-ups apart;
        // fieldPicksStoredBeforeAnySave() does that for the fields, one key at a time.
        const QList<qint64> values{2, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        const QStringList keys = DoubleClickKeys + FieldKeys;
        for (int i = 0; i < keys.size(); ++i)
            defaults()->setIntegerForKey(values.at(i), keys.at(i));
        makePane();
        for (int i = 0; i < popUps().size(); ++i)
            QCOMPARE(popUps().at(i)->currentIndex(), int(values.at(i)));
        QCOMPARE(RecordingController::journal,
                 QStringList{"QABAddressBookController.setDoubleAction(openInSeparateWindow)"});
    }

    void unknownIndexShowsFirstItemAndStays_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("value");
        QTest::newRow("contact beyond") << "ContactDoubleActionIndex" << qint64(7);
        QTest::newRow("task negative") << "TaskDoubleActionIndex" << qint64(-1);
        // The e-mail pop-up has two items, so 2 is the first index past its end.
        QTest::newRow("e-mail beyond") << "MailActionIndex" << qint64(2);
    }

    void unknownIndexShowsFirstItemAndStays()
    {
        QFETCH(QString, key);
        QFETCH(qint64, value);
        defaults()->setIntegerForKey(value, key);
        makePane();
        for (QComboBox *popUp : popUps())
            QCOMPARE(popUp->currentIndex(), 0);
        QCOMPARE(stored(key), value);
        // A pick in another pop-up followed by a save must not write the first item, which is
        // merely shown, over the unknown value. With 7 stored for contacts, the pop-up shows 0 and
        // the key still holds 7.
        pick(ui().phoneActionPopUpButton, 1);
        pane->savePreferences();
        QCOMPARE(stored(key), value); // until the user chooses in that pop-up
        auto *button = popUps().at((DoubleClickKeys + FieldKeys).indexOf(key));
        // The pop-up already shows item 0, so its index does not change here; activated() alone
        // tells the pane that the user chose it, and the save then replaces the unknown value with
        // 0.
        pick(button, 0);
        pane->savePreferences();
        QCOMPARE(stored(key), 0);
    }

    void contactDoubleClickSavedAndAppliedAtOnce()
    {
        makePane();
        // Drops the setDoubleAction(edit) that makePane() caused, so the checks below see only
        // what the picks and the save send.
        RecordingController::journal.clear();
        pick(ui().doubleClickActionPopupButton, 2);
        pick(ui().doubleClickTaskActionPopupButton, 1);
        pick(ui().doubleClickComActionPopupButton, 1);
        QVERIFY(RecordingController::journal.isEmpty());
        for (const QString &key : DoubleClickKeys)
            QVERIFY(!defaults()->objectForKey(key).isValid()); // waiting for the save
        pane->savePreferences();
        QCOMPARE(stored(QStringLiteral("ContactDoubleActionIndex")), 2);
        QCOMPARE(stored(QStringLiteral("TaskDoubleActionIndex")), 1);
        QCOMPARE(stored(QStringLiteral("CommunicationDoubleActionIndex")), 1);
        // The value must be stored as a 64-bit integer; reading it with integerForKey() would not
        // show its type.
        QCOMPARE(defaults()->objectForKey(QStringLiteral("ContactDoubleActionIndex")).typeId(), QMetaType::LongLong);
        // Three double-click choices are saved but one message is sent: only the contact action
        // goes to the address book controller.
        QCOMPARE(RecordingController::journal,
                 QStringList{"QABAddressBookController.setDoubleAction(openInSeparateWindow)"});
    }

    void fieldPicksStoredBeforeAnySave_data()
    {
        QTest::addColumn<QString>("popUp");
        QTest::addColumn<QString>("key");
        QTest::newRow("phone") << "phoneActionPopUpButton" << "PhoneActionIndex";
        QTest::newRow("e-mail") << "emailActionPopUpButton" << "MailActionIndex";
        QTest::newRow("address") << "addressActionPopUpButton" << "AddressActionIndex";
        QTest::newRow("instant messaging") << "aimActionPopUpButton" << "AIMActionIndex";
        QTest::newRow("chat") << "chatActionPopUpButton" << "ChatActionIndex";
        QTest::newRow("web") << "webActionPopUpButton" << "URLActionIndex";
        QTest::newRow("date") << "dateActionPopUpButton" << "DateActionIndex";
    }

    void fieldPicksStoredBeforeAnySave()
    {
        QFETCH(QString, popUp);
        QFETCH(QString, key);
        makePane();
        // The pop-up is looked up by its object name, which must equal the name of its outlet.
        auto *button = ui().actionsView->findChild<QComboBox *>(popUp);
        QVERIFY(button);
        pick(button, 1);
        QCOMPARE(stored(key), 1);
        // A pop-up connected to a second key, or to the wrong one, would leave a value here.
        for (const QString &other : DoubleClickKeys + FieldKeys)
            if (other != key)
                QVERIFY(!defaults()->objectForKey(other).isValid());
    }

    void defaultsThenSave()
    {
        const QStringList keys = DoubleClickKeys + FieldKeys;
        // Starts from 1 everywhere, so a reset to 0 can be told from a value that was never
        // touched.
        for (const QString &key : keys)
            defaults()->setIntegerForKey(1, key);
        makePane();
        RecordingController::journal.clear();
        pane->defaultsActivated(nullptr);
        for (QComboBox *popUp : popUps())
            QCOMPARE(popUp->currentIndex(), 0);
        for (const QString &key : FieldKeys)
            QCOMPARE(stored(key), 0); // stored at once, as their picks are
        for (const QString &key : DoubleClickKeys)
            QCOMPARE(stored(key), 1); // waiting for the save
        QVERIFY(RecordingController::journal.isEmpty());
        pane->savePreferences();
        for (const QString &key : keys)
            QCOMPARE(stored(key), 0);
        QCOMPARE(RecordingController::journal, QStringList{"QABAddressBookController.setDoubleAction(edit)"});
    }

    void viewRebuiltOnceTheWindowDeletedIt()
    {
        defaults()->setIntegerForKey(1, QStringLiteral("MailActionIndex"));
        makePane();
        // From here the pane outlives its view. Saving must cope with that, and
        // preferencesClientView() has to build a new view, fill it from the stored values and
        // connect its pop-ups again; the pick at the end checks the connection.
        delete ui().actionsView; // the preferences window went with it
        pane->savePreferences(); // nothing to save from
        QWidget *view = pane->preferencesClientView();
        QVERIFY(view);
        QCOMPARE(ui().actionsView, view);
        QCOMPARE(ui().emailActionPopUpButton->currentIndex(), 1);
        pick(ui().emailActionPopUpButton, 0);
        QCOMPARE(stored(QStringLiteral("MailActionIndex")), 0);
    }

    void everyPopUpLabelledAndReachedWithTab()
    {
        makePane();
        const QList<QComboBox *> all = popUps();
        QSet<QComboBox *> unlabelled(all.cbegin(), all.cend());
        // A label whose buddy is missing or is no combo box gives null, which is not in the set,
        // so removing it changes nothing. What remains are the pop-ups without a label.
        for (QLabel *label : ui().actionsView->findChildren<QLabel *>())
            unlabelled.remove(qobject_cast<QComboBox *>(label->buddy()));
        QVERIFY(unlabelled.isEmpty());
        // The Tab key goes through them in the order shown.
        ui().actionsView->show();
        QWidget *focus = all.first();
        for (QComboBox *popUp : all) {
            QCOMPARE(focus, popUp);
            QVERIFY(!popUp->accessibleName().isEmpty());
            QVERIFY(popUp->focusPolicy() & Qt::TabFocus);
            QVERIFY(popUp->count() >= 2);
            // Steps over labels and other widgets that Tab does not stop at. The focus chain is a
            // ring, so the search after the last pop-up ends at some widget that takes Tab, at the
            // latest a pop-up again.
            focus = focus->nextInFocusChain();
            while (focus && !(focus->focusPolicy() & Qt::TabFocus))
                focus = focus->nextInFocusChain();
        }
    }

    void screenshot()
    {
        makePane();
        QWidget *view = ui().actionsView;
        // Makes the view at least 520 wide and leaves the height to the hint: a hint of 400 by 300
        // would give 520 by 300.
        view->resize(view->sizeHint().expandedTo(QSize(520, 0)));
        view->show();
        QDir().mkpath(QStringLiteral(SCREENSHOTS));
        QVERIFY(view->grab().save(QStringLiteral(SCREENSHOTS "/actions-pane.png")));
    }
};

CW_TEST_MAIN(TestQABActionsController)
#include "tst_QABActionsController.moc"

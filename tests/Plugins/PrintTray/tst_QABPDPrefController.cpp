/*
 * Drives the Print Tray preferences pane through its shared instance, its real widgets and the
 * standard user defaults, then reads back what was stored. A pane setting can live in three
 * places, the widget, the controller's own lists and the defaults, and the tests pin down which
 * action moves it from one to the next. Qt Test runs the slots in declaration order and nothing is
 * reset between them, so later tests build on the widgets and values that earlier ones left. The
 * system paper lookups near the end take plain input and stand apart from that chain.
 */
#include "Contracts/ClassNames.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"
#include "Plugins/PrintTray/PDSystemPaper.h"
#include "Plugins/PrintTray/QABPDPrefController.h"

#include "PrintTrayFakes.h"
#include "TestMain.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

namespace {

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

QABPDPrefController *pane()
{
    return QABPDPrefController::sharedInstance();
}

// Clicks the check box of an attribute row as a user does: the row's check state toggled.
void tick(QTableView *table, int row)
{
    const QModelIndex index = table->model()->index(row, 0);
    // The state is read before it is set, so a second call on the same row undoes the first.
    // contactTickOrder relies on this to untick Email.
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    table->model()->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

} // namespace

// Dependencies between the slots: firstOpening sets up the view whose outlets the others use,
// choosingExecutive must start without a stored DefaultPaperName, and saveAndLoad expects the
// paper from choosingExecutive and the orientation from controlsStoreAtOnce. Moving a slot can
// break another one.
class tst_QABPDPrefController : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: nothing is stored yet.
    void firstOpening()
    {
        // Both values go in before the setup, so the checks below can tell a setting that the
        // setup reads from one that it writes: "iso-a5" must surface as the paper A5, and font
        // index 1 must survive.
        defaults()->setObjectForKey(QStringLiteral("iso-a5"), QStringLiteral("DefaultPaperID"));
        defaults()->setIntegerForKey(1, QStringLiteral("IndexTaskFont"));
        QVERIFY(!defaults()->objectForKey(QStringLiteral("CleanPrintTray")).isValid());
        pane()->setupPreferences();
        const PrintTrayPane &p = pane()->outlets();
        // The setup stores the margins itself: 72 for left and right, 90 for top and bottom.
        for (const char *key : {"LeftMarginValue", "RightMarginValue"})
            QCOMPARE(defaults()->doubleForKey(QLatin1String(key)), 72.0);
        for (const char *key : {"TopMarginValue", "BottomMarginValue"})
            QCOMPARE(defaults()->doubleForKey(QLatin1String(key)), 90.0);
        // The number is shown without decimals, although it is stored as a double.
        QCOMPARE(p.leftMargeTextField->text(), QStringLiteral("72"));
        QCOMPARE(p.topMargeTextField->text(), QStringLiteral("90"));
        QCOMPARE(p.bottomMargePopupButton->currentText(), QStringLiteral("pts"));
        QCOMPARE(p.paperPopupButton->currentText(), QStringLiteral("A5")); // the system's paper
        QVERIFY(p.portraitButton->isChecked());
        QCOMPARE(p.fontTaskPopupButton->currentIndex(), 1); // not reset
        // Only the margins are stored; the keep-trays setting stays unstored.
        QVERIFY(!defaults()->objectForKey(QStringLiteral("CleanPrintTray")).isValid());
        QVERIFY(!defaults()->objectForKey(QStringLiteral("DefaultPaperName")).isValid());
        // The popup already shows "pts", yet no unit is stored until savePreferences runs, as
        // saveAndLoad shows.
        QVERIFY(!defaults()->objectForKey(QStringLiteral("LeftMarginUnit")).isValid());

        const QIcon none;
        QCOMPARE(pane()->iconbarPrefItem().identifier(), QStringLiteral("Print Tray"));
        QCOMPARE(pane()->iconbarPrefItem().title(), QStringLiteral("Print Tray"));
        QCOMPARE(pane()->iconbarPrefItem().categoryName(), QStringLiteral("General"));
        QVERIFY(!pane()->iconbarPrefItem().image().isNull());
        // The view handed to the preferences window is the very widget held in the outlets, not a
        // wrapper around it.
        QCOMPARE(pane()->preferencesClientView(), p.prefView);
    }

    void paperTable()
    {
        // Eight names give the indexes 0 to 7, which are the bounds that storedPaperIndex checks
        // against.
        QCOMPARE(QABPDPrefController::paperNames().size(), 8);
        QCOMPARE(QABPDPrefController::paperNames().at(7), QStringLiteral("Executive"));
        // Identifiers follow no single pattern: Executive maps to itself, while US Letter maps to
        // "na-letter". They have to be looked up, not built from the name.
        QCOMPARE(QABPDPrefController::paperDictionary().value("Executive").toString(), QStringLiteral("Executive"));
        QCOMPARE(QABPDPrefController::paperDictionary().value("US Letter").toString(), QStringLiteral("na-letter"));
        const PrintTrayPane &p = pane()->outlets();
        QStringList shown;
        for (int i = 0; i < p.paperPopupButton->count(); ++i)
            shown << p.paperPopupButton->itemText(i);
        // The popup must list the papers in table order, because the position chosen in it is what
        // goes into DefaultPaperIndex.
        QCOMPARE(shown, QABPDPrefController::paperNames());
    }

    void storedPaperIndex_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("index");
        // An invalid QVariant plays the missing value. It needs an answer of its own, -1, because
        // 0 is a real choice, the first paper.
        QTest::newRow("absent") << QVariant() << -1;
        QTest::newRow("first") << QVariant(0) << 0;
        QTest::newRow("Executive") << QVariant(7) << 7;
        // 8 is one past the last index, 7, so it counts as no choice and is not pulled back to
        // Executive.
        QTest::newRow("past the table") << QVariant(8) << -1;
        QTest::newRow("negative") << QVariant(-1) << -1;
    }

    void storedPaperIndex()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, index);
        defaults()->setObjectForKey(stored, QStringLiteral("DefaultPaperIndex"));
        QCOMPARE(QABPDPrefController::storedPaperIndex(), index);
    }

    void choosingExecutive()
    {
        // The last row of storedPaperIndex left -1 under this key.
        defaults()->removeObjectForKey(QStringLiteral("DefaultPaperIndex"));
        QComboBox *paper = pane()->outlets().paperPopupButton;
        paper->setFocus();
        // Starting at the first paper makes the End key a real change of choice, from 0 to 7,
        // whatever was selected before.
        paper->setCurrentIndex(0);
        QTest::keyClick(paper, Qt::Key_End); // the keyboard's way to the last paper
        QCOMPARE(paper->currentText(), QStringLiteral("Executive"));
        // The index is written as soon as the paper is chosen. The name follows at the next save,
        // which the two checks around savePreferences separate.
        QCOMPARE(defaults()->integerForKey(QStringLiteral("DefaultPaperIndex")), 7);
        QVERIFY(!defaults()->objectForKey(QStringLiteral("DefaultPaperName")).isValid());
        pane()->savePreferences();
        QCOMPARE(defaults()->stringForKey(QStringLiteral("DefaultPaperName")), QStringLiteral("Executive"));
    }

    void contactTickOrder()
    {
        // Empties the list first, so the order seen below comes from these ticks alone.
        pane()->cleanContactAttributesActivated(nullptr);
        QTableView *table = pane()->outlets().attributesContactTableView;
        QCOMPARE(table->model()->rowCount(), 13);
        // Row numbers in the attribute table; row 0 is the photo, which is stored differently and
        // has its own test.
        const int phone = 6, email = 7, company = 1;
        tick(table, phone);
        tick(table, email);
        tick(table, company);
        // The stored list keeps the order of ticking, not of the rows: Company is row 1 but was
        // ticked last, so it comes last. No save is needed for it to reach the defaults.
        QCOMPARE(defaults()->stringArrayForKey(QStringLiteral("PDDefaultContactProperties")),
                 (QStringList{"Phone", "Email", "Company"}));
        // Unticking from the middle takes out that one name and leaves the others in their order.
        tick(table, email);
        QCOMPARE(defaults()->stringArrayForKey(QStringLiteral("PDDefaultContactProperties")),
                 (QStringList{"Phone", "Company"}));
        // The check marks must agree with the shortened list, not just with the last click.
        QCOMPARE(table->model()->index(company, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(table->model()->index(email, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(table->model()->index(2, 0).data().toString(), QStringLiteral("Departement")); // its label key
    }

    void photoRowAndContactButtons()
    {
        pane()->cleanContactAttributesActivated(nullptr);
        // The clean button empties the list in memory only, so this save is what empties the
        // stored one. The isEmpty check after the "all" button depends on it.
        pane()->savePreferences();
        QTableView *table = pane()->outlets().attributesContactTableView;
        tick(table, 0);
        // The photo row sets a flag of its own and adds no name to the property list, neither the
        // stored one nor the one in memory.
        QVERIFY(defaults()->boolForKey(QStringLiteral("PDDefaultWithPhoto")));
        QVERIFY(!defaults()->stringArrayForKey(QStringLiteral("PDDefaultContactProperties")).contains("Photo"));
        QVERIFY(pane()->propertiesContactArray().isEmpty());

        // The buttons store the photo flag at once, the list only at the next save.
        pane()->cleanContactAttributesActivated(nullptr);
        QVERIFY(!defaults()->boolForKey(QStringLiteral("PDDefaultWithPhoto")));
        pane()->allContactAttributesActivated(nullptr);
        QVERIFY(defaults()->boolForKey(QStringLiteral("PDDefaultWithPhoto")));
        // Memory now holds the full list while the defaults still hold the empty one. The save
        // below closes that gap, and 13 names arrive.
        QCOMPARE(pane()->propertiesContactArray(), QABPDPrefController::contactAttributeNames());
        QVERIFY(defaults()->stringArrayForKey(QStringLiteral("PDDefaultContactProperties")).isEmpty());
        pane()->savePreferences();
        QCOMPARE(defaults()->stringArrayForKey(QStringLiteral("PDDefaultContactProperties")).size(), 13);
    }

    void taskRowsByKeyboard()
    {
        pane()->cleanTaskAttributesActivated(nullptr);
        QTableView *table = pane()->outlets().attributesTaskTableView;
        QCOMPARE(table->model()->rowCount(), 9);
        table->setFocus();
        // Row 5 is DUE and row 0 is SUMMARY, so going down the table backwards shows that the tick
        // order is kept for tasks too.
        table->setCurrentIndex(table->model()->index(5, 0));
        QTest::keyClick(table, Qt::Key_Space);
        table->setCurrentIndex(table->model()->index(0, 0));
        QTest::keyClick(table, Qt::Key_Space);
        QCOMPARE(defaults()->stringArrayForKey(QStringLiteral("PDDefaultTaskProperties")), (QStringList{"DUE", "SUMMARY"}));
        // Row 0 is still current, so this second press unticks SUMMARY and DUE remains.
        QTest::keyClick(table, Qt::Key_Space);
        QCOMPARE(defaults()->stringArrayForKey(QStringLiteral("PDDefaultTaskProperties")), QStringList{"DUE"});

        pane()->allTaskAttributesActivated(nullptr);
        // Ticking everything at once gives the row order: DUE, ticked first a moment ago, now
        // stands sixth.
        QCOMPARE(pane()->propertiesTaskArray(),
                 (QStringList{"SUMMARY", "PRIORITY", "URL", "PERCENT-COMPLETE", "DTSTART", "DUE", "COMPLETED",
                              "X-CONTACT-ID", "DESCRIPTION"}));
    }

    void controlsStoreAtOnce()
    {
        const PrintTrayPane &p = pane()->outlets();
        // Cleared first, so that the click must end in the checked state. setChecked does not emit
        // clicked, so it is the click that stands for the user.
        p.clearButton->setChecked(false);
        p.clearButton->click();
        QVERIFY(defaults()->boolForKey(QStringLiteral("CleanPrintTray")));
        p.setupButton->setFocus();
        QTest::keyClick(p.setupButton, Qt::Key_Space);
        QVERIFY(defaults()->boolForKey(QStringLiteral("PrintNowWithPrintTray")));
        p.landscapeButton->click();
        // Landscape is stored as 1; portrait was the choice shown at the first opening.
        QCOMPARE(defaults()->integerForKey(QStringLiteral("DefaultPaperOrientation")), 1);
        p.verticalCenterButton->click();
        // The starting state of this box is not set here, so the stored value is compared with
        // whatever the click left.
        QCOMPARE(defaults()->boolForKey(QStringLiteral("PrintVerticallyCentered")), p.verticalCenterButton->isChecked());
        p.styleContactPopupButton->setFocus();
        p.styleContactPopupButton->setCurrentIndex(0);
        // One step down from index 0 must store 1.
        QTest::keyClick(p.styleContactPopupButton, Qt::Key_Down);
        QCOMPARE(defaults()->integerForKey(QStringLiteral("IndexContactStyle")), 1);
    }

    void saveAndLoad()
    {
        const PrintTrayPane &p = pane()->outlets();
        p.leftMargeTextField->setText(QStringLiteral("2.5"));
        // The unit popups hold pts, cm and inches at 0, 1 and 2. Left gets cm and top gets inches,
        // so a mix-up between the margins would show.
        p.leftMargePopupButton->setCurrentIndex(1);
        p.topMargePopupButton->setCurrentIndex(2);
        p.actionPopupButton->setCurrentIndex(1);
        pane()->savePreferences();
        QCOMPARE(defaults()->doubleForKey(QStringLiteral("LeftMarginValue")), 2.5);
        QCOMPARE(defaults()->stringForKey(QStringLiteral("LeftMarginUnit")), QStringLiteral("cm"));
        QCOMPARE(defaults()->stringForKey(QStringLiteral("TopMarginUnit")), QStringLiteral("inches"));
        QCOMPARE(defaults()->integerForKey(QStringLiteral("PrintTrayActionIndex")), 1);

        // The defaults button puts the popup back to pts but stores no unit. Loading afterwards
        // therefore pairs the fresh margin of 72 with the cm saved above.
        pane()->defaultsActivated(nullptr);
        QCOMPARE(p.leftMargePopupButton->currentText(), QStringLiteral("pts"));
        pane()->loadPreferences();
        QCOMPARE(p.leftMargeTextField->text(), QStringLiteral("72")); // the defaults stored the value
        QCOMPARE(p.leftMargePopupButton->currentText(), QStringLiteral("cm"));
        // Executive and landscape were stored by earlier tests, and the defaults button did not
        // overwrite them in the store.
        QCOMPARE(p.paperPopupButton->currentText(), QStringLiteral("Executive"));
        QVERIFY(p.landscapeButton->isChecked());
        QCOMPARE(p.actionPopupButton->currentIndex(), 1);
    }

    void bothTraysRefreshedAfterSave()
    {
        // Declared before the two recorders because both write to it through its address.
        QStringList journal;
        RecordingTrayPrinting contacts(QStringLiteral("QABPDController"), &journal);
        RecordingTrayPrinting tasks(QStringLiteral("QABPDTaskController"), &journal);
        pane()->savePreferences(); // absent trays: nothing happens
        ClassRegistry::registerObject<RecordingTrayPrinting, TrayPrinting>(QLatin1String(ClassName::QABPDController), &contacts);
        ClassRegistry::registerObject<RecordingTrayPrinting, TrayPrinting>(QLatin1String(ClassName::QABPDTaskController), &tasks);
        pane()->savePreferences();
        // Contacts come before tasks, and for each tray the print info is updated before the
        // preview. Four entries also show that the first save, made before the trays were
        // registered, left nothing behind.
        QCOMPARE(journal, (QStringList{"QABPDController.updatePrintInfo", "QABPDController.updatePreview",
                                       "QABPDTaskController.updatePrintInfo", "QABPDTaskController.updatePreview"}));
        // The recorders live on this function's stack, so their addresses must leave the registry
        // before it returns.
        ClassRegistry::unregisterClass(QLatin1String(ClassName::QABPDController));
        ClassRegistry::unregisterClass(QLatin1String(ClassName::QABPDTaskController));
    }

    void systemPaperFromPageSizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("identifier");
        // The page size travels through the table as an int and is cast back to the enum in the
        // test.
        QTest::newRow("Letter") << int(QPageSize::Letter) << "na-letter";
        QTest::newRow("Legal") << int(QPageSize::Legal) << "na-legal";
        QTest::newRow("A4") << int(QPageSize::A4) << "iso-a4";
        QTest::newRow("A5") << int(QPageSize::A5) << "iso-a5";
        QTest::newRow("Folio") << int(QPageSize::Folio) << "folio";
        QTest::newRow("Ledger") << int(QPageSize::Ledger) << "ledger";
        QTest::newRow("Tabloid") << int(QPageSize::Tabloid) << "tabloid";
        QTest::newRow("Executive") << int(QPageSize::Executive) << "Executive";
        // A size without an entry gives an empty identifier, not the nearest paper.
        QTest::newRow("B5, not in the table") << int(QPageSize::B5) << "";
    }

    void systemPaperFromPageSizes()
    {
        QFETCH(int, size);
        QFETCH(QString, identifier);
        QCOMPARE(PDSystemPaper::paperIDForPageSize(QPageSize::PageSizeId(size)), identifier);
    }

    void systemPaperFromPapersizeFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("identifier");
        QTest::newRow("a4") << "a4\n" << "iso-a4";
        // Comment lines, blank lines, surrounding spaces and a trailing comment are all dropped,
        // so "  letter  # US" is read as letter.
        QTest::newRow("letter with comments") << "# set by the installer\n\n  letter  # US\n" << "na-letter";
        // Case does not matter, and neither does a missing line end.
        QTest::newRow("upper case") << "A5" << "iso-a5";
        QTest::newRow("11x17") << "11x17\n" << "tabloid";
        QTest::newRow("executive") << "executive\n" << "Executive";
        // A real paper name that the table lacks is answered like an empty file, with an empty
        // identifier.
        QTest::newRow("b5") << "b5\n" << "";
        QTest::newRow("only comments") << "# nothing\n" << "";
        QTest::newRow("empty") << "" << "";
    }

    void systemPaperFromPapersizeFile()
    {
        QFETCH(QString, text);
        QFETCH(QString, identifier);
        QCOMPARE(PDSystemPaper::paperIDForPapersizeText(text), identifier);
    }

    void screenshot()
    {
        QWidget *view = pane()->preferencesClientView();
        view->resize(560, 420);
        view->show();
        auto *tabs = view->findChild<QTabWidget *>();
        QVERIFY(tabs);
        // SCREENSHOTS has to be a string literal, because QStringLiteral joins it with the file
        // name at compile time.
        QVERIFY(QDir().mkpath(QStringLiteral(SCREENSHOTS)));
        // One file name for each tab, in tab order. The loop runs over the tabs, so a new tab
        // needs a name here as well.
        const char *names[] = {"trays", "page-setup", "contacts", "tasks"};
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            const QString path = QStringLiteral(SCREENSHOTS "/print-tray-pane-%1.png").arg(QLatin1String(names[i]));
            QVERIFY(view->grab().save(path));
        }
    }

    // Runs last: the preferences window deletes the view it took with itself.
    void viewDeletedWithTheWindow()
    {
        delete pane()->preferencesClientView();
        // The controller must notice the deletion and report null instead of keeping a stale
        // pointer.
        QVERIFY(!pane()->preferencesClientView());
        // These three calls run while no widgets exist and must get by without them.
        pane()->loadPreferences();
        pane()->defaultsActivated(nullptr);
        pane()->allTaskAttributesActivated(nullptr);
        pane()->setupPreferences();
        QVERIFY(pane()->preferencesClientView());
        // Row 8 is the last of the nine task rows. Its tick was made while there was no view, so
        // it shows that the controller keeps the list itself and the rebuilt table reads it. The
        // outlets are fetched anew because the old widgets are gone.
        QCOMPARE(pane()->outlets().attributesTaskTableView->model()->index(8, 0).data(Qt::CheckStateRole).toInt(),
                 int(Qt::Checked));
    }
};

CW_TEST_MAIN(tst_QABPDPrefController)
#include "tst_QABPDPrefController.moc"

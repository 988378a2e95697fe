// The Categories pane offscreen, by mouse and keyboard: adding through the sheet, renaming in
// place, kinds, colours, removing, defaults and the coloured-text box. Screenshots of the pane
// and of the add sheet go to SCREENSHOTS.
#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Modules/Categories/LabelPane.h"
#include "Modules/Categories/QABLabelController.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "TestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace {

// The shell as the pane sees it: counts redraws of the main window.
class FakeShell : public QObject, public MainWindowController, public PreferencesOpener
{
    Q_OBJECT
public:
    // Nothing sets this back between tests, and the shell lives as long as the test object. The
    // count of exactly 1 in defaultsAndColouredText therefore also needs every earlier test to
    // leave the main window alone.
    int redraws = 0;
    QList<QABPreferencesProtocol *> opened;
    QABMainWindow *mainWindow() const override { return nullptr; }
    QLineEdit *searchTextField() const override { return nullptr; }
    void tintin(const QString &) override {}
    void resetSearch() override {}
    void enableSearchTextField() override {}
    void findActivated(QObject *) override {}
    void disableSearchTextField() override {}
    void reloadMainWindow() override { ++redraws; }
    void displayBadgeWithNumber(const QString &) override {}
    // Keeps only the pointer, which dangles once cleanup destroys the controller, so compare it
    // within the same test and don't follow it later.
    void openPrefWithClient(QABPreferencesProtocol *client) override { opened.append(client); }
};

QString labelsPath()
{
    return Paths::dataFile(QStringLiteral("labels.plist"));
}

// A failed check in here marks the test as failed but returns only from this helper, so the
// calling test runs on.
void saveScreenshot(QWidget *widget, const QString &name)
{
    QDir().mkpath(QStringLiteral(SCREENSHOTS));
    const QImage shot = widget->grab().toImage();
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(QStringLiteral(SCREENSHOTS "/%1.png").arg(name)));
}

} // namespace

// QtTest runs init before and cleanup after each private slot, so each test gets its own
// controller and pane and starts from the six default categories. Only the shell is shared by all
// of them.
class tst_CategoriesPane : public QObject
{
    Q_OBJECT

    std::unique_ptr<QABLabelController> controller;
    // Borrowed from the controller; it is valid from init until cleanup resets the controller.
    LabelPane *pane = nullptr;
    FakeShell shell;

    QTKTableView *table() const { return pane->categoryTableView; }
    // Reads the name column in row order, so comparing with a list checks the sorting as well as
    // the contents.
    QStringList names() const
    {
        QStringList shown;
        for (int row = 0; row < table()->model()->rowCount(); ++row)
            shown.append(table()->model()->index(row, 1).data().toString());
        return shown;
    }
    // Gives -1 for a name that isn't shown. Look the row up again after a rename, an addition or a
    // removal, because the rows move.
    int rowOf(const QString &name) const { return int(names().indexOf(name)); }
    // The rectangle is in viewport coordinates, which is why the tests send their mouse clicks to
    // the table's viewport and not to the table.
    QRect cell(int row, int column) const { return table()->visualRect(table()->model()->index(row, column)); }
    // An empty string stands for no selection and for several selected rows alike.
    QString selectedName() const
    {
        const QModelIndexList rows = table()->selectionModel()->selectedRows(1);
        return rows.size() == 1 ? rows.first().data().toString() : QString();
    }
    void openSheet()
    {
        QTest::mouseClick(pane->addCategoryButton, Qt::LeftButton);
        QVERIFY(pane->addView->isVisible());
    }
    // Searches afresh on each call, so null means that no alert exists under the sheet at that
    // moment.
    QMessageBox *alert() const { return pane->addView->findChild<QMessageBox *>(); }

private slots:
    void init()
    {
        // The stored files and the coloured-text setting go before the controller is made;
        // otherwise changes saved by an earlier test could carry over into this one.
        QFile::remove(labelsPath());
        QFile::remove(Paths::dataFile(QStringLiteral("labelsProperties.plist")));
        UserDefaults::standardUserDefaults()->removeObjectForKey(QABLabelController::ColorTextKey);
        // Registered before the controller is built and unregistered after it is destroyed, so the
        // shell can be found during the controller's whole life.
        ClassRegistry::registerObject<FakeShell, MainWindowController, PreferencesOpener>(ClassName::QABController, &shell);
        controller = std::make_unique<QABLabelController>();
        controller->waitForImageBuild();
        controller->setupPreferences();
        pane = controller->pane();
        QWidget *view = controller->preferencesClientView();
        QCOMPARE(view, pane->prefView.data());
        view->resize(560, 320);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
    }
    void cleanup()
    {
        controller.reset();
        ClassRegistry::unregisterClass(ClassName::QABController);
    }

    void paneShowsTheCategories()
    {
        QCOMPARE(names(), (QStringList{"Customers", "Family", "Friends", "Private", "Suppliers", "Work"}));
        // The other tests address columns by these positions: 0 is the colour, 1 the name, 2
        // contacts and 5 records.
        const QStringList identifiers{"CATEG_COLOR", "CATEG_TITLE", "CATEG_CONTACT", "CATEG_GROUP", "CATEG_TASK", "CATEG_RECORD"};
        for (int column = 0; column < identifiers.size(); ++column)
            QCOMPARE(table()->identifierOfColumn(column), identifiers[column]);
        QCOMPARE(controller->iconbarPrefItem().identifier(), QString("CategoriesId"));
        QCOMPARE(controller->iconbarPrefItem().categoryName(), QString("Interface"));
        QCOMPARE(controller->iconbarPrefItem().title(), QString("Categories"));
        // Measured with the view at the 560 by 320 size given in init; changing that size may
        // change this figure.
        QCOMPARE(table()->columnWidth(1), 373);
        saveScreenshot(pane->prefView, QStringLiteral("categories-pane"));
    }

    void addThroughTheSheet()
    {
        openSheet();
        QCOMPARE(pane->addTitleComboBox->currentText(), QString("Work"));
        QVERIFY(pane->addButtonOK->isEnabled());
        QVERIFY(pane->addContactSwitch->isChecked() && pane->addRecordSwitch->isChecked());
        QCOMPARE(pane->addView->focusWidget(), pane->addTitleComboBox.data());
        saveScreenshot(pane->addView, QStringLiteral("categories-add-sheet"));

        // An empty name cannot be confirmed.
        pane->addTitleComboBox->lineEdit()->clear();
        QVERIFY(!pane->addButtonOK->isEnabled());

        // The exact name exists: the alert, and the sheet stays.
        QTest::keyClicks(pane->addTitleComboBox->lineEdit(), "Work");
        QVERIFY(pane->addButtonOK->isEnabled());
        // The click has to return while the alert is still open, so the alert must not run a
        // blocking loop of its own; the lines below could not reach it otherwise.
        QTest::mouseClick(pane->addButtonOK, Qt::LeftButton);
        QVERIFY(alert());
        QCOMPARE(alert()->text(), QString("Name Already Used"));
        QCOMPARE(alert()->informativeText(), QString("This name already exists, please find another name for this category."));
        alert()->button(QMessageBox::Ok) ? alert()->button(QMessageBox::Ok)->click() : alert()->buttons().first()->click();
        // The alert may be deleted only once the event loop runs, hence the retrying check.
        QTRY_VERIFY(!alert());
        QVERIFY(pane->addView->isVisible());
        QCOMPARE(names().size(), 6);

        // Another case is another name; the new row is selected after the sort.
        pane->addTitleComboBox->lineEdit()->clear();
        // Typing inserts into the field, so the refused "Work" had to be cleared first.
        QTest::keyClicks(pane->addTitleComboBox->lineEdit(), "work");
        QTest::mouseClick(pane->addButtonOK, Qt::LeftButton);
        QVERIFY(!pane->addView->isVisible());
        QCOMPARE(names().size(), 7);
        QCOMPARE(selectedName(), QString("work"));
        const QString key = controller->keyForName("work");
        // All four kinds are ticked when the sheet opens, and each holds one bit: 1 + 2 + 4 + 8 =
        // 15.
        QCOMPARE(controller->maskForKey(key), 15);
        QCOMPARE(controller->colorForKey(key), QColor(Qt::blue));

        // No kind: the mask "0", listed by no query.
        openSheet();
        pane->addTitleComboBox->lineEdit()->clear();
        QTest::keyClicks(pane->addTitleComboBox->lineEdit(), "Nothing");
        // Space flips a box, so reaching the mask 0 also shows that the sheet reopened with all
        // four ticked.
        for (QCheckBox *box : {pane->addContactSwitch, pane->addGroupSwitch, pane->addTaskSwitch, pane->addRecordSwitch})
            QTest::keyClick(box, Qt::Key_Space);
        QTest::keyClick(pane->addTitleComboBox->lineEdit(), Qt::Key_Return);
        QVERIFY(!pane->addView->isVisible());
        const QString none = controller->keyForName("Nothing");
        QVERIFY(!none.isEmpty());
        // The check below reads the file on disk, so the change has to be written out first.
        controller->savePreferences();
        const QVariantMap stored = PropertyList::readDictionary(labelsPath()).value();
        QCOMPARE(stored.value("LabelRepresents").toMap().value(none).toString(), QString("0"));
        for (const QStringList &keys : {controller->getContactKeys(), controller->getGroupKeys(), controller->getTaskKeys(),
                                        controller->getRecordKeys()})
            QVERIFY(!keys.contains(none));

        // Cancel adds nothing.
        openSheet();
        QTest::mouseClick(pane->addButtonCancel, Qt::LeftButton);
        QVERIFY(!pane->addView->isVisible());
        // Six defaults plus "work" and "Nothing" make eight.
        QCOMPARE(names().size(), 8);
    }

    void renameInPlace()
    {
        // F2 on the selected row edits its name in the combo box.
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cell(rowOf("Family"), 1).center());
        QTest::keyClick(table(), Qt::Key_F2);
        // The editor exists as a child of the viewport only while a cell is being edited.
        auto *editor = table()->viewport()->findChild<QComboBox *>();
        QVERIFY(editor);
        QCOMPARE(editor->currentText(), QString("Family"));
        QCOMPARE(editor->count(), 9);
        editor->lineEdit()->selectAll();
        QTest::keyClicks(editor->lineEdit(), "Friends");
        QTest::keyClick(editor->lineEdit(), Qt::Key_Return);
        // "Friends" is taken, so the edited row gets " copy" added while the existing row keeps
        // its name. The retry allows for work left to the event loop.
        QTRY_COMPARE(names(), (QStringList{"Customers", "Friends", "Friends copy", "Private", "Suppliers", "Work"}));
        QTRY_COMPARE(selectedName(), QString("Friends copy"));

        QAbstractItemModel *model = table()->model();
        // Both "Friends" and "Friends copy" are taken by now, so the suffix is added twice.
        QVERIFY(model->setData(model->index(rowOf("Work"), 1), "Friends"));
        QVERIFY(names().contains("Friends copy copy"));
        QTRY_COMPARE(selectedName(), QString("Friends copy copy"));
        // A category doesn't clash with itself: giving it its present name adds no suffix.
        QVERIFY(model->setData(model->index(rowOf("Private"), 1), "Private"));
        QVERIFY(names().contains("Private"));
    }

    void kindToggles()
    {
        const int row = rowOf("Work");
        QCOMPARE(controller->maskForKey("1"), 15);
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cell(row, 2).center()); // contacts
        // Contacts is worth 4, so 15 - 4 = 11. Records is worth 8: switching it off below gives 11
        // - 8 = 3, and switching it on again gives 11.
        QCOMPARE(controller->maskForKey("1"), 11);
        QVERIFY(!controller->getContactKeys().contains("1"));
        // The key press acts on the current cell, so that has to be the records cell first.
        table()->setCurrentIndex(table()->model()->index(row, 5)); // records, by keyboard
        QTest::keyClick(table(), Qt::Key_Space);
        QCOMPARE(controller->maskForKey("1"), 3);
        QTest::keyClick(table(), Qt::Key_Space);
        QCOMPARE(controller->maskForKey("1"), 11);
    }

    void colourUnderACommaLocale()
    {
        const QLocale before;
        // German writes decimals with a comma, while the stored components must keep the point
        // whatever the locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cell(rowOf("Work"), 0).center());
        QColorDialog *panel = controller->colorPanel();
        QVERIFY(panel->isVisible());
        QVERIFY(panel->testOption(QColorDialog::ShowAlphaChannel));
        QCOMPARE(panel->currentColor(), QColor(Qt::blue));
        // Setting the colour is enough to change the category; the panel need not be confirmed.
        panel->setCurrentColor(QColor(128, 64, 32, 128));
        controller->savePreferences();
        // Restored before the comparisons below, because a failing one leaves the test at once and
        // the later tests would then run in German.
        QLocale::setDefault(before);
        const QVariantMap colors = PropertyList::readDictionary(labelsPath()).value().value("LabelColors").toMap();
        // Each component is divided by 255 and written with six decimals in the order red, green,
        // blue, alpha: 128 / 255 = 0.501961 and 64 / 255 = 0.250980.
        QCOMPARE(colors.value("1").toStringList(), (QStringList{"0.501961", "0.250980", "0.125490", "0.501961"}));
        QCOMPARE(controller->colorForKey("1").red(), 128);

        // The panel stays on that category after it was closed.
        panel->hide();
        panel->setCurrentColor(Qt::red);
        QCOMPARE(controller->colorForKey("1"), QColor(Qt::red));
    }

    void remove()
    {
        QTest::mouseClick(pane->removeCategoryButton, Qt::LeftButton); // no selection: nothing
        QCOMPARE(names().size(), 6);
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cell(rowOf("Family"), 1).center());
        QTest::keyClick(table(), Qt::Key_Delete);
        QCOMPARE(names(), (QStringList{"Customers", "Friends", "Private", "Suppliers", "Work"}));
        // The selection moves to the last row, not to the neighbour of the removed one.
        QCOMPARE(selectedName(), QString("Work"));
        // This ends only because each removal leaves another row selected; without a selection the
        // button does nothing and the loop would never finish.
        while (!names().isEmpty())
            QTest::mouseClick(pane->removeCategoryButton, Qt::LeftButton);
        QVERIFY(table()->selectionModel()->selectedRows().isEmpty());
    }

    void defaultsAndColouredText()
    {
        QVERIFY(!pane->colorTextSwitch->isChecked());
        QTest::mouseClick(pane->colorTextSwitch, Qt::LeftButton);
        QVERIFY(UserDefaults::standardUserDefaults()->boolForKey(QABLabelController::ColorTextKey));
        QCOMPARE(shell.redraws, 1);

        table()->selectRow(0);
        QTest::mouseClick(pane->removeCategoryButton, Qt::LeftButton);
        QCOMPARE(names().size(), 5);
        // Brings back the removed category and also clears the coloured-text setting, both in the
        // box and in the user defaults.
        controller->defaultsActivated(nullptr);
        QCOMPARE(names(), (QStringList{"Customers", "Family", "Friends", "Private", "Suppliers", "Work"}));
        QVERIFY(!pane->colorTextSwitch->isChecked());
        QVERIFY(!UserDefaults::standardUserDefaults()->boolForKey(QABLabelController::ColorTextKey));

        // Asks the shell to open the preferences with this controller as the client. The list
        // compared below is never emptied, so it also shows that no earlier test made such a
        // request.
        controller->createNewCategory(nullptr);
        QCOMPARE(shell.opened, (QList<QABPreferencesProtocol *>{controller.get()}));
    }
};

// The moc include after this is needed because classes with Q_OBJECT are declared in this source
// file and not in a header.
CW_TEST_MAIN(tst_CategoriesPane)
#include "tst_CategoriesPane.moc"

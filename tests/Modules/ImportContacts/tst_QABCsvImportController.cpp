/*
 * Drives the import of a text file from the choice sheet through the open panel and the mapping
 * sheet into the address book, with fakes for the services around it in the class registry. The
 * contacts and sharing fakes write their calls to one journal, which shows both what was called
 * and in which order. The controllers are shared instances whose state outlives a test, so init
 * empties the journal and cleanup closes the sheets and clears the address book. Tests of the
 * mapping sheet alone open it through load and change columns through the table's model.
 */
#include "Modules/ImportContacts/CsvContactMappingModel.h"
#include "Modules/ImportContacts/CsvImportPanel.h"
#include "Modules/ImportContacts/QABCsvImportController.h"
#include "Modules/ImportContacts/QABImportDialogController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/Shell.h"
#include "FakeClock.h"
#include "Kits/QuillABPluginBaseKit/QABEncodingOpenPanel.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/HtmlView.h"
#include "Platform/UserDefaults.h"
#include "QuietContactMode.h"
#include "TestMain.h"
#include "Widgets/QABMainWindow.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimeZone>

// The fakes carry no Q_OBJECT: the registry takes QObject's meta-object.

QStringList &journal()
{
    // One list for all fakes, so that calls to different services keep their order relative to
    // each other.
    static QStringList calls;
    return calls;
}

// Supplies a real window for the sheets to attach to. The remaining calls of the interface do
// nothing, and there is no search field.
class FakeShell : public QObject, public MainWindowController
{
public:
    QABMainWindow window;

    // The interface method is const but hands out a pointer through which the window can be
    // changed, hence the cast.
    QABMainWindow *mainWindow() const override { return const_cast<QABMainWindow *>(&window); }
    QLineEdit *searchTextField() const override { return nullptr; }
    void tintin(const QString &) override {}
    void resetSearch() override {}
    void enableSearchTextField() override {}
    void findActivated(QObject *) override {}
    void disableSearchTextField() override {}
    void reloadMainWindow() override {}
    void displayBadgeWithNumber(const QString &) override {}
};

// The group pane as the contacts mode has it: copies go into the address book, which is saved.
class FakeGroups : public QuietContactGroups
{
public:
    // What the sheet showed while the contacts were handed over.
    bool sawProgress = false;

    void addRecordToImportedGroup(const QList<QCKPersonPtr> &persons) override
    {
        journal().append(QStringLiteral("addRecordToImportedGroup(%1)").arg(persons.size()));
        CsvImportPanel *panel = QABCsvImportController::sharedInstance()->csvImportPanel();
        // This call comes from within the click on OK, before the sheet closes, so it is the one
        // moment at which the busy state can be seen: progress bar shown, buttons and table
        // disabled. The result is kept for wholeImport to check.
        sawProgress = panel->isVisible() && panel->progressBar()->isVisible() && !panel->okButton()->isEnabled() &&
                      !panel->cancelButton()->isEnabled() && !panel->csvTableView()->isEnabled();
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        for (const QCKPersonPtr &person : persons)
            QVERIFY(book->addRecord(QCKPerson::createWithQCKPerson(*person)));
        // A failed QVERIFY leaves this method only. The failure is still recorded for the running
        // test, but the importing code goes on.
        QVERIFY(book->save().ok());
    }
};

// Hands out the group pane that receives imported contacts. A journal entry "import" shows that
// the vCard way was taken instead of the text way.
class FakeContactMode : public QuietContactMode
{
public:
    FakeGroups groups;

    ContactGroupController *groupController() override { return &groups; }
    void import(QObject *) override { journal().append(QStringLiteral("import")); }
};

// One object plays two services, so it is registered twice, once for each interface.
class FakeSharing : public QObject, public SharedNodesServer, public ContactMirror
{
public:
    void updateSharedNodes() override { journal().append(QStringLiteral("updateSharedNodes")); }
    void updateContacts() override { journal().append(QStringLiteral("updateContacts")); }
};

class tst_QABCsvImportController : public QObject
{
    Q_OBJECT

    FakeShell shell;
    FakeContactMode contacts;
    FakeSharing sharing;
    // Both pointers are borrowed from the shared instance in initTestCase and are not deleted
    // here.
    QABCsvImportController *controller = nullptr;
    CsvImportPanel *panel = nullptr;

    // Returns an empty path on failure, because QVERIFY cannot be used in a function with a return
    // value. Callers have to check for it.
    static QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir::home().filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

    static void saveScreenshot(QWidget *view, const QString &name)
    {
        // Saving an image does not create missing directories, so the directory is made first.
        QDir().mkpath(QStringLiteral(SCREENSHOTS));
        QVERIFY(view->grab().save(QStringLiteral(SCREENSHOTS "/%1.png").arg(name)));
    }

    // Finds the first visible message box among the top-level windows, or null. Hidden boxes are
    // passed over, which is what lets the loop in cleanup come to an end.
    static QMessageBox *freeAlert()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                return box;
        }
        return nullptr;
    }

    QAbstractItemModel *model() const { return panel->csvTableView()->model(); }
    // Sets a column's property the way an editor would, through the model. The position is the
    // entry's place in the property pop-up, with separators counted.
    void choose(int row, int position)
    {
        QVERIFY(model()->setData(model()->index(row, CsvContactMappingModel::PropertyColumn), position));
    }
    // Takes the stored label or date pattern and not the title on screen: "%d/%m/%Y" is set here
    // but reads back as "DD/MM/YYYY" through cellText.
    void chooseLabel(int row, const QString &label)
    {
        QVERIFY(model()->setData(model()->index(row, CsvContactMappingModel::FormatColumn), label));
    }
    QString cellText(int row, int column) const { return model()->index(row, column).data().toString(); }

    // The items of the pop-up that opens on a cell, as "title" (separators "-", disabled "(title)").
    QStringList popUpItems(int row, int column)
    {
        // Opens the cell's editor, reads it and closes it again. The first string of the result is
        // the current entry, so entry i of the pop-up is found at i + 1.
        QTableView *table = panel->csvTableView();
        table->setCurrentIndex(model()->index(row, column));
        table->edit(model()->index(row, column));
        // The editor is found by its object name among the table's children. A cell without
        // choices has none, which gives the single item "no pop-up".
        auto *combo = table->findChild<QComboBox *>(QStringLiteral("csvPopUp"));
        if (!combo)
            return {QStringLiteral("no pop-up")};
        QStringList items;
        auto *itemModel = qobject_cast<QStandardItemModel *>(combo->model());
        for (int i = 0; i < combo->count(); ++i) {
            // Combo box separators are recognised by this role. They take up an index like other
            // entries and so count in the positions.
            if (combo->itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator"))
                items.append(QStringLiteral("-"));
            else if (itemModel && !itemModel->item(i)->isEnabled())
                items.append(QLatin1Char('(') + combo->itemText(i) + QLatin1Char(')'));
            else
                items.append(combo->itemText(i));
        }
        items.prepend(QStringLiteral("current:") + combo->currentText());
        QTest::keyClick(combo, Qt::Key_Escape);
        // A closed editor is deleted later through a posted event. Without this call the next
        // search by name could still find the old pop-up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return items;
    }

    // Opens the mapping sheet on the given bytes without going through the open panel. The same
    // file name is written anew at each call.
    void load(const QByteArray &bytes, TextEncoding::Encoding encoding = TextEncoding::UTF8)
    {
        const QString path = writeFile(QStringLiteral("contacts.txt"), bytes);
        QVERIFY(!path.isEmpty());
        // Has to come before the panel is displayed, because that call reads and decodes the file.
        controller->setEncoding(encoding);
        // The first file does not exist. The sheet can appear only because the last name in the
        // list is the one that is read.
        controller->displayPanelWithFilenames({QStringLiteral("/nowhere/ignored.txt"), path});
        QVERIFY(panel->isVisible());
    }

private slots:
    void initTestCase()
    {
        // Each registration names the fake's type and the interface under which it will be looked
        // up. The fakes are members of the test object, so they stay valid for all tests.
        ClassRegistry::registerObject<FakeShell, MainWindowController>(ClassName::QABController, &shell);
        ClassRegistry::registerObject<FakeContactMode, ContactModeController>(ClassName::QABAddressBookController, &contacts);
        ClassRegistry::registerObject<FakeSharing, SharedNodesServer>(ClassName::QABRDVServer, &sharing);
        ClassRegistry::registerObject<FakeSharing, ContactMirror>(ClassName::QABIpodContactController, &sharing);
        // The country with which each record starts. Several checks below expect "fr" until a
        // record is given another one.
        UserDefaults::standardUserDefaults()->setObjectForKey(QStringLiteral("fr"), QStringLiteral("DefaultAddressCountryCode"));
        shell.window.resize(1000, 640);
        shell.window.show();
        // The controller must also be reachable under its interface, since that is how a caller
        // without its header gets at it.
        QVERIFY(ClassRegistry::find<TextImportSheet>(ClassName::QABCsvImportController));
        controller = QABCsvImportController::sharedInstance();
        panel = controller->csvImportPanel();
    }

    void init()
    {
        journal().clear();
    }

    // Runs after a failed test as well, so it cannot assume that a sheet was closed or that a
    // contact was removed.
    void cleanup()
    {
        controller->cancelCsvImportPanelActivated();
        QABCsvImportController::sharedInstance()->csvImportPanel()->hide();
        // done hides the box, so the next search finds another one or none.
        while (QMessageBox *box = freeAlert())
            box->done(QMessageBox::Close);
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        // Contacts left in the shared address book would upset the counts in later tests, such as
        // the 3 people expected by wholeImport. The removal is saved as well.
        for (const QCKPersonPtr &person : book->people())
            book->removeRecord(person);
        QVERIFY(book->save().ok());
    }

    // The choice sheet: vCard goes to the contacts mode, Cancel anywhere changes nothing.
    void choiceSheet()
    {
        QABImportDialogController *dialog = QABImportDialogController::sharedInstance();
        // The registry and sharedInstance must lead to the same object, or the sheet opened by one
        // would be unknown to the other.
        QCOMPARE(ClassRegistry::find<ImportDialog>(ClassName::QABImportDialogController), dialog);
        dialog->showDialogPanel();
        QDialog *sheet = dialog->dialogPanel();
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->parentWidget(), &shell.window);
        QCOMPARE(dialog->choiceMatrix()->checkedId(), int(QABImportDialogController::VCardFile));
        saveScreenshot(sheet, QStringLiteral("import-choice-sheet"));

        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!sheet->isVisible());
        // Gives a wrongly queued action the chance to run. Without it, an empty journal would
        // prove little, since the import is started only in a later turn of the event loop.
        QCoreApplication::processEvents();
        QVERIFY(journal().isEmpty());

        // Row 1 chosen last time: the sheet opens on row 0 again; Return takes it.
        dialog->choiceMatrix()->button(QABImportDialogController::TextFile)->setChecked(true);
        dialog->showDialogPanel();
        QCOMPARE(dialog->choiceMatrix()->checkedId(), int(QABImportDialogController::VCardFile));
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(!sheet->isVisible());
        QVERIFY(journal().isEmpty()); // after this turn of the event loop
        QCoreApplication::processEvents();
        QCOMPARE(journal(), QStringList{"import"});
        // The vCard choice is passed on to the contacts mode, so no open panel for text files may
        // appear.
        QVERIFY(!dialog->openPanel());
    }

    // The whole way: choice sheet, open panel with an encoding, mapping sheet, into the address book.
    void wholeImport()
    {
        // The mapping sheet opens after a delay. With a fake clock it stays closed until the test
        // advances the time, which makes both states checkable.
        FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc()));
        // Four records of different lengths: one complete, one with empty cells and an unreadable
        // date, one to be skipped, and one with a single cell and no line end. The byte E9 is é in
        // Windows-1252 and would not be valid UTF-8 here.
        const QString path = writeFile(QStringLiteral("people.txt"),
                                        "Ann\tSmith\t12 Main St\tFlat 2\tParis\t03/04/1970\tann@example.com\tR\xe9my's friend\n"
                                        "Bob\tJones\t\t\tLyon\tnot a date\tbob@example.com\tsecond\n"
                                        "Cy\tSkipped\n"
                                        "Dee");
        QVERIFY(!path.isEmpty());
        QABImportDialogController *dialog = QABImportDialogController::sharedInstance();
        dialog->showDialogPanel();
        dialog->choiceMatrix()->button(QABImportDialogController::TextFile)->setChecked(true);
        dialog->validImportDialogActivated();
        QABEncodingOpenPanel *open = dialog->openPanel();
        QVERIFY(open);
        QVERIFY(open->isVisible());
        QCOMPARE(open->windowModality(), Qt::WindowModal);
        QVERIFY(open->encodingPopUp());
        // The encoding is looked up by its data, so the order of the pop-up's entries does not
        // matter.
        open->encodingPopUp()->setCurrentIndex(open->encodingPopUp()->findData(int(TextEncoding::WindowsLatin1)));
        open->selectFile(path);
        // Called by name through the meta-object, which also works for a slot that is not public.
        QMetaObject::invokeMethod(open, "accept");
        QTRY_VERIFY(!dialog->openPanel()); // let go once the panel's end has returned
        QCOMPARE(controller->encoding(), TextEncoding::WindowsLatin1);
        // The panel has ended but the clock has not moved, so the mapping sheet must still be
        // hidden.
        QVERIFY(!panel->isVisible());
        clock.advance(QABImportDialogController::MappingSheetDelayMsecs);
        QTRY_VERIFY(panel->isVisible());
        QCOMPARE(panel->windowModality(), Qt::WindowModal);
        QCOMPARE(panel->parentWidget(), &shell.window);

        // The table has one row for each column of the file, taken from the widest record: Ann's
        // line has eight cells.
        QCOMPARE(model()->rowCount(), 8);
        QCOMPARE(panel->indexTotalTextField()->text(), QStringLiteral("of 4"));
        QCOMPARE(panel->indexStepper()->maximum(), 4);
        // Shows that the encoding chosen in the open panel reached the reader.
        QCOMPARE(cellText(7, CsvContactMappingModel::DataColumn), QStringLiteral("R\u00e9my's friend"));
        QCOMPARE(panel->prefAddressPopupButton()->currentData().toString(), QStringLiteral("fr"));
        // Nothing is guessed from the contents: each column starts unmapped.
        for (int row = 0; row < 8; ++row)
            QCOMPARE(cellText(row, CsvContactMappingModel::PropertyColumn), QStringLiteral("Do not import"));

        choose(0, 2);  // first name
        choose(1, 4);  // last name
        choose(2, 26); // street
        choose(3, 27); // street 2
        choose(4, 30); // city
        choose(5, 13); // birthday
        // The pattern decides the date: 03/04/1970 becomes 3 April with the day first and would be
        // 4 March with the month first. The birthday check below expects 3 April.
        chooseLabel(5, QStringLiteral("%d/%m/%Y"));
        choose(6, 24); // e-mail
        chooseLabel(6, kABWorkLabel);
        choose(7, 44); // note
        QCOMPARE(cellText(5, CsvContactMappingModel::FormatColumn), QStringLiteral("DD/MM/YYYY"));
        QVERIFY(panel->previewWebView()->toPlainText().contains(QStringLiteral("Flat 2")));
        QVERIFY(panel->previewWebView()->toPlainText().contains(QStringLiteral("ann@example.com")));
        saveScreenshot(panel, QStringLiteral("contact-mapping-sheet"));

        // Record 3 skipped; record 2's addresses take another country.
        panel->indexStepper()->stepUp();
        QCOMPARE(cellText(0, CsvContactMappingModel::DataColumn), QStringLiteral("Bob"));
        const int germany = panel->prefAddressPopupButton()->findData(QStringLiteral("de"));
        QVERIFY(germany >= 0);
        panel->prefAddressPopupButton()->setCurrentIndex(germany);
        // Setting the index from code does not emit activated, which Qt sends for a user's choice.
        // The signal is therefore sent by hand.
        emit panel->prefAddressPopupButton()->activated(germany);
        panel->indexStepper()->stepUp();
        QCOMPARE(cellText(0, CsvContactMappingModel::DataColumn), QStringLiteral("Cy"));
        // Cy's line ends after two cells. The row for the third column stays in the table and
        // shows an empty text.
        QCOMPARE(cellText(2, CsvContactMappingModel::DataColumn), QString()); // no such cell
        // The country belongs to the record: choosing "de" for record 2 leaves record 3 at the
        // default.
        QCOMPARE(panel->prefAddressPopupButton()->currentData().toString(), QStringLiteral("fr"));
        // Marks record 3 as skipped. Stepping back and forth then shows that the mark, like the
        // country, is kept for each record and that the button follows the current one.
        panel->csvStatusButton()->click();
        panel->indexStepper()->stepDown();
        QVERIFY(!panel->csvStatusButton()->isChecked());
        QCOMPARE(panel->prefAddressPopupButton()->currentData().toString(), QStringLiteral("de"));
        panel->indexStepper()->stepUp();
        QVERIFY(panel->csvStatusButton()->isChecked());

        // Cleared so that only the coming click can set it.
        contacts.groups.sawProgress = false;
        // The import has finished when click returns, so the results can be checked at once
        // without waiting.
        panel->okButton()->click();
        QVERIFY(contacts.groups.sawProgress);
        QVERIFY(!panel->isVisible());
        QVERIFY(!panel->progressBar()->isVisible());
        // Four records less the skipped one make three. The sharing services are told only after
        // the contacts have been handed over.
        QCOMPARE(journal(), (QStringList{"addRecordToImportedGroup(3)", "updateSharedNodes", "updateContacts"}));

        const QList<QCKPersonPtr> people = QCKAddressBook::sharedAddressBook()->people();
        QCOMPARE(people.size(), 3);
        QCKPersonPtr ann, bob;
        // Looks the people up by first name, so the checks do not depend on the order of the
        // address book.
        for (const QCKPersonPtr &person : people) {
            const QString first = person->valueForProperty(kABFirstNameProperty).toString();
            if (first == QLatin1String("Ann"))
                ann = person;
            else if (first == QLatin1String("Bob"))
                bob = person;
        }
        QVERIFY(ann && bob);
        QCOMPARE(ann->valueForProperty(kABLastNameProperty).toString(), QStringLiteral("Smith"));
        QCOMPARE(ann->valueForProperty(kABNoteProperty).toString(), QStringLiteral("R\u00e9my's friend"));
        QCOMPARE(ann->valueForProperty(kABBirthdayProperty).toDateTime().toUTC().date(), QDate(1970, 4, 3));
        const QCKMultiValue addresses = ann->valueForProperty(kABAddressProperty).value<QCKMultiValue>();
        // Street, second street line and city come from three columns but must end in one address,
        // not three.
        QCOMPARE(addresses.count(), 1);
        QCOMPARE(addresses.labelAtIndex(0), kABHomeLabel);
        const QVariantMap address = addresses.valueAtIndex(0).toMap();
        // The two street cells are joined with a comma and a space, "12 Main St" and "Flat 2"
        // giving one value. The separate key for the second line must be gone afterwards.
        QCOMPARE(address.value(kABAddressStreetKey).toString(), QStringLiteral("12 Main St, Flat 2"));
        QCOMPARE(address.value(kABAddressCityKey).toString(), QStringLiteral("Paris"));
        QCOMPARE(address.value(kABAddressCountryCodeKey).toString(), QStringLiteral("fr"));
        QVERIFY(!address.contains(kQCKAddressExtensionKey));
        const QCKMultiValue emails = ann->valueForProperty(kABEmailProperty).value<QCKMultiValue>();
        QCOMPARE(emails.count(), 1);
        // The label chosen for the column is stored, whereas the address above kept the one its
        // property starts with.
        QCOMPARE(emails.labelAtIndex(0), kABWorkLabel);
        QCOMPARE(emails.valueAtIndex(0).toString(), QStringLiteral("ann@example.com"));
        // An unreadable date costs the contact its birthday only. The rest of the record is still
        // imported.
        QVERIFY(!bob->valueForProperty(kABBirthdayProperty).isValid()); // did not parse
        const QCKMultiValue bobAddresses = bob->valueForProperty(kABAddressProperty).value<QCKMultiValue>();
        // Bob's street cells are empty, yet his city is enough for an address, and it carries the
        // country chosen for his record.
        QCOMPARE(bobAddresses.valueAtIndex(0).toMap().value(kABAddressCountryCodeKey).toString(), QStringLiteral("de"));
    }

    // The label or pattern a property starts with, and the items of the row's pop-up.
    void popUps_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("labels"); // the first is the one the column starts with
        QTest::newRow("phone") << 22
                               << QStringList{kABHomeLabel, kABPhoneMobileLabel, kABPhoneMainLabel, kABPhoneHomeFAXLabel,
                                              kABPhonePagerLabel, kABWorkLabel, kQCKPhoneMobileWorkLabel,
                                              kQCKPhoneMainWorkLabel, kABPhoneWorkFAXLabel, kQCKPhonePagerWorkLabel};
        QTest::newRow("related names") << 42
                                       << QStringList{kABFatherLabel, kABMotherLabel, kABSpouseLabel, kABBrotherLabel,
                                                      kABSisterLabel, kABFriendLabel, kABChildLabel, kABManagerLabel,
                                                      kABAssistantLabel, kABPartnerLabel};
        QTest::newRow("web address") << 40 << QStringList{kABHomeLabel, kABWorkLabel};
        QTest::newRow("city") << 30 << QStringList{kABHomeLabel, kABWorkLabel, kABOtherLabel};
        QTest::newRow("chat") << 36 << QStringList{kABHomeLabel, kABWorkLabel, kABOtherLabel};
        // An empty list stands for a property without label or format. popUps then expects fixed
        // text in the cell and no editor.
        QTest::newRow("note") << 44 << QStringList{};
    }

    void popUps()
    {
        QFETCH(int, position);
        QFETCH(QStringList, labels);
        load("a\tb\n");
        choose(1, position);
        if (labels.isEmpty()) {
            QCOMPARE(cellText(1, CsvContactMappingModel::FormatColumn), QStringLiteral("No label/format"));
            QCOMPARE(popUpItems(1, CsvContactMappingModel::FormatColumn), QStringList{"no pop-up"});
        } else {
            // The column stores the raw label while the cell shows its localized form, so both
            // sides are compared after translation.
            QCOMPARE(cellText(1, CsvContactMappingModel::FormatColumn), QCKLocalizedPropertyOrLabel(labels.first()));
            QStringList items{QStringLiteral("current:") + QCKLocalizedPropertyOrLabel(labels.first())};
            for (const QString &label : labels)
                items.append(QCKLocalizedPropertyOrLabel(label));
            QCOMPARE(popUpItems(1, CsvContactMappingModel::FormatColumn), items);
        }
        // The property pop-up: 45 positions with their separators, the row's one current.
        const QStringList properties = popUpItems(1, CsvContactMappingModel::PropertyColumn);
        // The 45 entries and the "current:" string in front of them make 46.
        QCOMPARE(properties.size(), 46);
        // The leading string shifts the entries by one: phone, at position 22, is found at 23.
        QCOMPARE(properties.at(0), QStringLiteral("current:") + properties.at(position + 1));
        QCOMPARE(properties.at(1), QStringLiteral("Do not import"));
        QCOMPARE(properties.at(2), QStringLiteral("-"));
        // Index 28 is position 27, the second street line that wholeImport maps.
        QCOMPARE(properties.at(28), QStringLiteral("%1 (%2 2)").arg(QCKLocalizedPropertyOrLabel(kABAddressProperty),
                                                                   QCKLocalizedPropertyOrLabel(kABAddressStreetKey)));
    }

    // Dates: the fourteen patterns, each shown by its title; a date property always starts at
    // the short date format, also after another pattern was chosen.
    void datePatterns()
    {
        load("a\tb\n");
        choose(1, 14);
        // Seventeen strings: the current entry, the disabled "Do not format", a separator and the
        // fourteen patterns. The disabled entry is listed but cannot be chosen for a date.
        QCOMPARE(popUpItems(1, CsvContactMappingModel::FormatColumn),
                 (QStringList{"current:Default", "(Do not format)", "-", "Default", "MM/DD/YY", "DD/MM/YY", "MM-DD-YY",
                              "DD-MM-YY", "MM DD YY", "DD MM YY", "MM/DD/YYYY", "DD/MM/YYYY", "MM-DD-YYYY",
                              "DD-MM-YYYY", "MM DD YYYY", "DD MM YYYY", "YYYYMMDD"}));
        chooseLabel(1, QStringLiteral("%m %d %y"));
        QCOMPARE(cellText(1, CsvContactMappingModel::FormatColumn), QStringLiteral("MM DD YY"));
        // Going from one date property to another drops the chosen pattern. Columns of the task
        // import behave differently and keep theirs in that case.
        choose(1, 13);
        QCOMPARE(cellText(1, CsvContactMappingModel::FormatColumn), QStringLiteral("Default"));
        // The session holds the actual pattern behind the title "Default", not the title.
        QCOMPARE(controller->session().columns().at(1).label, QStringLiteral("%Y-%m-%d"));
    }

    // Choosing in the pop-up itself sets the column, and the preview follows.
    void choosingInThePopUp()
    {
        load("Ann\t555 1234\n");
        QTableView *table = panel->csvTableView();
        const QModelIndex property = model()->index(1, CsvContactMappingModel::PropertyColumn);
        table->setCurrentIndex(property);
        table->edit(property);
        auto *combo = table->findChild<QComboBox *>(QStringLiteral("csvPopUp"));
        QVERIFY(combo);
        // The data of an entry is its position, so the entry is found without relying on its
        // title.
        const int phone = combo->findData(22);
        combo->setCurrentIndex(phone);
        // The column changes on activated, the signal of a user's choice, so it is emitted after
        // the index has been set from code.
        emit combo->activated(phone);
        QCOMPARE(controller->session().columns().at(1).position, 22);
        // A newly chosen property brings its first label along, which for a phone number is the
        // home label.
        QCOMPARE(controller->session().columns().at(1).label, kABHomeLabel);
        QVERIFY(panel->previewWebView()->toPlainText().contains(QStringLiteral("555 1234")));
        // Lets the closed editor be deleted before the next test looks for one by the same name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The record number: arrows step, a typed number in range is taken, any other is put back;
    // Return there does not end the sheet, Return elsewhere imports, Escape cancels.
    void keyboard()
    {
        load("one\ntwo\nthree\n");
        CsvRecordNumberBox *number = panel->indexStepper();
        QCOMPARE(number->maximum(), 3);
        number->setFocus();
        // The box counts from 1 and the session from 0: one step up shows 2 and makes index 1
        // current.
        QTest::keyClick(number, Qt::Key_Up);
        QCOMPARE(controller->session().currentIndex(), 1);
        // With three records, 0 and 9 lie outside the range, and the other two are no numbers.
        // Each time the box must return to 2 and the record must not change.
        for (const char *typed : {"0", "9", "-", "x"}) {
            number->lineEdit()->selectAll();
            QTest::keyClicks(number, QString::fromLatin1(typed));
            QTest::keyClick(number, Qt::Key_Return);
            QCOMPARE(controller->session().currentIndex(), 1);
            QCOMPARE(number->lineEdit()->text(), QStringLiteral("2"));
        }
        number->lineEdit()->selectAll();
        QTest::keyClicks(number, QStringLiteral("3"));
        QTest::keyClick(number, Qt::Key_Return);
        QCOMPARE(controller->session().currentIndex(), 2);
        QCOMPARE(cellText(0, CsvContactMappingModel::DataColumn), QStringLiteral("three"));
        QVERIFY(panel->isVisible());

        // Tab reaches every control.
        QList<QWidget *> reached;
        QWidget *widget = number;
        // Follows the focus chain until a widget comes round again. The limit of 400 keeps a
        // broken chain from running without end.
        for (int i = 0; i < 400 && !reached.contains(widget); ++i) {
            reached.append(widget);
            widget = widget->nextInFocusChain();
            // Passes over widgets that do not take focus by Tab and those that are hidden, and
            // stops at the next one that a user could reach.
            while (widget->focusPolicy() & Qt::TabFocus ? !widget->isVisible() : true)
                widget = widget->nextInFocusChain();
        }
        for (QWidget *control : {static_cast<QWidget *>(panel->csvStatusButton()),
                                 static_cast<QWidget *>(panel->prefAddressPopupButton()),
                                 static_cast<QWidget *>(panel->csvTableView()), static_cast<QWidget *>(panel->okButton()),
                                 static_cast<QWidget *>(panel->cancelButton())})
            QVERIFY2(reached.contains(control), qPrintable(control->objectName()));

        // Sent to the table and not to the sheet, to show that the key gets through while the
        // table is in use.
        QTest::keyClick(panel->csvTableView(), Qt::Key_Escape);
        QVERIFY(!panel->isVisible());
        QVERIFY(journal().isEmpty());
        QVERIFY(QCKAddressBook::sharedAddressBook()->people().isEmpty());

        // The same panel is opened a second time, so a cancelled import must not hinder the next
        // one.
        load("one\n");
        choose(0, 2);
        QTest::keyClick(panel->csvTableView(), Qt::Key_Return);
        QVERIFY(!panel->isVisible());
        // value(0) gives an empty string if nothing was logged, so a missing call fails the
        // comparison instead of reading outside the list.
        QCOMPARE(journal().value(0), QStringLiteral("addRecordToImportedGroup(1)")); // no empty contact after the line end
    }

    // What a user can meet: a file in another encoding than the one chosen, an empty file,
    // nothing mapped, a file that cannot be read.
    void textInAnotherEncoding()
    {
        load("Ren\xe9\tna\xefve\n", TextEncoding::UTF8); // Latin-1 bytes: read as Mac OS Roman
        // In Mac OS Roman, E9 is È and EF is Ô. The sheet opens with these letters and without an
        // error, so the wrong encoding shows in the data column.
        QCOMPARE(cellText(0, CsvContactMappingModel::DataColumn), QStringLiteral("Ren\u00c8"));
        QCOMPARE(cellText(1, CsvContactMappingModel::DataColumn), QStringLiteral("na\u00d4ve"));
    }

    void emptyFileAndNothingMapped()
    {
        load("");
        // An empty text is read as one record with one empty cell, so the sheet has a row and a
        // record to show.
        QCOMPARE(model()->rowCount(), 1);
        QCOMPARE(panel->indexTotalTextField()->text(), QStringLiteral("of 1"));
        QCOMPARE(cellText(0, CsvContactMappingModel::DataColumn), QString());
        controller->cancelCsvImportPanelActivated();
        QVERIFY(journal().isEmpty());

        // Nothing mapped: each record not skipped is still a contact, without any value.
        load("a\tb\nc\td");
        panel->okButton()->click();
        QCOMPARE(journal(), (QStringList{"addRecordToImportedGroup(2)", "updateSharedNodes", "updateContacts"}));
        const QList<QCKPersonPtr> people = QCKAddressBook::sharedAddressBook()->people();
        QCOMPARE(people.size(), 2);
        // The property is absent, not stored as an empty text, when no column is mapped to it.
        QVERIFY(!people.first()->valueForProperty(kABFirstNameProperty).isValid());
    }

    void unreadableFile()
    {
        // The name contains markup, so the test can tell whether the alert shows the path
        // literally or formats it.
        const QString path = QDir::home().filePath(QStringLiteral("<b>missing</b>.txt"));
        controller->displayPanelWithFilenames({path});
        // The failure is reported in place of the mapping sheet, which must not open without data.
        QVERIFY(!panel->isVisible());
        QMessageBox *alert = controller->errorAlert();
        QVERIFY(alert);
        QVERIFY(alert->isVisible());
        // The alert stands by itself and is not attached to the main window, which is also why
        // freeAlert looks among the top-level windows.
        QVERIFY(!alert->parentWidget());
        QCOMPARE(alert->text(), QStringLiteral("Cannot read data from file"));
        QVERIFY(alert->informativeText().contains(path));
        QCOMPARE(alert->textFormat(), Qt::PlainText);
        saveScreenshot(alert, QStringLiteral("contact-import-read-failure"));

        // "Choose Another..." opens the open panel again.
        QAbstractButton *another = nullptr;
        // The button is found by its text. If the text changes, the check after the loop stops the
        // test before a null pointer is used.
        for (QAbstractButton *button : alert->buttons()) {
            if (button->text() == QLatin1String("Choose Another..."))
                another = button;
        }
        QVERIFY(another);
        another->click();
        QCoreApplication::sendPostedEvents(); // the answer is taken once the click has returned
        QABImportDialogController *dialog = QABImportDialogController::sharedInstance();
        QVERIFY(dialog->openPanel());
        // Closing the panel without a file must end the whole import: the panel is released a
        // little later and the journal stays empty.
        dialog->openPanel()->reject();
        QTRY_VERIFY(!dialog->openPanel());
        QVERIFY(journal().isEmpty());
    }
};

// The generated .moc source is included after this because the class with Q_OBJECT is declared
// here and not in a header.
CW_TEST_MAIN(tst_QABCsvImportController)
#include "tst_QABCsvImportController.moc"

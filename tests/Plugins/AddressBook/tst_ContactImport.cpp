// The contacts mode's vCard import over the real address book: the duplicate rule, the import
// sheets and their ends, reading files, and the export as vCards and tab-separated text.
#include "ContactModeFakes.h"
#include "LogCapture.h"
#include "TestMain.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Import.h"
#include "Kits/QuillABPluginBaseKit/QABExportPanel.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/ContactDuplicateIndex.h"
#include "Plugins/AddressBook/Controllers/ContactSort.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace {

QABAddressBookController *contacts()
{
    return QABAddressBookController::sharedInstance();
}

// "first last" or "first last|organisation|company".
QCKPersonPtr makePerson(const QString &spec)
{
    const QStringList parts = spec.split(u'|');
    const QStringList names = parts.value(0).split(u' ');
    QCKPersonPtr p = QCKPerson::create();
    if (!names.value(0).isEmpty() && names.value(0) != QLatin1String("-"))
        p->setValueForProperty(names.value(0), kABFirstNameProperty);
    if (!names.value(1).isEmpty() && names.value(1) != QLatin1String("-"))
        p->setValueForProperty(names.value(1), kABLastNameProperty);
    if (!parts.value(1).isEmpty())
        p->setValueForProperty(parts.value(1), kABOrganizationProperty);
    if (parts.value(2) == QLatin1String("company"))
        p->setValueForProperty(QVariant(qlonglong(kABShowAsCompany)), kABPersonFlags);
    return p;
}

// Gives "Joe Doe/Acme", or "Ann Lee/" without an organisation. The slash stays even when both
// sides are empty, so a nameless person still shows up in a result, as "/".
QString describe(const QCKPersonPtr &p)
{
    return p->displayFullName() + u'/' + p->valueForProperty(kABOrganizationProperty).toString();
}

// Null when no sheet is up and also when the current one is of another kind, such as the progress
// dialog of a long read.
QMessageBox *sheet()
{
    return qobject_cast<QMessageBox *>(contacts()->currentSheet());
}

QStringList buttonsOf(QMessageBox *box)
{
    QStringList titles;
    for (QAbstractButton *button : box->buttons())
        titles.append(button->text());
    // Sorted so that the expected lists do not depend on the order in which the box holds its
    // buttons.
    titles.sort();
    return titles;
}

// Answers the current sheet. A failed check in here ends this helper but not the test that called
// it, which runs on to its next line.
void press(const QString &title)
{
    QMessageBox *box = sheet();
    QVERIFY(box);
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == title) {
            button->click();
            QCoreApplication::sendPostedEvents(); // the answer is taken once the click has returned
            // Leaves at once: the answer may have done away with the box whose buttons the loop
            // walks.
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no button %1 in %2").arg(title, buttonsOf(box).join(u','))));
}

// Keeps the list it is handed and does nothing else, so a person added after "Review Importing..."
// could only have come from the controller.
class FakeReview : public QObject, public DuplicateReview
{
public:
    QList<Candidate> received;
    void startReviewWithContacts(const QList<Candidate> &list) override { received = list; }
};

QByteArray card(const QString &first, const QString &last)
{
    // The N line puts the last name first, hence %2 before %1. Both values go in with one arg()
    // call, so a percent sign in a name is not taken for a placeholder.
    return QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:%2;%1;;;\r\nFN:%1 %2\r\nEND:VCARD\r\n").arg(first, last).toUtf8();
}

} // namespace

class tst_ContactImport : public QObject
{
    Q_OBJECT

    FakeTaskTable m_tasks;
    FakeCategories m_categories;
    FakeSourceList m_sources;
    FakeContactWindows m_windows;
    // Registered by the tests that want a review and not in initTestCase, because its presence
    // changes the buttons of the sheet. Nothing empties what it received: sheetTexts expects it
    // empty and so has to run before the test that presses the review button.
    FakeReview m_review;
    // Both stay in the book throughout and are the matches that the sheet tests count on: m_ann by
    // her names, m_acme by its organisation.
    QCKPersonPtr m_ann, m_acme;
    // Optional so that the directory is created in initTestCase and not already when the test
    // object is constructed.
    std::optional<QTemporaryDir> m_dir; // made inside the test's own home

    // Gives the full path, or an empty string when the file cannot be opened or is written short.
    // The file is closed on return, so the import reads complete data.
    QString writeFile(const QString &name, const QByteArray &data)
    {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return {};
        return path;
    }

private slots:
    void initTestCase()
    {
        // The fakes are in the registry before the controller starts, so that it can find them
        // there. The registry is given their addresses, which hold for as long as this test object
        // does.
        ClassRegistry::registerObject<FakeTaskTable, ContactTaskTable>(ClassName::QABTaskForContactController, &m_tasks);
        ClassRegistry::registerObject<FakeCategories, CategoryService>(ClassName::QABLabelController, &m_categories);
        ClassRegistry::registerObject<FakeSourceList, SourceList>(ClassName::QABContactPluginController, &m_sources);
        ClassRegistry::registerObject<FakeContactWindows, ContactWindowOpener>(ClassName::QABContactWindowController,
                                                                               &m_windows);
        m_dir.emplace();
        UserDefaults::standardUserDefaults()->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        m_ann = makePerson(QStringLiteral("Ann Lee"));
        m_acme = makePerson(QStringLiteral("Joe Doe|Acme|company"));
        // The two are in the book before the mode starts, so its first list already has them.
        book->addRecord(m_ann);
        book->addRecord(m_acme);
        contacts()->applicationIsStarting();
        contacts()->displayView()->resize(900, 500);
        contacts()->displayView()->show();
    }

    void duplicateRule_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QStringList>("expected");

        // The results are expected in this order. "ann lee" is there to show that case counts, and
        // "- Lee" and "- -" to show what a missing name matches.
        const QStringList people{QStringLiteral("Ann Lee"), QStringLiteral("ann lee"), QStringLiteral("- Lee"),
                                 QStringLiteral("- -"), QStringLiteral("Joe Doe|Acme|company"),
                                 QStringLiteral("Max Roe|Acme")};
        QTest::newRow("same names") << people << "Ann Lee" << QStringList{"Ann Lee/"};
        QTest::newRow("a case difference") << people << "ANN LEE" << QStringList{};
        // For a company the organisation decides and the names do not: Sue Kay matches Joe Doe and
        // also Max Roe, who has the same organisation without being flagged as a company.
        QTest::newRow("company by organisation, other names")
            << people << "Sue Kay|Acme|company" << QStringList{"Joe Doe/Acme", "Max Roe/Acme"};
        QTest::newRow("company without organisation, by names") << people << "Ann Lee||company" << QStringList{"Ann Lee/"};
        // With neither organisation nor names a company matches nobody, not even the stored "- -",
        // whereas a person without names does match it two rows below.
        QTest::newRow("company without any name") << people << "- -||company" << QStringList{};
        QTest::newRow("no first name against none") << people << "- Lee" << QStringList{"Lee/"};
        QTest::newRow("a first name against none") << people << "Bo Lee" << QStringList{};
        QTest::newRow("no names at all") << people << "- -" << QStringList{"/"};
        // For a person the organisation is ignored: Max Roe of Other still matches Max Roe of
        // Acme.
        QTest::newRow("a person with an organisation, by names") << people << "Max Roe|Other" << QStringList{"Max Roe/Acme"};
    }

    void duplicateRule()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, read);
        QFETCH(QStringList, expected);
        QList<QCKPersonPtr> persons;
        for (const QString &spec : stored)
            persons.append(makePerson(spec));
        // Duplicates are gathered as text, so a failure shows who was found, and both the persons
        // and their order are compared.
        QStringList found;
        for (const QCKPersonPtr &p : ContactDuplicateIndex(persons).duplicatesOf(*makePerson(read)))
            found.append(describe(p));
        QCOMPARE(found, expected);
    }

    void sheetTexts_data()
    {
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("buttons");

        const QStringList withReview{"Add", "Cancel", "Review Importing..."};
        QTest::newRow("2 read, 1 duplicate") << QStringList{"Ann Lee", "Bob Roe"} << "Importation of 2 contacts"
                                             << "1 card is a duplicate and will be added" << withReview;
        // Ann Lee is a duplicate by name and Sue Kay by the organisation Acme, which leaves Bob
        // Roe as the one new person: 2 of 3.
        QTest::newRow("3 read, 2 duplicates") << QStringList{"Ann Lee", "Sue Kay|Acme|company", "Bob Roe"}
                                              << "Importation of 3 contacts" << "2 cards are duplicates and will be added"
                                              << withReview;
        QTest::newRow("1 read, 1 duplicate") << QStringList{"Ann Lee"} << "Importation of 1 contact"
                                             << "1 card is a duplicate and will be added" << withReview;
        // Without a duplicate the sheet has another title, no message, and OK in place of Add; the
        // review is not offered although its class is registered.
        QTest::newRow("2 read, none") << QStringList{"Bob Roe", "Cid Poe"} << "Adding 2 contacts" << ""
                                      << QStringList{"Cancel", "OK"};
        QTest::newRow("1 read, none") << QStringList{"Bob Roe"} << "Adding 1 contact" << "" << QStringList{"Cancel", "OK"};
    }

    void sheetTexts()
    {
        QFETCH(QStringList, read);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QStringList, buttons);
        ClassRegistry::registerObject<FakeReview, DuplicateReview>(ClassName::QABImportController, &m_review);
        QList<QCKPersonPtr> persons;
        for (const QString &spec : read)
            persons.append(makePerson(spec));
        contacts()->addContacts(persons);
        QMessageBox *box = sheet();
        QVERIFY(box);
        QCOMPARE(box->text(), title);
        QCOMPARE(box->informativeText(), message);
        QCOMPARE(buttonsOf(box), buttons);
        // Counted with the sheet already up, so the comparison below is about what Cancel does.
        const int before = int(QCKAddressBook::sharedAddressBook()->people().size());
        press(QStringLiteral("Cancel"));
        QCOMPARE(int(QCKAddressBook::sharedAddressBook()->people().size()), before);
        QVERIFY(m_review.received.isEmpty());
        // Taken out again so that a later test sees the review button only if it registers the
        // class itself.
        ClassRegistry::unregisterClass(QLatin1String(ClassName::QABImportController));
    }

    void reviewGetsTheWholeListAndIsAbsentWithoutTheClass()
    {
        ClassRegistry::registerObject<FakeReview, DuplicateReview>(ClassName::QABImportController, &m_review);
        contacts()->addContacts({makePerson(QStringLiteral("Ann Lee")), makePerson(QStringLiteral("Bob Roe"))});
        const int before = int(QCKAddressBook::sharedAddressBook()->people().size());
        press(QStringLiteral("Review Importing..."));
        // Both persons are handed over, not just the duplicate; Bob Roe comes with an empty list
        // of matches.
        QCOMPARE(m_review.received.size(), 2);
        QCOMPARE(m_review.received.at(0).person->displayFullName(), QStringLiteral("Ann Lee"));
        // Compares pointers, so the match has to be the very person stored in the book. It also
        // has to be the only one, which holds until a later test adds a second Ann Lee.
        QCOMPARE(m_review.received.at(0).duplicates, QList<QCKPersonPtr>{m_ann});
        QVERIFY(m_review.received.at(1).duplicates.isEmpty());
        // Choosing the review adds nobody: from here on the adding is left to the reviewer.
        QCOMPARE(int(QCKAddressBook::sharedAddressBook()->people().size()), before);
        ClassRegistry::unregisterClass(QLatin1String(ClassName::QABImportController));

        // The same duplicate with the class gone: the sheet still comes, with Add and Cancel
        // alone.
        contacts()->addContacts({makePerson(QStringLiteral("Ann Lee"))});
        QCOMPARE(buttonsOf(sheet()), (QStringList{"Add", "Cancel"}));
        press(QStringLiteral("Cancel"));
    }

    void screenshotOfTheDuplicateSheet()
    {
        ClassRegistry::registerObject<FakeReview, DuplicateReview>(ClassName::QABImportController, &m_review);
        contacts()->addContacts({makePerson(QStringLiteral("Ann Lee")), makePerson(QStringLiteral("Bob Roe"))});
        QMessageBox *box = sheet();
        QVERIFY(box);
        // Gives the box the size its contents need before it is drawn into the picture.
        box->adjustSize();
        // Saving an image does not create missing directories, so the path is made first.
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        QVERIFY(box->grab().save(QStringLiteral(SCREENSHOT_DIR "/ContactImport-duplicates.png")));
        press(QStringLiteral("Cancel"));
        ClassRegistry::unregisterClass(QLatin1String(ClassName::QABImportController));
    }

    void addAddsEveryoneInOrderWithNewIdsIntoLastImport()
    {
        // Ann Lee is already in the book and the other two are not, so the duplicate sheet comes
        // up. The accented name checks that UTF-8 survives the way through the file.
        const QByteArray data = card(QStringLiteral("Zed"), QStringLiteral("Ax")) + card(QStringLiteral("Ann"), QStringLiteral("Lee")) +
                                card(QStringLiteral("Émile"), QStringLiteral("Çà"));
        const QString path = writeFile(QStringLiteral("three.vcf"), data);
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        const int before = int(book->people().size());
        contacts()->importContactsWithFilenames({path});
        QStringList order;
        for (const DuplicateReview::Candidate &c : contacts()->importedContacts())
            order.append(c.person->displayFullName());
        // The cards are kept in the order of the file, not sorted by name.
        QCOMPARE(order, (QStringList{"Zed Ax", "Ann Lee", QStringLiteral("Émile Çà")}));
        QCOMPARE(sheet()->text(), QStringLiteral("Importation of 3 contacts"));
        press(QStringLiteral("Add"));
        // Add takes the duplicate too: all three cards become new persons, and the Ann Lee already
        // there is not replaced.
        QCOMPARE(int(book->people().size()), before + 3);
        QStringList imported;
        for (const QCKPersonPtr &p : contacts()->importArray()) {
            imported.append(p->displayFullName());
            // What was added is not the object read for the first card, and the line below finds
            // each added person in the book under its own id.
            QVERIFY(p != contacts()->importedContacts().at(0).person);
            QCOMPARE(book->recordForUniqueId(p->uniqueId()), QCKRecordPtr(p));
        }
        // The order of the added persons is not part of this check, so the names are sorted before
        // comparing.
        imported.sort();
        QCOMPARE(imported, (QStringList{"Ann Lee", "Zed Ax", QStringLiteral("Émile Çà")}));
        QVERIFY(contacts()->groupController()->importNode());
        // The node of the last import carries its count as text, hence "3" and not a number.
        QCOMPARE(contacts()->groupController()->importNode()->nodeData().value(QStringLiteral("Number")).toString(),
                 QStringLiteral("3"));
    }

    // The imported cards take their places in the sorted list as a sort of the whole book gives
    // them, between persons of the same names (ties go by id), whichever way the list is sorted,
    // a few cards into many persons as many cards; a list out of its order (a name changed since
    // its sort) is sorted whole.
    void anImportKeepsTheListSorted_data()
    {
        QTest::addColumn<QString>("property");
        // The sign runs against intuition: -1 is ascending and 1 is descending.
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("cards");
        QTest::addColumn<bool>("outOfOrder");
        QTest::newRow("a few, last names ascending") << QString(kABLastNameProperty) << -1 << 8 << false;
        QTest::newRow("a few, last names descending") << QString(kABLastNameProperty) << 1 << 8 << false;
        QTest::newRow("a few, first names ascending") << QString(kABFirstNameProperty) << -1 << 8 << false;
        QTest::newRow("a few into a list out of its order") << QString(kABLastNameProperty) << -1 << 8 << true;
        QTest::newRow("many, last names ascending") << QString(kABLastNameProperty) << -1 << 300 << false;
    }

    void anImportKeepsTheListSorted()
    {
        QFETCH(QString, property);
        QFETCH(int, order);
        QFETCH(int, cards);
        QFETCH(bool, outOfOrder);
        const QStringList firsts{"Anne", QStringLiteral("Élodie"), "marc", "Zoé"};
        const QStringList lasts{"Martin", QStringLiteral("Müller"), "dubois", "Petit", "Martín"};
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        // Plain pointers are enough here, since the book goes on holding these persons until the
        // end of the test.
        QSet<const QCKPerson *> kept; // the book as the other tests know it, given back at the end
        for (const QCKPersonPtr &p : book->people())
            kept.insert(p.get());
        while (book->people().size() < 2500) {
            const int i = int(book->people().size());
            // The two indexes move at different speeds, so all 20 pairs of names occur, each more
            // than a hundred times, which gives long runs of ties. For i = 100 the first name is
            // 100 % 4 = 0, "Anne", and the last name 100 / 7 % 5 = 4, "Martín".
            book->addRecord(makePerson(firsts.at(i % firsts.size()) + u' ' + lasts.at(i / 7 % lasts.size())));
        }
        contacts()->suicideReload(); // the mode lists them, sorted
        // A click on another column makes it the sorting one, and a further click on the same
        // column turns the order round. So at most two clicks reach the wanted state, which is
        // checked right after.
        if (contacts()->sortingProperty() != property)
            contacts()->tableViewDidClickTableColumn(property);
        if (contacts()->sortingOrder() != order)
            contacts()->tableViewDidClickTableColumn(property);
        QCOMPARE(contacts()->sortingProperty(), property);
        QCOMPARE(contacts()->sortingOrder(), order);
        // Done after the sort and on the sorted property, so the person in the top row now has a
        // name that belongs near the end, and the list can no longer be merged into as it stands.
        if (outOfOrder)
            contacts()->allSortedContacts().first()->setValueForProperty(QStringLiteral("Zz"), property);

        QByteArray data;
        // Most cards repeat a pair of names that the book already holds and must find their place
        // among the ties. With i = 5, 11 and so on the last name is "Abel", which in a sort by
        // last names goes to the very edge of the list.
        for (int i = 0; i < cards; ++i)
            data += card(firsts.at((i + 1) % firsts.size()), i % 6 == 5 ? QStringLiteral("Abel") : lasts.at(i % lasts.size()));
        contacts()->importContactsWithFilenames({writeFile(QStringLiteral("sorted.vcf"), data)});
        // The button is Add and not OK because these cards have duplicates in the book.
        press(QStringLiteral("Add"));
        const auto named = [](const QList<QCKPersonPtr> &persons) {
            QStringList names;
            for (const QCKPersonPtr &p : persons)
                names.append(p->displayFullName() + u'/' + p->uniqueId());
            return names;
        };
        QCOMPARE(contacts()->importArray().size(), cards);
        // The expected list is a fresh sort of the whole book, against which the list kept by the
        // import has to agree row for row.
        QCOMPARE(named(contacts()->allSortedContacts()), named(ContactSort::sortedForColumn(book->people(), property, order)));
        // The import is saved in the background; the clean-up waits for that to end before it
        // changes the book and saves it again.
        QTRY_VERIFY(!contacts()->addressBookSaving());
        for (const QCKPersonPtr &p : book->people()) {
            if (!kept.contains(p.get()))
                QVERIFY(book->removeRecord(p));
        }
        // Saved so that the extra persons leave the file as well as the memory, and then the mode
        // lists the smaller book again.
        QVERIFY(book->save());
        contacts()->suicideReload();
    }

    // The imported cards are written on the saver's thread: with the book held by another
    // program, the Add gives the window back at once, and the save lands once the lock goes,
    // nothing told as failed.
    void anImportIntoAHeldBookSavesOnceTheLockGoes()
    {
        const QString path = writeFile(QStringLiteral("held.vcf"), card(QStringLiteral("Held"), QStringLiteral("Lock")));
        contacts()->importContactsWithFilenames({path});
        QCOMPARE(sheet()->text(), QStringLiteral("Adding 1 contact"));
        // A save still running from an earlier test would make the flag and the signal below say
        // something about the wrong save.
        QTRY_VERIFY(!contacts()->addressBookSaving());
        sqlite3 *other = nullptr;
        // A second connection to the same database file plays the other program. Without the
        // create flag, opening fails if the book has no file yet.
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(QCKAddressBook::defaultDatabasePath()).constData(), &other,
                                 SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // Runs on an early return from a failed check too. Closing the connection rolls back an
        // open transaction, so the lock does not outlast this test.
        const auto closeOther = qScopeGuard([&] { sqlite3_close_v2(other); });
        // EXCLUSIVE takes the lock right away, where a plain BEGIN would wait for the first
        // statement that needs it.
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        LogCapture log;
        // Set up before the button is pressed, so the signal of this save cannot be missed.
        QSignalSpy saved(contacts(), &QABAddressBookController::addressBookSaved);
        press(QStringLiteral("OK"));
        QVERIFY(contacts()->addressBookSaving()); // waiting for the lock, away from the window
        const QString id = contacts()->importArray().value(0)->uniqueId();
        // Ends the transaction and with it the lock, after which the waiting save can go through.
        QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        QVERIFY(saved.wait(WaitCeilingMs));
        QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join(u'\n')));
        // A separate book read from the file, since the shared one would know the person even if
        // nothing had been written.
        QCKAddressBook onDisk(QCKAddressBook::defaultDatabasePath());
        QVERIFY(onDisk.recordForUniqueId(id));
    }

    void importsThatReadNothingSaySoAndAddNothing_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("line");
        QTest::newRow("no vCard") << QByteArray("just some text\n") << "empty.vcf (no vCard)";
        // Empty data stands for a file that is never written. The expected text stops at the
        // bracket because the reason after it comes from the system.
        QTest::newRow("missing file") << QByteArray() << "missing.vcf (";
    }

    void importsThatReadNothingSaySoAndAddNothing()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, line);
        const QString path = data.isEmpty() ? m_dir->filePath(QStringLiteral("missing.vcf"))
                                            : writeFile(QStringLiteral("empty.vcf"), data);
        const int before = int(QCKAddressBook::sharedAddressBook()->people().size());
        contacts()->importContactsWithFilenames({path});
        QMessageBox *box = sheet();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Nothing to import"));
        QVERIFY2(box->informativeText().contains(line), qPrintable(box->informativeText()));
        press(QStringLiteral("OK"));
        QCOMPARE(int(QCKAddressBook::sharedAddressBook()->people().size()), before);
    }

    void aFileThatCannotBeReadIsNamedBesideTheOthers()
    {
        const QString good = writeFile(QStringLiteral("good.vcf"), card(QStringLiteral("Kim"), QStringLiteral("Wu")));
        // The missing file comes first, so this also shows that a failure does not stop the files
        // after it from being read.
        contacts()->importContactsWithFilenames({m_dir->filePath(QStringLiteral("gone.vcf")), good});
        QCOMPARE(sheet()->text(), QStringLiteral("Adding 1 contact"));
        QVERIFY2(sheet()->informativeText().startsWith(QStringLiteral("Not read: gone.vcf (")),
                 qPrintable(sheet()->informativeText()));
        press(QStringLiteral("Cancel"));
    }

    void oldMacLineEndsAreRead()
    {
        // After the replacement the data holds no line feed at all, just bare carriage returns.
        // The one put in front makes an empty first line, so the card does not begin at the first
        // byte.
        QByteArray data = "\r" + card(QStringLiteral("Old"), QStringLiteral("Mac"));
        data.replace("\r\n", "\r");
        contacts()->importContactsWithFilenames({writeFile(QStringLiteral("mac.vcf"), data)});
        QVERIFY(sheet());
        QCOMPARE(sheet()->text(), QStringLiteral("Adding 1 contact"));
        QCOMPARE(sheet()->informativeText(), QString());
        press(QStringLiteral("Cancel"));
    }

    void aLongReadRunsBehindAProgressSheetAndItsCancelAddsNothing()
    {
        QByteArray data;
        // One card above the limit for long work. The figures 2001 and 2000 further down are
        // written out, so they have to change if the limit does.
        for (int i = 0; i < QABAddressBookController::LongWorkCards + 1; ++i)
            data += card(QStringLiteral("P%1").arg(i), QStringLiteral("Many"));
        const QString path = writeFile(QStringLiteral("many.vcf"), data);
        QSignalSpy finished(contacts(), &QABAddressBookController::longWorkFinished);

        contacts()->importContactsWithFilenames({path});
        auto *progress = qobject_cast<QProgressDialog *>(contacts()->currentSheet());
        QVERIFY(progress);
        // Emits the signal that the dialog's own cancel button would.
        emit progress->canceled();
        // The end is signalled for a cancelled read too. Waiting for it makes sure that a sheet
        // has had its chance to appear before the next line looks for one.
        QVERIFY(finished.wait(60000));
        QVERIFY(!qobject_cast<QMessageBox *>(contacts()->currentSheet()));

        // The same file once more without a cancel: the earlier one must leave nothing behind that
        // stops or shortens this read.
        contacts()->importContactsWithFilenames({path});
        QVERIFY(qobject_cast<QProgressDialog *>(contacts()->currentSheet()));
        QVERIFY(finished.wait(60000));
        QCOMPARE(sheet()->text(), QStringLiteral("Adding 2001 contacts"));
        QCOMPARE(contacts()->importedContacts().size(), 2001);
        // The last index, so no card was dropped and the order held to the end: i = 2000 gave
        // "P2000".
        QCOMPARE(contacts()->importedContacts().at(2000).person->displayFullName(), QStringLiteral("P2000 Many"));
        press(QStringLiteral("Cancel"));
    }

    void vCardExportReadsBackEqual()
    {
        // Accents and a symbol outside Latin-1 are spread over the compared fields, so a wrong
        // encoding on either way shows up.
        QCKPersonPtr accented = makePerson(QStringLiteral("Zoë Ångström|Société Générale"));
        accented->setValueForProperty(QStringLiteral("Crème brûlée ✓"), kABNoteProperty);
        QCKAddressBook::sharedAddressBook()->addRecord(accented);
        // The note is among the properties compared below, so notes have to be part of the export.
        // The setting stays on for the tests after this one.
        UserDefaults::standardUserDefaults()->setBoolForKey(true, QStringLiteral("ExportNotes"));
        const QString path = m_dir->filePath(QStringLiteral("out.vcf"));
        QString reason;
        QVERIFY(QABAddressBookController::writeContacts({accented, m_ann}, QStringLiteral("vcf"), path, &reason));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QCKPersonPtr> back = QCKPerson::peopleFromVCardData(file.readAll());
        QCOMPARE(back.size(), 2);
        for (const QString &property : {kABFirstNameProperty, kABLastNameProperty, kABOrganizationProperty, kABNoteProperty})
            QCOMPARE(back.at(0)->valueForProperty(property), accented->valueForProperty(property));
        QCOMPARE(back.at(1)->displayFullName(), QStringLiteral("Ann Lee"));
    }

    void textFromTheGroupPaneHasEveryMember()
    {
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        QCKGroupPtr team = QCKGroup::create();
        team->setValueForProperty(QStringLiteral("Team"), kABGroupNameProperty);
        book->addRecord(team);
        team->addMember(m_ann);
        team->addMember(m_acme);
        // Built again so that the group just added has a node to be found by its id.
        contacts()->groupController()->buildNodes();
        const QFKNodePtr node = contacts()->groupController()->findNodeForUid(team->uniqueId());
        QVERIFY(node);
        contacts()->updateDisplayViewWithItem(node);
        // The search leaves one of the two members on show, which lets the count below tell an
        // export of the group from an export of what is displayed.
        contacts()->searchWithTextInNode(QStringLiteral("Ann"), node);
        QCOMPARE(contacts()->displayedContacts().size(), 1);

        // Runs the panel to its end under the given name and counts the line ends of the file. The
        // panel adds ".tsv" to the chosen name; -1 means that no such file can be opened.
        const auto exportedLines = [this](const QString &name) {
            contacts()->runExportPanel(true, name);
            QABExportPanel *panel = contacts()->exportPanel();
            panel->setRequiredFileType(QStringLiteral("tsv"));
            panel->selectFile(m_dir->filePath(name));
            static_cast<QDialog *>(panel)->done(QDialog::Accepted);
            QCoreApplication::sendPostedEvents(); // the panel's answer is taken once its end has returned
            QFile file(m_dir->filePath(name + QStringLiteral(".tsv")));
            return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : -1;
        };
        // Two members and one further line, in spite of the search that shows Ann alone.
        QCOMPARE(exportedLines(QStringLiteral("team")), 1 + 2);
        contacts()->updateDisplayViewWithItem(contacts()->groupController()->ABNode());
        contacts()->searchWithTextInNode(QStringLiteral("Ann"), contacts()->groupController()->ABNode());
        // Makes sure that the whole book gives another figure than the group did, so an export of
        // the wrong node cannot pass.
        QVERIFY(contacts()->allSortedContacts().size() > 2);
        QCOMPARE(exportedLines(QStringLiteral("all")), 1 + int(contacts()->allSortedContacts().size()));
        // Clears the search, which would otherwise go on narrowing the list in later tests.
        contacts()->searchWithTextInNode(QString(), contacts()->groupController()->ABNode());
    }

    void aFailedExportSaysWhyAndLeavesNoFile()
    {
        // The name chosen links into a "folder" that is a file: nothing can be written there.
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("failed")));
        const QString blocker = writeFile(QStringLiteral("failed/blocker"), "x");
        const QString path = m_dir->filePath(QStringLiteral("failed/link.vcf"));
        // The link points below a regular file, so opening it for writing fails whatever the
        // rights of the user are. The link itself can be made although its target does not exist.
        QVERIFY(QFile::link(blocker + QStringLiteral("/out.vcf"), path));
        contacts()->selectContacts({m_ann});
        contacts()->export_(nullptr);
        QABExportPanel *panel = contacts()->exportPanel();
        QVERIFY(panel);
        panel->selectFile(path);
        static_cast<QDialog *>(panel)->done(QDialog::Accepted);
        QCoreApplication::sendPostedEvents(); // the panel's answer is taken once its end has returned
        QMessageBox *box = sheet();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("The contacts could not be exported."));
        // The message names the path as chosen, not the target of the link.
        QVERIFY2(box->informativeText().startsWith(path + QStringLiteral(" could not be written: ")),
                 qPrintable(box->informativeText()));
        press(QStringLiteral("OK"));
        // QDir::System is needed because a link without a target is not listed among the plain
        // files. A count of exactly two also shows that no partly written file was left beside
        // them.
        QCOMPARE(QDir(m_dir->filePath(QStringLiteral("failed"))).entryList(QDir::Files | QDir::System).size(),
                 2); // the file and the link
    }

    void aCancelledLongExportLeavesNoFile()
    {
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        // Runs until the book is one person above the limit for long work. These persons are not
        // removed again, so a test placed after this one would start with a large book.
        while (book->people().size() <= QABAddressBookController::LongWorkCards)
            book->addRecord(makePerson(QStringLiteral("Extra %1").arg(book->people().size())));
        contacts()->suicideReload();
        contacts()->updateDisplayViewWithItem(contacts()->groupController()->ABNode());
        QSignalSpy finished(contacts(), &QABAddressBookController::longWorkFinished);
        // Exports to the given path, cancels if asked to, and tells whether a progress sheet came
        // up, which a short export would not show.
        const auto run = [this](const QString &path, bool cancel) {
            contacts()->runExportPanel(true);
            QABExportPanel *panel = contacts()->exportPanel();
            panel->selectFile(path);
            static_cast<QDialog *>(panel)->done(QDialog::Accepted);
            QCoreApplication::sendPostedEvents(); // the panel's answer is taken once its end has returned
            auto *progress = qobject_cast<QProgressDialog *>(contacts()->currentSheet());
            if (progress && cancel)
                emit progress->canceled();
            return progress != nullptr;
        };
        const QString cancelled = m_dir->filePath(QStringLiteral("cancelled.vcf"));
        QVERIFY(run(cancelled, true));
        QVERIFY(finished.wait(60000));
        // Looked at after the end was signalled, when the cancelled export can no longer be
        // writing.
        QVERIFY(!QFile::exists(cancelled));

        const QString done = m_dir->filePath(QStringLiteral("done.vcf"));
        // The same export left to finish. It shows that the file was absent above because of the
        // cancel, and reading it back has to give as many persons as the book holds.
        QVERIFY(run(done, false));
        QVERIFY(finished.wait(60000));
        QFile file(done);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QCKPerson::peopleFromVCardData(file.readAll()).size(), book->people().size());
    }
};

CW_TEST_MAIN(tst_ContactImport)
#include "tst_ContactImport.moc"

// The review of duplicates after a vCard import, against the real address book in the test's
// HOME, with the contacts mode and the contact windows as recording fakes.
#include "Contracts/ClassNames.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPersonPage.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillToolKit/QTKNavigationBar.h"
#include "Modules/ImportContacts/QABImportController.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/HtmlView.h"
#include "QuietContactMode.h"
#include "TestMain.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

namespace {

// Stands in for the group side of the contacts mode: it notes what the review hands over and also
// stores it, so that the tests can count the people in the book afterwards.
class Groups : public QuietContactGroups
{
public:
    QList<QCKPersonPtr> handed;
    // Counted apart from the list, since a call with an empty list would leave handed looking as
    // if no call had come.
    int calls = 0;
    void addRecordToImportedGroup(const QList<QCKPersonPtr> &persons) override
    {
        ++calls;
        handed = persons;
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        // Copies go into the book, so handed keeps the very objects of the import and a test can
        // compare them by pointer with m_new1.
        for (const QCKPersonPtr &person : persons)
            book->addRecord(QCKPerson::createWithQCKPerson(*person));
        // A failure here leaves only this method: the test is marked as failed, but the review
        // that called it runs on.
        QVERIFY(book->save());
    }
};

// Hands out a pointer to its own member, so it has to outlive each review that looks it up in the
// registry.
class ContactMode : public QuietContactMode
{
public:
    Groups groups;
    ContactGroupController *groupController() override { return &groups; }
};

// Of all the window calls only the reload of every contact's web view is counted; the others do
// nothing, so a test can't tell whether they came.
class Windows : public QObject, public ContactWindowManager
{
public:
    int reloads = 0;
    bool closeAllWindows() override { return true; }
    void closeAllEditedWindows() override {}
    void reloadSLViewForContact(const QCKPersonPtr &) override {}
    void reloadSLViewForAllContacts() override {}
    void reloadWebViewForAllContacts() override { ++reloads; }
    void reloadIChatStatus() override {}
};

// Builds a person in memory only; it is no part of the address book until addRecord. Without an
// e-mail the property is left unset rather than set to an empty value, which the check for an
// invalid e-mail on m_old2 relies on.
QCKPersonPtr card(const QString &first, const QString &last, const QString &email = {})
{
    const QCKPersonPtr person = QCKPerson::create();
    person->setValueForProperty(first, kABFirstNameProperty);
    person->setValueForProperty(last, kABLastNameProperty);
    if (!email.isEmpty()) {
        QCKMultiValue emails;
        emails.addValue(email, kABEmailWorkLabel);
        person->setValueForProperty(QVariant::fromValue(emails), kABEmailProperty);
    }
    return person;
}

// Keeps the order of the list, so comparing its result checks the order of the cards as well as
// their names.
QStringList names(const QList<QCKPersonPtr> &persons)
{
    QStringList found;
    for (const QCKPersonPtr &person : persons)
        found.append(person->displayFullName());
    return found;
}

} // namespace

class tst_QABImportController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void unmatchedCardsAndTwoMatches();
    void keepNewAndUpdate();
    void allBoxSetsEveryPairOfTheCard();
    void newCardImages();
    void cancelChangesNothing();
    void noMatchShowsNoSheet();
    void modelRemovesPairs();
    void onlyTheShownPairsPagesAreOnTheDisk();

private:
    void start();
    // One controller serves all tests, so a review left open by one of them would reach into the
    // next; cleanup prevents that.
    QABImportController *controller() { return QABImportController::sharedInstance(); }
    // Index 0 is keep old, 1 keep new, 2 keep both and 3 update. The pages of importTabWebview
    // have the same numbers, so the page shown tells the decision of the selected pair.
    QToolButton *decision(int index) { return controller()->importNavigationBar()->buttonAtIndex(index); }

    ContactMode m_mode;
    Windows m_windows;
    // The old cards are stored in the book by init; the new ones exist only in memory, as cards
    // just read from a file would. They are made anew for each test, because a review may delete
    // or merge them.
    QCKPersonPtr m_old1, m_old2, m_old3, m_new1, m_new2, m_new3;
};

// Brings the shared address book to exactly three people and the fakes to zero before each test,
// so the counts in the tests are absolute numbers and don't depend on the order of the tests.
void tst_QABImportController::init()
{
    m_mode.groups.handed.clear();
    m_mode.groups.calls = 0;
    m_windows.reloads = 0;
    ClassRegistry::registerObject<ContactMode, ContactModeController>(ClassName::QABAddressBookController, &m_mode);
    ClassRegistry::registerObject<Windows, ContactWindowManager>(ClassName::QABContactWindowController, &m_windows);
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    for (const QCKPersonPtr &person : book->people())
        book->removeRecord(person);
    // Both Ann Lee cards match the same imported card but differ in content: the first has an
    // e-mail, the second only a job title. An e-mail turning up on the second would show that a
    // merge had wrongly reached it.
    m_old1 = card("Ann", "Lee", "ann@old.example");
    m_old2 = card("Ann", "Lee");
    m_old2->setValueForProperty("Chemist", kABJobTitleProperty);
    m_old3 = card("Bob", "Smith");
    for (const QCKPersonPtr &person : {m_old1, m_old2, m_old3})
        book->addRecord(person);
    QVERIFY(book->save());
    m_new1 = card("Ann", "Lee", "ann@new.example");
    m_new2 = card("Carl", "Jones");
    m_new3 = card("Bob", "Smith", "bob@new.example");
}

void tst_QABImportController::cleanup()
{
    // Runs after tests that already ended their review too, so cancelling must also work with no
    // review open.
    controller()->importCancelButtonActivated();
}

void tst_QABImportController::start()
{
    // Covers the three cases at once: two matches, none and one. That makes three pairs of an old
    // and a new card, two rows in the table of new cards, and Carl set aside as unmatched.
    controller()->startReviewWithContacts({{m_new1, {m_old1, m_old2}}, {m_new2, {}}, {m_new3, {m_old3}}});
}

void tst_QABImportController::unmatchedCardsAndTwoMatches()
{
    start();
    QABImportController *review = controller();
    QVERIFY(review->importPanel()->isVisible());
    QCOMPARE(names(review->noReviewedArray()), QStringList({"Carl Jones"}));
    QAbstractItemModel *newCards = review->importNewCardsTableView()->model();
    QCOMPARE(newCards->rowCount(), 2); // in the import's order
    QCOMPARE(newCards->index(0, 0).data().toString(), QString("Ann Lee"));
    QCOMPARE(newCards->index(1, 0).data().toString(), QString("Bob Smith"));
    QAbstractItemModel *oldCards = review->importLocalCardsTableView()->model();
    // The first new card is selected from the start, so this table holds its two matches.
    QCOMPARE(oldCards->rowCount(), 2);
    for (int row = 0; row < 2; ++row)
        QCOMPARE(oldCards->index(row, 1).data(Qt::AccessibleTextRole).toString(), QString("Keep Old"));
    QCOMPARE(review->importTabWebview()->currentIndex(), 0);
    QVERIFY(review->importKeepOldWebview()->toPlainText().contains("ann@old.example"));
    QVERIFY(review->importKeepNewWebview()->toPlainText().contains("ann@new.example"));
    // The update page previews the merged card, so it has to show the e-mails of both cards,
    // whereas each keep page is checked for one.
    QVERIFY(review->importUpdateWebview()->toPlainText().contains("ann@new.example"));
    QVERIFY(review->importUpdateWebview()->toPlainText().contains("ann@old.example"));

    QDir().mkpath(QStringLiteral(CW_SCREENSHOT_DIR));
    // The result of save is ignored: a picture that can't be written doesn't fail the test.
    review->importPanel()->grab().save(QStringLiteral(CW_SCREENSHOT_DIR "/duplicate-review.png"));

    // Every pair left at keep old: only the unmatched card is added, no stored card changes.
    review->importValidButtonActivated();
    QVERIFY(!review->importPanel()->isVisible());
    QCOMPARE(names(m_mode.groups.handed), QStringList({"Carl Jones"}));
    // Three stored cards and the copy of Carl made by the fake.
    QCOMPARE(QCKAddressBook::sharedAddressBook()->people().size(), 4);
    QVERIFY(!m_old2->valueForProperty(kABEmailProperty).isValid());
    QCOMPARE(m_windows.reloads, 0);
}

void tst_QABImportController::keepNewAndUpdate()
{
    start();
    QABImportController *review = controller();
    // First card, first pair (old1): keep new; second pair (old2): keep both.
    decision(1)->click();
    // A decision applies to the pair selected at the time, so the row has to be chosen before the
    // button is clicked.
    review->importLocalCardsTableView()->selectRow(1);
    decision(2)->click();
    // Second card: update.
    review->importNewCardsTableView()->selectRow(1);
    decision(3)->click();
    QCOMPARE(review->importTabWebview()->currentIndex(), 3);
    review->importValidButtonActivated();

    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    QVERIFY(!book->recordForUniqueId(m_old1->uniqueId())); // kept new: the old card is gone
    QVERIFY(book->recordForUniqueId(m_old2->uniqueId()));
    // The new card, asked for by two pairs, is added once, after the unmatched one.
    QCOMPARE(names(m_mode.groups.handed), QStringList({"Carl Jones", "Ann Lee"}));
    // Compared by pointer: the review hands over the imported card itself, not a copy.
    QCOMPARE(m_mode.groups.handed.at(1), m_new1);
    // Updated: the old card stays, with the new card's e-mail merged in.
    const QCKPersonPtr updated = std::dynamic_pointer_cast<QCKPerson>(book->recordForUniqueId(m_old3->uniqueId()));
    QVERIFY(updated);
    // The stored Bob had no e-mail, so the merged one is the first value.
    QCOMPARE(updated->valueForProperty(kABEmailProperty).value<QCKMultiValue>().valueAtIndex(0).toString(),
             QString("bob@new.example"));
    // One old card was removed and another updated, yet the windows are told to reload once for
    // the whole review.
    QCOMPARE(m_windows.reloads, 1);
    QCOMPARE(book->people().size(), 2 + 2); // old2, old3, and the copies of Carl and Ann
}

void tst_QABImportController::allBoxSetsEveryPairOfTheCard()
{
    start();
    QABImportController *review = controller();
    // Bob is decided while the box is off, to show at the end that the box reaches only the pairs
    // of the card selected then.
    review->importNewCardsTableView()->selectRow(1);
    decision(3)->click(); // Bob: update
    review->importNewCardsTableView()->selectRow(0);
    review->importAllContactsButton()->setChecked(true);
    decision(2)->click();
    QAbstractItemModel *oldCards = review->importLocalCardsTableView()->model();
    QCOMPARE(oldCards->index(0, 1).data(Qt::AccessibleTextRole).toString(), QString("Keep Both"));
    QCOMPARE(oldCards->index(1, 1).data(Qt::AccessibleTextRole).toString(), QString("Keep Both"));

    // With the box on, a row whose decision differs shows its page and so sets it on every pair.
    review->importAllContactsButton()->setChecked(false);
    decision(1)->click(); // first pair only
    QCOMPARE(oldCards->index(0, 1).data(Qt::AccessibleTextRole).toString(), QString("Keep New"));
    // Ticking the box alone changes no pair. Had it spread keep new from the first row, the second
    // would no longer be at keep both and the next check would fail.
    review->importAllContactsButton()->setChecked(true);
    review->importLocalCardsTableView()->selectRow(1); // at keep both
    QCOMPARE(oldCards->index(0, 1).data(Qt::AccessibleTextRole).toString(), QString("Keep Both"));
    QCOMPARE(review->importTabWebview()->currentIndex(), 2);

    // Bob's pair kept its own decision.
    review->importNewCardsTableView()->selectRow(1);
    // The same model now lists Bob's single pair, so row 0 means another pair than above.
    QCOMPARE(oldCards->index(0, 1).data(Qt::AccessibleTextRole).toString(), QString("Update"));
}

void tst_QABImportController::newCardImages()
{
    start();
    QABImportController *review = controller();
    // This index is kept across the clicks, so the test relies on a decision leaving the rows of
    // the new cards in place.
    const QModelIndex ann = review->importNewCardsTableView()->model()->index(0, 0);
    // Draws the icon of the row into an image. Images compare by their pixels, so two icons built
    // separately from the same picture count as equal.
    const auto cacheKey = [&] { return ann.data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage(); };
    const QImage notImported = cacheKey();
    // Keep both brings the new card in, so its icon changes; keep old leaves it out again, and the
    // first icon has to come back.
    decision(2)->click();
    QVERIFY(cacheKey() != notImported);
    decision(0)->click();
    QCOMPARE(cacheKey(), notImported);
}

void tst_QABImportController::cancelChangesNothing()
{
    start();
    QABImportController *review = controller();
    // Keep new would delete the first old card if it were carried out, so the count of three below
    // proves that a decision waits for OK.
    decision(1)->click();
    review->importCancelButtonActivated();
    QVERIFY(!review->importPanel()->isVisible());
    QCOMPARE(m_mode.groups.calls, 0);
    QCOMPARE(QCKAddressBook::sharedAddressBook()->people().size(), 3);
    QVERIFY(QABImportModel::sharedInstance()->importDataArray().isEmpty());
    QVERIFY(review->noReviewedArray().isEmpty());

    // The next review starts empty; Escape cancels it too.
    start();
    QCOMPARE(review->importNewCardsTableView()->model()->rowCount(), 2);
    // Three pairs and not more: nothing of the cancelled review was left in the shared model.
    QCOMPARE(QABImportModel::sharedInstance()->importDataArray().size(), 3);
    QTest::keyClick(review->importPanel(), Qt::Key_Escape);
    QVERIFY(!review->importPanel()->isVisible());
    QVERIFY(QABImportModel::sharedInstance()->importDataArray().isEmpty());
    QCOMPARE(m_mode.groups.calls, 0);
}

void tst_QABImportController::noMatchShowsNoSheet()
{
    // Reached as the contacts mode reaches it.
    DuplicateReview *review = ClassRegistry::find<DuplicateReview>(ClassName::QABImportController);
    // The cast is needed to compare like with like, as the address of a base class within an
    // object can differ from that of the object.
    QCOMPARE(review, static_cast<DuplicateReview *>(controller()));
    // With no pair to decide, the unmatched card is handed over at once, without waiting for OK.
    review->startReviewWithContacts({{m_new2, {}}});
    QVERIFY(!controller()->importPanel()->isVisible());
    QCOMPARE(names(m_mode.groups.handed), QStringList({"Carl Jones"}));
}

void tst_QABImportController::modelRemovesPairs()
{
    // A model of its own, so the shared one used by the controller isn't touched.
    QABImportModel model;
    const auto a = std::make_shared<QABImportData>(m_old1, m_new1);
    const auto b = std::make_shared<QABImportData>(m_old2, m_new1);
    model.addImportData(a);
    // A null pair is dropped silently, so the size below is 2 after three calls.
    model.addImportData(nullptr);
    model.addImportData(b);
    QCOMPARE(model.importDataArray().size(), 2);
    // The index counts only the pairs of that new person: 1 gives the second pair, and 2, past the
    // end, gives null instead of failing.
    QCOMPARE(model.dataWithNewPersonAtIndex(m_new1, 1), b);
    QVERIFY(!model.dataWithNewPersonAtIndex(m_new1, 2));
    model.removeImportData(a);
    QCOMPARE(model.listOfDataWithNewPerson(m_new1), QList<QABImportDataPtr>({b}));
    model.removeImportData(b);
    // A new person has no entry of its own to remove; it drops out of the list with its last pair.
    QVERIFY(model.listOfUniqueNewPerson().isEmpty());
    QVERIFY(model.importDataArray().isEmpty());
}

// The files of the page cache, its style sheet aside.
QStringList reviewPages()
{
    // The System filter also lists links whose target is gone, which Files alone would hide, so
    // such leftovers count as well.
    QStringList pages = QDir(QCKPersonPage::cacheFolder()).entryList(QDir::Files | QDir::System);
    pages.removeOne(QStringLiteral("person.css"));
    pages.sort();
    return pages;
}

// Works out which files a shown pair needs: the old card, the new card and their merge, plus two
// pictures if the new card has an image. The old cards of this test have none, so no picture is
// expected for them.
QStringList pagesOfPair(const QCKPersonPtr &old, const QCKPersonPtr &added)
{
    QStringList pages;
    for (const QUrl &url : {old->personURLinklessOld(), added->personURLinklessNew(), old->mergeURLWithPerson(*added)})
        pages.append(url.fileName());
    const QString merge = QFileInfo(old->mergeURLWithPerson(*added).fileName()).completeBaseName();
    if (!added->imageData().isEmpty()) {
        // Swaps the end of the page's base name: a name ending in -Linkless becomes one ending in
        // -Picture.png.
        pages.append(QFileInfo(added->personURLinklessNew().fileName()).completeBaseName().replace("-Linkless", "-Picture.png"));
        pages.append(merge + QStringLiteral("-Picture.png"));
    }
    pages.sort();
    return pages;
}

// Many duplicates, several of each imported card: the review writes the pages of the pair it
// shows, those of the pair shown before go, and none is left once it ends, by OK or Cancel.
void tst_QABImportController::onlyTheShownPairsPagesAreOnTheDisk()
{
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(2, 2, QImage::Format_RGB32).save(&buffer, "PNG");
    }
    QList<QCKPersonPtr> imported;
    QList<DuplicateReview::Candidate> candidates;
    // Twelve imported cards with six matches each give 72 pairs, so pages written for more than
    // the shown pair would stand out.
    for (int c = 0; c < 12; ++c) {
        const QString last = QStringLiteral("Name%1").arg(c);
        QList<QCKPersonPtr> olds;
        for (int o = 0; o < 6; ++o) {
            olds.append(card(QStringLiteral("Old%1").arg(o), last));
            book->addRecord(olds.last());
        }
        imported.append(card(QStringLiteral("New"), last));
        // Only odd cards get an image: the card at row 0 is shown without pictures and the one at
        // row 5 with them.
        if (c % 2 == 1)
            imported.last()->setImageData(png);
        candidates.append({imported.last(), olds});
    }
    // Cancel comes first, then OK. Each pair stays at keep old, so neither round alters the cards
    // and the same candidates serve both.
    for (const bool ok : {false, true}) {
        controller()->startReviewWithContacts(candidates);
        QVERIFY(controller()->importPanel()->isVisible());
        const QList<QABImportDataPtr> firstPairs = QABImportModel::sharedInstance()->listOfDataWithNewPerson(imported.at(0));
        QCOMPARE(reviewPages(), pagesOfPair(firstPairs.at(0)->oldPerson(), imported.at(0)));

        controller()->importLocalCardsTableView()->selectRow(3);
        QCOMPARE(reviewPages(), pagesOfPair(firstPairs.at(3)->oldPerson(), imported.at(0)));
        controller()->importNewCardsTableView()->selectRow(5);
        const QList<QABImportDataPtr> sixthPairs = QABImportModel::sharedInstance()->listOfDataWithNewPerson(imported.at(5));
        // Choosing another new card goes back to the first of its pairs, although row 3 was
        // selected for the card before.
        QCOMPARE(reviewPages(), pagesOfPair(sixthPairs.at(0)->oldPerson(), imported.at(5)));
        QVERIFY(controller()->importKeepNewWebview()->toPlainText().contains("New Name5"));

        if (ok)
            controller()->importValidButtonActivated();
        else
            controller()->importCancelButtonActivated();
        QVERIFY(!controller()->importPanel()->isVisible());
        QCOMPARE(reviewPages(), QStringList());
    }
}

CW_TEST_MAIN(tst_QABImportController)
#include "tst_QABImportController.moc"

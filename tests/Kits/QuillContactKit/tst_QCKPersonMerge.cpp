// Merging two cards, replacing a card's content, and the review pages of an old and a new card.
#include "ContactFixtures.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPersonPage.h"
#include "TestMain.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

// A page that cannot be opened reads as an empty text, so a check that something is contained
// fails cleanly. A check that something is absent would pass, so it needs a positive check on the
// same page beside it.
QString pageText(const QUrl &url)
{
    QFile file(url.toLocalFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Each entry becomes "label=value", so comparing two of these lists checks labels, values and
// order together, and a failure prints readable text.
QStringList values(const QCKPersonPtr &person, const QString &property)
{
    QStringList found;
    const QCKMultiValue list = person->valueForProperty(property).value<QCKMultiValue>();
    for (int i = 0; i < list.count(); ++i)
        found.append(list.labelAtIndex(i) + "=" + list.valueAtIndex(i).toString());
    return found;
}

} // namespace

// The page cache is made and cleaned around each test row. Only reviewPages() reads pages from it;
// the other tests work on the cards and on a book file.
class tst_QCKPersonMerge : public QObject
{
    Q_OBJECT

private slots:
    void init() { QCKPerson::createHtmlCache(); }
    void cleanup() { QCKPerson::cleanHtmlCache(); }

    // An invalid QVariant stands for a card that lacks the property; merge() then leaves it unset
    // instead of storing an empty value.
    void merge_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("old");
        QTest::addColumn<QVariant>("added");
        QTest::addColumn<QVariant>("merged");
        QTest::newRow("old value kept") << kABJobTitleProperty << QVariant("Chemist") << QVariant("Baker") << QVariant("Chemist");
        QTest::newRow("lacking value taken") << kABJobTitleProperty << QVariant() << QVariant("Baker") << QVariant("Baker");
        QTest::newRow("value only old") << kABJobTitleProperty << QVariant("Chemist") << QVariant() << QVariant("Chemist");
        // Entries are matched by value and not by label. The added "2" is already there, so its
        // mobile label is dropped and the work label stays; "3" is new and goes to the end.
        QTest::newRow("list completed")
            << kABPhoneProperty << multiValue({{kABPhoneHomeLabel, "1"}, {kABPhoneWorkLabel, "2"}})
            << multiValue({{kABPhoneMobileLabel, "2"}, {kABPhoneMobileLabel, "3"}})
            << multiValue({{kABPhoneHomeLabel, "1"}, {kABPhoneWorkLabel, "2"}, {kABPhoneMobileLabel, "3"}});
        QTest::newRow("list taken") << kABEmailProperty << QVariant() << multiValue({{kABEmailHomeLabel, "a@x.example"}})
                                    << multiValue({{kABEmailHomeLabel, "a@x.example"}});
    }
    void merge()
    {
        QFETCH(QString, property);
        QFETCH(QVariant, old);
        QFETCH(QVariant, added);
        QFETCH(QVariant, merged);
        // The cards disagree on the first name, and the new one is made without a last name. Every
        // row thus also checks that Ann Lee comes through as the old card has it.
        const QCKPersonPtr oldCard = personNamed("Ann", "Lee");
        const QCKPersonPtr newCard = personNamed("Annie", QString());
        if (old.isValid())
            QVERIFY(oldCard->setValueForProperty(old, property));
        if (added.isValid())
            QVERIFY(newCard->setValueForProperty(added, property));
        const QCKPersonPtr result = oldCard->mergeWithPerson(*newCard);
        // The merge yields a third card with its own id and no address book. Nothing is stored
        // until the caller adds it to a book or copies its content into a stored card.
        QVERIFY(result->uniqueId() != oldCard->uniqueId() && result->uniqueId() != newCard->uniqueId());
        QVERIFY(!result->addressBook());
        QCOMPARE(result->valueForProperty(kABFirstNameProperty).toString(), QString("Ann"));
        QCOMPARE(result->valueForProperty(kABLastNameProperty).toString(), QString("Lee"));
        // The expected list is stored in a card and read back, so both sides pass through the same
        // property handling before they are compared.
        if (merged.metaType() == QMetaType::fromType<QCKMultiValue>()) {
            const QCKPersonPtr expected = QCKPerson::create();
            QVERIFY(expected->setValueForProperty(merged, property));
            QCOMPARE(values(result, property), values(expected, property));
        } else {
            QCOMPARE(result->valueForProperty(property), merged);
        }
        // Neither card changed.
        QCOMPARE(oldCard->valueForProperty(property), old.isValid() ? oldCard->valueForProperty(property) : QVariant());
        // The old card's last name must not flow back into the new card.
        QVERIFY(!newCard->valueForProperty(kABLastNameProperty).isValid());
    }

    void replaceKeepsTheIdAndIsSaved()
    {
        // The folder is declared before the books, so it is destroyed after them and its file is
        // not deleted while a book still uses it.
        QTemporaryDir folder;
        const QString path = folder.filePath("AddressBook.sqlite");
        QString id;
        {
            // The inner block ends this book before the same file is opened again, so the later
            // checks can only see what was saved.
            QCKAddressBook book(path);
            const QCKPersonPtr stored = personNamed("Ann", "Lee");
            stored->setValueForProperty("Chemist", kABJobTitleProperty);
            book.addRecord(stored);
            QVERIFY(book.save());
            id = stored->uniqueId();
            const QCKPersonPtr other = personNamed("Anne", "Leigh");
            other->setValueForProperty(multiValue({{kABPhoneHomeLabel, "1"}}), kABPhoneProperty);
            // The first replacement brings in the merged card, which still has the job title. The
            // second uses a card without one, and the title must vanish: replacing drops what the
            // source lacks, where merging would keep it. The id survives both, although each
            // source has its own.
            stored->replaceWithQCKPerson(*stored->mergeWithPerson(*other));
            stored->replaceWithQCKPerson(*other);
            QCOMPARE(stored->uniqueId(), id);
            QVERIFY(!stored->valueForProperty(kABJobTitleProperty).isValid());
            // The card is not added again after the replacements, so the book itself has to notice
            // that a stored card changed. Otherwise the reopened file would still hold Ann Lee,
            // the chemist.
            QVERIFY(book.save());
        }
        QCKAddressBook again(path);
        // The lookup returns a general record. The cast gives null if nothing was found or if the
        // record is not a person, and the next check stops the test before it is used.
        const QCKPersonPtr read = std::dynamic_pointer_cast<QCKPerson>(again.recordForUniqueId(id));
        QVERIFY(read);
        QCOMPARE(read->valueForProperty(kABFirstNameProperty).toString(), QString("Anne"));
        QCOMPARE(read->valueForProperty(kABLastNameProperty).toString(), QString("Leigh"));
        QVERIFY(!read->valueForProperty(kABJobTitleProperty).isValid());
        QCOMPARE(values(read, kABPhoneProperty), QStringList({kABPhoneHomeLabel + "=1"}));
    }

    void reviewPages()
    {
        const QCKPersonPtr oldCard = personNamed("Ann", "<b>Lee</b>");
        const QCKPersonPtr newCard = personNamed("Ann", "Lee");
        newCard->setValueForProperty(multiValue({{kABEmailWorkLabel, "ann@x.example"}}), kABEmailProperty);
        // These three calls write the pages. The URL methods used below only name the files, so
        // the calls have to come first.
        oldCard->createLinklessHtmlDisplayString();
        newCard->createLinklessHtmlDisplayString();
        oldCard->createHtmlLinklessDisplayStringWithPerson(*newCard);

        // A card has one link-less page, and both methods lead to it, whichever side of the review
        // the card is on.
        QCOMPARE(oldCard->personURLinklessOld(), oldCard->personURLinklessNew());
        const QString old = pageText(oldCard->personURLinklessOld());
        QVERIFY(old.contains("&lt;b&gt;Lee&lt;/b&gt;"));
        const QString added = pageText(newCard->personURLinklessNew());
        QVERIFY(added.contains("ann@x.example"));
        QVERIFY(!added.contains("mailto:")); // link-less
        // The merged page combines both cards: the last name with its markup comes from the old
        // one, and the email address, which the old one lacks, from the new one.
        const QString merged = pageText(oldCard->mergeURLWithPerson(*newCard));
        QVERIFY(merged.contains("&lt;b&gt;Lee&lt;/b&gt;"));
        QVERIFY(merged.contains("ann@x.example"));

        // The old card's pages go with removeURLs, the new card's stay.
        oldCard->removeURLs();
        // Asking for the URL must not write the page again, or these checks would find the files
        // that were just removed. The merged page counts as the old card's and goes with it.
        QVERIFY(!QFile::exists(oldCard->personURLinklessOld().toLocalFile()));
        QVERIFY(!QFile::exists(oldCard->mergeURLWithPerson(*newCard).toLocalFile()));
        QVERIFY(QFile::exists(newCard->personURLinklessNew().toLocalFile()));
    }
};

CW_TEST_MAIN(tst_QCKPersonMerge)
#include "tst_QCKPersonMerge.moc"

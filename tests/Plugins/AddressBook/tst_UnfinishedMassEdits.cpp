// The record of mass edits not yet wholly on the disk, as the group controller drives it.
#include "TestMain.h"

#include "Platform/Paths.h"
#include "Plugins/AddressBook/Controllers/UnfinishedMassEdits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

UnfinishedMassEdits::Entry renaming(const QString &lastName, const QString &personId)
{
    UnfinishedMassEdits::Entry entry;
    entry.edit.lastName = {true, lastName};
    entry.personIds = {personId};
    return entry;
}

// The last names of the edits on the disk, in order, and whether each owes its links alone.
QStringList onDisk()
{
    const Expected<QList<UnfinishedMassEdits::Entry>> read = UnfinishedMassEdits::read();
    if (!read)
        return {read.error()};
    QStringList found;
    for (const UnfinishedMassEdits::Entry &entry : read.value())
        found << entry.edit.lastName.text + (entry.bookWritten ? QStringLiteral(" (links)") : QString());
    return found;
}

} // namespace

class tst_UnfinishedMassEdits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QDir().mkpath(Paths::dataFolder())); }

    void twoEditsCloseTogether_data()
    {
        QTest::addColumn<bool>("linksSaved");
        QTest::addColumn<QStringList>("afterTheFirst");
        QTest::newRow("links saved with the book") << true << QStringList{"Second"};
        QTest::newRow("links not saved") << false << QStringList{"First (links)", "Second"};
    }

    // Two mass edits close together, the second applied before the book holding the first is
    // written: once it is, the record keeps the second alone (and the first's links when those
    // could not be written).
    void twoEditsCloseTogether()
    {
        QFETCH(bool, linksSaved);
        QFETCH(QStringList, afterTheFirst);
        UnfinishedMassEdits record;
        QVERIFY(record.add(renaming(QStringLiteral("First"), QStringLiteral("p1:ABPerson"))));
        record.applied(1);
        QVERIFY(record.add(renaming(QStringLiteral("Second"), QStringLiteral("p2:ABPerson"))));
        record.applied(2);
        QCOMPARE(onDisk(), (QStringList{"First", "Second"}));

        QVERIFY(record.bookSaved(1, linksSaved));
        QCOMPARE(onDisk(), afterTheFirst);
        QVERIFY(record.bookSaved(2, true));
        QVERIFY(record.isEmpty());
        QVERIFY(!QFileInfo::exists(UnfinishedMassEdits::path()));
    }

    // A save that fails while the book's journal keeps every edit: the edits applied by then name
    // that journal on the disk, so that a start whose book holds it does not apply them again.
    void editsKeptInTheBookJournalNameIt()
    {
        UnfinishedMassEdits record;
        QVERIFY(record.add(renaming(QStringLiteral("First"), QStringLiteral("p1:ABPerson"))));
        record.applied(1);
        QVERIFY(record.add(renaming(QStringLiteral("Second"), QStringLiteral("p2:ABPerson"))));
        QVERIFY(record.bookJournaled(1, QStringLiteral("journal-a")));
        const Expected<QList<UnfinishedMassEdits::Entry>> read = UnfinishedMassEdits::read();
        QVERIFY2(read.ok(), qPrintable(read.error()));
        QCOMPARE(read.value().size(), 2);
        QCOMPARE(read.value().at(0).bookJournal, QStringLiteral("journal-a"));
        QCOMPARE(read.value().at(1).bookJournal, QString());
        QVERIFY(record.forget());
        QVERIFY(!QFileInfo::exists(UnfinishedMassEdits::path()));
    }

    // A record that cannot be used is set aside, and the error says where it is kept.
    void unusableRecordIsKeptAside()
    {
        QFile file(UnfinishedMassEdits::path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("<plist version=\"1.0\"><dict/></plist>") > 0);
        file.close();
        const Expected<QList<UnfinishedMassEdits::Entry>> read = UnfinishedMassEdits::read();
        QVERIFY(!read.ok());
        const QStringList kept = QDir(Paths::dataFolder()).entryList({QStringLiteral("MassEdits.unfinished.unreadable-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY2(read.error().contains(Paths::dataFile(kept.first())), qPrintable(read.error()));
        QVERIFY(!QFileInfo::exists(UnfinishedMassEdits::path()));
        QVERIFY(QFile::remove(Paths::dataFile(kept.first())));
    }
};

CW_TEST_MAIN(tst_UnfinishedMassEdits)
#include "tst_UnfinishedMassEdits.moc"

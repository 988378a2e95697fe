/*
 * Tests how the list of letter templates is loaded, built and saved as a property list. Three
 * states of the file are kept apart: no file gives the default letters, a readable file gives its
 * own entries even if there are none, and an unreadable file is moved aside before the defaults
 * are given. The tests use the real list path under the data folder and share it, so each depends
 * on the folder being cleared after the one before.
 */
#include "Modules/DocumentMerge/QABMergeTemplateList.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "TestMain.h"

#include <QDir>

class tst_QABMergeTemplateList : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and after each data row. Without it a list or a
    // file set aside by one row would be found by the next.
    void cleanup() { QDir(Paths::dataFolder()).removeRecursively(); }

    // No list file: the six default letters in their order, in the templates folder; nothing written.
    void defaultsAtFirstStart()
    {
        const QString path = QABMergeTemplateList::listPath();
        const QVariantList list = QABMergeTemplateList::load(path);
        QCOMPARE(list.size(), 6);
        QStringList names;
        for (const QVariant &item : list)
            names << item.toMap().value(QABMergeTemplateList::NameKey).toString();
        QCOMPARE(names, QABMergeTemplateList::defaultLetterNames());
        const QVariantMap first = list.first().toMap();
        QCOMPARE(first.value(QABMergeTemplateList::FileKey).toString(),
                 Paths::home() + QStringLiteral("/Documents/Cardwell Document Merge Templates/Bounced Check letter.docx"));
        // The display text joins the name, a fixed separator and the file's name without its
        // folder.
        QCOMPARE(first.value(QABMergeTemplateList::DisplayKey).toString(),
                 QStringLiteral("Bounced Check letter<!--NB-->Bounced Check letter.docx"));
        // Loading must not create the file, so the first start leaves no list behind.
        QVERIFY(!QFile::exists(path));
    }

    void entries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("named") << QStringLiteral("Invoice") << QStringLiteral("Invoice");
        // An empty name is replaced when the entry is built, so the substitute appears under the
        // name key and in the display text alike.
        QTest::newRow("empty name") << QString() << QStringLiteral("Unnamed template");
    }

    void entries()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        const QVariantMap entry = QABMergeTemplateList::entry(name, QStringLiteral("/a/b/Letter.docx"));
        QCOMPARE(entry.value(QABMergeTemplateList::NameKey).toString(), shown);
        QCOMPARE(entry.value(QABMergeTemplateList::DisplayKey).toString(), shown + QStringLiteral("<!--NB-->Letter.docx"));
        QCOMPARE(entry.value(QABMergeTemplateList::FileKey).toString(), QStringLiteral("/a/b/Letter.docx"));
    }

    void writtenAndReadBack()
    {
        const QString path = QABMergeTemplateList::listPath();
        const QVariantList list{QABMergeTemplateList::entry(QStringLiteral("A"), QStringLiteral("/x/a.odt")),
                                QABMergeTemplateList::entry(QString(), QStringLiteral("/x/b.rtf"))};
        const Status written = QABMergeTemplateList::write(path, list);
        QVERIFY2(written.ok(), qPrintable(written.error()));
        QCOMPARE(QABMergeTemplateList::load(path), list);
        // A readable list may be replaced. An empty list then loads as empty, not as the defaults,
        // so a user who removes all templates does not get them back.
        QCOMPARE(QABMergeTemplateList::write(path, {}).ok(), true);
        QCOMPARE(QABMergeTemplateList::load(path), QVariantList());
    }

    void unreadableList_data()
    {
        QTest::addColumn<QVariant>("content");
        // An invalid variant makes the test write plain bytes that are no property list. The other
        // rows are valid property lists of the wrong shape.
        QTest::newRow("not a property list") << QVariant();
        QTest::newRow("a dictionary") << QVariant(QVariantMap{{QStringLiteral("a"), QStringLiteral("b")}});
        QTest::newRow("an entry missing a key") << QVariant(QVariantList{QVariantMap{
            {QStringLiteral("templateName"), QStringLiteral("A")}, {QStringLiteral("templateFile"), QStringLiteral("/a")}}});
        QTest::newRow("a number for a name") << QVariant(QVariantList{QVariantMap{
            {QStringLiteral("templateName"), qint64(3)},
            {QStringLiteral("templateFile"), QStringLiteral("/a")},
            {QStringLiteral("templateDisplay"), QStringLiteral("3<!--NB-->a")}}});
    }

    // An unreadable list is set aside, never written over; the defaults are listed.
    void unreadableList()
    {
        QFETCH(QVariant, content);
        const QString path = QABMergeTemplateList::listPath();
        QVERIFY(QDir().mkpath(Paths::dataFolder()));
        QByteArray bytes = "not a list";
        if (content.isValid())
            bytes = PropertyList::toData(content).value();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes the bytes to disk before the list is read through its path.
        file.close();

        // Saving must be tried before loading: load moves the unreadable file away, and there
        // would be nothing left for write to refuse.
        QVERIFY(!QABMergeTemplateList::write(path, {}).ok());
        QCOMPARE(QABMergeTemplateList::load(path), QABMergeTemplateList::defaultEntries());
        QVERIFY(!QFile::exists(path));
        const QStringList aside =
            QDir(Paths::dataFolder()).entryList({QStringLiteral("mergeTemplatesPath.plist.unreadable-*")}, QDir::Files);
        // Exactly one file is set aside, with its bytes unchanged, so the user's data can still be
        // recovered.
        QCOMPARE(aside.size(), 1);
        QFile kept(Paths::dataFolder() + u'/' + aside.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);
    }
};

CW_TEST_MAIN(tst_QABMergeTemplateList)
#include "tst_QABMergeTemplateList.moc"

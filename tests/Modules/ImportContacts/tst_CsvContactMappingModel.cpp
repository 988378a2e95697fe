/*
 * Checks the table that shows one CSV record at a time, with a row for each column of the text and
 * cells for its data, chosen property and label or format. Edits go through the model into the
 * session it was built on, so tests look at either side. init() loads the same two records before
 * each test and each data row.
 */
#include "Modules/ImportContacts/CsvContactImportSession.h"
#include "Modules/ImportContacts/CsvContactMappingModel.h"

#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/UserDefaults.h"

#include "TestMain.h"

#include <QSignalSpy>

namespace {

// Positions in the property menu, which are also what the property cell takes and returns in the
// edit role.
constexpr int FirstName = 2, Birthday = 13, Phone = 22, Related = 42;

} // namespace

class TestCsvContactMappingModel : public QObject
{
    Q_OBJECT

    CsvContactImportSession m_session;

private slots:
    void init()
    {
        // This pattern is what a date property starts with, and the birthday row of
        // choosing_data() expects it.
        UserDefaults::standardUserDefaults()->setObjectForKey(QStringLiteral("%d/%m/%Y"),
                                                              QStringLiteral("NSShortDateFormatString"));
        // Ann has three cells and Bob one. The longest record sets the number of rows, so the
        // table keeps three rows while Bob is shown.
        m_session.load(CsvTextReader::parse(QStringLiteral("Ann\t555\t<b>01/02/1990</b>\nBob")), QStringLiteral("us"));
    }

    void rows()
    {
        CsvContactMappingModel model(m_session);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(CsvContactMappingModel::identifier(CsvContactMappingModel::FormatColumn), QStringLiteral("CSV_FORMAT"));
        QCOMPARE(model.index(2, CsvContactMappingModel::DataColumn).data().toString(), QStringLiteral("<b>01/02/1990</b>"));
        QCOMPARE(model.index(0, CsvContactMappingModel::PropertyColumn).data().toString(), QStringLiteral("Do not import"));
        QCOMPARE(model.index(0, CsvContactMappingModel::FormatColumn).data().toString(), QStringLiteral("No label/format"));
        // With no property chosen there is nothing to label, so the format cell is disabled.
        QVERIFY(!(model.index(0, CsvContactMappingModel::FormatColumn).flags() & Qt::ItemIsEnabled));

        // Records are numbered from 1 here, so 2 is Bob. The session is moved directly, not
        // through the model, and reload() follows before the cells are read.
        QVERIFY(m_session.moveToRecord(2));
        model.reload();
        QCOMPARE(model.index(0, CsvContactMappingModel::DataColumn).data().toString(), QStringLiteral("Bob"));
        QCOMPARE(model.index(1, CsvContactMappingModel::DataColumn).data().toString(), QString()); // short record
    }

    // The label is the stored value read in the edit role; shown is the text the user sees for it.
    void choosing_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("enabled");

        QTest::newRow("text") << FirstName << QString() << "No label/format" << false;
        QTest::newRow("phone") << Phone << kABHomeLabel << QCKLocalizedPropertyOrLabel(kABHomeLabel) << true;
        QTest::newRow("related name") << Related << kABFatherLabel << QCKLocalizedPropertyOrLabel(kABFatherLabel) << true;
        // The stored pattern equals the user's short date format, so the cell reads Default
        // instead of spelling the pattern out.
        QTest::newRow("birthday") << Birthday << "%d/%m/%Y" << "Default" << true;
    }

    void choosing()
    {
        QFETCH(int, position);
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QFETCH(bool, enabled);
        CsvContactMappingModel model(m_session);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const QModelIndex property = model.index(1, CsvContactMappingModel::PropertyColumn);
        QVERIFY(model.setData(property, position));
        // One signal is expected even where the choice also changes the label, the text and the
        // enabled state of the format cell.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(property.data(Qt::EditRole).toInt(), position);
        const QModelIndex format = model.index(1, CsvContactMappingModel::FormatColumn);
        QCOMPARE(format.data(Qt::EditRole).toString(), label);
        QCOMPARE(format.data().toString(), shown);
        QCOMPARE(bool(format.flags() & Qt::ItemIsEnabled), enabled);
    }

    void formats()
    {
        CsvContactMappingModel model(m_session);
        const QModelIndex format = model.index(2, CsvContactMappingModel::FormatColumn);
        QVERIFY(!model.setData(format, kABWorkLabel)); // nothing to label yet
        QVERIFY(model.setData(model.index(2, CsvContactMappingModel::PropertyColumn), Birthday));
        // The session keeps the raw pattern, and only the display turns %m-%d-%Y into MM-DD-YYYY.
        QVERIFY(model.setData(format, QStringLiteral("%m-%d-%Y")));
        QCOMPARE(format.data().toString(), QStringLiteral("MM-DD-YYYY"));
        QCOMPARE(m_session.columns().at(2).label, QStringLiteral("%m-%d-%Y"));
        // Separators and unknown positions are no choice.
        QVERIFY(!model.setData(model.index(2, CsvContactMappingModel::PropertyColumn), 1));
        QVERIFY(!model.setData(model.index(2, CsvContactMappingModel::PropertyColumn), 45));
        QVERIFY(!model.setData(model.index(2, CsvContactMappingModel::DataColumn), QStringLiteral("x")));
        // The three refused edits must leave the earlier choice untouched, not reset it.
        QCOMPARE(m_session.columns().at(2).position, Birthday);
    }
};

CW_TEST_MAIN(TestCsvContactMappingModel)
#include "tst_CsvContactMappingModel.moc"

/*
 * Checks that property list values survive being written as XML and as binary and read back, and
 * that bad input, wrong root types, oversized files and unwritable values come back as errors. The
 * in-memory tests pass a QVariant through toData and fromData, or hand fromData bytes built by
 * hand. The file tests go through writeFile and the read functions in one shared temporary folder.
 * Slots ending in _data fill the rows that the slot of the same name then fetches, one run per
 * row.
 */
#include "Platform/PropertyList.h"
#include "TestMain.h"

#include <QFile>
#include <QPoint>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstring>

// Qt Test finds the private slots through the meta-object, so a new test needs only a slot here.
// Because the class is declared in a .cpp, its moc output has to be included at the end.
class TestPropertyList : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so files from one slot are still there for the next. Keep
    // file names distinct between slots, and don't create missing.plist, which one test needs to
    // be absent.
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void roundTripKeepsValueAndType_data()
    {
        QTest::addColumn<QVariant>("value");
        // QFETCH looks columns up by name and type, so both must match the fetches in the test
        // slot.
        QTest::addColumn<int>("typeId");
        const auto utc = [](int y, int mo, int d, int h, int mi, int s) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
        };
        QTest::newRow("true") << QVariant(true) << int(QMetaType::Bool);
        QTest::newRow("false") << QVariant(false) << int(QMetaType::Bool);
        // Integers are given as qint64 because that is the type they come back as; a plain int
        // would fail the type check.
        QTest::newRow("zero") << QVariant(qint64(0)) << int(QMetaType::LongLong);
        QTest::newRow("negative") << QVariant(qint64(-42)) << int(QMetaType::LongLong);
        QTest::newRow("int64 max") << QVariant(qint64(9223372036854775807LL)) << int(QMetaType::LongLong);
        QTest::newRow("real") << QVariant(1.5) << int(QMetaType::Double);
        QTest::newRow("small real") << QVariant(-0.000123) << int(QMetaType::Double);
        QTest::newRow("string") << QVariant(QStringLiteral("a&b <x> \"é\" 日本 😀")) << int(QMetaType::QString);
        QTest::newRow("empty string") << QVariant(QString()) << int(QMetaType::QString);
        QTest::newRow("date") << QVariant(utc(2006, 4, 5, 12, 30, 0)) << int(QMetaType::QDateTime);
        QTest::newRow("date before 2001") << QVariant(utc(1990, 6, 15, 23, 59, 59)) << int(QMetaType::QDateTime);
        // The length is explicit because the first byte is NUL, which would otherwise end the data
        // at once: 3 escaped bytes plus the 7 of " binary" make 10.
        QTest::newRow("data") << QVariant(QByteArray("\x00\x01\xff binary", 10)) << int(QMetaType::QByteArray);
        QTest::newRow("empty array") << QVariant(QVariantList()) << int(QMetaType::QVariantList);
        QTest::newRow("nested") << QVariant(QVariantMap{
            {QStringLiteral("list"), QVariantList{qint64(1), QStringLiteral("two"), true}},
            {QStringLiteral("dict"), QVariantMap{{QStringLiteral("k"), 2.25}}},
        }) << int(QMetaType::QVariantMap);
    }

    void roundTripKeepsValueAndType()
    {
        QFETCH(QVariant, value);
        QFETCH(int, typeId);
        for (const auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
            const Expected<QByteArray> data = PropertyList::toData(value, format);
            QVERIFY2(data.ok(), qPrintable(data.error()));
            // The reader is not told the format, so it has to recognise XML or binary from the
            // bytes.
            const Expected<QVariant> back = PropertyList::fromData(data.value());
            QVERIFY2(back.ok(), qPrintable(back.error()));
            // QVariant compares numbers of different types by value, so 0 could pass for false;
            // the type needs its own check. It covers only the outermost value, not the items
            // inside a list or map.
            QCOMPARE(back.value().metaType().id(), typeId);
            QCOMPARE(back.value(), value);
        }
    }

    // Values keep their milliseconds; files hold whole seconds, the fraction dropped.
    void datesWithAFraction_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QDateTime>("inFile");
        const auto utc = [](int y, int mo, int d, int h, int mi, int s, int ms) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
        };
        QTest::newRow("after 2001") << utc(2006, 4, 5, 12, 30, 0, 250) << utc(2006, 4, 5, 12, 30, 0, 0);
        // This is 1.5 seconds before 2001 began. Dropping the fraction must give 23:59:58, two
        // seconds before; cutting -1.5 towards zero would give -1 and the later 23:59:59.
        QTest::newRow("just before 2001") << utc(2000, 12, 31, 23, 59, 58, 500) << utc(2000, 12, 31, 23, 59, 58, 0);
        QTest::newRow("before 1970") << utc(1962, 8, 3, 10, 20, 30, 999) << utc(1962, 8, 3, 10, 20, 30, 0);
        // Counted back from 2001, rounding towards zero here would move the date on to midnight of
        // the next day.
        QTest::newRow("one millisecond") << utc(1990, 6, 15, 23, 59, 59, 1) << utc(1990, 6, 15, 23, 59, 59, 0);
    }

    void datesWithAFraction()
    {
        QFETCH(QDateTime, date);
        QFETCH(QDateTime, inFile);
        QCOMPARE(PropertyList::normalized(date).value().toDateTime(), date);
        for (const auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
            const Expected<QVariant> back = PropertyList::fromData(PropertyList::toData(QVariantList{date}, format).value());
            QVERIFY2(back.ok(), qPrintable(back.error()));
            // value(0) gives an invalid QVariant if the list came back empty, so a lost item fails
            // the comparison instead of reading out of range.
            QCOMPARE(back.value().toList().value(0).toDateTime(), inFile);
        }
    }

    void integerZeroAndFalseStayApart()
    {
        const QVariantMap map{{QStringLiteral("n"), 0}, {QStringLiteral("b"), false}};
        // No format is passed, and the text searches below rely on the default being XML.
        const QByteArray xml = PropertyList::toData(map).value();
        QVERIFY(xml.contains("<integer>0</integer>"));
        QVERIFY(xml.contains("<false/>"));
        const QVariantMap back = PropertyList::fromData(xml).value().toMap();
        // The map held a plain int, yet it reads back as a 64-bit integer.
        QCOMPARE(back.value(QStringLiteral("n")).metaType().id(), int(QMetaType::LongLong));
        QCOMPARE(back.value(QStringLiteral("b")).metaType().id(), int(QMetaType::Bool));
    }

    void readsDatesWrittenElsewhereAsUtc()
    {
        const QByteArray xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><date>2006-04-05T12:30:00Z</date></plist>";
        const QDateTime date = PropertyList::fromData(xml).value().toDateTime();
        // QDateTime equality compares instants, so treating the trailing Z as local time would
        // fail here on a machine whose zone is not UTC.
        QCOMPARE(date, QDateTime(QDate(2006, 4, 5), QTime(12, 30), QTimeZone::utc()));
    }

    // A binary date a fraction before the earliest whole second the reader can hold.
    void binaryDateAtTheEarliestSecond()
    {
        // Eight header bytes, then the marker byte for a date, whose eight-byte double follows.
        QByteArray data("bplist00\x33", 9);
        // Half a second below -2147483648, the lowest 32-bit signed value. Only the resulting type
        // is checked below, not which second the date lands on.
        const double seconds = -2147483648.5; // since 2001
        quint64 bits = 0;
        std::memcpy(&bits, &seconds, sizeof bits);
        // Binary lists store numbers with the high byte first, so shifting from 56 down gives the
        // same bytes whatever the machine's byte order.
        for (int shift = 56; shift >= 0; shift -= 8)
            data.append(char(bits >> shift));
        data.append(char(8)); // the offset table: the one object starts after the header
        data.append(QByteArray(6, '\0'));
        data.append(char(1)).append(char(1)); // offset and reference sizes
        // The table starts at 17: 8 header bytes, 1 marker and 8 for the double. These three
        // fields end the 32-byte trailer, after 6 zero bytes and the two sizes.
        for (const quint64 field : {quint64(1), quint64(0), quint64(17)}) // objects, top, table
            for (int shift = 56; shift >= 0; shift -= 8)
                data.append(char(field >> shift));
        const Expected<QVariant> value = PropertyList::fromData(data);
        QVERIFY2(value.ok(), qPrintable(value.error()));
        QCOMPARE(value.value().metaType().id(), int(QMetaType::QDateTime));
    }

    void badInputIsAnError_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("plain text") << QByteArray("hello, world");
        QTest::newRow("truncated xml") << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><str");
        // A valid header with too few bytes after it to hold a trailer, 15 in all.
        QTest::newRow("binary junk") << QByteArray("bplist00\x01\x02\x03\x04\x05\x06\x07", 15);
    }

    void badInputIsAnError()
    {
        QFETCH(QByteArray, data);
        const Expected<QVariant> value = PropertyList::fromData(data);
        QVERIFY(!value.ok());
        QVERIFY(!value.error().isEmpty());
    }

    void binaryKeyHoldingNulDoesNotAbort()
    {
        // A damaged binary list whose dictionary keys hold NUL bytes.
        QFile f(QFINDTESTDATA("data/binary-key-with-nul.bplist"));
        // If the data file isn't found, opening fails and the test stops here, before the reader
        // sees empty input.
        QVERIFY(f.open(QIODevice::ReadOnly));
        const Expected<QVariant> value = PropertyList::fromData(f.readAll());
        // Damaged keys must still yield a dictionary, not an error; what the keys become is left
        // open.
        QVERIFY(value.ok());
        QCOMPARE(value.value().metaType().id(), int(QMetaType::QVariantMap));
    }

    void typedReadersRefuseTheWrongRoot()
    {
        QVERIFY(PropertyList::writeFile(path(QStringLiteral("array.plist")), QVariantList{1, 2}).ok());
        const Expected<QVariantMap> dict = PropertyList::readDictionary(path(QStringLiteral("array.plist")));
        QVERIFY(!dict.ok());
        // Pins the wording of the message, so changing that text means changing this test.
        QVERIFY2(dict.error().contains(QStringLiteral("an array where a dictionary was expected")), qPrintable(dict.error()));
        // Reading the same file as an array succeeds, which shows the refusal came from the root
        // type and not from a bad file.
        QVERIFY(PropertyList::readArray(path(QStringLiteral("array.plist"))).ok());
        QVERIFY(!PropertyList::readArray(path(QStringLiteral("missing.plist"))).ok());
    }

    void sizeCapRefusesLargeFiles()
    {
        const QString file = path(QStringLiteral("big.plist"));
        QVERIFY(PropertyList::writeFile(file, QVariantMap{{QStringLiteral("blob"), QByteArray(4096, 'x')}}).ok());
        // The blob alone passes the 1024-byte cap in either format: 4096 bytes raw in binary, or
        // 5464 characters as base64 in XML.
        QVERIFY(!PropertyList::readFile(file, 1024).ok());
        QVERIFY(PropertyList::readFile(file).ok());
    }

    void unwritableValueLeavesTheFileAsItWas()
    {
        const QString file = path(QStringLiteral("keep.plist"));
        QVERIFY(PropertyList::writeFile(file, QVariantMap{{QStringLiteral("a"), 1}}).ok());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        // Closed before the second write so that no open handle gets in its way, and so that
        // reopening reads from the start.
        f.close();

        const Status status = PropertyList::writeFile(file, QVariantMap{{QStringLiteral("p"), QPoint(1, 2)}});
        QVERIFY(!status.ok());
        // The error has to name the offending type, even though it sits inside a map.
        QVERIFY(status.error().contains(QStringLiteral("QPoint")));
        QVERIFY(!PropertyList::toData(QVariant()).ok());
        // 2^63 is one more than the largest qint64, so it must be refused rather than wrap to a
        // negative number.
        QVERIFY(!PropertyList::toData(QVariant(quint64(1) << 63)).ok());

        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    void writeCreatesMissingFolders()
    {
        // Neither a nor a/b exists yet, so writeFile has to create both levels.
        const QString file = path(QStringLiteral("a/b/c.plist"));
        QVERIFY(PropertyList::writeFile(file, QVariantMap{}, PropertyList::Format::Binary).ok());
        QCOMPARE(PropertyList::readDictionary(file).value(), QVariantMap{});
    }
};

CW_TEST_MAIN(TestPropertyList)
#include "tst_PropertyList.moc"

/*
 * Exercises the archive format at two levels. The lower tests stream single values and names into
 * byte arrays and read them back, or feed hand-made damaged bytes to the readers, which must
 * refuse them and mark the stream as failed. The upper tests write a small sample store to a
 * temporary directory, spoil the file or the reader, and check the error and that the file is left
 * alone. The sample writer and reader share one field order, and both sides of each value stream
 * must use the same stream version.
 */
#include "Platform/Archive.h"
#include "Platform/PropertyList.h"
#include "TestMain.h"

#include <QBitArray>
#include <QFile>
#include <QLocale>
#include <QRect>
#include <QTimeZone>
#include <QUrl>
#include <QTemporaryDir>

namespace {

// The kind stored with the sample archives; a read has to ask for the same one.
const QByteArray Kind = "TestStore";

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncating matters for the damage cases: shorter bytes must not leave the tail of the former
// file behind.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The payload is a name, a number and a map, in the order in which readSample() takes them.
Status writeSample(const QString &path, quint32 version = 1)
{
    return Archive::write(path, Kind, version, [](QDataStream &out) {
        out << QStringLiteral("tasks") << qint32(3) << QVariantMap{{QStringLiteral("k"), 1.5}};
    });
}

// The map is not judged but still has to be read, because an archive with payload left over is an
// error.
bool readSample(QDataStream &in, quint32)
{
    QString name;
    qint32 count = 0;
    QVariantMap map;
    in >> name >> count >> map;
    return name == QLatin1String("tasks") && count == 3;
}

} // namespace

class TestArchive : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void canEncodeLooksIntoListsAndDictionaries()
    {
        QVERIFY(Archive::canEncode(QVariantMap{{"a", 1}, {"b", QVariantList{QDateTime::currentDateTime(), "x", QVariant()}}}));
        QVERIFY(Archive::canEncode(QVariant()));
        const QVariant object = QVariant::fromValue<QObject *>(this);
        QVERIFY(!Archive::canEncode(object));
        // The object lies three containers deep, in a hash in a list in a map, so the check has to
        // descend through each kind.
        QVERIFY(!Archive::canEncode(QVariantMap{{"a", QVariantList{1, QVariantHash{{"c", object}}}}}));
        QVERIFY(!Archive::canEncode(QVariant::fromValue(QList<int>{1, 2})));
        // QVariant itself can stream these Qt types; the archive still leaves them out of the set
        // it accepts.
        QVERIFY(!Archive::canEncode(QRect(1, 2, 3, 4)));
        QVERIFY(!Archive::canEncode(QVariantList{QBitArray(16, true)}));
        QVERIFY(!Archive::canEncode(QVariantMap{{"a", QLocale(QLocale::French)}}));
    }

    void valuesReadBackAsWritten()
    {
        // Covers null and empty values, integers too wide for 32 bits, a zero byte inside a byte
        // array, a time with a UTC offset and nested containers.
        const QVariantList values = {
            QVariant(), true, 7, 7u, qint64(-1) << 40, quint64(1) << 63, 1.5, 2.5f, QChar(u'é'), QString(),
            QStringLiteral("text"), QByteArray("\0\1", 2), QDate(2030, 1, 2), QTime(23, 59, 58, 999),
            QDateTime(QDate(2030, 1, 2), QTime(3, 4), QTimeZone(3600)), QUrl(QStringLiteral("https://example.org/a?b")),
            QStringList{"a", QString(), "b"},
            QVariantList{1, QVariantList{}, QVariantMap{{"k", "v"}}},
            QVariantMap{{"a", QVariantHash{{"b", QByteArray("c")}}}},
        };
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setVersion(Archive::StreamVersion);
            for (const QVariant &value : values)
                out << value;
            // Written as a bare map without the type header that a QVariant puts in front, hence
            // the separate readValueMap() below.
            out << QVariantMap{{"x", 1}};
        }
        QDataStream in(bytes);
        in.setVersion(Archive::StreamVersion);
        for (const QVariant &value : values) {
            QVariant read;
            QVERIFY(Archive::readValue(in, read));
            // The type is compared on its own because QVariant treats equal numbers of different
            // types as equal: 7 and 7u would pass the next check.
            QCOMPARE(read.metaType(), value.metaType());
            QCOMPARE(read, value);
        }
        QVariantMap map;
        QVERIFY(Archive::readValueMap(in, map));
        QCOMPARE(map, (QVariantMap{{"x", 1}}));
        // Nothing may be left over, which shows that the readers consumed just what was written.
        QVERIFY(in.atEnd());
    }

    // Damaged counts must not make the reader reserve what the archive does not hold.
    void damagedValuesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The rows imitate the stream form of a QVariant by hand: a 32-bit type id, a byte that
        // flags null, then the value's own data.
        const auto streamed = [](const std::function<void(QDataStream &)> &write) {
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setVersion(Archive::StreamVersion);
            write(out);
            return bytes;
        };
        // The count claims 4,026,531,840 elements while a single one follows, so reserving by the
        // count would ask for far too much memory.
        QTest::newRow("list of four thousand million") << streamed([](QDataStream &out) {
            out << quint32(QMetaType::QVariantList) << qint8(0) << quint32(0xf0000000) << QVariant(1);
        });
        QTest::newRow("text list cut short") << streamed([](QDataStream &out) {
            out << quint32(QMetaType::QStringList) << qint8(0) << quint32(3) << QStringLiteral("a");
        });
        // Here the 32-bit count is a marker saying that a 64-bit count follows. The row is refused
        // although that count is just 1.
        QTest::newRow("extended count") << streamed([](QDataStream &out) {
            out << quint32(QMetaType::QVariantMap) << qint8(0) << quint32(0xfffffffe) << qint64(1);
        });
        QTest::newRow("list of numbers") << streamed([](QDataStream &out) {
            out << QVariant::fromValue(QList<int>{1, 2});
        });
        // A type outside Qt's own is streamed with its name after the header; reading it must not
        // lead to a lookup of that type.
        QTest::newRow("a type of the program") << streamed([](QDataStream &out) {
            out << quint32(QMetaType::User) << qint8(0) << QByteArray("QFKNode*");
        });
        // This row and the next two are well formed. They are refused for their type alone, in
        // line with canEncode().
        QTest::newRow("a rectangle") << streamed([](QDataStream &out) { out << QVariant(QRect(1, 2, 3, 4)); });
        QTest::newRow("a bit array") << streamed([](QDataStream &out) { out << QVariant(QBitArray(16, true)); });
        QTest::newRow("a locale") << streamed([](QDataStream &out) { out << QVariant(QLocale(QLocale::French)); });
        // The header promises an integer, but the stream ends before its four bytes.
        QTest::newRow("number cut short") << streamed([](QDataStream &out) { out << quint32(QMetaType::Int) << qint8(0); });
    }

    // Names shared between reads stay equal to what was written, short or long, and a damaged
    // length is refused before anything is allocated for it.
    void namesReadBackAndDamagedLengthsAreRefused()
    {
        const QString longName(200, u'k');
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setVersion(Archive::StreamVersion);
            // The same name is written twice so that the second read can meet a shared copy. Null
            // and empty strings are separate cases because the stream tells them apart.
            out << QStringLiteral("UID") << QStringLiteral("UID") << QString() << QStringLiteral("") << longName;
        }
        QDataStream in(bytes);
        in.setVersion(Archive::StreamVersion);
        QString first, second, null, empty, longRead;
        QVERIFY(Archive::readName(in, first) && Archive::readName(in, second));
        QCOMPARE(first, QStringLiteral("UID"));
        QCOMPARE(second, first);
        QVERIFY(Archive::readName(in, null) && null.isNull());
        QVERIFY(Archive::readName(in, empty) && empty.isEmpty() && !empty.isNull());
        QVERIFY(Archive::readName(in, longRead));
        QCOMPARE(longRead, longName);
        QVERIFY(in.atEnd());

        // Lengths count bytes, and four bytes follow. Three would fit but is no whole number of
        // 16-bit characters; 0x7ffffff0 is even but far beyond the data.
        for (const quint32 length : {quint32(3), quint32(0x7ffffff0)}) {
            QByteArray damaged;
            QDataStream out(&damaged, QIODevice::WriteOnly);
            out << length << quint16('a') << quint16('b');
            QDataStream read(damaged);
            QString name;
            QVERIFY(!Archive::readName(read, name));
            QVERIFY(read.status() != QDataStream::Ok);
        }
    }

    void damagedValuesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QDataStream in(bytes);
        in.setVersion(Archive::StreamVersion);
        QVariant value = 1;
        QVERIFY(!Archive::readValue(in, value));
        // The failure must also show in the stream's status, so that a caller who reads several
        // values can notice it afterwards.
        QVERIFY(in.status() != QDataStream::Ok);
    }

    // Writes and accepts version 2, and the reader must be told that number. The envelope check
    // then returns the kind without any payload reader.
    void roundTrip()
    {
        const QString path = m_dir.filePath(QStringLiteral("store.data"));
        QVERIFY(writeSample(path, 2).ok());
        quint32 seenVersion = 0;
        QVariantMap map;
        const Status status = Archive::read(path, Kind, 2, [&](QDataStream &in, quint32 version) {
            seenVersion = version;
            QString name;
            qint32 count;
            in >> name >> count >> map;
            return true;
        });
        QVERIFY2(status.ok(), qPrintable(status.error()));
        QCOMPARE(seenVersion, 2u);
        QCOMPARE(map.value(QStringLiteral("k")).toDouble(), 1.5);
        QCOMPARE(Archive::checkEnvelope(path).value(), QByteArray(Kind));
    }

    // The number in each row picks the case in the test's switch, so the two must be changed
    // together.
    void damagedInputIsAnErrorAndTheFileStays_data()
    {
        QTest::addColumn<int>("damage");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty file") << 0 << QStringLiteral("not a Cardwell archive");
        QTest::newRow("truncated header") << 1 << QStringLiteral("not a Cardwell archive");
        QTest::newRow("truncated payload") << 2 << QStringLiteral("truncated");
        QTest::newRow("flipped byte") << 3 << QStringLiteral("checksum");
        QTest::newRow("foreign kind") << 4 << QStringLiteral("not \"TestStore\"");
        QTest::newRow("newer version") << 5 << QStringLiteral("not supported");
        QTest::newRow("property list") << 6 << QStringLiteral("not a Cardwell archive");
        QTest::newRow("trailing bytes") << 7 << QStringLiteral("trailing");
        QTest::newRow("first form") << 8 << QStringLiteral("archive of form 1");
    }

    void damagedInputIsAnErrorAndTheFileStays()
    {
        QFETCH(int, damage);
        QFETCH(QString, expected);
        const QString path = m_dir.filePath(QStringLiteral("damaged.data"));
        QVERIFY(writeSample(path).ok());
        QByteArray bytes = readAll(path);
        switch (damage) {
        case 0: bytes.clear(); break;
        // Five bytes end inside the signature, whose last byte is at index 5.
        case 1: bytes.truncate(5); break;
        case 2: bytes.chop(40); break;
        // Flipping one bit keeps the length intact, so the checksum has to catch it.
        case 3: bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20); break;
        // This case and the next build a sound envelope, so the refusal comes from the kind or
        // from version 9 exceeding the accepted 1.
        case 4: bytes = Archive::encode("OtherStore", 1, QByteArray("x")); break;
        case 5: bytes = Archive::encode(Kind, 9, QByteArray("x")); break;
        case 6: bytes = PropertyList::toData(QVariantMap{{QStringLiteral("a"), 1}}).value(); break;
        case 7: bytes.append("junk"); break;
        case 8: bytes[5] = '\1'; break; // the signature's last byte
        }
        writeAll(path, bytes);
        bool readerCalled = false;
        const Status status = Archive::read(path, Kind, 1, [&](QDataStream &in, quint32 v) {
            readerCalled = true;
            return readSample(in, v);
        });
        QVERIFY(!status.ok());
        QVERIFY2(status.error().contains(expected), qPrintable(status.error()));
        // The envelope must be refused before any payload reaches the reader.
        QVERIFY(!readerCalled);
        // A failed read must leave the file byte for byte as it was.
        QCOMPARE(readAll(path), bytes);
        // A whole archive of another kind or version is whole all the same.
        QCOMPARE(Archive::checkEnvelope(path).ok(), damage == 4 || damage == 5);
    }

    // The file is good throughout and the readers are at fault. Two of them return true, so the
    // archive must itself notice leftover bytes and a read past the end.
    void readerThatMisreadsIsAnError()
    {
        const QString path = m_dir.filePath(QStringLiteral("misread.data"));
        QVERIFY(writeSample(path).ok());
        // Leaves bytes unread.
        QVERIFY(!Archive::read(path, Kind, 1, [](QDataStream &in, quint32) {
            QString name;
            in >> name;
            return true;
        }).ok());
        // Reads past the end.
        QVERIFY(!Archive::read(path, Kind, 1, [](QDataStream &in, quint32) {
            QString name;
            qint32 count;
            QVariantMap map, more;
            in >> name >> count >> map >> more;
            return true;
        }).ok());
        // Refuses what it read.
        QVERIFY(!Archive::read(path, Kind, 1, [](QDataStream &in, quint32 v) { readSample(in, v); return false; }).ok());
        // The proper reader still succeeds, which shows that the failures above came from the
        // readers and not from the file.
        QVERIFY(Archive::read(path, Kind, 1, readSample).ok());
    }

    void missingFileIsAnError()
    {
        QVERIFY(!Archive::read(m_dir.filePath(QStringLiteral("none.data")), Kind, 1, readSample).ok());
    }
};

CW_TEST_MAIN(TestArchive)
#include "tst_Archive.moc"

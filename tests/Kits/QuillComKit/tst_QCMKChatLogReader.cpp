/*
 * Feeds a chat transcript reader with files written on the spot and checks which properties end up
 * on the chat record. Helpers build either a small keyed archive or a hand-made binary property
 * list, and write the bytes under the home folder with a fixed modification time. The address book
 * is filled once before the tests run, so handles in a transcript can be turned into the ids of
 * known people. Files the reader cannot use must still yield a path, a type, a subject taken from
 * the file name and a date taken from the file.
 */
#include "TestMain.h"

#include "Kits/QuillComKit/QCMKChatLogReader.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/Paths.h"
#include "QuillComKit/Classes/QCMKChat.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTimeZone>

#include <plist/plist.h>

namespace {

// Stamped on the fixtures so that rows whose content yields no date have a known value to expect.
const QDateTime Modified(QDate(2025, 6, 1), QTime(8, 0, 0), QTimeZone::utc());

// A keyed archive with two messages: one from each handle, at `firstSeconds` and
// `lastSeconds` after 2001-01-01.
QByteArray keyedArchive(const QString &firstHandle, const QString &secondHandle, double firstSeconds, double lastSeconds)
{
    // Object numbers matter here, because uids are positions in this array. "$null" takes 0, the
    // first message takes 1 to 4 and the second 5 to 8.
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    // Appends four objects in a fixed order: message, presentity, handle, date. With at = 1 the
    // sender is object 2, its handle 3 and the time 4, so changing the append order breaks the
    // uids.
    const auto message = [&](uint64_t at, const QString &handle, double seconds) {
        plist_t item = plist_new_dict();
        plist_dict_set_item(item, "Sender", plist_new_uid(at + 1));
        plist_dict_set_item(item, "Time", plist_new_uid(at + 3));
        plist_array_append_item(objects, item);
        plist_t presentity = plist_new_dict();
        plist_dict_set_item(presentity, "ID", plist_new_uid(at + 2));
        plist_array_append_item(objects, presentity);
        plist_array_append_item(objects, plist_new_string(handle.toUtf8().constData()));
        plist_t date = plist_new_dict();
        plist_dict_set_item(date, "NS.time", plist_new_real(seconds));
        plist_array_append_item(objects, date);
    };
    // The later message is stored first: firstHandle goes with lastSeconds. A reader that took the
    // first and last entries as start and end would get a negative duration.
    message(1, firstHandle, lastSeconds);
    message(5, secondHandle, firstSeconds);
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(root, "$version", plist_new_uint(100000));
    plist_t top = plist_new_dict();
    // The root names the first message alone; nothing in the archive refers to the second one at
    // object 5.
    plist_dict_set_item(top, "root", plist_new_uid(1));
    plist_dict_set_item(root, "$top", top);
    plist_dict_set_item(root, "$objects", objects);
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    // QByteArray copies the bytes, so the library's buffer can be released right after. Freeing
    // the root also frees the arrays and dictionaries added to it.
    QByteArray data(bytes, qsizetype(length));
    free(bytes);
    plist_free(root);
    return data;
}

// A binary property list of `levels` arrays, each holding `width` references to the next: deep
// nesting, or (width 2) a tree that doubles at every level.
QByteArray nestedLists(quint32 levels, quint32 width)
{
    QByteArray data("bplist00");
    QList<quint32> offsets;
    const auto bigEndian = [&data](quint64 value, int size) {
        for (int i = size - 1; i >= 0; --i)
            data.append(char((value >> (8 * i)) & 0xFF));
    };
    for (quint32 i = 0; i < levels; ++i) {
        offsets.append(quint32(data.size()));
        // The last list is empty, which ends the chain. The width has to stay below 15, since the
        // low half of the marker byte holds the count and 15 there announces a separate length.
        const quint32 refs = i + 1 < levels ? width : 0;
        data.append(char(0xA0 | refs));
        // References take four bytes because 300000 levels do not fit in two.
        for (quint32 r = 0; r < refs; ++r)
            bigEndian(i + 1, 4);
    }
    const quint64 table = quint64(data.size());
    for (quint32 offset : std::as_const(offsets))
        bigEndian(offset, 4);
    // The 32-byte trailer: six zero bytes, the sizes of an offset and of a reference, then the
    // object count, the top object and the position of the offset table.
    data.append(QByteArray(6, '\0'));
    data.append(char(4));
    data.append(char(4));
    bigEndian(levels, 8);
    bigEndian(0, 8);
    bigEndian(table, 8);
    return data;
}

// Returns the full path, or an empty string when the file cannot be opened or fully written;
// callers check for that.
QString writeFixture(const QString &name, const QByteArray &data)
{
    const QString folder = Paths::home() + QStringLiteral("/Documents/iChats");
    QDir().mkpath(folder);
    QFile file(folder + u'/' + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return {};
    // Buffered bytes must reach the file before its time is set, otherwise the write on closing
    // would move the modification time again.
    file.flush();
    file.setFileTime(Modified, QFileDevice::FileModificationTime);
    return file.fileName();
}

// The address is stored as a multi-value with a single home entry, the same shape for instant
// message and email properties.
QCKPersonPtr personWith(const QString &property, const QString &address)
{
    const QCKPersonPtr person = QCKPerson::create();
    QCKMultiValue values;
    values.addValue(address, kABHomeLabel);
    person->setValueForProperty(QVariant::fromValue(values), property);
    return person;
}

} // namespace

// Runs the reader over good, damaged and hostile transcripts against one shared address book.
class tst_QCMKChatLogReader : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QCKAddressBook> m_book;
    QString m_ann;
    QString m_bob;

private slots:
    void initTestCase()
    {
        m_book = std::make_unique<QCKAddressBook>(Paths::home() + QStringLiteral("/book/AddressBook.sqlite"));
        const QCKPersonPtr ann = personWith(kABJabberInstantProperty, QStringLiteral("ann@chat.example"));
        const QCKPersonPtr bob = personWith(kABEmailProperty, QStringLiteral("BOB@mail.example"));
        QVERIFY(m_book->addRecord(ann));
        QVERIFY(m_book->addRecord(bob));
        // Carol appears in no transcript, so her id would show up in the people list if matching
        // were too loose.
        QVERIFY(m_book->addRecord(personWith(kABEmailProperty, QStringLiteral("carol@mail.example"))));
        m_ann = ann->uniqueId();
        m_bob = bob->uniqueId();
    }

    void fillWithLog_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QVariant>("duration");
        QTest::addColumn<bool>("linked");
        const QByteArray archive = keyedArchive(QStringLiteral("Ann@Chat.example"), QStringLiteral("bob@mail.example"), 100, 400);
        QByteArray noise(4096, '\0');
        // A fixed seed gives the same noise on every run.
        QRandomGenerator generator(51);
        for (char &byte : noise)
            byte = char(generator.bounded(256));
        // The earliest time is 100 seconds after 2001-01-01, hence 00:01:40, and the duration is
        // 400 - 100 = 300 seconds.
        QTest::newRow("keyed archive, two handles")
            << "Ann on Monday.ichat" << archive << QDateTime(QDate(2001, 1, 1), QTime(0, 1, 40), QTimeZone::utc())
            << QVariant(qint64(300)) << true;
        QTest::newRow("empty file") << "Empty.ichat" << QByteArray() << Modified << QVariant() << false;
        QTest::newRow("random bytes") << "Noise.ichat" << noise << Modified << QVariant() << false;
        QTest::newRow("binary list header then garbage") << "Cut.ichat" << QByteArray("bplist00") + noise << Modified
                                                       << QVariant() << false;
        // Both would take the parser down: the one by its stack, the other by its time and memory.
        QTest::newRow("nested deeper than the stack") << "Deep.ichat" << nestedLists(300000, 1) << Modified
                                                      << QVariant() << false;
        QTest::newRow("references doubling at each level") << "Wide.ichat" << nestedLists(40, 2) << Modified
                                                           << QVariant() << false;
        // The bytes are the readable archive from the first row, but under the .chat suffix no
        // date, duration or people are expected from them.
        QTest::newRow("older form") << "Old one.chat" << archive << Modified << QVariant() << false;
    }

    void fillWithLog()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        QFETCH(QDateTime, date);
        QFETCH(QVariant, duration);
        QFETCH(bool, linked);
        const QString path = writeFixture(name, data);
        QVERIFY(!path.isEmpty());
        QCMKChat chat;
        QCMKChatLogReader::fillWithLog(chat, path, m_book.get());
        QCOMPARE(chat.valueForProperty(kQCMKChatLogFilesProperty).toString(), path);
        QCOMPARE(chat.valueForProperty(kQCMKChatTypeProperty).toLongLong(), 0);
        QCOMPARE(chat.valueForProperty(kQCMKSubjectProperty).toString(), QFileInfo(name).completeBaseName());
        QCOMPARE(chat.valueForProperty(kQCMKDateProperty).toDateTime(), date);
        // An invalid variant is expected where no times were read, which is different from a
        // duration of 0.
        QCOMPARE(chat.valueForProperty(kQCMKDurationProperty), duration);
        const QVariantList people = chat.valueForProperty(kQCMKRelatedPeopleProperty).toList();
        // The comparison depends on order: Ann comes first, as in the archive, although her
        // message is the later one.
        QCOMPARE(people, linked ? QVariantList({m_ann, m_bob}) : QVariantList());
    }

    // A folder or a link named like a transcript is not read.
    void onlyRegularFiles()
    {
        // The target is a readable archive with a known handle and a 10 second span, so following
        // the link would set both properties checked below.
        const QString target = writeFixture(QStringLiteral("Real.ichat"),
                                            keyedArchive(QStringLiteral("ann@chat.example"), QStringLiteral("x"), 10, 20));
        const QString link = QFileInfo(target).absolutePath() + QStringLiteral("/Link.ichat");
        QVERIFY(QFile::link(target, link));
        QCMKChat chat;
        QCMKChatLogReader::fillWithLog(chat, link, m_book.get());
        QCOMPARE(chat.valueForProperty(kQCMKDurationProperty), QVariant());
        QCOMPARE(chat.valueForProperty(kQCMKRelatedPeopleProperty), QVariant());
        // The subject comes from the link's own name, not from "Real".
        QCOMPARE(chat.valueForProperty(kQCMKSubjectProperty).toString(), QStringLiteral("Link"));
    }
};

CW_TEST_MAIN(tst_QCMKChatLogReader)
#include "tst_QCMKChatLogReader.moc"

/*
 * Exercises QFKNode trees in memory, their sorting and lookup by uid, and the archive that
 * QFKArchiver writes and QFKUnarchiver reads. The archive tests go through Archive::write and
 * Archive::read with a callback that wraps the QDataStream in an archiver or unarchiver, and
 * values must be read in the order they were written. Refusal is tested from both ends: trees the
 * writer must not accept and hand-made payloads the reader must not accept. The slots share one
 * temporary directory and mostly one file in it, so each file is read before the next write
 * replaces it.
 */
#include "QuillFoundationKit/QFKArchiver.h"
#include "QuillFoundationKit/QFKNode.h"
#include "QuillFoundationKit/QFKNodeGroupSorting.h"
#include "QuillFoundationKit/QFKUnarchiver.h"
#include "Platform/Archive.h"
#include "TestMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <limits>

namespace {

// A subclass with a field of its own, archived after the node's state, as tasks are.
class TaskNode : public QFKNode
{
public:
    QString note;

    void encodeWithCoder(QFKArchiver &coder) const override
    {
        // The node's state goes first and the subclass's field after it. initWithCoder reads in
        // the same order; changing one side alone would take the note from the bytes of the node.
        QFKNode::encodeWithCoder(coder);
        coder.stream() << note;
    }

    bool initWithCoder(QFKUnarchiver &coder) override
    {
        if (!QFKNode::initWithCoder(coder))
            return false;
        coder.stream() >> note;
        return true;
    }
};

// Has no QFK_REGISTER_NODE_CLASS line, unlike TaskNode, because whatCannotBeArchivedFailsTheWrite
// needs a class that the archiver must refuse.
class UnregisteredNode : public QFKNode
{
};

const QByteArray Kind = "QFKNodeTest";

// Builds a payload from numbers, zero bytes included; a plain string literal would end at the
// first zero.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray made;
    for (const int value : values)
        made.append(char(value));
    return made;
}

// Values of every kind the compact form has, and some it writes as QDataStream does.
QVariantList compactSamples()
{
    const QDateTime local(QDate(2006, 4, 5), QTime(14, 30, 15, 250), Qt::LocalTime);
    // The order matters: compactValuesRoundTrip takes index 12 as the map, so a new sample belongs
    // at the end. One put in earlier could make toMap() there give an empty map and weaken that
    // check without failing it. Null and empty text are both listed because they compare equal yet
    // must stay apart, and the lone surrogate because a trip through UTF-8 would lose it.
    return {
        QVariant(),
        QString(),
        QStringLiteral(""),
        QStringLiteral("Two lines,\nwith ümlauts and 東京"),
        QString(QChar(0xD800)) + QStringLiteral("x"), // a lone surrogate
        local,
        QDateTime(QDate(1850, 1, 2), QTime(3, 4), Qt::UTC),
        QDateTime(QDate(2006, 4, 5), QTime(9, 0), Qt::OffsetFromUTC, 5 * 3600 + 1800),
        QDateTime(QDate(2006, 4, 5), QTime(9, 0), QTimeZone("Europe/Paris")),
        QDateTime(),
        QStringList{QStringLiteral("a"), QString(), QStringLiteral("")},
        QVariantList{1, QStringLiteral("two"), QVariantList{local, QVariant()}},
        QVariantMap{{QStringLiteral("k"), QVariantMap{{QStringLiteral("n"), 1.5}}}, {QStringLiteral("s"), QStringLiteral("x")}},
        42,
        std::numeric_limits<qint64>::min(),
        true,
        QByteArray("\0\1", 2),
        QVariantHash{{QStringLiteral("h"), QStringLiteral("v")}},
    };
}

std::shared_ptr<TaskNode> task(const QString &note)
{
    auto node = std::make_shared<TaskNode>();
    node->note = note;
    return node;
}

} // namespace

QFK_REGISTER_NODE_CLASS(TaskNode);

class TestQFKNode : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString path() const { return m_dir.filePath(QStringLiteral("nodes.data")); }

    // Writes a count followed by the nodes, the layout readNodes expects. The callback returns
    // nothing, so a node that cannot be archived shows only in the Status that Archive::write
    // gives back.
    Status writeNodes(const QList<const QFKNode *> &nodes)
    {
        return Archive::write(path(), Kind, 1, [&](QDataStream &out) {
            QFKArchiver archiver(out);
            out << quint32(nodes.size());
            for (const QFKNode *node : nodes)
                archiver.encodeNode(node);
        });
    }

    // Values written with and read through the given local zone (none when invalid).
    static Status writeValues(const QString &file, const QVariantList &values, const QTimeZone &zone)
    {
        return Archive::write(file, Kind, 1, [&](QDataStream &out) {
            QFKArchiver archiver(out);
            // With an invalid zone the archiver is told nothing and keeps its own idea of local
            // time; readValues passes its zone on in all cases.
            if (zone.isValid())
                archiver.setLocalZone(zone);
            for (const QVariant &value : values)
                archiver.encodeVariant(value);
        });
    }

    static Status readValues(const QString &file, qsizetype count, const QTimeZone &zone, QVariantList &values)
    {
        return Archive::read(file, Kind, 1, [&](QDataStream &in, quint32) {
            QFKUnarchiver unarchiver(in);
            unarchiver.setLocalZone(zone);
            for (qsizetype i = 0; i < count; ++i) {
                QVariant value;
                if (!unarchiver.decodeVariant(value))
                    return false;
                values.append(value);
            }
            return true;
        });
    }

    Status readNodes(QList<std::shared_ptr<QFKNode>> &nodes)
    {
        return Archive::read(path(), Kind, 1, [&](QDataStream &in, quint32) {
            QFKUnarchiver unarchiver(in);
            quint32 count = 0;
            in >> count;
            // The count comes from the file and may be wrong, so the loop also ends when the
            // stream reports an error. The callback returns true even then: a refused node has to
            // leave its mark on the stream for damagedArchiveIsRefused to see a failed Status.
            for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i)
                nodes.append(unarchiver.decodeNode());
            return true;
        });
    }

private slots:
    void treeOperations()
    {
        auto root = std::make_shared<QFKNode>(QVariantMap{{"Name", "Tasks"}});
        auto first = std::make_shared<QFKNode>(QVariantMap{{"Name", "first"}});
        auto second = std::make_shared<QFKNode>();
        QVERIFY(root->appendChild(first));
        QVERIFY(root->appendChild(second));
        QCOMPARE(root->numberOfChildren(), 2);
        QCOMPARE(root->childAtIndex(0), first);
        QCOMPARE(root->childAtIndex(1), second);
        // An index outside the children gives null, past the end (2) as well as below zero (-1).
        QVERIFY(!root->childAtIndex(2));
        QVERIFY(!root->childAtIndex(-1));
        QCOMPARE(first->nodeParent(), root.get());
        QVERIFY(!root->nodeParent());

        // nodeData() hands out the node's own map and not a copy, so an insert through the pointer
        // from childAtIndex shows in first.
        root->childAtIndex(0)->nodeData().insert(QStringLiteral("Number"), 3); // changed in place
        QCOMPARE(first->nodeData().value(QStringLiteral("Number")).toInt(), 3);
        QCOMPARE(first->nodeData().value(QStringLiteral("Name")).toString(), QStringLiteral("first"));
    }

    void childMovesAndLoopsAreRefused()
    {
        auto a = std::make_shared<QFKNode>();
        auto b = std::make_shared<QFKNode>();
        auto c = std::make_shared<QFKNode>();
        QVERIFY(a->appendChild(b));
        QVERIFY(b->appendChild(c));
        // a holds b and b holds c, so taking a in under c would close a loop of owners. A refused
        // call returns false and leaves c without children.
        QVERIFY(!c->appendChild(a)); // its own ancestor
        QVERIFY(!c->appendChild(c));
        QVERIFY(!a->appendChild(nullptr));
        QCOMPARE(c->numberOfChildren(), 0);

        // A node has one parent at a time: appending c to a takes it out of b, so b drops from 1
        // child to 0 and a grows from 1 to 2.
        QVERIFY(a->appendChild(c)); // leaves b for a
        QCOMPARE(c->nodeParent(), a.get());
        QCOMPARE(b->numberOfChildren(), 0);
        QCOMPARE(a->numberOfChildren(), 2);
    }

    void removingAChildAndDescendants()
    {
        auto a = std::make_shared<QFKNode>();
        auto b = std::make_shared<QFKNode>();
        auto c = std::make_shared<QFKNode>();
        auto other = std::make_shared<QFKNode>();
        QVERIFY(a->appendChild(b));
        QVERIFY(b->appendChild(c));
        QVERIFY(c->isDescendantOfNodeInArray({other, a}));
        // A node counts as its own descendant here, so a list that contains the node itself gives
        // true.
        QVERIFY(b->isDescendantOfNodeInArray({b}));
        QVERIFY(!a->isDescendantOfNodeInArray({b, other}));
        QVERIFY(!a->isDescendantOfNodeInArray({}));

        QVERIFY(!a->removeChild(c.get())); // a grandchild, not a child
        QVERIFY(!a->removeChild(nullptr));
        QVERIFY(a->removeChild(b.get()));
        QVERIFY(!b->nodeParent());
        QCOMPARE(a->numberOfChildren(), 0);
        QVERIFY(!c->isDescendantOfNodeInArray({a}));
        QCOMPARE(c->nodeParent(), b.get()); // the subtree moves whole
    }

    void childOutlivesItsParent()
    {
        auto child = std::make_shared<QFKNode>();
        {
            // The parent dies at the end of the block while child is still held. It must clear the
            // child's link to it, which is handed out as a plain pointer and would otherwise lead
            // to freed memory.
            auto parent = std::make_shared<QFKNode>();
            parent->appendChild(child);
        }
        QVERIFY(!child->nodeParent());
    }

    void groupSortingWalksTheWholeTree()
    {
        // A null uid leaves the UID entry out, as for root. deep gets the same uid as b, so that
        // the order of the search shows.
        const auto node = [](const char *name, const char *uid) {
            QVariantMap data{{QStringLiteral("Name"), QString::fromLatin1(name)}};
            if (uid)
                data.insert(QStringLiteral("UID"), QString::fromLatin1(uid));
            return std::make_shared<QFKNode>(data);
        };
        auto root = node("root", nullptr);
        auto b = node("bravo", "b"), a = node("Alpha", "a"), a2 = node("alpha", "a2"), deep = node("zulu", "b");
        auto c1 = node("charlie", "c"), c0 = node("Bravo", "x");
        root->appendChild(b);
        root->appendChild(a2);
        root->appendChild(a);
        b->appendChild(c1);
        b->appendChild(c0);
        c1->appendChild(deep);

        QCOMPARE(deep->rootNode(), root.get());
        QCOMPARE(root->rootNode(), root.get());
        // Depth first and the node itself first: "b" is found before the deeper one.
        QCOMPARE(QFKNodeGroupSorting::nodeForUid(root, QStringLiteral("b")), b);
        QCOMPARE(QFKNodeGroupSorting::nodeForUid(root, QStringLiteral("c")), c1);
        QCOMPARE(QFKNodeGroupSorting::nodeForUid(c1, QStringLiteral("b")), deep);
        QVERIFY(!QFKNodeGroupSorting::nodeForUid(root, QStringLiteral("none")));
        QVERIFY(!QFKNodeGroupSorting::nodeForUid(root, QString())); // no node without "UID" matches

        // Case ignored and stable: "alpha" stays before "Alpha" as they were appended.
        root->recursiveSortChildrenWithSelector(QFKNodeGroupSorting::compareGroupByName);
        // bravo, alpha, Alpha has become alpha, Alpha, bravo. One level down charlie, Bravo has
        // become Bravo, charlie, which shows that the sort goes on below the root's children.
        QCOMPARE(root->childAtIndex(0), a2);
        QCOMPARE(root->childAtIndex(1), a);
        QCOMPARE(root->childAtIndex(2), b);
        QCOMPARE(b->childAtIndex(0), c0);
        QCOMPARE(b->childAtIndex(1), c1);
    }

    void archiveKeepsClassesStateAndSharing()
    {
        // A store-like archive: the list holds the child before its parent, and the parent once more.
        auto child = task(QStringLiteral("call back"));
        auto parent = task(QStringLiteral("project"));
        parent->nodeData().insert(QStringLiteral("Name"), QStringLiteral("Parent"));
        parent->appendChild(child);
        auto plain = std::make_shared<QFKNode>(QVariantMap{
            {"Date", QDateTime(QDate(2006, 4, 5), QTime(14, 30), Qt::LocalTime)},
            {"Nested", QVariantMap{{"List", QVariantList{1, "two"}}}}});
        // When parent is written its child is already in the archive, so it has to be named by
        // number and not written again. The second parent is a repeat as well, and the null
        // pointer must keep its place in the list.
        QVERIFY(writeNodes({child.get(), parent.get(), plain.get(), parent.get(), nullptr}).ok());

        QList<std::shared_ptr<QFKNode>> read;
        const Status status = readNodes(read);
        QVERIFY2(status.ok(), qPrintable(status.error()));
        QCOMPARE(read.size(), 5);
        auto readChild = std::dynamic_pointer_cast<TaskNode>(read[0]);
        auto readParent = std::dynamic_pointer_cast<TaskNode>(read[1]);
        QVERIFY(readChild && readParent);
        QCOMPARE(readChild->note, QStringLiteral("call back"));
        QCOMPARE(readParent->note, QStringLiteral("project"));
        QCOMPARE(readParent->nodeData(), parent->nodeData());
        QCOMPARE(readParent->childAtIndex(0), read[0]); // the very same object
        QCOMPARE(readChild->nodeParent(), readParent.get());
        QVERIFY(!std::dynamic_pointer_cast<TaskNode>(read[2]));
        QCOMPARE(read[2]->nodeData(), plain->nodeData());
        QCOMPARE(read[3], read[1]);
        QVERIFY(!read[4]);
    }

    void damagedArchiveIsRefused_data()
    {
        QTest::addColumn<QByteArray>("payload");
        const QVariantMap empty;
        // Builds by hand the layout readNodes expects: a count of one, then what the row writes. A
        // node starts with a tag byte: 0 for none, 1 for a new node with class name, data, child
        // count and children, 2 for a reference by number. Numbers start at 0 in the order the
        // nodes appear.
        auto payload = [](const std::function<void(QDataStream &)> &write) {
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setVersion(Archive::StreamVersion);
            out << quint32(1);
            write(out);
            return bytes;
        };
        QTest::newRow("unknown class") << payload([&](QDataStream &out) { out << quint8(1) << QStringLiteral("NoSuchNode") << empty << quint32(0); });
        QTest::newRow("unregistered name") << payload([&](QDataStream &out) { out << quint8(1) << QString() << empty << quint32(0); });
        // Number 0 would be the first node, but none has been read yet.
        QTest::newRow("reference to no node") << payload([](QDataStream &out) { out << quint8(2) << quint32(0); });
        QTest::newRow("unknown tag") << payload([](QDataStream &out) { out << quint8(9); });
        // Node 0 is still being read when its only child turns out to be number 0, so it would own
        // itself.
        QTest::newRow("node is its own child") << payload([&](QDataStream &out) {
            out << quint8(1) << QStringLiteral("QFKNode") << empty << quint32(1) << quint8(2) << quint32(0);
        });
        QTest::newRow("nil child") << payload([&](QDataStream &out) {
            out << quint8(1) << QStringLiteral("QFKNode") << empty << quint32(1) << quint8(0);
        });
        QTest::newRow("child of two parents") << payload([&](QDataStream &out) {
            out << quint8(1) << QStringLiteral("QFKNode") << empty << quint32(2)                  // node 0, two children:
                << quint8(1) << QStringLiteral("QFKNode") << empty << quint32(0)                  //   node 1
                << quint8(1) << QStringLiteral("QFKNode") << empty << quint32(1) << quint8(2) << quint32(1); //   node 2, whose child is node 1 again
        });
        // The bytes end right after the count, so the reader must stop on the missing data and not
        // go through a million children.
        QTest::newRow("more children than written") << payload([&](QDataStream &out) {
            out << quint8(1) << QStringLiteral("QFKNode") << empty << quint32(1000000);
        });
    }

    void damagedArchiveIsRefused()
    {
        QFETCH(QByteArray, payload);
        QVERIFY(Archive::write(path(), Kind, 1, [&](QDataStream &out) { out.writeRawData(payload.constData(), int(payload.size())); }).ok());
        QList<std::shared_ptr<QFKNode>> read;
        QVERIFY(!readNodes(read).ok());
    }

    // Each value twice: the second time its texts and dates are named by number.
    void compactValuesRoundTrip()
    {
        const QVariantList samples = compactSamples();
        // A count takes seven bits per byte, with the top bit saying that more follow, so 127 is
        // the last that fits one byte and 128 the first that needs two.
        const QList<quint64> counts = {0, 127, 128, std::numeric_limits<quint64>::max()};
        // With the sign folded into the lowest bit (zigzag), 63 is 126 and -64 is 127, the last on
        // either side to fit seven bits.
        const QList<qint64> integers = {0, -1, 63, -64, std::numeric_limits<qint64>::min(),
                                        std::numeric_limits<qint64>::max()};
        QVERIFY(Archive::write(path(), Kind, 1, [&](QDataStream &out) {
                    QFKArchiver archiver(out);
                    // One archiver has to write both passes and one unarchiver read them, as the
                    // numbers given to texts and dates only mean something within such a pair.
                    for (int pass = 0; pass < 2; ++pass) {
                        for (const QVariant &value : samples)
                            archiver.encodeVariant(value);
                    }
                    for (const quint64 count : counts)
                        archiver.encodeCount(count);
                    for (const qint64 integer : integers)
                        archiver.encodeInteger(integer);
                    archiver.encodeVariantMap(samples.at(12).toMap());
                }).ok());

        QVariantList readValues;
        QList<quint64> readCounts;
        QList<qint64> readIntegers;
        QVariantMap readMap;
        const Status status = Archive::read(path(), Kind, 1, [&](QDataStream &in, quint32) {
            QFKUnarchiver unarchiver(in);
            for (qsizetype i = 0; i < 2 * samples.size(); ++i) {
                QVariant value;
                if (!unarchiver.decodeVariant(value))
                    return false;
                readValues.append(value);
            }
            for (qsizetype i = 0; i < counts.size(); ++i) {
                // Starts at 1 so that a decoder that leaves its argument alone is caught by the
                // first expected value, 0. The integers below do the same.
                quint64 count = 1;
                if (!unarchiver.decodeCount(count))
                    return false;
                readCounts.append(count);
            }
            for (qsizetype i = 0; i < integers.size(); ++i) {
                qint64 integer = 1;
                if (!unarchiver.decodeInteger(integer))
                    return false;
                readIntegers.append(integer);
            }
            return unarchiver.decodeVariantMap(readMap);
        });
        QVERIFY2(status.ok(), qPrintable(status.error()));
        QCOMPARE(readValues.size(), 2 * samples.size());
        for (qsizetype i = 0; i < readValues.size(); ++i) {
            const QVariant &value = samples.at(i % samples.size());
            const QVariant &read = readValues.at(i);
            // QVariant can find numbers of different types equal, so the type is checked on its
            // own.
            QCOMPARE(read.metaType(), value.metaType());
            QCOMPARE(read, value);
            // Equality is too weak for these two types: a null text equals an empty one, and two
            // dates are equal when they name the same instant, so 09:00 at +05:30 would pass for
            // 03:30 UTC. What the comparison ignores is therefore checked part by part.
            if (value.metaType().id() == QMetaType::QString) {
                QCOMPARE(read.toString().isNull(), value.toString().isNull());
            } else if (value.metaType().id() == QMetaType::QDateTime) {
                QCOMPARE(read.toDateTime().timeSpec(), value.toDateTime().timeSpec());
                QCOMPARE(read.toDateTime().timeZone(), value.toDateTime().timeZone());
                QCOMPARE(read.toDateTime().time(), value.toDateTime().time());
            }
        }
        QCOMPARE(readCounts, counts);
        QCOMPARE(readIntegers, integers);
        QCOMPARE(readMap, samples.at(12).toMap());
    }

    // Given the local zone, local dates are read as dates in it (no look at the zone file per
    // date) and written back as the same local dates; a date in another zone stays whole.
    void localDatesThroughTheGivenZone()
    {
        const QTimeZone paris("Europe/Paris");
        const QDateTime local(QDate(2006, 4, 5), QTime(14, 30, 15, 250), Qt::LocalTime);
        const QDateTime tokyo(QDate(2006, 4, 5), QTime(9, 0), QTimeZone("Asia/Tokyo"));
        const QVariantList written{local, tokyo};
        const QString first = m_dir.filePath(QStringLiteral("first.data"));
        QVERIFY(writeValues(first, written, QTimeZone()).ok());
        QVariantList read;
        QVERIFY(readValues(first, written.size(), paris, read).ok());
        // Dates compare by instant, so this equality and the checks below hold together only if
        // the process's own local zone has the offset of Paris on that day: the date was written
        // as plain local time and comes back as 14:30:15.250 in Paris.
        QCOMPARE(read, written);
        QCOMPARE(read.at(0).toDateTime().timeZone(), paris);
        QCOMPARE(read.at(0).toDateTime().time(), local.time());
        QCOMPARE(read.at(1).toDateTime().timeZone(), tokyo.timeZone());

        const QString second = m_dir.filePath(QStringLiteral("second.data"));
        // Writing the dates just read, with Paris now named as the local zone, must give the same
        // bytes as the plain local dates did, so loading and saving leaves the file unchanged.
        QVERIFY(writeValues(second, read, paris).ok());
        QFile a(first), b(second);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), a.readAll());
    }

    // Local dates of the days around a change of the clock, on the change days themselves
    // (a skipped and a repeated hour), on the days around 1970 and far beyond the zone file's
    // changes: each is read as the same instant, local time and zone as it was written.
    void localDatesAroundTheZonesChanges()
    {
        const QTimeZone paris("Europe/Paris");
        QList<QDate> days;
        // Nine days from each start take in the change itself: 26 March 2023, when 02:30 is
        // skipped, 29 October 2023, when 02:30 comes twice, the turn to 1970, and 28 March 2100.
        // Six times a day make 4 * 9 * 6 = 216 dates.
        for (const QDate &first : {QDate(2023, 3, 22), QDate(2023, 10, 25), QDate(1969, 12, 29), QDate(2100, 3, 24)}) {
            for (int i = 0; i < 9; ++i)
                days.append(first.addDays(i));
        }
        const QList<QTime> times = {QTime(0, 0), QTime(1, 30), QTime(2, 30), QTime(3, 0), QTime(12, 0, 0, 1),
                                    QTime(23, 59, 59, 999)};
        QVariantList written;
        for (const QDate &day : days) {
            for (const QTime &time : times)
                written.append(QDateTime(day, time, paris));
        }
        QVERIFY(writeValues(path(), written, paris).ok());
        QVariantList read;
        QVERIFY(readValues(path(), written.size(), paris, read).ok());
        QCOMPARE(read.size(), written.size());
        for (qsizetype i = 0; i < written.size(); ++i) {
            const QDateTime before = written.at(i).toDateTime();
            const QDateTime after = read.at(i).toDateTime();
            QCOMPARE(after.isValid(), before.isValid()); // a time the clock skips makes no date
            if (!before.isValid())
                continue;
            // Instant and offset tell the two 02:30 of 29 October apart, which share date, time
            // and zone.
            QCOMPARE(after.toMSecsSinceEpoch(), before.toMSecsSinceEpoch());
            QCOMPARE(after.timeZone(), paris);
            QCOMPARE(after.date(), before.date());
            QCOMPARE(after.time(), before.time());
            QCOMPARE(after.offsetFromUtc(), before.offsetFromUtc());
        }

        // A local date some hundred million years away reads as whatever Qt makes of it.
        QByteArray farOff = bytes({2, 0, 1});
        // Writes the day number by hand: doubled, as zigzag does with a positive number, then cut
        // into groups of seven bits, lowest first, with the top bit set while more follow. The
        // zero after the loop is the time of day. No value is expected, just that the read
        // succeeds and gives a QDateTime.
        for (quint64 zigzag = 2 * quint64(141813978354); zigzag; zigzag >>= 7)
            farOff.append(char((zigzag & 0x7f) | (zigzag > 0x7f ? 0x80 : 0)));
        farOff.append(char(0));
        QVERIFY(Archive::write(path(), Kind, 1, [&](QDataStream &out) { out.writeRawData(farOff.constData(), int(farOff.size())); }).ok());
        QVariantList far;
        QVERIFY(readValues(path(), 1, paris, far).ok());
        QCOMPARE(far.first().metaType().id(), QMetaType::QDateTime);
    }

    // Compact values and values read through the stream may follow each other in any order; the
    // device ends after the last value read once the unarchiver is done.
    void compactValuesAndStreamReadsMix()
    {
        QVERIFY(Archive::write(path(), Kind, 1, [&](QDataStream &out) {
                    QFKArchiver archiver(out);
                    // The archiver and the bare stream write in turn to the same device, so the
                    // archiver must not hold bytes back: a late write would land behind what the
                    // stream put in.
                    archiver.encodeInteger(-5);
                    out << quint32(7) << QString() << QString(QLatin1String("")) << QStringLiteral("Zoë");
                    archiver.encodeString(QStringLiteral("a"));
                    out << QStringLiteral("b");
                    archiver.encodeCount(3);
                }).ok());
        qint64 integer = 0;
        quint32 number = 0;
        QString null = QStringLiteral("x"), empty, text, a, b;
        quint64 count = 0;
        QVERIFY(Archive::read(path(), Kind, 1, [&](QDataStream &in, quint32) {
                    {
                        // The inner block ends the unarchiver before atEnd() is asked, since only
                        // then does the device have to stand right after the last value read.
                        QFKUnarchiver unarchiver(in);
                        if (!unarchiver.decodeInteger(integer))
                            return false;
                        unarchiver.stream() >> number;
                        if (!unarchiver.decodeStreamString(null) || !unarchiver.decodeStreamString(empty)
                            || !unarchiver.decodeStreamString(text) || !unarchiver.decodeString(a))
                            return false;
                        unarchiver.stream() >> b;
                        if (!unarchiver.decodeCount(count))
                            return false;
                    }
                    return in.atEnd();
                }).ok());
        QCOMPARE(integer, -5);
        QCOMPARE(number, 7u);
        QVERIFY(null.isNull());
        QVERIFY(empty.isEmpty() && !empty.isNull());
        QCOMPARE(text, QStringLiteral("Zoë"));
        QCOMPARE(a, QStringLiteral("a"));
        QCOMPARE(b, QStringLiteral("b"));
        QCOMPARE(count, 3u);

        // A text of an odd number of bytes, and one longer than what is left.
        for (const QByteArray &payload : {bytes({0, 0, 0, 3, 0, 'a', 0}), bytes({0, 0, 0, 8, 0, 'a'})}) {
            QVERIFY(Archive::write(path(), Kind, 1, [&](QDataStream &out) { out.writeRawData(payload.constData(), int(payload.size())); }).ok());
            bool decoded = true;
            QVERIFY(!Archive::read(path(), Kind, 1, [&](QDataStream &in, quint32) {
                         QFKUnarchiver unarchiver(in);
                         QString damaged;
                         decoded = unarchiver.decodeStreamString(damaged);
                         // Returns true in spite of the failure, so the failed Status must come
                         // from the mark the unarchiver leaves on the stream.
                         return true;
                     }).ok());
            QVERIFY(!decoded);
        }
    }

    void damagedCompactValueIsRefused_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("unknown kind") << bytes({0x7f});
        QTest::newRow("a text named before any was written") << bytes({1, 3});
        QTest::newRow("a date named before any was written") << bytes({2, 1});
        // The last four bytes hold seven bits each, lowest first: 0, 56 << 7, 25 << 14 and 41 <<
        // 21. Their sum is 86400000 milliseconds, exactly one day, one more than the last valid
        // time of day.
        QTest::newRow("a time past the end of the day") << bytes({2, 0, 1, 0, 0x80, 0xb8, 0x99, 0x29});
        // A hundred texts are announced with one byte left, so the count is known to be wrong
        // before a text is read.
        QTest::newRow("more texts than bytes") << bytes({3, 100, 0});
        // Nine full bytes carry 63 bits, so the tenth may add just one; 0x7f adds seven.
        QTest::newRow("a number beyond 64 bits") << bytes({3, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f});
        QTest::newRow("a text cut short") << bytes({1, 1, 10, 'a', 'b'});
        QTest::newRow("a value QDataStream cannot read") << bytes({6, 2, 0xff, 0xff});
        QByteArray deep;
        // Runs MaxDepth + 1 times, each round opening a list whose one element is the next list,
        // so the nesting passes the limit by one.
        for (int i = 0; i <= QFKArchiver::MaxDepth; ++i)
            deep += bytes({4, 1});
        QTest::newRow("lists nested too deep") << deep + bytes({0});
    }

    void damagedCompactValueIsRefused()
    {
        QFETCH(QByteArray, payload);
        QVERIFY(Archive::write(path(), Kind, 1, [&](QDataStream &out) { out.writeRawData(payload.constData(), int(payload.size())); }).ok());
        bool decoded = true;
        const Status status = Archive::read(path(), Kind, 1, [&](QDataStream &in, quint32) {
            QFKUnarchiver unarchiver(in);
            QVariant value;
            decoded = unarchiver.decodeVariant(value);
            return true;
        });
        QVERIFY(!decoded);
        QVERIFY(!status.ok());
    }

    void whatCannotBeArchivedFailsTheWrite()
    {
        UnregisteredNode unregistered;
        QVERIFY(!writeNodes({&unregistered}).ok());

        // The map holds a pointer to a live object, which would mean nothing in a file, so this
        // one entry must fail the write.
        QFKNode withController(QVariantMap{{"Controller", QVariant::fromValue<QObject *>(this)}});
        QVERIFY(!writeNodes({&withController}).ok());

        // Becomes a chain of MaxDepth + 1 nodes, each the only child of the one before, which is
        // one level too deep. From chain[1] on there are MaxDepth nodes, the most that fits, and
        // reading them back shows that the reader takes that depth too.
        QList<std::shared_ptr<QFKNode>> chain{std::make_shared<QFKNode>()};
        for (int i = 0; i < QFKArchiver::MaxDepth; ++i) {
            chain.append(std::make_shared<QFKNode>());
            chain[i]->appendChild(chain.last());
        }
        QVERIFY(!writeNodes({chain.first().get()}).ok());
        QVERIFY(writeNodes({chain[1].get()}).ok()); // one level less fits
        QList<std::shared_ptr<QFKNode>> read;
        QVERIFY(readNodes(read).ok());
    }
};

CW_TEST_MAIN(TestQFKNode)
#include "tst_QFKNode.moc"

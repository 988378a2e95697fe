/*
 * Turns a saved chat transcript into the properties of a chat record. fillWithLog sets what the
 * path alone tells, then hands the bytes of a suitable file to readTranscript and derives date,
 * duration and contacts from the result. readTranscript lets binaryListWithinLimits measure the
 * raw bytes before the property-list library parses them, then scans the archive's object table.
 * Input that fails a check yields an empty Transcript, so the chat still keeps its path, type and
 * subject. People is an index from address to contact, built before the senders are looked up in
 * it.
 */
#include "Kits/QuillComKit/QCMKChatLogReader.h"

#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillComKit/Classes/QCMKChat.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimeZone>

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Seconds from the Unix epoch to 2001-01-01 UTC, where archived dates count from.
constexpr qint64 ReferenceDateOffset = 978307200;

using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, decltype(&plist_free)>;

// The archive's objects by index (the library finds an array item in time linear in its index).
using Objects = std::vector<plist_t>;

// The items stay owned by the array's tree, so the result may be used only while that tree lives.
Objects itemsOf(plist_t array)
{
    Objects items;
    items.reserve(plist_array_get_size(array));
    plist_array_iter iter = nullptr;
    plist_array_new_iter(array, &iter);
    for (plist_t item = nullptr;;) {
        plist_array_next_item(array, iter, &item);
        if (!item)
            break;
        items.push_back(item);
    }
    // The library allocates the iterator on the heap and leaves it to the caller to free.
    std::free(iter);
    return items;
}

// The object an archive reference points at, or the node itself when it is no reference.
plist_t resolve(const Objects &objects, plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_UID)
        return node;
    // An index past the table gives null, which the callers treat like a missing value. Only one
    // step is followed: a reference found in the table is returned as it is.
    uint64_t index = 0;
    plist_get_uid_val(node, &index);
    return index < objects.size() ? objects[size_t(index)] : nullptr;
}

QString stringOf(plist_t node)
{
    // Null and nodes of another type give an empty string, so lookups can be chained without a
    // check at each step. The text pointer belongs to the node; fromUtf8 copies it.
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return {};
    uint64_t length = 0;
    const char *text = plist_get_string_ptr(node, &length);
    return QString::fromUtf8(text, qsizetype(length));
}

// A sender is archived as an object whose "ID" is its handle.
QString senderHandle(const Objects &objects, plist_t sender)
{
    // Both the sender and its "ID" may be references into the table, so each is resolved before
    // its type is tested.
    sender = resolve(objects, sender);
    if (!sender || plist_get_node_type(sender) != PLIST_DICT)
        return {};
    return stringOf(resolve(objects, plist_dict_get_item(sender, "ID")));
}

const QStringList &addressProperties()
{
    static const QStringList properties = {kABEmailProperty,        kABAIMInstantProperty,   kABICQInstantProperty,
                                           kABMSNInstantProperty,   kABYahooInstantProperty, kABJabberInstantProperty};
    return properties;
}

// Reads `size` bytes, the highest first: 0x01 0x02 gives 258. The bounds are not checked here, so
// callers must first make sure that at + size lies within the data; a size above 8 would push the
// top bytes out of the value.
quint64 bigEndian(const QByteArray &data, quint64 at, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | uchar(data.at(qsizetype(at) + i));
    return value;
}

// The parser recurses once per level and parses an object again at every reference to it, so a
// small file can nest deeper than the stack or expand without end. Before it runs, the file's
// objects are walked here without recursion: the nesting may be at most `maxDepth` deep and the
// tree, shared objects counted at each reference, at most `maxNodes` large.
bool binaryListWithinLimits(const QByteArray &data, quint64 maxNodes, int maxDepth)
{
    constexpr qsizetype TrailerSize = 32;
    if (data.size() < 8 + TrailerSize)
        return false;
    // The format ends in a fixed 32-byte trailer: the widths of an offset and of a reference at
    // bytes 6 and 7, then the object count, the top object and the start of the offset table, 8
    // bytes each.
    const quint64 trailer = quint64(data.size() - TrailerSize);
    const int offsetSize = uchar(data.at(qsizetype(trailer) + 6));
    const int refSize = uchar(data.at(qsizetype(trailer) + 7));
    const quint64 count = bigEndian(data, trailer + 8, 8);
    const quint64 top = bigEndian(data, trailer + 16, 8);
    const quint64 table = bigEndian(data, trailer + 24, 8);
    // The order matters: table <= trailer is tested before the subtraction, which would otherwise
    // wrap. Dividing the room avoids a product of count and offsetSize that could overflow: 40
    // bytes of table with 2-byte offsets hold at most 20 objects. Capping count also bounds the
    // memory taken by `sizes`.
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || count == 0 || count > maxNodes
        || top >= count || table < 8 || table > trailer || (trailer - table) / quint64(offsetSize) < count)
        return false;

    // A container's references: where they start and how many there are (none for the rest).
    struct Refs
    {
        quint64 start = 0;
        quint64 count = 0;
        bool valid = true;
    };
    const auto refsOf = [&](quint64 object) {
        Refs refs;
        // The offset can be read because object < count and the table was found to have room for
        // count entries. An object must lie after the 8-byte header and before the table.
        const quint64 at = bigEndian(data, table + object * quint64(offsetSize), offsetSize);
        if (at < 8 || at >= table) {
            refs.valid = false;
            return refs;
        }
        const uchar marker = uchar(data.at(qsizetype(at)));
        const int kind = marker >> 4;
        // Only arrays, sets and dictionaries (0xA to 0xD) refer to other objects. A keyed
        // archive's own references are plain UID values at this level, so they add neither depth
        // nor cycles to the walk.
        if (kind < 0xA || kind > 0xD)
            return refs;
        quint64 length = marker & 0x0F;
        quint64 start = at + 1;
        // A low nibble of 15 means the length follows as an integer object, whose marker 0x1n
        // announces 2^n bytes: 0x11 0x01 0x00 is a 2-byte length of 256.
        if (length == 0x0F) {
            const uchar lengthMarker = start < table ? uchar(data.at(qsizetype(start))) : 0;
            const int lengthSize = 1 << (lengthMarker & 0x0F);
            if ((lengthMarker >> 4) != 0x1 || lengthSize > 8 || start + 1 + quint64(lengthSize) > table) {
                refs.valid = false;
                return refs;
            }
            length = bigEndian(data, start + 1, lengthSize);
            start += 1 + quint64(lengthSize);
        }
        // Length is compared with the room before it is doubled, so a huge value cannot wrap to a
        // small one. A dictionary of 3 pairs needs 6 references; with room for 5 it passes the
        // first test and fails the second.
        const quint64 room = start <= table ? (table - start) / quint64(refSize) : 0;
        if (kind == 0xD && length <= room)
            length *= 2; // keys, then values
        if (length > room) {
            refs.valid = false;
            return refs;
        }
        refs.start = start;
        refs.count = length;
        return refs;
    };

    // Post-order walk: the size of each object's tree, once known, is kept; an object met again
    // while its own tree is being walked is a cycle.
    constexpr quint64 Unknown = 0;
    // Neither mark can be mistaken for a size: a finished tree counts at least itself, and sums
    // are held near maxNodes.
    constexpr quint64 InProgress = ~quint64(0);
    std::vector<quint64> sizes(count, Unknown);
    struct Frame
    {
        quint64 object;
        Refs refs;
        quint64 next;
        quint64 size;
    };
    std::vector<Frame> stack;
    const auto enter = [&](quint64 object) {
        // The stack holds the path from the top object, so its size is the nesting: with maxDepth
        // 64, the 65th level is refused.
        const Refs refs = refsOf(object);
        if (!refs.valid || int(stack.size()) >= maxDepth)
            return false;
        sizes[object] = InProgress;
        stack.push_back({object, refs, 0, 1});
        return true;
    };
    if (!enter(top))
        return false;
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.next == frame.refs.count) {
            sizes[frame.object] = frame.size;
            // Copied out because pop_back destroys the frame it is read from.
            const quint64 size = frame.size;
            stack.pop_back();
            if (!stack.empty())
                stack.back().size += size;
            if (!stack.empty() && stack.back().size > maxNodes)
                return false;
            continue;
        }
        const quint64 child = bigEndian(data, frame.refs.start + frame.next * quint64(refSize), refSize);
        // Advanced before enter(child), whose push_back may move the stack and leave `frame`
        // dangling; nothing may use `frame` after that call.
        ++frame.next;
        if (child >= count || sizes[child] == InProgress)
            return false;
        // A shared object is walked once, yet its whole size is added at each reference. An array
        // of 3 numbers has size 4; a list naming it twice has size 1 + 4 + 4 = 9. Testing after
        // each addition keeps the sum from overflowing.
        if (sizes[child] != Unknown) {
            frame.size += sizes[child];
            if (frame.size > maxNodes)
                return false;
            continue;
        }
        if (!enter(child))
            return false;
    }
    return sizes[top] <= maxNodes;
}

} // namespace

QCMKChatLogReader::Transcript QCMKChatLogReader::readTranscript(const QByteArray &data)
{
    Transcript transcript;
    static const char BinaryMagic[] = "bplist00";
    if (!data.startsWith(BinaryMagic) || !binaryListWithinLimits(data, MaxObjects, MaxDepth))
        return transcript;
    plist_t parsed = nullptr;
    plist_from_bin(data.constData(), uint32_t(data.size()), &parsed);
    // Owns the whole tree. The nodes in `objects` point into it, so it must outlive the scan
    // below.
    const PlistPtr root(parsed, &plist_free);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return transcript;
    if (stringOf(plist_dict_get_item(root.get(), "$archiver")) != QLatin1String("NSKeyedArchiver"))
        return transcript;
    plist_t archived = plist_dict_get_item(root.get(), "$objects");
    if (!archived || plist_get_node_type(archived) != PLIST_ARRAY)
        return transcript;
    const Objects objects = itemsOf(archived);

    // Only the archive's own objects are looked at, one level down: deeper nesting is no
    // message or date of ours.
    for (plist_t object : objects) {
        if (plist_get_node_type(object) != PLIST_DICT)
            continue;
        if (plist_t time = plist_dict_get_item(object, "NS.time"); time && plist_get_node_type(time) == PLIST_REAL) {
            double seconds = 0;
            plist_get_real_val(time, &seconds);
            // The bound, about 3,170 years either way, keeps the conversion to qint64 defined.
            // Fractions are cut off: 86400.5 becomes 2001-01-02 00:00:00 UTC.
            if (std::isfinite(seconds) && std::abs(seconds) < 1e11) {
                const QDateTime date = QDateTime::fromSecsSinceEpoch(qint64(seconds) + ReferenceDateOffset, QTimeZone::utc());
                // Table order need not be time order, so the earliest and latest are sought. Both
                // are set from the same dates: if one is valid, so is the other.
                if (!transcript.first.isValid() || date < transcript.first)
                    transcript.first = date;
                if (!transcript.last.isValid() || date > transcript.last)
                    transcript.last = date;
            }
        }
        if (plist_t sender = plist_dict_get_item(object, "Sender")) {
            const QString handle = senderHandle(objects, sender);
            // Handles are compared exactly here; People folds their case later.
            if (!handle.isEmpty() && !transcript.senders.contains(handle))
                transcript.senders.append(handle);
        }
    }
    return transcript;
}

QCMKChatLogReader::People::People(const QCKAddressBook &book)
{
    for (const QCKPersonPtr &person : book.people()) {
        // A contact is known by its position in m_ids, which lets withHandles restore the book's
        // order by sorting numbers.
        const qsizetype index = m_ids.size();
        m_ids.append(person->uniqueId());
        for (const QString &property : addressProperties()) {
            const QVariant value = person->valueForProperty(property);
            if (!value.canConvert<QCKMultiValue>())
                continue;
            const QCKMultiValue addresses = value.value<QCKMultiValue>();
            for (int i = 0; i < addresses.count(); ++i) {
                QList<qsizetype> &owners = m_byAddress[addresses.valueAtIndex(i).toString().toCaseFolded()];
                // Contacts are added in rising order, so a repeat of the current one can only be
                // the last entry. A contact with the same address for e-mail and Jabber is listed
                // once.
                if (owners.isEmpty() || owners.last() != index)
                    owners.append(index);
            }
        }
    }
}

QVariantList QCMKChatLogReader::People::withHandles(const QStringList &handles) const
{
    QList<qsizetype> found;
    for (const QString &handle : handles)
        found.append(m_byAddress.value(handle.toCaseFolded()));
    // Two handles may belong to one contact, and unique removes only neighbours, so sorting comes
    // first: positions 5, 2, 5 become 2, 5.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    QVariantList ids;
    for (qsizetype index : std::as_const(found))
        ids.append(m_ids.at(index));
    return ids;
}

void QCMKChatLogReader::fillWithLog(QCMKChat &chat, const QString &path, const QCKAddressBook *book)
{
    if (!book)
        book = QCKAddressBook::sharedAddressBook();
    if (!book) {
        // The cast picks the overload; a bare nullptr would fit both.
        fillWithLog(chat, path, static_cast<const People *>(nullptr));
        return;
    }
    // Indexes the whole book for this one transcript. A scan of many should build People once and
    // call the other overload.
    const People people(*book);
    fillWithLog(chat, path, &people);
}

void QCMKChatLogReader::fillWithLog(QCMKChat &chat, const QString &path, const People *people)
{
    const QFileInfo file(path);
    (void)chat.setValueForProperty(path, kQCMKChatLogFilesProperty);
    (void)chat.setValueForProperty(qint64(0), kQCMKChatTypeProperty);
    (void)chat.setValueForProperty(file.completeBaseName(), kQCMKSubjectProperty);

    Transcript transcript;
    // A symbolic link is refused even when it leads to a regular file. The suffix test below is
    // case-sensitive.
    const bool readable = !file.isSymLink() && file.isFile() && file.size() <= MaxFileSize;
    if (readable && file.suffix() == QLatin1String("ichat")) {
        QFile input(path);
        // The read is capped again, since the file may have grown after its size was checked.
        if (input.open(QIODevice::ReadOnly))
            transcript = readTranscript(input.read(qMin(input.size(), MaxFileSize)));
    }
    // With neither a dated message nor an existing file, the date stays unset.
    const QDateTime modified = file.exists() ? file.lastModified().toUTC() : QDateTime();
    const QDateTime date = transcript.first.isValid() ? transcript.first : modified;
    if (date.isValid())
        (void)chat.setValueForProperty(date, kQCMKDateProperty);
    // Messages from 10:00:00 to 10:12:30 give 750 seconds; a single dated message gives 0.
    if (transcript.first.isValid())
        (void)chat.setValueForProperty(transcript.first.secsTo(transcript.last), kQCMKDurationProperty);
    if (people && !transcript.senders.isEmpty()) {
        const QVariantList ids = people->withHandles(transcript.senders);
        if (!ids.isEmpty())
            (void)chat.setValueForProperty(ids, kQCMKRelatedPeopleProperty);
    }
}

#include "Plugins/AddressBook/Controllers/ContactSort.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKPersonCompare.h"

#include "Platform/ClassRegistry.h"

#include <QDateTime>
#include <QHash>
#include <QtEndian>

#include <unicode/ucol.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace ContactSort {

QList<QCKPersonPtr> sorted(const QList<QCKPersonPtr> &persons, const Compare &compare, int order)
{
    if (order != -1 && order != 1)
        return persons;
    QList<QCKPersonPtr> result = persons;
    std::stable_sort(result.begin(), result.end(),
                     [&compare](const QCKPersonPtr &a, const QCKPersonPtr &b) { return compare(*a, *b) < 0; });
    if (order == 1)
        std::reverse(result.begin(), result.end());
    return result;
}

Compare byProperty(const QString &property)
{
    return [property](const QCKPerson &a, const QCKPerson &b) { return QCKPersonCompareABProperty(a, b, property); };
}

namespace {

// The value a person sorts by for the primary value of a property: an address as printed.
QVariant sortValue(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QVariantMap)
        return QCKPerson::prettyPrintFormattedAddress(value.toMap());
    return value;
}

template <typename T>
int order3(const T &a, const T &b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

// The kinds of values in the order they sort; persons without a value come last.
enum Kind : quint8 { Numbers, Dates, Texts, Others, None };

// A value other than a text, as the kit compares it.
struct OtherKey
{
    Kind kind = Others;
    bool integer = false;
    qlonglong whole = 0;
    double number = 0;
    QDateTime date;
    QByteArray bytes;
};

OtherKey otherKey(const QVariant &value)
{
    OtherKey key;
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
        key.kind = Numbers;
        key.integer = true;
        key.whole = value.toLongLong();
        key.number = value.toDouble();
        break;
    case QMetaType::Double:
        key.kind = Numbers;
        key.number = value.toDouble();
        break;
    case QMetaType::QDateTime:
        key.kind = Dates;
        key.date = value.toDateTime();
        break;
    default:
        key.bytes = value.toByteArray();
        break;
    }
    return key;
}

int compareOthers(const OtherKey &a, const OtherKey &b)
{
    switch (a.kind) {
    case Numbers:
        return a.integer && b.integer ? order3(a.whole, b.whole) : order3(a.number, b.number);
    case Dates:
        return order3(a.date, b.date);
    default:
        return order3(a.bytes, b.bytes);
    }
}

struct CollatorCloser
{
    void operator()(UCollator *collator) const { ucol_close(collator); }
};
using Collator = std::unique_ptr<UCollator, CollatorCloser>;

// The language's collator as QCollator makes it for the kit's comparison of texts (case
// ignored), so that its keys order texts as that comparison does. None in the C locale, whose
// texts are ordered by their folded forms alone, nor where ICU cannot open the language: the
// kit's collator then has no keys either.
Collator openCollator(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray name = locale.bcp47Name().replace(u'-', u'_').toLatin1();
    Collator collator(ucol_open(name.constData(), &status));
    if (U_FAILURE(status))
        return {};
    // Each attribute as QCollator sets it, which goes on without one it cannot set.
    const std::pair<UColAttribute, UColAttributeValue> attributes[] = {
        {UCOL_NORMALIZATION_MODE, UCOL_ON},
        {UCOL_STRENGTH, UCOL_SECONDARY},
        {UCOL_NUMERIC_COLLATION, UCOL_OFF},
        {UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE},
    };
    for (const auto &[attribute, value] : attributes) {
        status = U_ZERO_ERROR;
        ucol_setAttribute(collator.get(), attribute, value, &status);
    }
    return collator;
}

// Where a distinct value's key is kept: a text's folded form in the column's run of folded texts
// (with its collation key outside the C locale), any other value in the column's list of them.
struct ValueKey
{
    quint32 at = 0;        // texts: the first unit in ColumnKeys::folded; others: in ColumnKeys::others
    quint32 length = 0;    // texts: the folded units
    quint32 collation = 0; // texts outside the C locale: the first byte in ColumnKeys::collations
    Kind kind = None;
};

// A person's value in a column, read at its changeStamp() (0 before). The person is only
// compared, never read: it may be gone.
struct PersonKey
{
    quintptr person = 0;
    quint64 stamp = 0;
    quint32 value = 0; // in ColumnKeys::values
};

// The keys of each column, kept per person until the person changes: a sort by a column already
// sorted by before reads no value again. Each distinct value met in one sort is keyed and ranked
// once (values repeat: a surname, a company), and the persons' sort compares their ranks. Texts
// are kept folded side by side rather than one allocation each, and so are their collation keys.
struct ColumnKeys
{
    std::vector<PersonKey> persons; // by the persons' places in memory, as a sort reads them
    std::vector<ValueKey> values; // values no person holds any more stay until the column is cleared
    std::vector<char16_t> folded;
    std::vector<quint8> collations; // each key ends with its only 0
    std::vector<OtherKey> others;
    qint64 none = -1;             // the value of persons without one, once met
    std::vector<quint32> rankOf;  // each value's place among the values; equal values share it
    bool ranked = false;
    // Once another column is sorted by, only the ranks are kept: a sort by this column again
    // needs no more while no person's value changes, and reads every value again once one does.
    bool ranksOnly = false;

    void clear() { *this = ColumnKeys(); }

    void keepRanksOnly()
    {
        if (!ranked || ranksOnly)
            return;
        // Assigning {} would keep the capacity.
        folded = std::vector<char16_t>();
        collations = std::vector<quint8>();
        others = std::vector<OtherKey>();
        ranksOnly = true;
    }

    QStringView foldedText(const ValueKey &key) const { return QStringView(folded.data() + key.at, qsizetype(key.length)); }

    // The texts met in this sort, so that a text repeated is keyed once; given up once nearly
    // every text is new (e-mails, phones), where looking them up costs more than it saves.
    struct Met
    {
        QHash<QString, quint32> texts;
        // Equal texts of a book read share their data, so a text met before is mostly found by
        // where its data lies, without reading it: each slot keeps the last text found through
        // it, and keeping it keeps its data from being freed or changed while the sort runs.
        struct Slot
        {
            QString text;
            quint32 value = 0;
        };
        std::vector<Slot> byData;
        qsizetype looked = 0; // texts looked up
        bool used = true;

        static constexpr int SlotBits = 12;

        Slot *slotFor(const QString &text)
        {
            if (!text.data_ptr().isMutable())
                return nullptr; // data it does not own may change under it
            if (byData.empty())
                byData.resize(size_t(1) << SlotBits);
            const auto hash = quint64(quintptr(text.constData())) * 0x9E3779B97F4A7C15ull;
            return &byData[size_t(hash >> (64 - SlotBits))];
        }

        void remember(Slot *slot, const QString &text, quint32 value)
        {
            if (slot) {
                slot->text = text;
                slot->value = value;
            }
        }

        // The value of a text met before in this sort.
        std::optional<quint32> find(const QString &text)
        {
            if (used && ++looked == 4096 && texts.size() >= 3072) {
                texts = {};
                byData = {};
                used = false;
            }
            if (!used)
                return std::nullopt;
            Slot *slot = slotFor(text);
            if (slot && slot->text.constData() == text.constData() && slot->text.size() == text.size())
                return slot->value;
            const auto found = texts.constFind(text);
            if (found == texts.constEnd())
                return std::nullopt;
            remember(slot, text, *found);
            return *found;
        }
    };

    quint32 valueIndex(const QVariant &value, Met &met, const UCollator *collator)
    {
        const int type = value.metaType().id();
        const bool text = type == QMetaType::QString;
        if (!value.isValid() || (text && value.toString().isEmpty())) {
            if (none < 0)
                none = add(ValueKey{});
            return quint32(none);
        }
        if (!text) {
            others.push_back(otherKey(value));
            ValueKey key;
            key.at = quint32(others.size() - 1);
            key.kind = others.back().kind;
            return add(key);
        }
        const QString &original = *static_cast<const QString *>(value.constData());
        if (const std::optional<quint32> found = met.find(original))
            return *found;
        return addText(original, met, collator);
    }

    // A text not met before in this sort.
    quint32 addText(const QString &original, Met &met, const UCollator *collator)
    {
        const QString foldedText = original.toCaseFolded();
        ValueKey key;
        key.kind = Texts;
        key.at = quint32(folded.size());
        key.length = quint32(foldedText.size());
        folded.insert(folded.end(), foldedText.utf16(), foldedText.utf16() + foldedText.size());
        if (collator)
            key.collation = addCollation(collator, original);
        const quint32 index = add(key);
        if (met.used) {
            met.texts.insert(original, index);
            met.remember(met.slotFor(original), original, index);
        }
        return index;
    }

    // The text's collation key, written after the others.
    quint32 addCollation(const UCollator *collator, const QString &text)
    {
        const size_t at = collations.size();
        const auto *units = reinterpret_cast<const UChar *>(text.constData());
        const auto length = int32_t(text.size());
        // Room for most keys at once; a longer one is made again.
        auto room = int32_t(16 + 2 * text.size());
        collations.resize(at + size_t(room));
        int32_t size = ucol_getSortKey(collator, units, length, collations.data() + at, room);
        if (size > room) {
            collations.resize(at + size_t(size));
            size = ucol_getSortKey(collator, units, length, collations.data() + at, size);
        }
        // ICU makes no key only without memory; an empty one then keeps the text's place.
        if (size <= 0) {
            collations.resize(at + 1);
            collations[at] = 0;
        } else {
            collations.resize(at + size_t(size));
        }
        return quint32(at);
    }

    const char *collationKey(const ValueKey &key) const { return reinterpret_cast<const char *>(collations.data() + key.collation); }


    // The value a person sorts by in the column `property`. A text met before is looked up
    // where the person keeps it; any other value is copied and keyed once the person is let go.
    quint32 valueOf(const QCKPerson &person, const QString &property, Met &met, const UCollator *collator)
    {
        std::optional<quint32> found;
        bool newText = false;
        QVariant copied;
        person.usePrimaryValueForProperty(property, [&](const QVariant &value) {
            if (value.metaType().id() == QMetaType::QString) {
                const QString &text = *static_cast<const QString *>(value.constData());
                if (!text.isEmpty()) {
                    found = met.find(text);
                    newText = !found;
                }
            }
            if (!found)
                copied = value;
        });
        if (found)
            return *found;
        if (newText)
            return addText(*static_cast<const QString *>(copied.constData()), met, collator);
        return valueIndex(sortValue(copied), met, collator);
    }

    quint32 add(const ValueKey &key)
    {
        values.push_back(key);
        ranked = false;
        return quint32(values.size() - 1);
    }

    // The order of the values alone; persons with equal values are ordered by their ids.
    int compare(quint32 a, quint32 b) const
    {
        const ValueKey &x = values[a];
        const ValueKey &y = values[b];
        if (x.kind != y.kind)
            return order3(x.kind, y.kind);
        if (x.kind == None)
            return 0;
        if (x.kind != Texts)
            return compareOthers(others[x.at], others[y.at]);
        if (!collations.empty()) {
            const int byCollation = std::strcmp(collationKey(x), collationKey(y));
            if (byCollation != 0)
                return order3(byCollation, 0);
        }
        // The C locale's collator only folds case; elsewhere, texts the language holds equal.
        return order3(foldedText(x).compare(foldedText(y)), 0);
    }

    // Four folded units from `depth` * 4 on, in an order that never contradicts the texts' own:
    // from a unit at or above the surrogates on, every place holds 0xD800, which both an order by
    // code units and one by code points put above any lower unit; places after the end hold 0.
    // `exhausted` tells whether later places can still tell texts apart.
    quint64 chunk(quint32 value, qsizetype depth, bool *exhausted) const
    {
        const QStringView text = foldedText(values[value]);
        const qsizetype from = depth * 4;
        bool high = false;
        for (qsizetype c = 0; c < from && c < text.size() && !high; ++c)
            high = text[c].unicode() >= 0xD800;
        quint64 units = 0;
        for (qsizetype c = from; c < from + 4; ++c) {
            quint64 unit = 0;
            if (high || (c < text.size() && text[c].unicode() >= 0xD800)) {
                high = true;
                unit = 0xD800;
            } else if (c < text.size()) {
                unit = text[c].unicode();
            }
            units = (units << 16) | unit;
        }
        *exhausted = high || text.size() <= from + 4;
        return units;
    }

    // Eight bytes of a text's collation key from `depth` * 8 on, the first one highest; places
    // after the key's end hold 0, as its end does (a key has no other 0). `exhausted` tells whether
    // later places can still tell keys apart.
    quint64 collationChunk(quint32 value, qsizetype depth, bool *exhausted) const
    {
        const size_t from = values[value].collation + size_t(depth) * 8;
        uchar eight[8] = {};
        std::memcpy(eight, collations.data() + from, std::min<size_t>(8, collations.size() - from));
        quint64 bytes = qFromLittleEndian<quint64>(eight); // the first byte lowest
        // The first 0 byte: the lowest whose flag is set (flags above it may be false).
        const quint64 zeros = (bytes - 0x0101010101010101) & ~bytes & 0x8080808080808080;
        *exhausted = zeros != 0;
        if (zeros != 0) {
            const int end = std::countr_zero(zeros) + 1; // the bits up to the 0 byte's own
            bytes &= end == 64 ? ~quint64(0) : (quint64(1) << end) - 1;
        }
        return qbswap(bytes);
    }

    // Sorts `order` (values of one kind) by compare(), marking in `starts` where a value differs
    // from the one before it.
    void sortByComparison(quint32 *begin, quint32 *end, char *starts) const
    {
        std::sort(begin, end, [this](quint32 a, quint32 b) { return compare(a, b) < 0; });
        for (quint32 *at = begin + 1; at < end; ++at)
            starts[at - begin] = compare(*(at - 1), *at) != 0;
    }

    // The C locale's texts: sorted by four folded units at a time, each run of the same units by
    // the next four, and by compare() only where the units tell no more. Most comparisons then
    // read no text.
    void sortFoldedTexts(quint32 *begin, quint32 *end, char *starts) const
    {
        sortByChunks(begin, end, starts, &ColumnKeys::chunk, &ColumnKeys::sortByComparison);
    }

    // The texts of a language: by eight bytes of their collation keys at a time, the same way;
    // texts of equal keys by their folded forms.
    void sortCollatedTexts(quint32 *begin, quint32 *end, char *starts) const
    {
        sortByChunks(begin, end, starts, &ColumnKeys::collationChunk, &ColumnKeys::sortFoldedTexts);
    }

    // Sorts by `chunk` at depth 0, each run of the same chunk by the next depth, and a run whose
    // chunks tell no more by `ties`.
    void sortByChunks(quint32 *begin, quint32 *end, char *starts, quint64 (ColumnKeys::*chunkAt)(quint32, qsizetype, bool *) const,
                      void (ColumnKeys::*ties)(quint32 *, quint32 *, char *) const) const
    {
        struct Item
        {
            quint64 units;
            quint32 value;
            bool exhausted;
        };
        struct Run
        {
            qsizetype from, to, depth;
        };
        std::vector<Item> items;
        std::vector<Run> runs{{0, end - begin, 0}};
        while (!runs.empty()) {
            const Run run = runs.back();
            runs.pop_back();
            items.resize(size_t(run.to - run.from));
            for (qsizetype i = run.from; i < run.to; ++i) {
                Item &item = items[size_t(i - run.from)];
                item.value = begin[i];
                item.units = (this->*chunkAt)(item.value, run.depth, &item.exhausted);
            }
            std::sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.units < b.units; });
            for (qsizetype i = run.from; i < run.to; ++i)
                begin[i] = items[size_t(i - run.from)].value;
            for (qsizetype i = 0; i < qsizetype(items.size());) {
                qsizetype j = i + 1;
                while (j < qsizetype(items.size()) && items[size_t(j)].units == items[size_t(i)].units)
                    ++j;
                if (i > 0)
                    starts[run.from + i] = 1;
                if (j - i > 1) {
                    const bool exhausted = std::all_of(items.begin() + i, items.begin() + j, [](const Item &item) { return item.exhausted; });
                    if (exhausted)
                        (this->*ties)(begin + run.from + i, begin + run.from + j, starts + run.from + i);
                    else
                        runs.push_back({run.from + i, run.from + j, run.depth + 1});
                }
                i = j;
            }
        }
    }

    void rank()
    {
        std::vector<quint32> order(values.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = quint32(i);
        std::stable_sort(order.begin(), order.end(), [this](quint32 a, quint32 b) { return values[a].kind < values[b].kind; });
        std::vector<char> starts(order.size(), 0); // where a value differs from the one before
        for (size_t from = 0; from < order.size();) {
            const Kind kind = values[order[from]].kind;
            size_t to = from + 1;
            while (to < order.size() && values[order[to]].kind == kind)
                ++to;
            starts[from] = 1;
            if (kind == Texts && collations.empty())
                sortFoldedTexts(order.data() + from, order.data() + to, starts.data() + from);
            else if (kind == Texts)
                sortCollatedTexts(order.data() + from, order.data() + to, starts.data() + from);
            else if (kind != None)
                sortByComparison(order.data() + from, order.data() + to, starts.data() + from);
            from = to;
        }
        rankOf.assign(values.size(), 0);
        quint32 rank = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            if (i > 0 && starts[i])
                ++rank;
            rankOf[order[i]] = rank;
        }
        ranked = true;
    }
};

struct KeyCache
{
    std::optional<QLocale> locale; // not its name: the C locale's is that of English
    Collator collator;
    QHash<QString, ColumnKeys> columns;

    // The last lists a sort by a column answered, known by where their persons lie and how many:
    // a list changed since lies elsewhere or holds others.
    struct Answer
    {
        const void *data = nullptr;
        qsizetype size = 0;
        QString property;
        int order = 0;
    };
    std::array<Answer, 4> answers;
    size_t nextAnswer = 0;

    void answered(const QList<QCKPersonPtr> &list, const QString &property, int order)
    {
        answers[nextAnswer++ % answers.size()] = {list.constData(), list.size(), property, order};
    }

    // Whether `list` is one of them, in that order.
    bool gave(const QList<QCKPersonPtr> &list, const QString &property, int order) const
    {
        return std::any_of(answers.begin(), answers.end(), [&](const Answer &answer) {
            return answer.data == list.constData() && answer.size == list.size() && answer.property == property
                   && answer.order == order;
        });
    }
};

KeyCache &keyCache()
{
    static KeyCache cache; // the main thread's sorts only
    return cache;
}

// The first eight units of a unique id, a byte each, in an order that never contradicts the ids'
// own: from a unit outside ASCII on, every place holds 0x80; places after the end hold 0.
quint64 idPrefix(QStringView id)
{
    quint64 prefix = 0;
    bool high = false;
    for (qsizetype c = 0; c < 8; ++c) {
        quint64 unit = 0;
        if (high || (c < id.size() && id.at(c).unicode() >= 0x80)) {
            high = true;
            unit = 0x80;
        } else if (c < id.size()) {
            unit = id.at(c).unicode();
        }
        prefix = (prefix << 8) | unit;
    }
    return prefix;
}

constexpr size_t CacheLine = 64;
constexpr size_t ReadAhead = 8; // persons

// A person of a sort by a column.
struct Entry
{
    quint32 rank; // the value's index until the values are ranked
    quint32 index;
    quint64 idPrefix; // the person's place in memory, then the id's first units where ranks are shared
};

// Sorts `entries` by the persons' places in memory. A book's persons are read into a few large
// blocks, each in the order of the book's list: runs already in order that do not overlap are
// put in order whole.
void sortByPlace(std::vector<Entry> &entries)
{
    const auto byPlace = [](const Entry &a, const Entry &b) { return a.idPrefix < b.idPrefix; };
    struct Run
    {
        size_t from, to;
    };
    constexpr size_t MostRuns = 1024;
    std::vector<Run> runs;
    for (size_t from = 0; from < entries.size();) {
        size_t to = from + 1;
        while (to < entries.size() && entries[to - 1].idPrefix < entries[to].idPrefix)
            ++to;
        if (runs.size() == MostRuns) {
            std::sort(entries.begin(), entries.end(), byPlace);
            return;
        }
        runs.push_back({from, to});
        from = to;
    }
    if (runs.size() < 2)
        return;
    std::sort(runs.begin(), runs.end(), [&entries](const Run &a, const Run &b) { return entries[a.from].idPrefix < entries[b.from].idPrefix; });
    for (size_t r = 1; r < runs.size(); ++r) {
        if (entries[runs[r].from].idPrefix <= entries[runs[r - 1].to - 1].idPrefix) {
            std::sort(entries.begin(), entries.end(), byPlace);
            return;
        }
    }
    std::vector<Entry> sorted;
    sorted.reserve(entries.size());
    for (const Run &run : runs)
        sorted.insert(sorted.end(), entries.begin() + qsizetype(run.from), entries.begin() + qsizetype(run.to));
    entries = std::move(sorted);
}

// The keys of `property` for a sort of `count` persons in the current locale.
ColumnKeys &columnFor(KeyCache &cache, const QString &property, qsizetype count)
{
    const QLocale locale;
    if (cache.locale != locale) {
        cache.columns.clear();
        cache.locale = locale;
        cache.collator = openCollator(locale);
    }
    ColumnKeys &column = cache.columns[property];
    // A large list holding fewer than half the persons or values kept: mostly persons gone since,
    // or values changed since. The folded texts and collation keys stay within what their places
    // can count.
    if ((count >= 1024 && (qsizetype(column.persons.size()) > 2 * count || qsizetype(column.values.size()) > 2 * count)) ||
        column.folded.size() > size_t(1) << 31 || column.collations.size() > size_t(1) << 31)
        column.clear();
    return column;
}

} // namespace

QList<QCKPersonPtr> sortedByProperty(const QList<QCKPersonPtr> &persons, const QString &property, int order)
{
    if ((order != -1 && order != 1) || persons.isEmpty())
        return persons;
    KeyCache &cache = keyCache();
    ColumnKeys &column = columnFor(cache, property, persons.size());
    std::vector<Entry> entries(size_t(persons.size()));
    for (qsizetype i = 0; i < persons.size(); ++i)
        entries[size_t(i)] = {0, quint32(i), quint64(quintptr(persons.at(i).get()))};
    // Persons are read in the order they lie in memory (a book's persons are read into large
    // blocks), so that each one read is mostly near the one before.
    sortByPlace(entries);
    // The persons' ids, noted while each person is read, in the same order: those sharing a rank
    // are read after.
    std::vector<QStringView> ids(entries.size());
    // The persons' keys kept are walked alongside, in the same order; those met for the first
    // time are added after. A column keeping its ranks alone is read anew once a value changed.
    ColumnKeys::Met met;
    const auto readValues = [&]() {
        std::vector<PersonKey> &known = column.persons;
        std::vector<PersonKey> added;
        size_t at = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            // Each person is asked for a few persons ahead, so that the waits for memory overlap.
            if (i + ReadAhead < entries.size()) {
                const char *next = reinterpret_cast<const char *>(persons.at(entries[i + ReadAhead].index).get());
                for (size_t line = 0; line < sizeof(QCKPerson); line += CacheLine)
                    __builtin_prefetch(next + line);
            }
            Entry &entry = entries[i];
            const QCKPerson &person = *persons.at(entry.index);
            const quintptr place = quintptr(&person);
            while (at < known.size() && known[at].person < place)
                ++at;
            PersonKey *key = nullptr;
            if (at < known.size() && known[at].person == place)
                key = &known[at];
            else if (!added.empty() && added.back().person == place)
                key = &added.back(); // listed twice
            else
                key = &added.emplace_back(PersonKey{place, 0, 0});
            // Stamps are never shared by two persons: a person made where one gone was is read anew.
            const quint64 stamp = person.changeStamp();
            if (key->stamp != stamp) {
                if (column.ranksOnly)
                    return false;
                // The one value: the person's others stay as they are stored.
                key->stamp = stamp;
                key->value = column.valueOf(person, property, met, cache.collator.get());
            }
            entry.rank = key->value;
            ids[i] = person.uniqueId();
        }
        if (!added.empty()) {
            std::vector<PersonKey> merged(known.size() + added.size());
            std::merge(known.begin(), known.end(), added.begin(), added.end(), merged.begin(),
                       [](const PersonKey &a, const PersonKey &b) { return a.person < b.person; });
            known = std::move(merged);
        }
        return true;
    };
    if (!readValues()) {
        column.clear();
        readValues();
    }
    met = {};
    if (!column.ranked)
        column.rank();
    // The persons placed by their values' ranks, counted (ranks are fewer than the values), then
    // those of one rank sorted by id. Distinct persons never tie, so the order is the comparison's.
    std::vector<quint32> rankStarts(column.values.size() + 1, 0);
    for (Entry &entry : entries) {
        entry.rank = column.rankOf[entry.rank];
        ++rankStarts[entry.rank + 1];
    }
    // The ids of the persons sharing a rank, read in the persons' order in memory (a book's ids
    // lie in that order too), each a little ahead of its use.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i + ReadAhead < entries.size() && rankStarts[entries[i + ReadAhead].rank + 1] > 1)
            __builtin_prefetch(ids[i + ReadAhead].data());
        if (rankStarts[entries[i].rank + 1] > 1)
            entries[i].idPrefix = idPrefix(ids[i]);
    }
    ids = {};
    for (size_t r = 1; r < rankStarts.size(); ++r)
        rankStarts[r] += rankStarts[r - 1];
    std::vector<Entry> byRank(entries.size());
    {
        std::vector<quint32> next(rankStarts.begin(), rankStarts.end() - 1);
        for (const Entry &entry : entries)
            byRank[next[entry.rank]++] = entry;
    }
    for (size_t r = 0; r + 1 < rankStarts.size(); ++r) {
        if (rankStarts[r + 1] - rankStarts[r] < 2)
            continue;
        std::sort(byRank.begin() + rankStarts[r], byRank.begin() + rankStarts[r + 1], [&persons](const Entry &a, const Entry &b) {
            if (a.idPrefix != b.idPrefix)
                return a.idPrefix < b.idPrefix;
            return persons.at(a.index)->uniqueId() < persons.at(b.index)->uniqueId();
        });
    }
    // Each person's place in the result, which is then filled in the persons' order in memory.
    std::vector<quint32> placeOf(size_t(persons.size()));
    for (size_t place = 0; place < byRank.size(); ++place)
        placeOf[byRank[place].index] = quint32(order == 1 ? byRank.size() - 1 - place : place);
    byRank = {};
    QList<QCKPersonPtr> result(persons.size());
    QCKPersonPtr *const out = result.data();
    for (const Entry &entry : entries)
        out[placeOf[entry.index]] = persons.at(entry.index);
    // The other columns keep their ranks alone: only the column sorted by keeps its texts.
    for (auto it = cache.columns.begin(); it != cache.columns.end(); ++it) {
        if (it.key() != property)
            it->keepRanksOnly();
    }
    cache.answered(result, property, order);
    return result;
}

constexpr qsizetype MergedAtMost = 256; // added persons' share of the list, at most one in this many

static QList<QCKPersonPtr> mergedByProperty(const QList<QCKPersonPtr> &sortedPersons, const QList<QCKPersonPtr> &added,
                                            const QString &property, int order)
{
    const auto whole = [&] { return sortedByProperty(sortedPersons + added, property, order); };
    // Each added person's search reads persons all over memory, where a sort of everyone reads
    // them in their order in memory: a few cards among many only.
    KeyCache &cache = keyCache();
    if ((order != -1 && order != 1) || added.size() > sortedPersons.size() / MergedAtMost || !cache.gave(sortedPersons, property, order))
        return whole();
    ColumnKeys &column = columnFor(cache, property, sortedPersons.size() + added.size());
    if (column.ranksOnly)
        return whole(); // every value is read again
    const auto keyOf = [&column](const QCKPerson &person) {
        const quintptr place = quintptr(&person);
        const auto at = std::lower_bound(column.persons.begin(), column.persons.end(), place,
                                         [](const PersonKey &key, quintptr p) { return key.person < p; });
        return at != column.persons.end() && at->person == place ? &*at : nullptr;
    };
    // The added persons' values; those the column has no key for get theirs after, so that the
    // kept keys stay in order while they are searched.
    ColumnKeys::Met met;
    std::vector<PersonKey> fresh;
    std::vector<quint32> addedValues(size_t(added.size()));
    for (qsizetype i = 0; i < added.size(); ++i) {
        const QCKPerson &person = *added.at(i);
        PersonKey *key = keyOf(person);
        if (!key)
            key = &fresh.emplace_back(PersonKey{quintptr(&person), 0, 0});
        if (key->stamp != person.changeStamp()) {
            key->stamp = person.changeStamp();
            key->value = column.valueOf(person, property, met, cache.collator.get());
        }
        addedValues[size_t(i)] = key->value;
    }
    if (!fresh.empty()) {
        const auto byPlace = [](const PersonKey &a, const PersonKey &b) { return a.person < b.person; };
        std::stable_sort(fresh.begin(), fresh.end(), byPlace);
        std::vector<PersonKey> once; // a person listed twice: its last key, which holds its value
        for (size_t i = 0; i < fresh.size(); ++i) {
            if (i + 1 == fresh.size() || fresh[i + 1].person != fresh[i].person)
                once.push_back(fresh[i]);
        }
        std::vector<PersonKey> merged(column.persons.size() + once.size());
        std::merge(column.persons.begin(), column.persons.end(), once.begin(), once.end(), merged.begin(), byPlace);
        column.persons = std::move(merged);
    }
    if (!column.ranked)
        column.rank();
    // The sort's order: by the values' ranks, persons of equal values by their ids.
    const auto precedes = [&column, order](quint32 valueA, const QCKPerson &a, quint32 valueB, const QCKPerson &b) {
        const quint32 rankA = column.rankOf[valueA];
        const quint32 rankB = column.rankOf[valueB];
        if (rankA != rankB)
            return order == -1 ? rankA < rankB : rankB < rankA;
        return order == -1 ? a.uniqueId() < b.uniqueId() : b.uniqueId() < a.uniqueId();
    };
    std::vector<quint32> addedOrder(added.size());
    for (size_t i = 0; i < addedOrder.size(); ++i)
        addedOrder[i] = quint32(i);
    std::sort(addedOrder.begin(), addedOrder.end(), [&](quint32 a, quint32 b) {
        return precedes(addedValues[a], *added.at(a), addedValues[b], *added.at(b));
    });
    // The list is in the sort's order: only the persons met by the search of each added person's
    // place are read. One whose value changed since its sort sends everyone to a sort.
    bool unkeyed = false;
    const auto before = [&](qsizetype i, quint32 a) {
        const QCKPerson &person = *sortedPersons.at(i);
        const PersonKey *key = keyOf(person);
        if (!key || key->stamp != person.changeStamp()) {
            unkeyed = true;
            return false;
        }
        return precedes(key->value, person, addedValues[a], *added.at(a));
    };
    const qsizetype count = sortedPersons.size();
    QList<QCKPersonPtr> result;
    result.reserve(count + added.size());
    qsizetype next = 0;
    for (const quint32 a : addedOrder) {
        // The first person of the list not before it: galloping from the last place found.
        qsizetype low = next;
        qsizetype high = next;
        for (qsizetype step = 1; high < count && before(high, a); step *= 2) {
            low = high + 1;
            high += step;
        }
        high = std::min(high, count);
        while (low < high) {
            const qsizetype middle = low + (high - low) / 2;
            if (before(middle, a))
                low = middle + 1;
            else
                high = middle;
        }
        if (unkeyed)
            return whole();
        result.append(sortedPersons.mid(next, low - next));
        result.append(added.at(a));
        next = low;
    }
    result.append(sortedPersons.mid(next));
    cache.answered(result, property, order);
    return result;
}

QList<QCKPersonPtr> mergedForColumn(const QList<QCKPersonPtr> &sorted, const QList<QCKPersonPtr> &added,
                                    const QString &identifier, int order)
{
    if (identifier == QLatin1String("Rating") || identifier == QLatin1String("Category"))
        return sortedForColumn(sorted + added, identifier, order);
    return mergedByProperty(sorted, added, identifier, order);
}

QList<QCKPersonPtr> sortedForColumn(const QList<QCKPersonPtr> &persons, const QString &identifier, int order)
{
    if (identifier == QLatin1String("Rating") || identifier == QLatin1String("Category")) {
        const std::optional<Compare> compare = comparisonForColumn(identifier);
        return compare ? sorted(persons, *compare, order) : persons;
    }
    return sortedByProperty(persons, identifier, order);
}

std::optional<Compare> comparisonForColumn(const QString &identifier)
{
    if (identifier == QLatin1String("Rating")) {
        auto *ratings = ClassRegistry::find<ContactTemplates>(ClassName::QABContactTemplateController);
        if (!ratings)
            return std::nullopt;
        return Compare(ratings->ratingComparison());
    }
    if (identifier == QLatin1String("Category")) {
        auto *categories = ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
        if (!categories)
            return std::nullopt;
        return Compare([categories](const QCKPerson &a, const QCKPerson &b) {
            return categories->comparePersonsByCategory(a, b);
        });
    }
    return byProperty(identifier);
}

State afterHeaderClick(const State &current, const QString &clicked)
{
    if (clicked == QLatin1String("CONTACT_STATUS"))
        return current;
    if (clicked == current.property)
        return {current.property, -current.order};
    return {clicked, current.order};
}

QList<QCKPersonPtr> membersInOrder(const QList<QCKPersonPtr> &sorted, QSet<const QCKPerson *> members)
{
    QList<QCKPersonPtr> result;
    for (const QCKPersonPtr &person : sorted) {
        if (members.isEmpty())
            break;
        if (members.remove(person.get()))
            result.append(person);
    }
    return result;
}

} // namespace ContactSort

#include "Plugins/AddressBook/Controllers/ContactSort.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKPersonCompare.h"

#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Platform/ClassRegistry.h"

#include <QCollator>
#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <optional>
#include <unordered_map>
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

// What a person sorts by for one property, prepared once: the kit's comparison, key by key.
struct SortKey
{
    int kind = 4; // 0 numbers, 1 dates, 2 texts, 3 others, 4 none (after all others)
    bool integer = false;
    qlonglong whole = 0;
    double number = 0;
    QDateTime date;
    QString text;
    QString folded; // the C locale's key: its collator only folds case
    std::optional<QCollatorSortKey> collation;
    QByteArray bytes;
    QString uniqueId;
    quint64 idPrefix = 0; // the id's first four characters, in the id's order
};

// The collation keys of the texts of one column: names and companies repeat, and a key is costly.
using TextKeys = QHash<QString, QCollatorSortKey>;

SortKey sortKey(const QCKPerson &person, QVariant value, const QCollator &collator, bool cLocale, TextKeys *textKeys)
{
    SortKey key;
    key.uniqueId = person.uniqueId();
    for (qsizetype i = 0; i < 4; ++i)
        key.idPrefix = (key.idPrefix << 16) | (i < key.uniqueId.size() ? key.uniqueId.at(i).unicode() : 0u);
    if (value.metaType() == QMetaType::fromType<QCKMultiValue>())
        value = value.value<QCKMultiValue>().primaryValue();
    if (value.metaType().id() == QMetaType::QVariantMap)
        value = QCKPerson::prettyPrintFormattedAddress(value.toMap());
    if (!value.isValid() || (value.metaType().id() == QMetaType::QString && value.toString().isEmpty()))
        return key;
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
        key.kind = 0;
        key.integer = true;
        key.whole = value.toLongLong();
        key.number = value.toDouble();
        break;
    case QMetaType::Double:
        key.kind = 0;
        key.number = value.toDouble();
        break;
    case QMetaType::QDateTime:
        key.kind = 1;
        key.date = value.toDateTime();
        break;
    case QMetaType::QString:
        key.kind = 2;
        key.text = value.toString();
        if (cLocale) {
            key.folded = key.text.toCaseFolded();
        } else {
            auto known = textKeys->constFind(key.text);
            if (known == textKeys->constEnd())
                known = textKeys->insert(key.text, collator.sortKey(key.text));
            key.collation = *known;
        }
        break;
    default:
        key.kind = 3;
        key.bytes = value.toByteArray();
        break;
    }
    return key;
}

template <typename T>
int order3(const T &a, const T &b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

// The order of the values alone; persons with equal values are ordered by their ids.
int compareValues(const SortKey &a, const SortKey &b)
{
    int byValue = order3(a.kind, b.kind);
    if (byValue == 0) {
        switch (a.kind) {
        case 0:
            byValue = a.integer && b.integer ? order3(a.whole, b.whole) : order3(a.number, b.number);
            break;
        case 1:
            byValue = order3(a.date, b.date);
            break;
        case 2:
            if (a.collation && b.collation) {
                byValue = a.collation->compare(*b.collation);
                if (byValue == 0)
                    byValue = a.text.compare(b.text, Qt::CaseInsensitive);
            } else {
                byValue = a.folded.compare(b.folded); // already the case-insensitive order
            }
            byValue = order3(byValue, 0);
            break;
        case 3:
            byValue = order3(a.bytes, b.bytes);
            break;
        default:
            break;
        }
    }
    return byValue;
}

} // namespace

namespace {

// The keys of each column, kept per person until the person changes: a sort by a column already
// sorted by before reads no value again.
struct CachedKey
{
    quint64 stamp = 0; // the person's changeStamp() when its value was read
    SortKey key;
    qsizetype rank = 0; // the value's place among the column's values; equal values share it
};

struct ColumnKeys
{
    // Node-based, so a key's address stays put while others are added.
    std::unordered_map<const QCKPerson *, CachedKey> keys;
    TextKeys textKeys;
    bool ranked = false;
};

struct KeyCache
{
    QString locale;
    QHash<QString, ColumnKeys> columns;
};

KeyCache &keyCache()
{
    static KeyCache cache; // the main thread's sorts only
    return cache;
}

// Values repeat (a surname, a company): the distinct ones are ordered once, and the persons' sort
// compares their places.
void rankValues(ColumnKeys &column)
{
    QHash<QString, qsizetype> textIndex;
    std::vector<const SortKey *> distinct;
    std::vector<qsizetype> valueOf;
    valueOf.reserve(column.keys.size());
    for (auto &entry : column.keys) {
        const SortKey &key = entry.second.key;
        if (key.kind == 2) {
            const auto found = textIndex.constFind(key.text);
            if (found != textIndex.constEnd()) {
                valueOf.push_back(*found);
                continue;
            }
            textIndex.insert(key.text, qsizetype(distinct.size()));
        }
        valueOf.push_back(qsizetype(distinct.size()));
        distinct.push_back(&key);
    }
    std::vector<qsizetype> ordered(distinct.size());
    for (size_t i = 0; i < ordered.size(); ++i)
        ordered[i] = qsizetype(i);
    std::sort(ordered.begin(), ordered.end(), [&distinct](qsizetype a, qsizetype b) {
        return compareValues(*distinct[size_t(a)], *distinct[size_t(b)]) < 0;
    });
    std::vector<qsizetype> rankOf(distinct.size());
    for (size_t i = 0; i < ordered.size(); ++i) {
        const size_t at = size_t(ordered[i]);
        const size_t previous = i > 0 ? size_t(ordered[i - 1]) : 0;
        const bool same = i > 0 && compareValues(*distinct[at], *distinct[previous]) == 0;
        rankOf[at] = same ? rankOf[previous] : qsizetype(i);
    }
    size_t i = 0;
    for (auto &entry : column.keys)
        entry.second.rank = rankOf[size_t(valueOf[i++])];
    column.ranked = true;
}

} // namespace

QList<QCKPersonPtr> sortedByProperty(const QList<QCKPersonPtr> &persons, const QString &property, int order)
{
    if ((order != -1 && order != 1) || persons.isEmpty())
        return persons;
    KeyCache &cache = keyCache();
    const QLocale locale;
    if (cache.locale != locale.bcp47Name()) {
        cache.columns.clear();
        cache.locale = locale.bcp47Name();
    }
    ColumnKeys &column = cache.columns[property];
    // A large list holding fewer than half the persons kept: mostly persons gone since.
    if (persons.size() >= 1024 && column.keys.size() > 2 * size_t(persons.size())) {
        column.keys.clear();
        column.textKeys.clear();
        column.ranked = false;
    }
    // Texts no person holds any more are forgotten now and then.
    if (size_t(column.textKeys.size()) > 2 * column.keys.size() + 1024)
        column.textKeys.clear();
    QCollator collator{locale};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const bool cLocale = locale.language() == QLocale::C;
    std::vector<const CachedKey *> personKeys;
    personKeys.reserve(size_t(persons.size()));
    for (const QCKPersonPtr &person : persons) {
        // Stamps are never shared by two persons: a person made where one gone was is read anew.
        const quint64 stamp = person->changeStamp();
        auto found = column.keys.find(person.get());
        if (found == column.keys.end() || found->second.stamp != stamp) {
            // The one value: the person's others stay as they are stored.
            CachedKey key{stamp, sortKey(*person, person->peekValueForProperty(property), collator, cLocale, &column.textKeys)};
            if (found == column.keys.end())
                found = column.keys.emplace(person.get(), std::move(key)).first;
            else
                found->second = std::move(key);
            column.ranked = false;
        }
        personKeys.push_back(&found->second);
    }
    if (!column.ranked)
        rankValues(column);
    struct Entry
    {
        qsizetype rank;
        quint64 idPrefix;
        const QString *uniqueId;
        qsizetype index;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(persons.size()));
    for (qsizetype i = 0; i < persons.size(); ++i) {
        const CachedKey *cached = personKeys[size_t(i)];
        entries.push_back({cached->rank, cached->key.idPrefix, &cached->key.uniqueId, i});
    }
    // Keys of distinct persons never compare equal (ties go by id), so the order is the
    // comparison's own.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return a.idPrefix != b.idPrefix ? a.idPrefix < b.idPrefix : *a.uniqueId < *b.uniqueId;
    });
    QList<QCKPersonPtr> result;
    result.reserve(persons.size());
    for (const Entry &entry : entries)
        result.append(persons.at(entry.index));
    if (order == 1)
        std::reverse(result.begin(), result.end());
    return result;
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

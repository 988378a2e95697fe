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
};

SortKey sortKey(const QCKPerson &person, QVariant value, const QCollator &collator, bool cLocale)
{
    SortKey key;
    key.uniqueId = person.uniqueId();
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
        if (cLocale)
            key.folded = key.text.toCaseFolded();
        else
            key.collation = collator.sortKey(key.text);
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

int compareKeys(const SortKey &a, const SortKey &b)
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
    return byValue != 0 ? byValue : order3(a.uniqueId, b.uniqueId);
}

} // namespace

namespace {

// The keys of each column, kept per person until the person's value changes: a sort by a column
// already sorted by before only reads the values again.
struct CachedKey
{
    QVariant value;
    SortKey key;
};

struct KeyCache
{
    QString locale;
    QHash<QString, QHash<const QCKPerson *, CachedKey>> columns;
};

KeyCache &keyCache()
{
    static KeyCache cache; // the main thread's sorts only
    return cache;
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
    QHash<const QCKPerson *, CachedKey> &column = cache.columns[property];
    // A large list holding fewer than half the persons kept: mostly persons gone since.
    if (persons.size() >= 1024 && column.size() > 2 * persons.size())
        column.clear();
    QCollator collator{locale};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const bool cLocale = locale.language() == QLocale::C;
    for (const QCKPersonPtr &person : persons) {
        const QVariant value = person->valueForProperty(property);
        auto found = column.find(person.get());
        if (found != column.end() && found->value == value && found->key.uniqueId == person->uniqueId())
            continue;
        column.insert(person.get(), CachedKey{value, sortKey(*person, value, collator, cLocale)});
    }
    std::vector<std::pair<const SortKey *, qsizetype>> keys;
    keys.reserve(size_t(persons.size()));
    for (qsizetype i = 0; i < persons.size(); ++i)
        keys.emplace_back(&column.find(persons.at(i).get())->key, i);
    // Keys of distinct persons never compare equal, so the order is the comparison's own.
    std::sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return compareKeys(*a.first, *b.first) < 0; });
    QList<QCKPersonPtr> result;
    result.reserve(persons.size());
    for (const auto &key : keys)
        result.append(persons.at(key.second));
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

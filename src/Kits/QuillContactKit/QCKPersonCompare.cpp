/*
 * Orders persons by one property or by full name, for use in sorts. Each value is first brought to
 * a comparable form, then compared by its kind, and the unique id settles what is still equal. An
 * invalid QVariant stands for a missing value throughout, and that is what places such persons
 * last.
 */
#include "Kits/QuillContactKit/QCKPersonCompare.h"

#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"

#include <QCollator>
#include <QDateTime>

namespace {

// A collator is not to be shared between threads; the user's language may change meanwhile.
int compareTexts(const QString &a, const QString &b)
{
    thread_local QLocale locale;
    thread_local QCollator collator = [] {
        QCollator c(locale);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    // QLocale() is the program's default at this moment. The collator is built again only when
    // that has changed, as a sort comes through here for each comparison.
    if (locale != QLocale()) {
        locale = QLocale();
        collator = QCollator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
    }
    const int order = collator.compare(a, b);
    // Texts the language holds equal still need one order (the collator of the C locale
    // ignores case only this way).
    return order != 0 ? order : a.compare(b, Qt::CaseInsensitive);
}

// The steps build on each other: a list becomes its primary entry, an address dictionary its
// printed lines, and an empty text no value at all. An address with no parts thus ends as missing.
QVariant sortValue(const QCKPerson &person, const QString &property)
{
    QVariant value = person.valueForProperty(property);
    if (value.metaType() == QMetaType::fromType<QCKMultiValue>())
        value = value.value<QCKMultiValue>().primaryValue();
    if (value.metaType().id() == QMetaType::QVariantMap)
        value = QCKPerson::prettyPrintFormattedAddress(value.toMap());
    if (value.metaType().id() == QMetaType::QString && value.toString().isEmpty())
        return {};
    return value;
}

// Kinds in the order they sort when one property holds several (only properties of no fixed type).
int kindRank(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Double:
        return 0;
    case QMetaType::QDateTime:
        return 1;
    case QMetaType::QString:
        return 2;
    default:
        return 3;
    }
}

// Needs only operator<, and never subtracts, which could overflow for large numbers.
template <typename T>
int order(const T &a, const T &b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

int compareValues(const QVariant &a, const QVariant &b)
{
    // With only `a` missing this is order(true, false), which is 1, so `a` goes after. With both
    // missing it is 0 and the unique id decides.
    if (!a.isValid() || !b.isValid())
        return order(!a.isValid(), !b.isValid());
    const int kind = kindRank(a);
    if (kind != kindRank(b))
        return order(kind, kindRank(b));
    switch (kind) {
    case 0:
        // Integers are compared as such, because a double cannot tell apart all those beyond 2^53.
        // A mix of integer and double is compared as doubles.
        if (a.metaType().id() == QMetaType::LongLong && b.metaType().id() == QMetaType::LongLong)
            return order(a.toLongLong(), b.toLongLong());
        return order(a.toDouble(), b.toDouble());
    case 1:
        return order(a.toDateTime(), b.toDateTime());
    case 2:
        return compareTexts(a.toString(), b.toString());
    default:
        return order(a.toByteArray(), b.toByteArray());
    }
}

int byUniqueId(const QCKPerson &a, const QCKPerson &b)
{
    return order(a.uniqueId(), b.uniqueId());
}

} // namespace

int QCKPersonCompareABProperty(const QCKPerson &a, const QCKPerson &b, const QString &property)
{
    if (&a == &b)
        return 0;
    const int byValue = compareValues(sortValue(a, property), sortValue(b, property));
    return byValue != 0 ? byValue : byUniqueId(a, b);
}

int QCKPersonCompareFullName(const QCKPerson &a, const QCKPerson &b)
{
    if (&a == &b)
        return 0;
    return QCKPersonCompareFullNames(a, a.displayFullName(), b, b.displayFullName());
}

int QCKPersonCompareFullNames(const QCKPerson &a, const QString &nameA, const QCKPerson &b, const QString &nameB)
{
    if (&a == &b)
        return 0;
    // An empty name becomes a missing value, as in sortValue; compared as a text it would go first
    // instead of last.
    const int byName = compareValues(nameA.isEmpty() ? QVariant() : QVariant(nameA), nameB.isEmpty() ? QVariant() : QVariant(nameB));
    return byName != 0 ? byName : byUniqueId(a, b);
}

/*
 * Decides whether a person matches a search, given as a tree whose leaves test one property and
 * whose inner nodes join their children by And or Or. A search enters at matchesRecord(), which
 * takes the record's mutex once; matchesLocked() then walks the tree under that lock. A leaf hands
 * the property's value to matchesValue(), which picks out the candidates by label and key and
 * compares each with the wanted value by kind. The two factory functions prepare what matching
 * relies on: a normalized value with its type, and children without nulls.
 */
#include "Kits/QuillContactKit/QCKSearchElement.h"

#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillContactKit/QCKRecord.h"

#include <QDateTime>
#include <QVariantMap>

namespace {

using C = QCKSearchComparison;

bool isText(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QString;
}

// The value held by a variant of a known type, without a copy.
template <typename T>
const T &held(const QVariant &value)
{
    // Nothing is checked or converted here: the caller must have tested that the variant holds
    // exactly T, as isText() does for QString.
    return *static_cast<const T *>(value.constData());
}

bool hasNoValue(const QVariant &value)
{
    // Zero, false and empty data count as values; only an invalid variant or an empty text does
    // not.
    return !value.isValid() || (isText(value) && held<QString>(value).isEmpty());
}

// Calls `visit` with every value of `value` that the element compares (entries with the label,
// the key's value of dictionaries), skipping empty ones; stops when it answers true.
template <typename Visit>
bool visitCandidates(const QVariant &value, const QString &label, const QString &key, Visit &&visit)
{
    const auto visitOne = [&](const QVariant &candidate) {
        if (candidate.metaType().id() == QMetaType::QVariantMap) {
            const QVariantMap &map = held<QVariantMap>(candidate);
            if (!key.isEmpty()) {
                const auto it = map.constFind(key);
                return it != map.cend() && !hasNoValue(*it) && visit(*it);
            }
            for (const QVariant &part : map) {
                if (!hasNoValue(part) && visit(part))
                    return true;
            }
            return false;
        }
        // A key can only be met by a dictionary, so a plain value is passed over when one is asked
        // for.
        return key.isEmpty() && !hasNoValue(candidate) && visit(candidate);
    };
    if (value.metaType() == QMetaType::fromType<QCKMultiValue>()) {
        const QCKMultiValue &multi = held<QCKMultiValue>(value);
        for (int i = 0; i < multi.count(); ++i) {
            // An empty label accepts entries of any label; otherwise the label must match exactly,
            // case included.
            if ((label.isEmpty() || multi.labelAtIndex(i) == label) && visitOne(multi.valueAtIndex(i)))
                return true;
        }
        return false;
    }
    return visitOne(value);
}

// The comparisons that only need an order (-1, 0, 1).
bool orderedResult(int order, C comparison)
{
    switch (comparison) {
    case C::Equal:
    case C::EqualCaseInsensitive:
        return order == 0;
    case C::NotEqual:
        return order != 0;
    case C::LessThan:
        return order < 0;
    case C::LessThanOrEqual:
        return order <= 0;
    case C::GreaterThan:
        return order > 0;
    case C::GreaterThanOrEqual:
        return order >= 0;
    // Substring and prefix comparisons have no meaning for an order, so numbers and dates never
    // match them.
    default:
        return false;
    }
}

template <typename T>
int order(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool compareText(const QString &candidate, const QString &wanted, C comparison)
{
    switch (comparison) {
    case C::EqualCaseInsensitive:
        return candidate.compare(wanted, Qt::CaseInsensitive) == 0;
    case C::ContainsSubString:
        return candidate.contains(wanted);
    case C::ContainsSubStringCaseInsensitive:
        return candidate.contains(wanted, Qt::CaseInsensitive);
    case C::PrefixMatch:
        return candidate.startsWith(wanted);
    case C::PrefixMatchCaseInsensitive:
        return candidate.startsWith(wanted, Qt::CaseInsensitive);
    default:
        // The order is that of the UTF-16 code units, not of a language: "Zoe" is less than
        // "adam", as Z (0x5A) comes before a (0x61).
        return orderedResult(candidate.compare(wanted), comparison);
    }
}

bool compareValues(const QVariant &candidate, const QVariant &wanted, QCKPropertyType want, C comparison)
{
    using T = QCKPropertyType;
    const T have = QCKProperties::typeOfValue(candidate);
    if (have == T::String && want == T::String)
        return compareText(held<QString>(candidate), held<QString>(wanted), comparison);
    // Two integers stay 64-bit: as doubles, 9007199254740993 and 9007199254740992 would compare
    // equal. Only a mix with a real goes through double below, where 3 equals 3.0.
    if (have == T::Integer && want == T::Integer)
        return orderedResult(order(candidate.toLongLong(), wanted.toLongLong()), comparison);
    if ((have == T::Integer || have == T::Real) && (want == T::Integer || want == T::Real))
        return orderedResult(order(candidate.toDouble(), wanted.toDouble()), comparison);
    // Compared as instants, so the same moment given in two time zones is equal.
    if (have == T::Date && want == T::Date)
        return orderedResult(order(candidate.toDateTime().toMSecsSinceEpoch(), wanted.toDateTime().toMSecsSinceEpoch()), comparison);
    if (have == T::Data && want == T::Data) {
        const bool same = candidate.toByteArray() == wanted.toByteArray();
        // Data has equality but no order: less, greater, substring and prefix comparisons are
        // false even for the same bytes.
        return comparison == C::NotEqual ? !same : (same && (comparison == C::Equal || comparison == C::EqualCaseInsensitive));
    }
    // Values of different kinds are never equal, and never ordered.
    return comparison == C::NotEqual;
}

} // namespace

QCKSearchElementPtr QCKSearchElement::forProperty(const QString &property, const QString &label, const QString &key, const QVariant &value,
                                                  QCKSearchComparison comparison)
{
    auto element = std::make_shared<QCKSearchElement>();
    element->m_property = property;
    element->m_label = label;
    element->m_key = key;
    // A value that cannot be normalized is kept as given; an invalid one stays invalid, which
    // makes the element a test for presence.
    element->m_value = value.isValid() ? QCKProperties::normalized(value, QCKPropertyType::Unknown).value_or(value) : QVariant();
    element->m_valueType = QCKProperties::typeOfValue(element->m_value);
    element->m_comparison = comparison;
    return element;
}

QCKSearchElementPtr QCKSearchElement::searchElementForConjunction(QCKSearchConjunction conjunction, const QList<QCKSearchElementPtr> &children)
{
    auto element = std::make_shared<QCKSearchElement>();
    element->m_isConjunction = true;
    element->m_conjunction = conjunction;
    for (const QCKSearchElementPtr &child : children) {
        // Nulls are dropped here because matching and operator== dereference the children
        // unchecked.
        if (child)
            element->m_children.append(child);
    }
    return element;
}

bool QCKSearchElement::matchesRecord(const QCKRecord &record) const
{
    // Anything but a person fails whatever the comparison, NotEqual included.
    if (!record.isPerson())
        return false;
    QMutexLocker lock(&record.m_mutex);
    return matchesLocked(record);
}

bool QCKSearchElement::matchesLocked(const QCKRecord &record) const
{
    if (!m_isConjunction) {
        if (m_property.isEmpty())
            return false;
        if (m_property == kABUIDProperty)
            return matchesValue(QVariant(record.uniqueId()));
        return matchesValue(record.peekLocked(m_property));
    }
    const bool all = m_conjunction == QCKSearchConjunction::And;
    for (const QCKSearchElementPtr &child : m_children) {
        // And stops at the first child that fails, Or at the first that matches. Without children
        // the loop decides nothing: And is then true, Or false.
        if (child->matchesLocked(record) != all)
            return !all;
    }
    return all;
}

bool QCKSearchElement::matchesValue(const QVariant &value) const
{
    // With no wanted value, Equal asks that no candidate is present and NotEqual that one is;
    // other comparisons fail.
    if (hasNoValue(m_value)) {
        const bool present = visitCandidates(value, m_label, m_key, [](const QVariant &) { return true; });
        if (m_comparison == C::Equal)
            return !present;
        return m_comparison == C::NotEqual && present;
    }
    bool present = false;
    const bool found = visitCandidates(value, m_label, m_key, [&](const QVariant &candidate) {
        present = true;
        return compareValues(candidate, m_value, m_valueType, m_comparison);
    });
    // One matching candidate is enough, also for NotEqual: entries "a" and "b" are NotEqual to "a"
    // because of "b", while "a" alone is not. A record with no candidate at all is NotEqual to any
    // wanted value.
    return found || (!present && m_comparison == C::NotEqual);
}

bool QCKSearchElement::operator==(const QCKSearchElement &other) const
{
    if (m_isConjunction != other.m_isConjunction)
        return false;
    if (m_isConjunction) {
        if (m_conjunction != other.m_conjunction || m_children.size() != other.m_children.size())
            return false;
        // Children are compared in order, so the same ones arranged differently make unequal
        // elements.
        for (qsizetype i = 0; i < m_children.size(); ++i) {
            if (!(*m_children.at(i) == *other.m_children.at(i)))
                return false;
        }
        return true;
    }
    // The value's type is left out, being derived from the value.
    return m_property == other.m_property && m_label == other.m_label && m_key == other.m_key && m_value == other.m_value
           && m_comparison == other.m_comparison;
}

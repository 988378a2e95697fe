#pragma once

#include "Plugins/PrintTray/PrintTrayQueue.h"

#include <QDateTime>
#include <QString>

#include <compare>
#include <optional>

class QCKPerson;
class QVKCalendarTodo;

// The columns of a tray's table, by identifier, and the eight orders that sort a tray by them:
// name, deposit date, printed count and unique id, each ascending or descending. Texts compare
// case-sensitively, so the counts "10", "2", "9" stand in that order. An element without a key
// sorts after the others ascending and before them descending; two without a key are equal.
namespace PrintTray {

namespace Column {
inline constexpr char Icone[] = "PRINT_ICONE";
inline constexpr char Name[] = "PRINT_NAME";
inline constexpr char Number[] = "PRINT_NUMBER";
inline constexpr char Date[] = "PRINT_DATE";
} // namespace Column

// The name a contact is sorted by: its organisation for a company, else its full name; a task's
// summary. None when empty.
std::optional<QString> printName(const QCKPerson &person);
std::optional<QString> printName(const QVKCalendarTodo &task);
// The unique id (the address book's for a contact, "UID" for a task); none when empty.
std::optional<QString> printUniqueId(const QCKPerson &person);
std::optional<QString> printUniqueId(const QVKCalendarTodo &task);

inline std::weak_ordering compareKeys(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseSensitive) <=> 0;
}

inline std::weak_ordering compareKeys(const QDateTime &a, const QDateTime &b)
{
    return a < b ? std::weak_ordering::less : (b < a ? std::weak_ordering::greater : std::weak_ordering::equivalent);
}

template <class Key>
std::weak_ordering ascendingKeyOrder(const std::optional<Key> &a, const std::optional<Key> &b)
{
    if (!a || !b)
        return bool(b) <=> bool(a); // the one without a key after
    return compareKeys(*a, *b);
}

template <class Key>
std::weak_ordering descendingKeyOrder(const std::optional<Key> &a, const std::optional<Key> &b)
{
    if (!a || !b)
        return bool(a) <=> bool(b); // the one without a key first
    return compareKeys(*b, *a);
}

template <class Element>
std::optional<QDateTime> printDate(const std::shared_ptr<Element> &element, const PrintTrayQueue<Element> &queue)
{
    const QDateTime date = queue.dateDeposited(element);
    return date.isValid() ? std::optional<QDateTime>(date) : std::nullopt;
}

template <class Element>
std::optional<QString> printNumber(const std::shared_ptr<Element> &element, const PrintTrayQueue<Element> &queue)
{
    const QString number = queue.printedCount(element);
    return number.isEmpty() ? std::nullopt : std::optional<QString>(number);
}

template <class Element>
std::weak_ordering ascendingPrintNameOrder(const Element &a, const Element &b)
{
    return ascendingKeyOrder(printName(a), printName(b));
}

template <class Element>
std::weak_ordering descendingPrintNameOrder(const Element &a, const Element &b)
{
    return descendingKeyOrder(printName(a), printName(b));
}

template <class Element>
std::weak_ordering ascendingPrintIconeOrder(const Element &a, const Element &b)
{
    return ascendingKeyOrder(printUniqueId(a), printUniqueId(b));
}

template <class Element>
std::weak_ordering descendingPrintIconeOrder(const Element &a, const Element &b)
{
    return descendingKeyOrder(printUniqueId(a), printUniqueId(b));
}

template <class Element>
std::weak_ordering ascendingPrintDateOrder(const std::shared_ptr<Element> &a, const std::shared_ptr<Element> &b,
                                           const PrintTrayQueue<Element> &queue)
{
    return ascendingKeyOrder(printDate(a, queue), printDate(b, queue));
}

template <class Element>
std::weak_ordering descendingPrintDateOrder(const std::shared_ptr<Element> &a, const std::shared_ptr<Element> &b,
                                            const PrintTrayQueue<Element> &queue)
{
    return descendingKeyOrder(printDate(a, queue), printDate(b, queue));
}

template <class Element>
std::weak_ordering ascendingPrintNumberOrder(const std::shared_ptr<Element> &a, const std::shared_ptr<Element> &b,
                                             const PrintTrayQueue<Element> &queue)
{
    return ascendingKeyOrder(printNumber(a, queue), printNumber(b, queue));
}

template <class Element>
std::weak_ordering descendingPrintNumberOrder(const std::shared_ptr<Element> &a, const std::shared_ptr<Element> &b,
                                              const PrintTrayQueue<Element> &queue)
{
    return descendingKeyOrder(printNumber(a, queue), printNumber(b, queue));
}

namespace Detail {

// Sorts by keys read once per element (a name is costly to build), keeping ties in queue order.
template <class Element, class KeyOf>
void sortByKey(PrintTrayQueue<Element> &queue, bool descending, KeyOf keyOf)
{
    queue.sortByKey(keyOf, [descending](const auto &a, const auto &b) {
        return (descending ? descendingKeyOrder(a, b) : ascendingKeyOrder(a, b)) < 0;
    });
}

} // namespace Detail

// Sorts the queue in place by the column `identifier`, in the orders above; false, leaving the
// queue as it was, for an identifier that names none of the four columns.
template <class Element>
bool sortQueue(PrintTrayQueue<Element> &queue, const QString &identifier, bool descending)
{
    using Ptr = std::shared_ptr<Element>;
    if (identifier == QLatin1String(Column::Name))
        Detail::sortByKey(queue, descending, [](const Ptr &element) { return printName(*element); });
    else if (identifier == QLatin1String(Column::Icone))
        Detail::sortByKey(queue, descending, [](const Ptr &element) { return printUniqueId(*element); });
    else if (identifier == QLatin1String(Column::Date))
        Detail::sortByKey(queue, descending, [&queue](const Ptr &element) { return printDate(element, queue); });
    else if (identifier == QLatin1String(Column::Number))
        Detail::sortByKey(queue, descending, [&queue](const Ptr &element) { return printNumber(element, queue); });
    else
        return false;
    return true;
}

} // namespace PrintTray

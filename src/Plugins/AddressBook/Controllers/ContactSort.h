#pragma once

#include "Contracts/ContractTypes.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QCKPerson;

// Ordering of the contact lists, apart from the table.
namespace ContactSort {

using Compare = std::function<int(const QCKPerson &, const QCKPerson &)>;

// Order -1: sorted ascending by `compare`; 1: that result reversed, so that persons comparing
// equal also come in reverse; any other order: unchanged.
QList<QCKPersonPtr> sorted(const QList<QCKPersonPtr> &persons, const Compare &compare, int order);

// The comparison of a column: the person's value of the property the column names.
Compare byProperty(const QString &property);

// The same order as sorted(persons, byProperty(property), order), each person's value read and
// its collation key made once rather than at every comparison.
QList<QCKPersonPtr> sortedByProperty(const QList<QCKPersonPtr> &persons, const QString &property, int order);

// The persons sorted by a column: "Rating" and "Category" through their services (unchanged while
// the service is absent), every other column by its property.
QList<QCKPersonPtr> sortedForColumn(const QList<QCKPersonPtr> &persons, const QString &identifier, int order);

// The same list as sortedForColumn(sorted + added, identifier, order) when `sorted` is one of the
// last lists this column's sort answered, unchanged since. A few persons added to many are
// sorted alone and each is placed by a search among the others, which are read only where it
// searches; more persons, any other list, or a person met whose value changed since its sort,
// and everyone is sorted.
QList<QCKPersonPtr> mergedForColumn(const QList<QCKPersonPtr> &sorted, const QList<QCKPersonPtr> &added,
                                    const QString &identifier, int order);

// The comparison of a column: "Rating" and "Category" ask the ratings and categories services
// (none while the service is absent), every other column the person's value of its property.
std::optional<Compare> comparisonForColumn(const QString &identifier);

// The sort column and order (-1 ascending, 1 descending).
struct State
{
    QString property;
    int order = -1;
    bool operator==(const State &) const = default;
};

// After a click on the header of `clicked`: the status column changes nothing; the sort column
// inverts the order; another column becomes the sort column, keeping the order.
State afterHeaderClick(const State &current, const QString &clicked);

// The persons of `sorted` that are in `members`, in the order of `sorted`; the walk stops once
// every member was met. Members missing from `sorted` are left out.
QList<QCKPersonPtr> membersInOrder(const QList<QCKPersonPtr> &sorted, QSet<const QCKPerson *> members);

} // namespace ContactSort

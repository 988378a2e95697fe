#pragma once

#include "Contracts/ContractTypes.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class QCKPerson;

// Ordering of the contact lists, apart from the table.
namespace ContactSort {

using Compare = std::function<int(const QCKPerson &, const QCKPerson &)>;

// Order -1: sorted ascending by `compare`; 1: that result reversed, so that persons comparing
// equal also come in reverse; any other order: unchanged.
QList<QCKPersonPtr> sorted(const QList<QCKPersonPtr> &persons, const Compare &compare, int order);

// The comparison of a column: the person's value of the property the column names.
Compare byProperty(const QString &property);

// The persons of `sorted` that are in `members`, in the order of `sorted`; the walk stops once
// every member was met. Members missing from `sorted` are left out.
QList<QCKPersonPtr> membersInOrder(const QList<QCKPersonPtr> &sorted, QSet<const QCKPerson *> members);

} // namespace ContactSort

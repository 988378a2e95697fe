#pragma once

#include <QString>

class QCKPerson;

// The sort functions of persons: negative when `a` goes before `b`, positive when after, zero
// only for one person. Texts compare by the user's language and without regard to case, lists
// by their primary entry (an address by its printed form), numbers and dates by value. A person
// without the value (or with an empty text) goes after every person with one. Equal values are
// ordered by unique id, so that every sort gives one order.

// By the value of `property`.
int QCKPersonCompareABProperty(const QCKPerson &a, const QCKPerson &b, const QString &property);
// By the full name, as displayFullName gives it.
int QCKPersonCompareFullName(const QCKPerson &a, const QCKPerson &b);
// The same over full names read beforehand, for sorts that read each person's name once.
int QCKPersonCompareFullNames(const QCKPerson &a, const QString &nameA, const QCKPerson &b, const QString &nameB);

/*
 * Builds the persons and labelled lists the address book tests put into their books, so that one
 * expression is enough for each.
 */
#pragma once

#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"

#include <QPair>
#include <QVariant>

#include <initializer_list>

// A multi-value holding (label, value) entries in order.
inline QVariant multiValue(std::initializer_list<QPair<QString, QVariant>> entries)
{
    QCKMultiValue multi;
    for (const auto &[label, value] : entries)
        multi.addValue(value, label);
    return QVariant::fromValue(multi);
}

inline QCKPersonPtr personNamed(const QString &first, const QString &last)
{
    QCKPersonPtr person = QCKPerson::create();
    // A null name leaves its property unset; one that is empty but not null is set.
    if (!first.isNull())
        person->setValueForProperty(first, kABFirstNameProperty);
    if (!last.isNull())
        person->setValueForProperty(last, kABLastNameProperty);
    return person;
}

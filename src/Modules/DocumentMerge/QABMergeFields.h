#pragma once

#include "Contracts/ContractTypes.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One merge field of a letter: its placeholder ("${contact.firstname}") and the text that
// replaces it.
struct QABMergeField
{
    QString placeholder;
    QString value;

    bool operator==(const QABMergeField &other) const = default;
};

// The sixty merge fields of a letter, in their fixed order: the contact's 31 (two of them
// today's date), then the user's own card's 29. A value the card lacks is the empty text.
class QABMergeFields
{
public:
    static constexpr int Count = 60;

    // The placeholders alone, in order.
    static const QStringList &placeholders();

    // The fields for `contact`, with `me` the user's own card (null when none) and `now` the
    // moment the dates are taken from, written in the user's long and short date formats.
    static QList<QABMergeField> fieldsForContact(const QCKPerson &contact, const QCKPerson *me, const QDateTime &now);
};

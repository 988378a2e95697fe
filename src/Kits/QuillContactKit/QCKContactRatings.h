#pragma once

#include <QString>

// Where card pages find a contact's rating. The ratings belong to the program, which installs its
// card template controller here at start; until then no contact has a rating.
class QCKContactRatings
{
public:
    virtual ~QCKContactRatings();

    // The stored rating; 0 when the person has none.
    virtual int ratingForContactId(const QString &uniqueId) const = 0;

    // The installed ratings, null when none. Not owned; they must outlive their use.
    static QCKContactRatings *sharedRatings();
    static void setSharedRatings(QCKContactRatings *ratings);
};

/*
 * Keeps one pointer to the installed ratings for the whole program, cleared when the object it
 * points to is destroyed.
 */
#include "Kits/QuillContactKit/QCKContactRatings.h"

namespace {

QCKContactRatings *installed = nullptr;

} // namespace

QCKContactRatings::~QCKContactRatings()
{
    if (installed == this)
        installed = nullptr;
}

QCKContactRatings *QCKContactRatings::sharedRatings()
{
    return installed;
}

void QCKContactRatings::setSharedRatings(QCKContactRatings *ratings)
{
    installed = ratings;
}

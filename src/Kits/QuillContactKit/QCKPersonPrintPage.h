#pragma once

#include "Kits/QuillContactKit/QCKRecord.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class QCKPerson;

// The print pages of contacts: one page listing several contacts, or one contact's page, each
// showing the name and organisation and then only the address-book properties it is given, at
// a body size of 10 + 2 × the font index pixels. Every value is escaped; pages are UTF-8 and
// say so; a page holds its style and names pictures by absolute file URL, and shows them only
// when asked. Pages and pictures are written, whole, into the card page cache
// (QCKPersonPage::cacheFolder): "<id>-Print.html" for one contact (rewritten at each call),
// "<unique>-contact-Print.html" for a list (a new file at each call), "<id>-PrintPicture.<type>".
// Main thread only.
class QCKPersonPrintPage
{
public:
    // The address-book properties printed for the attribute names the print settings store
    // ("Company", "Phone", "Instant Messenger" …); unknown names and "Photo" add none.
    static QSet<QString> propertiesForAttributeNames(const QStringList &attributeNames);

    // Write the page and answer its path; empty when the cache folder cannot be made.
    static QString createHtmlPrintWithContactsAndPropertiesWithIndexFontWithPhotos(const QList<QCKPersonPtr> &persons,
                                                                                 const QSet<QString> &properties,
                                                                                 int indexFont, bool withPhotos);
    static QString createHtmlPrintStringWithPropertiesWithIndexFontWithPhoto(const QCKPerson &person,
                                                                           const QSet<QString> &properties,
                                                                           int indexFont, bool withPhoto);

    // The pages themselves. `withPhotos` writes the pictures the page names.
    static QString html(const QList<QCKPersonPtr> &persons, const QSet<QString> &properties, int indexFont,
                        bool withPhotos);
    // One contact's part of a page (a block), for pages built piece by piece.
    static QString contactBlock(const QCKPerson &person, const QSet<QString> &properties, bool withPhoto);
    static QString pageStart(int indexFont);
    static QString pageEnd();
    // The picture file a page names for the person, written when `write`; empty without a picture.
    static QString picturePath(const QCKPerson &person, bool write);
};

#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class QCKPerson;

// The card pages of persons: HTML files in the page cache, the folder "QCKPerson" of the
// private temporary folder, for the contact views to load by file URL. A page shows the
// person's picture, name and organisation, then only the groups of fields whose attribute keys
// it is given ("withPhones", "withEmail", … "withAddresses"; "isDemo" marks the sample card of
// a preview, which links nothing; "withMapLinks" links each address to "cwaddress:<n>", n its
// index in the person's addresses, for a view that shows maps), then the note. Every value is escaped; pages are UTF-8 and
// say so. A read-only page links nothing; the other page links e-mail addresses (mailto) and
// web addresses of safe schemes (http, https, ftp). A page made for sharing says it shows a
// shared contact.
//
// Names in the cache: "<id>.html", "<id>-Trashed.html" (the read-only page),
// "<id>-Picture.<type>" and the review pages below, every ":" and "/" of the unique id as "-". Nothing is reported: a page
// that cannot be written is missing and its URL is answered all the same. Main thread only.
class QCKPersonPage
{
public:
    static inline const QString MapLinkScheme = QStringLiteral("cwaddress");

    // "<temporary folder>/QCKPerson"; empty when there is no temporary folder.
    static QString cacheFolder();
    // Creates the folder (private) and writes the pages' style sheet "person.css".
    static void createCache();
    // Removes the folder and everything in it, without following links.
    static void cleanCache();

    static void write(const QCKPerson &person, bool sharing, bool readOnly, const QStringList &properties);
    static void remove(const QCKPerson &person);
    static QUrl url(const QCKPerson &person, bool readOnly);

    // The pages of the duplicate review, read-only, with every group of fields: a card's own
    // ("<id>-Linkless.html") and the merge of an old card with a new one
    // ("<old id>-Merge-<new id>.html", its picture beside it). remove() drops both kinds.
    static const QStringList &allProperties();
    static void writeLinkless(const QCKPerson &person);
    static QUrl linklessUrl(const QCKPerson &person);
    static void writeMerge(const QCKPerson &old, const QCKPerson &added, const QCKPerson &merged);
    static QUrl mergeUrl(const QCKPerson &old, const QCKPerson &added);
    // Once a review no longer shows them: a card's own review page (its picture too, unless its
    // card pages use it) and the merge page of a pair with its picture.
    static void removeLinkless(const QCKPerson &person);
    static void removeMerge(const QCKPerson &old, const QCKPerson &added);

    // The page itself, as write() stores it.
    static QString html(const QCKPerson &person, bool sharing, bool readOnly, const QStringList &properties);
};

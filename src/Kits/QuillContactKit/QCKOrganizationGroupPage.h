#pragma once

#include <QString>
#include <QUrl>

class QCKOrganizationGroup;

// The pages of an enterprise group, in the page cache of the card pages (QCKPersonPage): the
// Overview (logo, name, division, category, industry, the company's numbers, the members and
// their roles) and the Details (the company card's addresses, phones and web addresses). Every
// value is escaped; web addresses of safe schemes (http, https, ftp) are links. A logo that Qt
// cannot read is left out. Pages are written anew at each request, so a page never shows older
// values, and they are named by the group's unique id, percent-encoded (one name per id).
//
// Names in the cache: "Group-<id>-Overview.html", "Group-<id>-Details.html" and
// "Group-<id>-Logo.<format>". Main thread only.
class QCKOrganizationGroupPage
{
public:
    enum class Kind { Overview, Details };

    // Writes the page and answers its file URL. A page that cannot be written is removed and
    // answered as an empty URL, with one log line: a view then shows nothing rather than an
    // older page.
    static QUrl write(const QCKOrganizationGroup &group, Kind kind);
    // Removes the group's pages and its logo.
    static void remove(const QCKOrganizationGroup &group);

    // The page itself; `logoPath` is the logo's file, empty for none.
    static QString html(const QCKOrganizationGroup &group, Kind kind, const QString &logoPath = QString());
};

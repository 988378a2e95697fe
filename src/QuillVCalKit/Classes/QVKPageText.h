#pragma once

#include "Platform/Expected.h"

#include <QDateTime>
#include <QString>

#include <optional>

class QVKCalendarTodo;

// What the task pages and exports share: escaping, dates, the states they show and plain
// UTF-8 file writes. Internal to the library.
namespace QVK {

// The head line that says a page is UTF-8.
extern const QString Utf8Meta;

// `text` with &, <, >, " and ' as character references: safe as element content and inside
// an attribute delimited by either quote.
QString escapedHtml(const QString &text);

// The escaped note with each "\r\n", then each remaining "\n", as "<br>".
QString noteHtml(const QString &note);

// The value of an href for a web address the user may follow (http, https, ftp, mailto),
// escaped for an attribute; nothing for any other scheme or no scheme at all.
std::optional<QString> safeLinkAddress(const QString &address);

// "<scheme>:<id>" for a contact link, the id percent-encoded where a URL could misread it
// (the link's handler reads it back with QUrl::path()), escaped for an attribute.
QString contactLinkAddress(const QString &scheme, const QString &contactId);

// A local file as the value of a src attribute (a file URL, escaped); empty for no file.
QString fileSource(const QString &path);

// The text in the user's short date format (NSShortDateFormatString), on the user's clock;
// with localized names or the plain English ones.
QString shortDate(const QDateTime &date, bool localizedNames);
// The time of day on the user's clock: 12-hour when NSShortTimeDateFormatString holds "%p".
QString shortTime(const QDateTime &date);

// The text of `key` in the framework's "QVKStrings" table (the key itself when missing).
QString qvkString(const QString &key);

bool isCompleted(const QVKCalendarTodo &task);
// Not completed, and due no later than now.
bool isOverdue(const QVKCalendarTodo &task);

// Writes `text` whole as UTF-8, plainly (not atomically); false when it could not be written.
bool writeTextFile(const QString &path, const QString &text);

// A file of the page cache written whole or not at all, into a folder that must exist (the cache
// is not made again behind its owner's back). When it cannot be written, an older copy is
// removed as well, so that whoever shows it makes it again rather than show an outdated page.
Status writeCacheFile(const QString &path, const QByteArray &bytes);

} // namespace QVK

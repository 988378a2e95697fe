/*
 * Turns task data into HTML fragments, link addresses and date texts, reads task states, and
 * writes finished pages to disk. The functions that return attribute values build or encode a URL
 * first and pass it through escapedHtml last, so callers put the result into the markup as it is;
 * escaping it again would double the character references. Date formats are asked of the user
 * defaults at each call, and no state is kept here between calls.
 */
#include "QuillVCalKit/Classes/QVKPageText.h"

#include "QuillFoundationKit/QFKCalendarDate.h"
#include "Platform/AtomicFile.h"
#include "Platform/CalendarDateFormat.h"
#include "Platform/Clock.h"
#include "Platform/Strings.h"
#include "Platform/TextEscaping.h"
#include "Platform/UserDefaults.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace QVK {

const QString Utf8Meta = QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />");

namespace {

// Used when the settings hold no short date format: one no reader can take the wrong way round.
const QString FallbackShortDateFormat = QStringLiteral("%Y-%m-%d");

} // namespace

QString escapedHtml(const QString &text)
{
    return TextEscaping::html(text);
}

QString noteHtml(const QString &note)
{
    // Escaped before the breaks go in, or the tags themselves would be escaped. The pair is
    // replaced before the lone newline, so "a\r\nb" gives one break and leaves no carriage return
    // behind.
    QString html = escapedHtml(note);
    html.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    html.replace(u'\n', QLatin1String("<br>"));
    return html;
}

std::optional<QString> safeLinkAddress(const QString &address)
{
    // The address is parsed and later written out again from the parsed URL, so the scheme that
    // was checked is the one the page carries.
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || !(scheme == QLatin1String("http") || scheme == QLatin1String("https")
                            || scheme == QLatin1String("ftp") || scheme == QLatin1String("mailto")))
        return std::nullopt;
    return escapedHtml(url.toString(QUrl::FullyEncoded));
}

QString contactLinkAddress(const QString &scheme, const QString &contactId)
{
    // Percent-encoding serves the URL and comes before the HTML escaping: the id "a/b" becomes
    // "a%2Fb", while ":" and "@" stay readable.
    return escapedHtml(scheme + u':' + QString::fromLatin1(QUrl::toPercentEncoding(contactId, ":@")));
}

QString fileSource(const QString &path)
{
    // Going through QUrl encodes a "#" in a file name as "%23"; left bare it would start a
    // fragment and cut the path short.
    return path.isEmpty() ? QString() : escapedHtml(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
}

QString shortDate(const QDateTime &date, bool localizedNames)
{
    QString format = UserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("NSShortDateFormatString"));
    if (format.isEmpty())
        format = FallbackShortDateFormat;
    const QDateTime local = date.toLocalTime();
    return localizedNames ? QFK::descriptionWithLocalizedCalendarFormat(local, format)
                          : CalendarDateFormat::format(local, format);
}

QString shortTime(const QDateTime &date)
{
    const QString userFormat =
        UserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("NSShortTimeDateFormatString"));
    const QDateTime local = date.toLocalTime();
    // Only the presence of "%p" counts; the order and separators of the user's format are not
    // used.
    if (userFormat.contains(QLatin1String("%p")))
        return QFK::descriptionWithLocalizedCalendarFormat(local, QStringLiteral("%1I:%M %p"));
    return CalendarDateFormat::format(local, QStringLiteral("%H:%M"));
}

QString qvkString(const QString &key)
{
    return Strings::localized("QVKStrings", key);
}

bool isCompleted(const QVKCalendarTodo &task)
{
    return task.objectForKey(kQVKStatusProperty).toString() == QLatin1String("COMPLETED");
}

bool isOverdue(const QVKCalendarTodo &task)
{
    // A task without a due date gives an invalid QDateTime here and so is not overdue.
    const QDateTime due = task.objectForKey(kQVKDueProperty).toDateTime();
    // Compared as instants: no conversion to local time, which is costly over thousands of pages.
    return due.isValid() && !isCompleted(task) && due.toMSecsSinceEpoch() <= Clock::currentMSecsSinceEpoch();
}

bool writeTextFile(const QString &path, const QString &text)
{
    if (path.isEmpty())
        return false;
    const QByteArray bytes = text.toUtf8();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    // QFile buffers what it is given, so a full disk may show only when close() flushes; the error
    // is therefore read after it.
    return written && file.error() == QFileDevice::NoError;
}

Status writeCacheFile(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty())
        return Status::failure(QStringLiteral("there is no temporary folder for the pages"));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir())
        return Status::failure(QStringLiteral("the page folder %1 is missing").arg(folder));
    // Not synced: the cache is made again when lost.
    const Status written = AtomicFile::write(path, bytes, AtomicFile::Access::Private, AtomicFile::Durability::Cache);
    if (!written)
        QFile::remove(path);
    return written;
}

} // namespace QVK

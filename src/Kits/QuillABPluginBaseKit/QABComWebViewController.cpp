/*
 * Renders communication records as an HTML page and shows it in an HtmlView. displayOwners keeps
 * the records, builds the page with pageForRecords and writes it to the file named by pagePath,
 * which the view then loads; if a step fails, the view gets the HTML directly. The record class
 * set beforehand decides the file name, so each class reuses one file.
 */
#include "Kits/QuillABPluginBaseKit/QABComWebViewController.h"

#include "Kits/QuillComKit/QCMKRecordManager.h"
#include "Platform/AtomicFile.h"
#include "Platform/CalendarDateFormat.h"
#include "Platform/Log.h"
#include "Platform/Strings.h"
#include "Platform/TextEscaping.h"
#include "QuillComKit/Classes/QCMKRecord.h"

#include <QDir>
#include <QLocale>

namespace {

QString comString(const char *key)
{
    return Strings::localized("ComStrings", QString::fromLatin1(key));
}

QString escaped(const QString &text)
{
    return TextEscaping::html(text);
}

} // namespace

QABComWebViewController::QABComWebViewController(QObject *parent) : QObject(parent), m_view(new HtmlView)
{
    m_view->setObjectName(QStringLiteral("comView"));
    m_view->setMinimumWidth(100);
}

QABComWebViewController::~QABComWebViewController()
{
    // A placed view belongs to its parent and is deleted there. The QPointer turns null if that
    // has already happened, which avoids a second delete.
    if (m_view && !m_view->parent())
        delete m_view.data();
}

QString QABComWebViewController::pagePath() const
{
    const QString folder = QCMKRecordManager::htmlCacheFolder();
    if (folder.isEmpty())
        return {};
    return folder + QLatin1Char('/') + m_class + QStringLiteral("-selection.html");
}

QString QABComWebViewController::pageForRecords(const QList<QCMKRecordPtr> &records)
{
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>");
    if (records.isEmpty())
        html += QStringLiteral("<p>%1</p>").arg(escaped(comString("No communication selected")));
    for (const QCMKRecordPtr &record : records) {
        const QString summary = record->plainSummary();
        const QDateTime date = record->valueForProperty(kQCMKDateProperty).toDateTime().toLocalTime();
        // A record without a direction converts to 0 and so counts as incoming.
        const bool outgoing = record->valueForProperty(kQCMKDirectionProperty).toLongLong() != 0;
        // The three values are filled in by one arg call, so a "%2" inside a summary stays text;
        // chained calls would replace it.
        html += QStringLiteral("<h3>%1</h3><p>%2 &mdash; %3</p>")
                    .arg(escaped(summary),
                         escaped(CalendarDateFormat::format(date, QStringLiteral("%A %e %B %Y %H:%M"), QLocale())),
                         escaped(comString(outgoing ? "Out" : "In")));
        const QString comment = record->valueForProperty(kQCMKCommentProperty).toString();
        // Escaping comes before the line breaks are turned into <br>, otherwise those tags would
        // be escaped too and show as text.
        if (!comment.isEmpty())
            html += QStringLiteral("<p>%1</p>").arg(escaped(comment).replace(QLatin1Char('\n'), QStringLiteral("<br>")));
        html += QStringLiteral("<hr>");
    }
    html += QStringLiteral("</body></html>");
    return html;
}

void QABComWebViewController::displayOwners(const QList<QCMKRecordPtr> &records)
{
    // The records are kept even if the view is already gone, so owners still answers with the
    // latest selection.
    m_owners = records;
    if (!m_view)
        return;
    const QString html = pageForRecords(records);
    const QString path = pagePath();
    // mkpath also succeeds when the folder exists already.
    if (!path.isEmpty() && QDir().mkpath(QCMKRecordManager::htmlCacheFolder())) {
        const Status written = AtomicFile::write(path, html.toUtf8());
        // A page that was written but cannot be loaded also falls through to showHtml, without a
        // log line.
        if (written && m_view->showFile(path))
            return;
        if (!written)
            Log::line(QStringLiteral("QABComWebViewController: %@"), written.error());
    }
    // Without a page cache the page is shown straight away.
    m_view->showHtml(html);
}

#pragma once

#include "Plugins/PrintTray/PDPageSetup.h"
#include "Plugins/PrintTray/PDPrintJob.h"

#include <QString>
#include <QStringList>

#include <functional>

class QTKPDFView;
class QWidget;

// What each tray keeps for printing: its page set-up and its cache PDF, the preview written
// there, and the jobs it starts.
class PDTrayPrinter
{
public:
    // The cache PDF is "cache-<unique string>.pdf" in the folder `cacheFolderName` ("ABPerson",
    // "QVKCalendarTodo") of the private temporary folder, fixed for the tray's life.
    PDTrayPrinter(const QString &cacheFolderName, const char *className);

    PDPrintInfo &printInfo() { return m_printInfo; }
    QString pathString() const { return m_pathString; }

    // Writes the page (laid out as a List job) as the cache PDF and shows it in `view`. When it
    // cannot, the tray's alert says so and the view keeps what it showed.
    bool updatePreview(const QString &page, QTKPDFView *view);
    // Starts a job of the pages; `done(success)` once it ends (a job whose pages cannot be read
    // ends at once without success).
    void startJob(PDPrintJob::Style style, const QStringList &pages, PDPrintJob::Mode mode, QWidget *window,
                  std::function<void(bool success)> done);

    // "Index…Style": 0 is the List style.
    static PDPrintJob::Style styleForKey(const QString &key);
    // "Index…Font" plus one: the font index the page makers are given.
    static int indexFontForKey(const QString &key);

private:
    Status writePreview(const QString &page);

    PDPrintInfo m_printInfo;
    QString m_cacheFolderName;
    QString m_pathString;
    const char *m_className;
};

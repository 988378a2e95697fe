/*
 * Turns page files into either a preview PDF or a running print job, both using the same page
 * set-up. The preview is drawn at once by a temporary List job into the tray's cache file and then
 * loaded into the view. A real job lives on the heap, runs on after the call and reports through a
 * callback. Failures are logged, and a failed preview also raises an alert.
 */
#include "Plugins/PrintTray/PDTrayPrinter.h"

#include "Kits/QuillToolKit/QTKPDFView.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

PDTrayPrinter::PDTrayPrinter(const QString &cacheFolderName, const char *className)
    : m_cacheFolderName(cacheFolderName)
    , m_className(className)
{
    // Without a temporary folder the path stays empty, which writePreview() later reports as a
    // failure.
    const QString folder = Paths::temporaryFolder();
    if (!folder.isEmpty())
        m_pathString = folder + u'/' + cacheFolderName + QStringLiteral("/cache-")
            + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".pdf");
}

PDPrintJob::Style PDTrayPrinter::styleForKey(const QString &key)
{
    return UserDefaults::standardUserDefaults()->integerForKey(key) == 0 ? PDPrintJob::Style::List : PDPrintJob::Style::Cards;
}

int PDTrayPrinter::indexFontForKey(const QString &key)
{
    // The stored setting counts from 0 and the page makers' index from 1, so a stored 2 becomes 3.
    return int(UserDefaults::standardUserDefaults()->integerForKey(key)) + 1;
}

Status PDTrayPrinter::writePreview(const QString &page)
{
    if (m_pathString.isEmpty())
        return Status::failure(QStringLiteral("there is no temporary folder"));
    const QString folder = QFileInfo(m_pathString).absolutePath();
    // mkdir() makes one level only, so the temporary folder itself must exist. The new folder is
    // open to its owner alone.
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return Status::failure(Strings::format("cannot make %@", folder));
    PDPrintJob job(PDPrintJob::Style::List, m_printInfo);
    if (const Status read = job.addPage(page); !read)
        return read;
    return job.writePdf(m_pathString);
}

bool PDTrayPrinter::updatePreview(const QString &page, QTKPDFView *view)
{
    // A null view is allowed: the PDF is written and nothing is shown.
    Status made = writePreview(page);
    if (made && view)
        made = view->loadImageFromPath(m_pathString);
    if (made)
        return true;
    Log::line(QStringLiteral("%@: the preview cannot be made: %@"), m_className, made.error());
    Alert alert;
    alert.title = Strings::localized("QABKStrings", QStringLiteral("Cannot create preview."));
    alert.message = Strings::localized("QABKStrings", QStringLiteral("Please, try again."));
    alert.defaultButton = Strings::localized("QABKStrings", QStringLiteral("OK"));
    alert.begin(nullptr);
    return false;
}

void PDTrayPrinter::startJob(PDPrintJob::Style style, const QStringList &pages, PDPrintJob::Mode mode, QWidget *window,
                             std::function<void(bool)> done)
{
    auto *job = new PDPrintJob(style, m_printInfo);
    for (const QString &page : pages) {
        if (const Status read = job->addPage(page); !read) {
            Log::line(QStringLiteral("%@: nothing is printed: %@"), m_className, read.error());
            // The job deletes itself only after it was started, so one that never starts has to be
            // deleted here.
            delete job;
            done(false);
            return;
        }
    }
    // Connected before start(), so that a job which ends straight away still reaches `done`.
    QObject::connect(job, &PDPrintJob::finished, job, std::move(done));
    job->start(mode, window);
}

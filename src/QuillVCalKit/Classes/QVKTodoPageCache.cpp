#include "QuillVCalKit/Classes/QVKTodoPageCache.h"

#include "QuillFoundationKit/QFKFileManager.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/Strings.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKFileNames.h"
#include "QuillVCalKit/Classes/QVKPageText.h"
#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Where the framework keeps its page resources (resources/QuillVCalKit).
const QString ResourceFolder = QStringLiteral(":/QuillVCalKit/");

// The execute right matters because this is for a folder: without it the owner could not open the
// files inside.
const QFileDevice::Permissions Private = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Copied beside the display pages, in this order: the style sheet and what it draws with.
const char *const CopiedResources[] = {
    "showview.css",    "background_pic.png", "bottomcorner.png",   "topcorner.png",   "task.png",
    "CategorieFill.png", "CategorieRound.png", "thirdcorner.png",  "trash64.png",     "task64.png",
    "Alarm.png",       "Alert.png",          "priorityc0.png",     "priorityc1.png",  "priorityc2.png",
    "priorityc3.png",  "priorityc4.png",     "priorityc5.png",     "titleroundcorner.png",
};

// False when there is no temporary folder or the folder cannot be made; the callers then write
// nothing.
bool makeCacheFolder()
{
    const QString folder = QVKTodoPageCache::cacheFolder();
    return !folder.isEmpty() && QFK::createDirectoriesAtPathAttributes(folder, Private);
}

// An empty folder must give an empty path: joined blindly, it would become "/name", a file at the
// root of the disk.
QString cacheFile(const QString &name)
{
    const QString folder = QVKTodoPageCache::cacheFolder();
    return folder.isEmpty() ? QString() : folder + u'/' + name;
}

QUrl fileUrl(const QString &path)
{
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

// The cache's own files: missing when they cannot be written, which the log tells.
void writeCacheText(const QString &path, const QString &text)
{
    if (const Status written = QVK::writeCacheFile(path, text.toUtf8()); !written)
        Log::line(QStringLiteral("QVKTodoPageCache: %@"), written.error());
}

QString emptyPage()
{
    return QStringLiteral("<html>\n<head>\n") + QVK::Utf8Meta
        + QStringLiteral("\n<link href='todo.css' rel='stylesheet' type='text/css'>\n</head>\n<body><table width='100%' "
                         "height='100%'><tr width='100%' height='100%'><td align='center' valign='center'><font "
                         "color='#666666' class='reallyBigger'>")
        + QVK::qvkString(QStringLiteral("No Task Selected")) + QStringLiteral("</font></td></tr></table></body></html>");
}

// Needs the cache folder to exist already, since resourcePath() copies the picture there as it is
// asked for its path. Only the last piece goes through Strings::format: the "100%" of the markup
// and a percent sign in the picture's path stay out of the format string.
QString manyPage()
{
    return QStringLiteral("<html>\n\n<head>\n") + QVK::Utf8Meta
        + QStringLiteral("\n<link href='todo.css' rel='stylesheet' type='text/css'>\n</head>\n<body>\n<table width='100%' "
                         "height='100%'>\n<tr width='100%'>\n\t<td align='center' valign='center'><img src='")
        + QVK::fileSource(QVKTodoPageCache::resourcePath(QStringLiteral("MultipleSelectionTask.png")))
        + Strings::format(QStringLiteral("'><br><font class='reallyBigger'color='#666666' face='Lucida Grande, "
                                         "Arial'>%@</font></td>\n</tr>\n</table>\n</body></html>"),
                          QVK::qvkString(QStringLiteral("Multiple Tasks Selected")));
}

} // namespace

// Gives the name only; it neither creates the folder nor checks that it exists.
QString QVKTodoPageCache::cacheFolder()
{
    const QString temporary = Paths::temporaryFolder();
    return temporary.isEmpty() ? QString() : temporary + QStringLiteral("/QVKCalendarTodo");
}

void QVKTodoPageCache::createHtmlCache()
{
    if (!makeCacheFolder())
        return;
    writeCacheText(cacheFile(QStringLiteral("empty.html")), emptyPage());
    writeCacheText(cacheFile(QStringLiteral("many.html")), manyPage());
    // Called for the copying alone, the returned path being unused. A resource that fails does not
    // stop the ones after it.
    for (const char *name : CopiedResources)
        resourcePath(QString::fromLatin1(name));
}

void QVKTodoPageCache::cleanHtmlCache()
{
    Paths::removeFolder(cacheFolder());
}

// The two larger classes follow the base size: 12 gives 12, 14 and 16 pixels. The display pages of
// tasks link "showview.css" and are not affected.
void QVKTodoPageCache::createCssWithSize(int size)
{
    if (!makeCacheFolder())
        return;
    writeCacheText(
        cacheFile(QStringLiteral("todo.css")),
        Strings::format(QStringLiteral("BODY, P, DIV, TD, TH, TR, FORM, OL, UL, LI, INPUT, TEXTAREA, SELECT, A{font-family: "
                                       "Lucida Grande, Arial, sans-serif;font-size:%dpx;}\nA:hover {color: "
                                       "#3366CC;text-decoration:underline;}\nA {color: #3366CC;text-decoration: "
                                       "none;}\n.bigger { font-family: Lucida Grande, Arial, sans-serif; "
                                       "font-size:%dpx;}\n.reallyBigger { font-family: Lucida Grande, Arial, "
                                       "sans-serif; font-size:%dpx;}"),
                        size, size + 2, size + 4));
}

QUrl QVKTodoPageCache::emptyTodoURL()
{
    return fileUrl(cacheFile(QStringLiteral("empty.html")));
}

QUrl QVKTodoPageCache::manyTodoURL()
{
    return fileUrl(cacheFile(QStringLiteral("many.html")));
}

// The one place where a task's file name is made, so that writing, dropping and removing a page
// meet on the same path, which is also the batch's key for it.
QString QVKTodoPageCache::pagePath(const QVKCalendarTodo &task, const QString &suffix)
{
    // The unique id comes from calendar files: it names a file of the cache and nothing else.
    QString name = QVK::fileNameForUID(task.uid());
    // A colon cannot stand in a Windows file name. A name "a:b" becomes "a-b", and its read-only
    // page "a-b-RO.html".
    name.replace(u':', u'-');
    return cacheFile(name + suffix + QStringLiteral(".html"));
}

QString QVKTodoPageCache::displayPagePath(const QVKCalendarTodo &task, QVKTodoDisplayPage::Variant variant)
{
    // There is no default case, which lets the compiler warn when a variant is added without a
    // suffix; two variants with one suffix would overwrite each other's file.
    switch (variant) {
    case QVKTodoDisplayPage::ReadOnly:
        return pagePath(task, QStringLiteral("-RO"));
    case QVKTodoDisplayPage::Trashed:
        return pagePath(task, QStringLiteral("-Trashed"));
    case QVKTodoDisplayPage::Ordinary:
        break;
    }
    return pagePath(task, QString());
}

QString QVKTodoPageCache::printPagePath(const QVKCalendarTodo &task)
{
    return pagePath(task, QStringLiteral("-Print"));
}

// Returns the URL even when the page could not be made, and only logs the reason; shownPageURL()
// is the one that reports the failure to its caller.
QUrl QVKTodoPageCache::pageURL(const QVKCalendarTodo &task, QVKTodoDisplayPage::Variant variant)
{
    if (const Status made = makePage(task, variant); !made)
        Log::line(QStringLiteral("QVKTodoPageCache: %@"), made.error());
    return fileUrl(displayPagePath(task, variant));
}

// The page's pending write done, or the page made when it is missing.
Status QVKTodoPageCache::makePage(const QVKCalendarTodo &task, QVKTodoDisplayPage::Variant variant)
{
    // The order matters: a removal scheduled by dropHtmlDisplay() has to run before the existence
    // test, or the outdated page would be found and shown again.
    const QString path = displayPagePath(task, variant);
    if (path.isEmpty())
        return Status::failure(QStringLiteral("there is no temporary folder for the pages"));
    // A pending write that fails leaves no page, which is then made below.
    QVKTaskFileBatch::sharedInstance()->finish(path);
    return QFileInfo::exists(path) ? Status::success() : QVKTodoDisplayPage::creationOfHtmlDisplay(task, variant);
}

// Remakes the cache if its folder has gone during the run, because writing a page does not create
// the folder. If that fails too, makePage() fails and its reason is returned.
Expected<QUrl> QVKTodoPageCache::shownPageURL(const QVKCalendarTodo &task, QVKTodoDisplayPage::Variant variant)
{
    if (!QFileInfo(cacheFolder()).isDir())
        createHtmlCache();
    if (const Status made = makePage(task, variant); !made)
        return Expected<QUrl>::failure(made.error());
    return fileUrl(displayPagePath(task, variant));
}

// Stands alone, without style sheet or picture, so it can be shown when the cache cannot be
// written. Escaping comes after formatting and so covers the reason too.
QString QVKTodoPageCache::unshownPageHtml(const QString &reason)
{
    return QStringLiteral("<html><head>") + QVK::Utf8Meta + QStringLiteral("</head><body><p>")
        + QVK::escapedHtml(Strings::format(QVK::qvkString(QStringLiteral("This task cannot be shown: %@")), reason))
        + QStringLiteral("</p></body></html>");
}

QUrl QVKTodoPageCache::todoURL(const QVKCalendarTodo &task)
{
    return pageURL(task, QVKTodoDisplayPage::Ordinary);
}

QUrl QVKTodoPageCache::todoReadOnlyURL(const QVKCalendarTodo &task)
{
    return pageURL(task, QVKTodoDisplayPage::ReadOnly);
}

QUrl QVKTodoPageCache::trashedTodoURL(const QVKCalendarTodo &task)
{
    return pageURL(task, QVKTodoDisplayPage::Trashed);
}

// Covers the three display variants; the print page is left alone.
void QVKTodoPageCache::removeTodoURL(const QVKCalendarTodo &task)
{
    for (const auto variant : {QVKTodoDisplayPage::ReadOnly, QVKTodoDisplayPage::Trashed, QVKTodoDisplayPage::Ordinary}) {
        const QString path = displayPagePath(task, variant);
        if (!path.isEmpty()) {
            // Cancelled before the file is removed: a write still pending could otherwise bring
            // the page back. The result of the removal is ignored, as variants that were never
            // shown have no file.
            QVKTaskFileBatch::sharedInstance()->cancel(path);
            QFile::remove(path);
        }
    }
}

// Returns the path of the copy in the cache, making it if needed, or an empty string when there is
// none to give.
QString QVKTodoPageCache::resourcePath(const QString &name)
{
    const QString source = ResourceFolder + name;
    const QString target = cacheFile(name);
    // A slash is refused so that the name stays directly in the cache folder: "a/b.png" gives an
    // empty path. The folder is not made here; it has to exist first.
    if (target.isEmpty() || name.contains(u'/') || !QFileInfo::exists(source) || !QFileInfo(cacheFolder()).isDir())
        return {};
    // A copy already there is kept: pages written earlier this run name it.
    if (QFileInfo(target).exists())
        return target;
    // Written plainly, not with QFile::copy, which flushes every copy to disk: the cache is a
    // temporary folder made again at each start, and ~20 flushes there slowed every start.
    QFile resource(source);
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    // A failed copy returns an empty path rather than the target, so no page is given the name of
    // a picture that was not written.
    if (const Status written = QVK::writeCacheFile(target, resource.readAll()); !written) {
        Log::line(QStringLiteral("QVKTodoPageCache: %@"), written.error());
        return {};
    }
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

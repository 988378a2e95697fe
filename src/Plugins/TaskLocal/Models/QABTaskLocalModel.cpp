#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/Shell.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKImage.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Platform/AtomicFile.h"
#include "Platform/CalendarDateFormat.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Clock.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Log.h"
#include "Platform/MemoryRelease.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManagerObserver.h"
#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"
#include "Plugins/TaskLocal/TaskLocalServices.h"
#include "Widgets/QABMainWindow.h"
#include "Platform/StringTables.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>

#include <pwd.h>
#include <unistd.h>

#include <utility>

CW_REGISTER_SHARED_CLASS(QABTaskLocalModel, TaskModel, QABTaskModelProtocol, QABTaskPluginProtocol, ContactDateTasks,
                         UnsavedAtQuit);

namespace {

const bool bundleRegistered =
    (QFK::registerBundleForClass(QStringLiteral("QABTaskLocalModel"), QStringLiteral(":/TaskLocal")), true);

const QString LastCalendarDateKey = QStringLiteral("TaskLastCalendarDate");
const QString CalendarDayFormat = QStringLiteral("%Y%m%d");

// The path with its last extension `from` replaced by `to`.
QString withSuffix(const QString &path, const QString &from, const QString &to)
{
    return path.endsWith(from) ? path.chopped(from.size()) + to : path;
}

bool isCalendarText(const QString &path)
{
    return path.endsWith(QLatin1String(".ics")) || path.endsWith(QLatin1String(".vcs"));
}

// The account's full name (the first field of its GECOS entry), else its login name.
QString userFullName()
{
    if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_gecos) {
        const QString name = QString::fromLocal8Bit(pw->pw_gecos).section(u',', 0, 0).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return Paths::userName();
}

} // namespace

QABTaskLocalModel *QABTaskLocalModel::sharedInstance()
{
    static QMutex mutex;
    static QABTaskLocalModel *instance = nullptr;
    QMutexLocker lock(&mutex);
    if (!instance)
        instance = new QABTaskLocalModel; // never destroyed
    return instance;
}

QABTaskLocalModel::QABTaskLocalModel() : m_writer(new SerialWorker(this))
{
    Q_UNUSED(bundleRegistered);
    connect(m_writer, &SerialWorker::idle, this, &QABTaskLocalModel::savesEnded);
    connect(m_writer, &SerialWorker::idle, this, &QABTaskLocalModel::releaseMemoryIfWritten);
    connect(QVKTaskFileBatch::sharedInstance(), &QVKTaskFileBatch::finished, this,
            &QABTaskLocalModel::releaseMemoryIfWritten);
}

QABTaskLocalModel::~QABTaskLocalModel()
{
    if (m_todoManager) {
        for (QVKCalendarTodoManagerObserver *observer : std::as_const(m_observers))
            m_todoManager->removeObserver(observer);
    }
}

QString QABTaskLocalModel::archivePath()
{
    return Paths::dataFile(QStringLiteral("CardwellTodo.data"));
}

QString QABTaskLocalModel::calendarPath()
{
    return Paths::dataFile(QStringLiteral("CardwellTodo.ics"));
}

QString QABTaskLocalModel::calendarCopyFolder()
{
    return Paths::calendarSourcesFolder() + QStringLiteral("/com_cobalt_wren_cardwell.calendar");
}

QString QABTaskLocalModel::calendarCopyPath()
{
    return calendarCopyFolder() + QStringLiteral("/corestorage.ics");
}

QString QABTaskLocalModel::statusTaskString()
{
    return tasksText("Local Tasks");
}

void QABTaskLocalModel::setLastCalendarDate(const QDateTime &date)
{
    if (!date.isValid())
        return;
    m_lastCalendarDate = date;
    defaults()->setObjectForKey(CalendarDateFormat::format(date, CalendarDayFormat), LastCalendarDateKey);
}

void QABTaskLocalModel::setLastSearch(const QString &text)
{
    if (text.isNull())
        return;
    m_lastSearch = text;
}

void QABTaskLocalModel::setStoreObservers(const QList<QVKCalendarTodoManagerObserver *> &observers)
{
    if (m_todoManager) {
        for (QVKCalendarTodoManagerObserver *observer : std::as_const(m_observers))
            m_todoManager->removeObserver(observer);
    }
    m_observers = observers;
    if (m_todoManager) {
        for (QVKCalendarTodoManagerObserver *observer : std::as_const(m_observers))
            m_todoManager->addObserver(observer);
    }
}

void QABTaskLocalModel::replaceStore(QVKCalendarTodoManager::Ptr store)
{
    // Nothing written for the tasks leaving lands among the files of the new ones.
    QVKTaskFileBatch::sharedInstance()->cancelAll();
    if (m_todoManager) {
        // The tasks leaving must not alert any more.
        m_todoManager->removeRemindersFromTasks();
        for (QVKCalendarTodoManagerObserver *observer : std::as_const(m_observers))
            m_todoManager->removeObserver(observer);
    }
    m_todoManager = std::move(store);
    ++m_storeSerial;
    m_archivedChangeCount.reset();
    m_calendarChangeCount.reset();
    m_todoManager->setMustCreateMetadata(true);
    // Told only now that the whole file was accepted: reminders are armed once, all together.
    for (QVKCalendarTodoManagerObserver *observer : std::as_const(m_observers))
        m_todoManager->addObserver(observer);
}

bool QABTaskLocalModel::loadTodoManagerWithContentsOfFile(const QString &path)
{
    const bool calendarText = isCalendarText(path);
    Expected<QVKCalendarTodoManager::Ptr> read = calendarText ? QVKCalendarTodoManager::initWithContentsOfFile(path)
                                                              : QVKCalendarTodoManager::initWithArchiveFile(path);
    if (!read) {
        Log::line(QStringLiteral("QABTaskLocalModel: cannot read the tasks of %@: %@"), path, read.error());
        return false;
    }
    replaceStore(std::move(read).value());
    if (calendarText) {
        m_todoManager->setArchivePath(withSuffix(path, QStringLiteral(".ics"), QStringLiteral(".data")));
    } else {
        m_todoManager->setIcsPath(withSuffix(path, QStringLiteral(".data"), QStringLiteral(".ics")));
        m_archivedChangeCount = m_todoManager->changeCount(); // its archive holds it
    }
    const QString day = defaults()->stringForKey(LastCalendarDateKey);
    m_lastCalendarDate = day.isEmpty() ? QDateTime() : CalendarDateFormat::parse(day, CalendarDayFormat);
    updateTaskPluginNode();
    return true;
}

void QABTaskLocalModel::setPathForTodoManager(const QString &path)
{
    if (!m_todoManager)
        replaceStore(std::make_unique<QVKCalendarTodoManager>());
    const QString archive = withSuffix(path, QStringLiteral(".ics"), QStringLiteral(".data"));
    if (QFileInfo(archive) != QFileInfo(m_todoManager->archivePath()))
        m_archivedChangeCount.reset(); // that file does not hold the store yet
    if (QFileInfo(path) != QFileInfo(m_todoManager->icsPath()))
        m_calendarChangeCount.reset();
    m_todoManager->setIcsPath(path);
    m_todoManager->setArchivePath(archive);
    updateTaskPluginNode();
}

void QABTaskLocalModel::saveDataSource()
{
    if (m_savesHeld)
        return; // the import's own save at its end writes this change with it
    if (m_todoManager)
        startArchiveSave();
    updateTaskPluginNode();
    if (auto *sourceList = ClassRegistry::find<TaskSourceList>(ClassName::QABTaskPluginController))
        sourceList->reloadTaskPluginNode(pluginTaskNode());
    if (auto *mirror = ClassRegistry::find<TaskMirror>(ClassName::QABIpodModel))
        mirror->updateTasks();
}

void QABTaskLocalModel::holdSaves(bool held)
{
    // An import's end: its large calendar file is written now, not by the quit that may follow.
    if (m_savesHeld && !held)
        m_calendarWithNextSave = true;
    m_savesHeld = held;
}

void QABTaskLocalModel::startArchiveSave()
{
    const QString target = m_todoManager->archivePath();
    if (!m_unreadablePath.isEmpty() && QFileInfo(target) == QFileInfo(m_unreadablePath)) {
        Log::line(QStringLiteral("QABTaskLocalModel: the tasks are not saved over %@, which could not be read"), target);
        return;
    }
    Expected<std::shared_ptr<QVKArchiveSave>> begun = m_todoManager->beginArchiveSave();
    if (!begun) {
        Log::line(QStringLiteral("QABTaskLocalModel: the tasks could not be saved: %@"), begun.error());
        m_archivedChangeCount.reset();
        tellUnsaved(begun.error());
        return;
    }
    m_savedThisRun = true;
    const std::shared_ptr<QVKArchiveSave> save = std::move(begun).value();
    AddressBookCommit *book = ClassRegistry::find<AddressBookCommit>(ClassName::QABAddressBookController);
    const auto bookFailed = std::make_shared<bool>(false);
    // Empty unless the calendar file is written with this archive.
    const auto calendarWritten = std::make_shared<std::optional<Status>>();
    if (std::exchange(m_calendarWithNextSave, false))
        calendarWritten->emplace(Status::success());
    m_writer->run(
        [save, book, bookFailed, calendarWritten] {
            // The tasks name contacts: the book's changes go to the disk first (into the book, or
            // into its journal, which the next start applies), so that a stop between the two
            // writes never leaves a person whose links are gone (a link to a person gone is
            // harmless). While they cannot reach the disk at all, the archive waits with them.
            if (book) {
                if (const Status committed = book->commitAddressBook(); !committed) {
                    *bookFailed = true;
                    return Status::failure(
                        QStringLiteral("the address book they name could not be saved: %1").arg(committed.error()));
                }
            }
            return *calendarWritten ? save->writeWithCalendar(**calendarWritten) : save->write();
        },
        [this, save, bookFailed, calendarWritten, serial = m_storeSerial,
         changes = m_todoManager->changeCount()](const Status &written) {
            archiveSaveEnded(*save, serial, changes, written, *bookFailed, *calendarWritten);
        });
}

void QABTaskLocalModel::archiveSaveEnded(const QVKArchiveSave &save, quint64 serial, quint64 changeCount,
                                         const Status &written, bool bookFailed,
                                         const std::optional<Status> &calendarWritten)
{
    if (serial != m_storeSerial || !m_todoManager)
        return; // the store was replaced meanwhile
    m_todoManager->endArchiveSave(save, written);
    if (written) {
        m_archivedChangeCount = changeCount;
        // One the calendar file could not take is written again at quit.
        if (calendarWritten && *calendarWritten)
            m_calendarChangeCount = changeCount;
        // The calendar copy follows the archive, never ahead of it.
        if (changeCount == m_todoManager->changeCount())
            copyToCalendarIfOn();
    } else {
        m_archivedChangeCount.reset();
        Log::line(QStringLiteral("QABTaskLocalModel: the tasks could not be saved: %@"), written.error());
        // The book has told its own failure.
        if (!bookFailed)
            tellUnsaved(written.error());
    }
}

void QABTaskLocalModel::copyToCalendarIfOn()
{
    if (!defaults()->boolForKey(QStringLiteral("TaskSync")))
        return;
    if (const Status copied = copyTaskToICal(); !copied)
        Log::line(QStringLiteral("QABTaskLocalModel: the tasks could not be copied to the calendar: %@"), copied.error());
}

// Once per run, as for the address book: the changes stay in memory and go with the next save.
void QABTaskLocalModel::tellUnsaved(const QString &reason)
{
    if (m_userToldUnsaved)
        return;
    m_userToldUnsaved = true;
    Alert alert;
    alert.title = tasksText("The tasks could not be saved.");
    alert.message = Strings::format(tasksText("Your changes are kept and saved with the next change or at quit. %@"), reason);
    const auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
    alert.begin(shell ? shell->mainWindow() : nullptr);
}

void QABTaskLocalModel::waitForSaves()
{
    m_writer->waitForAll();
}

void QABTaskLocalModel::contactNamesChanging(const QStringList &contactIds)
{
    if (!m_todoManager) {
        if (const Status marked = QVKTaskMetadataFiles::setMark(); !marked)
            Log::line(QStringLiteral("QABTaskLocalModel: %@"), marked.error());
        return;
    }
    // Tasks may hold the bare form of an id, which names the person as well.
    QStringList ids = contactIds;
    for (const QString &id : contactIds) {
        if (id.endsWith(QLatin1String(":ABPerson")))
            ids.append(id.chopped(qsizetype(sizeof(":ABPerson") - 1)));
    }
    if (m_todoManager->contactsRenamed(ids).isEmpty() || m_renameSaveQueued)
        return;
    // One save for the many names a command changes.
    m_renameSaveQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_renameSaveQueued = false;
        saveDataSource();
    });
}

bool QABTaskLocalModel::isSaving() const
{
    return m_writer->isBusy();
}

void QABTaskLocalModel::releaseMemoryOnceWritten()
{
    m_memoryReleaseOwed = true;
    releaseMemoryIfWritten();
}

// The archive encoded from a copy of the store, the metadata files of every task changed, and
// whatever the work itself read (a calendar's parse) are gone once both have ended.
void QABTaskLocalModel::releaseMemoryIfWritten()
{
    if (!m_memoryReleaseOwed || m_writer->isBusy() || QVKTaskFileBatch::sharedInstance()->pendingCount() > 0)
        return;
    m_memoryReleaseOwed = false;
    MemoryRelease::handBackFreeMemory();
}

bool QABTaskLocalModel::archiveIsBehind() const
{
    return m_todoManager && (!m_archivedChangeCount || *m_archivedChangeCount != m_todoManager->changeCount());
}

// What a save wrote already is not written again: a quit after thousands of changes is quick.
void QABTaskLocalModel::saveAtQuit()
{
    waitForSaves();
    if (!m_todoManager)
        return;
    if (archiveIsBehind()) {
        saveDataSource();
        waitForSaves();
    }
    writeCalendarFileAtQuit();
}

// The calendar file is written at quit alone, and only once the archive holds the tasks (other
// programs never see changes the next start would not show): when the tasks changed this run, or
// when a run that was stopped left it older than the archive.
void QABTaskLocalModel::writeCalendarFileAtQuit()
{
    if (archiveIsBehind() || m_calendarChangeCount == m_todoManager->changeCount())
        return;
    const QFileInfo calendar(m_todoManager->icsPath());
    const QFileInfo archive(m_todoManager->archivePath());
    if (m_savedThisRun || !calendar.exists() || (archive.exists() && calendar.lastModified() < archive.lastModified())) {
        if (const Status saved = m_todoManager->save(); !saved)
            Log::line(QStringLiteral("QABTaskLocalModel: the calendar file could not be written: %@"), saved.error());
    }
}

bool QABTaskLocalModel::changesLostAtQuit()
{
    // A file that could not be read is never written over: its block was told when it was met.
    return archiveIsBehind() && !(!m_unreadablePath.isEmpty() && QFileInfo(m_todoManager->archivePath()) == QFileInfo(m_unreadablePath));
}

QString QABTaskLocalModel::changesNotSavedAtQuit()
{
    return changesLostAtQuit() ? tasksText("The tasks could not be saved: your changes to them are lost if you quit now.")
                               : QString();
}

void QABTaskLocalModel::saveAgainAtQuit()
{
    if (!changesLostAtQuit())
        return;
    saveDataSource();
    waitForSaves();
    writeCalendarFileAtQuit();
}

void QABTaskLocalModel::restoreFromFile(const QString &path)
{
    if (!loadTodoManagerWithContentsOfFile(path)) {
        Alert alert;
        alert.title = tasksText("Restoring Tasks");
        alert.message = Strings::format(tasksText("The tasks of the backup cannot be read (%@), so your tasks have been kept."),
                                        QFileInfo(path).fileName());
        alert.begin(nullptr);
        return;
    }
    m_todoManager->setArchivePath(archivePath());
    m_todoManager->setIcsPath(calendarPath());
    saveDataSource();
    // A restore ends with the user's store on the disk.
    waitForSaves();
}

void QABTaskLocalModel::updateTaskPluginNode()
{
    const int count = m_todoManager ? int(m_todoManager->todoArray().size()) : 0;
    pluginTaskNode()->nodeData().insert(QLatin1String(SourceNodeKey::Number), Strings::format(QStringLiteral("%d"), count));
}

QFKNodePtr QABTaskLocalModel::pluginTaskNode()
{
    if (!m_taskPluginNode) {
        const int count = m_todoManager ? int(m_todoManager->todoArray().size()) : 0;
        m_taskPluginNode = std::make_shared<QFKNode>(QVariantMap{
            {QLatin1String(SourceNodeKey::Name), tasksText("Tasks")},
            {QLatin1String(SourceNodeKey::Number), Strings::format(QStringLiteral("%d"), count)},
            {QLatin1String(SourceNodeKey::Image),
             QFK::imageNamedInBundleForClass(QStringLiteral("taskPlugin.tiff"), QStringLiteral("QABTaskLocalModel"))},
            {QLatin1String(SourceNodeKey::Tooltip), Strings::format(tasksText("%@'s Tasks"), userFullName())},
            {QLatin1String(SourceNodeKey::Model), QVariant::fromValue<QObject *>(this)},
            {QLatin1String(SourceNodeKey::Controller), QLatin1String(ClassName::QABTaskLocalController)},
        });
    }
    return m_taskPluginNode;
}

Status QABTaskLocalModel::copyTaskToICal()
{
    if (!m_todoManager)
        return Status::failure(QStringLiteral("there is no task store yet"));
    const QString folder = calendarCopyFolder();
    if (const Status made = AtomicFile::makeFolder(folder); !made)
        return made;
    const QVariantMap info{
        {QStringLiteral("Key"), QStringLiteral("com_cobalt_wren_cardwell")},
        {QStringLiteral("Title"), defaults()->stringForKey(QStringLiteral("TaskSyncCalendar"))},
        {QStringLiteral("Type"), QStringLiteral("com.apple.ical.sources.naivereadwrite")},
    };
    if (const Status written = PropertyList::writeFile(folder + QStringLiteral("/Info.plist"), info); !written)
        return written;
    // Our own calendar file: rewritten whole each time, so the calendar follows every save.
    return m_todoManager->saveToIcsFile(calendarCopyPath());
}

QDateTime QABTaskLocalModel::sameDayInYear(const QDateTime &date, int year)
{
    // Days without a time (birthdays, dates of the address book) are kept at midnight UTC.
    const QDate day = date.toUTC().date();
    QDate due(year, day.month(), day.day());
    if (!due.isValid() && day.month() == 2 && day.day() == 29)
        due = QDate(year, 2, 28);
    return QDateTime(due, QTime(0, 0));
}

void QABTaskLocalModel::addBirthdayForContact(const QCKPersonPtr &person)
{
    if (!person)
        return;
    const QDateTime birthday = person->valueForProperty(kABBirthdayProperty).toDateTime();
    if (!birthday.isValid()) {
        Log::line(QStringLiteral("QABTaskLocalModel: %@ has no birthday, so no birthday task was made"),
                  person->uniqueId());
        return;
    }
    addDatedTask(person, birthday, tasksText("Happy Birthday to %@"));
}

void QABTaskLocalModel::addDateForContactAndDate(const QCKPersonPtr &person, const QDateTime &date)
{
    if (!person)
        return;
    if (!date.isValid()) {
        Log::line(QStringLiteral("QABTaskLocalModel: no date given for %@, so no anniversary task was made"),
                  person->uniqueId());
        return;
    }
    addDatedTask(person, date, tasksText("Anniversary for %@"));
}

void QABTaskLocalModel::addDatedTask(const QCKPersonPtr &person, const QDateTime &date, const QString &summaryFormat)
{
    if (!m_todoManager) {
        Log::line(QStringLiteral("QABTaskLocalModel: the tasks are not loaded, so no task was made for %@"),
                  person->uniqueId());
        return;
    }
    auto todo = std::make_shared<QVKCalendarTodo>();
    todo->setObjectForKey(Strings::format(summaryFormat, person->displayName()), kQVKSummaryProperty);
    todo->setObjectForKey(date, kQVKDTStartProperty);
    todo->setObjectForKey(sameDayInYear(date, Clock::now().date().year()), kQVKDueProperty);
    todo->setObjectForKey(QStringLiteral("5"), kQVKPriorityProperty);
    todo->setObjectForKey(tasksText("And do not forget the gift !!!"), kQVKDescriptionProperty);
    const QStringList contactIds{person->uniqueId()};
    todo->setObjectForKey(contactIds, kQVKContactIdProperty);
    todo->updateSequenceValue();
    m_todoManager->addTodo(todo); // its observers write its page
    saveDataSource();
    NotificationCenter *center = NotificationCenter::defaultCenter();
    center->postNotification(QLatin1String(QABTaskForContactDataSourceHasChangedNotification), this);
    center->postNotification(QLatin1String(QABTaskReloadNotification), nullptr,
                             {{QLatin1String(QABTaskReloadContactIdsKey), contactIds}});
}

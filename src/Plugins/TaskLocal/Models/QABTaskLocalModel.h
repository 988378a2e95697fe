#pragma once

#include "Contracts/Shell.h"
#include "Contracts/Tasks.h"
#include "Platform/Expected.h"
#include "Platform/SerialWorker.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QVKCalendarTodoManagerObserver;

// The owner of the user's own tasks: the one task store, where it lives on disk, the node of the
// local tasks in the task source list, the period, date and search the task list shows, the
// tasks made for contacts' birthdays and anniversaries, and the copy of the tasks into a
// calendar file that calendar programs subscribe to.
//
// Reading a file only reads: a store is replaced only by one read whole, and the observers the
// tasks mode installs (reminders, pages) are told of its tasks once it is accepted. A file that
// could not be read is never written over: while one is in the way (blockSavingOver), the
// archive is not saved.
class QABTaskLocalModel : public QObject, public TaskModel, public ContactDateTasks, public UnsavedAtQuit
{
    Q_OBJECT

public:
    static QABTaskLocalModel *sharedInstance();
    ~QABTaskLocalModel() override;

    // QABTaskModelProtocol
    QImage statusTaskImage() override { return {}; }
    QString statusTaskString() override;
    bool isReadOnly() override { return false; }
    QDateTime lastCalendarDate() override { return m_lastCalendarDate; }
    // An invalid date is ignored; otherwise kept and written to "TaskLastCalendarDate" ("%Y%m%d").
    void setLastCalendarDate(const QDateTime &date) override;
    int taskMode() override { return m_taskMode; }
    void setTaskMode(int mode) override { m_taskMode = mode; }
    QString lastSearch() override { return m_lastSearch; }
    // A null text is ignored.
    void setLastSearch(const QString &text) override;
    // Writes the archive on the model's writer thread, after the address book the tasks name: a
    // copy of the store taken now is written once the book's changes are on the disk (in the
    // book or its journal), and waits for the next save while they cannot be (the user is told
    // by the book). A failed write is told once per run. Then updates the node's count and
    // redraws it, tells the outside copy ("QABIpodModel"); the tasks are copied into the calendar
    // when "TaskSync" is on once the archive holds them.
    void saveDataSource() override;
    void waitForSaves() override;
    // The tasks linked to these contacts are told changed to the store at once (their metadata
    // files wait for the store's next write, under the mark), and the store is saved at the next
    // turn of the event loop, the address book first. Before the store is read, the mark alone
    // is set: the start's check writes every file from the names as they are then.
    void contactNamesChanging(const QStringList &contactIds) override;
    // Hands the memory back (MemoryRelease) once the archive writes asked so far have ended and
    // the task file batch has nothing pending.
    void releaseMemoryOnceWritten() override;
    // Once released (an import's end), the next save also writes the store's calendar file
    // ("CardwellTodo.ics") on the writer thread, after the archive: the quit has it to write no
    // more.
    void holdSaves(bool held) override;
    // At quit: the saves under way finished, the archive written when it does not hold the
    // tasks yet, then the store's calendar file ("CardwellTodo.ics") when the tasks changed, the
    // archive holds them and the calendar file does not yet.
    void saveAtQuit();
    // UnsavedAtQuit: the changes the archive does not hold after the quit's save are lost.
    QString changesNotSavedAtQuit() override;
    bool changesLostAtQuit() override;
    void saveAgainAtQuit() override;
    // Whether archive writes are under way.
    bool isSaving() const;
    // Makes an empty store when there is none; its calendar path is `path`, its archive path the
    // same with ".data" for ".ics".
    void setPathForTodoManager(const QString &path) override;
    // ".ics" and ".vcs" are read as calendar text, anything else as an archive. False, the
    // current store staying, when the file cannot be read.
    bool loadTodoManagerWithContentsOfFile(const QString &path) override;
    QVKCalendarTodoManager *todoManager() override { return m_todoManager.get(); }
    // QABTaskPluginProtocol: one node for the program's life, its "Number" kept up to date.
    void updateTaskPluginNode() override;
    QFKNodePtr pluginTaskNode() override;
    // TaskModel: loads the archive of a backup and saves it as the user's store. An archive that
    // cannot be read changes nothing; the user is told.
    void restoreFromFile(const QString &path) override;
    // ContactDateTasks
    void addBirthdayForContact(const QCKPersonPtr &person) override;
    void addDateForContactAndDate(const QCKPersonPtr &person, const QDateTime &date) override;

    // Writes the store's tasks to the calendar copy, whole and atomically, with its "Info.plist"
    // naming the calendar after "TaskSyncCalendar".
    Status copyTaskToICal();
    // The calendar copy's folder and file (under $HOME).
    static QString calendarCopyFolder();
    static QString calendarCopyPath();
    // The files of the data folder.
    static QString archivePath();  // "CardwellTodo.data"
    static QString calendarPath(); // "CardwellTodo.ics"

    // Observers (not owned) installed on every store this model makes or reads from now on, and
    // on the current one.
    void setStoreObservers(const QList<QVKCalendarTodoManagerObserver *> &observers);
    // While `path` is a file that could not be read nor set aside, the archive is not written
    // there; an empty path lifts the block.
    void blockSavingOver(const QString &path) { m_unreadablePath = path; }

    // The day and month of `date` (a day of the address book, kept at midnight UTC) in `year`, at
    // midnight local time; 29 February falls on the 28th in other years.
    static QDateTime sameDayInYear(const QDateTime &date, int year);

signals:
    // The archive writes asked for so far have ended.
    void savesEnded();

private:
    QABTaskLocalModel();
    void replaceStore(QVKCalendarTodoManager::Ptr store);
    void startArchiveSave();
    void archiveSaveEnded(const QVKArchiveSave &save, quint64 serial, quint64 changeCount, const Status &written,
                          bool bookFailed, const std::optional<Status> &calendarWritten);
    void copyToCalendarIfOn();
    void tellUnsaved(const QString &reason);
    void writeCalendarFileAtQuit();
    bool archiveIsBehind() const;
    void releaseMemoryIfWritten();
    void addDatedTask(const QCKPersonPtr &person, const QDateTime &date, const QString &summaryFormat);

    QVKCalendarTodoManager::Ptr m_todoManager;
    QFKNodePtr m_taskPluginNode;
    QString m_lastSearch;
    QDateTime m_lastCalendarDate;
    int m_taskMode = 0;
    QList<QVKCalendarTodoManagerObserver *> m_observers;
    QString m_unreadablePath;
    SerialWorker *m_writer = nullptr;
    quint64 m_storeSerial = 0; // a store read in its place ends the saves of the one before
    // The store's change count that its archive holds, when it is known to hold the store.
    std::optional<quint64> m_archivedChangeCount;
    // The same for the store's calendar file, written with an archive.
    std::optional<quint64> m_calendarChangeCount;
    bool m_calendarWithNextSave = false;
    bool m_savedThisRun = false;
    bool m_userToldUnsaved = false;
    bool m_renameSaveQueued = false;
    bool m_savesHeld = false; // by an import adding its tasks
    bool m_memoryReleaseOwed = false;
};

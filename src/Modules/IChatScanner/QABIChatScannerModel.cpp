/*
 * Imports the transcripts in the iChats folder as chats, telling new ones by comparing the
 * folder's listing with a set of names already gone through. That set is kept in a property list
 * between launches. Start-up and a changed setting read the list and import the names it lacks, or
 * the whole folder if there is no list; changes reported by the file system watcher import new
 * names without progress. These paths all meet in importNames() and scanNames(), which store the
 * chats, post the notifications, rebuild the set and write the list. m_importing stays set
 * throughout, so that a change in between waits.
 */
#include "Modules/IChatScanner/QABIChatScannerModel.h"

#include "Contracts/ClassNames.h"
#include "Kits/QuillComKit/QCMKChatLogReader.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Modules/IChatScanner/QABIChatScannerDelegate.h"
#include "Platform/ClassRegistry.h"
#include "Platform/DamagedFile.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "QuillComKit/Classes/QCMKChat.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <optional>
#include <utility>

CW_REGISTER_SHARED_CLASS(QABIChatScannerModel, ChatScannerModel, ApplicationLifecycle);

namespace {

// Gives null for no delegate, and for an object that does not declare the interface with
// Q_INTERFACES; scans then run without progress.
QABIChatScannerDelegate *delegateOf(QObject *object)
{
    return qobject_cast<QABIChatScannerDelegate *>(object);
}

} // namespace

QABIChatScannerModel::QABIChatScannerModel()
{
    m_isScanning = UserDefaults::standardUserDefaults()->boolForKey(ScanningKey);
    // The watcher tells of changes on its own; the treatment runs on a later turn of the loop.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            [this] { QMetaObject::invokeMethod(this, &QABIChatScannerModel::somethingChangedTreatment, Qt::QueuedConnection); });
    if (m_isScanning)
        watch();
}

QABIChatScannerModel *QABIChatScannerModel::sharedInstance()
{
    static QABIChatScannerModel *const instance = new QABIChatScannerModel;
    return instance;
}

void QABIChatScannerModel::setDelegate(QObject *delegate)
{
    m_delegate = delegate;
}

QString QABIChatScannerModel::transcriptsFolder()
{
    return Paths::home() + QStringLiteral("/Documents/iChats");
}

QString QABIChatScannerModel::listFile()
{
    return Paths::dataFile(QStringLiteral("ichatFilesPath.plist"));
}

bool QABIChatScannerModel::isTranscriptName(const QString &name)
{
    // suffix() is what follows the last dot, so "log.2.chat" counts. The comparison is
    // case-sensitive: "log.CHAT" does not.
    const QString extension = QFileInfo(name).suffix();
    return extension == QLatin1String("ichat") || extension == QLatin1String("chat");
}

void QABIChatScannerModel::applicationIsStarting()
{
    // The list is read even with scanning off, so the set is filled in either case.
    const bool listed = readList();
    if (!m_isScanning)
        return;
    if (listed)
        getNewLogsSinceLastLaunch();
    else
        newScanOfLogsDirectory();
}

// Switching off stops the watching but leaves the list file alone. When scanning is switched on
// again, the names in that file are skipped and transcripts saved in the meantime are imported as
// new.
void QABIChatScannerModel::prefsForScanChanged()
{
    m_isScanning = UserDefaults::standardUserDefaults()->boolForKey(ScanningKey);
    if (!m_isScanning) {
        const QStringList watched = m_watcher.directories() + m_watcher.files();
        // Qt warns when removePaths() is given an empty list.
        if (!watched.isEmpty())
            m_watcher.removePaths(watched);
        return;
    }
    watch();
    m_fileNamesSet.clear();
    if (readList())
        getNewLogsSinceLastLaunch();
    else
        newScanOfLogsDirectory();
}

void QABIChatScannerModel::getNewLogsSinceLastLaunch()
{
    QStringList fresh;
    for (const QString &name : listedNames()) {
        if (!m_fileNamesSet.contains(name))
            fresh.append(name);
    }
    if (fresh.isEmpty())
        return;
    importNames(fresh, true, "getNewLogsSinceLastLaunch");
}

void QABIChatScannerModel::newScanOfLogsDirectory()
{
    const QStringList names = listedNames();
    m_fileNamesSet = QSet<QString>(names.cbegin(), names.cend());
    // An empty folder ends here without a list being written, so the next start comes this way
    // again.
    if (names.isEmpty())
        return;
    importNames(names, true, "newScanOfLogsDirectory");
}

// Runs queued after a directory change. Several changes can queue several runs; a later one that
// finds no new names returns without doing anything.
void QABIChatScannerModel::somethingChangedTreatment()
{
    if (!m_isScanning)
        return;
    // The progress panel lets events through while a scan runs: a change then waits for its end.
    if (m_importing) {
        m_changedWhileImporting = true;
        return;
    }
    watch(); // the folder may have been made since
    QStringList fresh;
    for (const QString &name : listedNames()) {
        if (!m_fileNamesSet.contains(name))
            fresh.append(name);
    }
    if (fresh.isEmpty())
        return;
    Log::line("%@ ", fresh.join(QStringLiteral(", ")));
    importNames(fresh, false, "_somethingChangedInDirectory");
}

void QABIChatScannerModel::importNames(const QStringList &names, bool withProgress, const char *operation)
{
    m_importing = true;
    // The delegate is asked for only when progress is wanted, so a change noticed by the watcher
    // raises no panel.
    QABIChatScannerDelegate *progress = withProgress ? delegateOf(m_delegate) : nullptr;
    if (progress && progress->iChatScannerFilesCount(unsigned(names.size()))) {
        // The panel reaches the screen first; a change meanwhile waits for the scan's end.
        QTimer::singleShot(0, this, [this, names, operation] { scanNames(names, true, operation); });
        return;
    }
    scanNames(names, withProgress, operation);
}

void QABIChatScannerModel::scanNames(const QStringList &names, bool withProgress, const char *operation)
{
    // Taken before the loop: the names known so far and those of this scan. The set is rebuilt
    // from it at the end.
    const QSet<QString> goneThrough = m_fileNamesSet + QSet<QString>(names.cbegin(), names.cend());
    RecordKindManager *chats = chatManager();
    QABIChatScannerDelegate *progress = withProgress ? delegateOf(m_delegate) : nullptr;
    const QString folder = transcriptsFolder();
    std::optional<QCMKChatLogReader::People> people; // gathered at the first transcript
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        // Folders and other files are not imported, but they stay in the scan's names and so are
        // recorded as gone through.
        if (!isTranscriptName(name))
            continue;
        if (!people) {
            // Without an address book this stays empty, and the reader is given null instead of
            // people.
            if (const QCKAddressBook *book = QCKAddressBook::sharedAddressBook())
                people.emplace(*book);
        }
        auto chat = std::make_shared<QCMKChat>();
        QCMKChatLogReader::fillWithLog(*chat, folder + u'/' + name, people ? &*people : nullptr);
        if (chats) {
            // A scan with progress stores each chat with saving turned off and calls
            // saveDatasToDisk() once after the loop; the watcher's imports use storeRecord() for
            // each chat.
            const Status stored = withProgress ? chats->storeRecordSaveDatas(chat, false) : chats->storeRecord(chat);
            if (!stored)
                Log::line("QABIChatScannerModel: %@: %@", QString::fromLatin1(operation), stored.error());
        }
        if (progress)
            progress->iChatScannerDidScanFileIndexFileName(unsigned(i), name);
    }
    if (chats && withProgress) {
        if (const Status saved = chats->saveDatasToDisk(); !saved)
            Log::line("QABIChatScannerModel: %@: %@", QString::fromLatin1(operation), saved.error());
    }
    postNewRecords();
    // What the folder lists now, less what came during the scan: that is still to import.
    m_fileNamesSet.clear();
    for (const QString &name : listedNames()) {
        if (goneThrough.contains(name))
            m_fileNamesSet.insert(name);
    }
    writeList(operation);
    if (progress)
        progress->iChatScannerDidFinishScanning();
    // Cleared before the put-off treatment is queued, because that treatment would otherwise only
    // note the change again and return. exchange() resets the note, so one treatment covers all
    // changes made during the scan.
    m_importing = false;
    if (std::exchange(m_changedWhileImporting, false))
        QMetaObject::invokeMethod(this, &QABIChatScannerModel::somethingChangedTreatment, Qt::QueuedConnection);
}

void QABIChatScannerModel::postNewRecords()
{
    // The cast goes from one base to another and gives null if there is no manager or it is not a
    // QObject; the notifications are then posted with a null sender.
    auto *sender = dynamic_cast<QObject *>(chatManager());
    NotificationCenter::defaultCenter()->postNotification(QStringLiteral("ReloadBrowser"), sender);
    NotificationCenter::defaultCenter()->postNotification(QStringLiteral("AsynchronousNewRecords"), sender);
}

// Lists every kind of entry, hidden ones and folders included, in name order, which is also the
// order of import.
QStringList QABIChatScannerModel::listedNames() const
{
    return QDir(transcriptsFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                               QDir::Name);
}

RecordKindManager *QABIChatScannerModel::chatManager() const
{
    return ClassRegistry::find<RecordKindManager>(ClassName::QCMKChatManager);
}

void QABIChatScannerModel::watch()
{
    // The parent folder too, so that a transcripts folder made later is seen.
    for (const QString &folder : {Paths::home() + QStringLiteral("/Documents"), transcriptsFolder()}) {
        // Paths already watched are left out, so this can be called again at any time. The watcher
        // drops a folder that is deleted, and a later call adds it back once it exists.
        if (QFileInfo(folder).isDir() && !m_watcher.directories().contains(folder))
            m_watcher.addPath(folder);
    }
}

// Fills the set and tells the caller which scan to run: false, with an empty set, when there is no
// list file, and true when the set can be compared with the folder. A list that can not be read is
// moved aside and the set is put together from other sources, which also returns true.
bool QABIChatScannerModel::readList()
{
    const QString path = listFile();
    if (!QFileInfo::exists(path)) {
        m_fileNamesSet.clear();
        return false;
    }
    const Expected<QVariantList> names = PropertyList::readArray(path);
    if (names) {
        m_fileNamesSet.clear();
        for (const QVariant &name : names.value())
            m_fileNamesSet.insert(name.toString());
        return true;
    }
    Log::line("Can not use NSPropertyListSerialization with file at path: %@ error: %@", path, names.error());
    if (const Expected<QString> aside = DamagedFile::moveAside(path); !aside)
        Log::line("QABIChatScannerModel: %@", aside.error());
    // Rebuilt from what was imported before, so that nothing comes twice: the transcripts of the
    // stored chats and the folder's other entries.
    m_fileNamesSet.clear();
    // Made absolute because it is compared as text with the folder part of each chat's log file
    // path.
    const QString folder = QDir(transcriptsFolder()).absolutePath();
    if (RecordKindManager *chats = chatManager()) {
        for (const QCMKRecordPtr &chat : chats->recordsForLabelPersonsUID(std::nullopt, std::nullopt)) {
            const QFileInfo transcript(chat->valueForProperty(kQCMKChatLogFilesProperty).toString());
            if (transcript.absolutePath() == folder)
                m_fileNamesSet.insert(transcript.fileName());
        }
    }
    for (const QString &name : listedNames()) {
        // Transcripts without a stored chat are left out on purpose. With a.ichat, b.ichat and
        // notes.txt in the folder and a chat only for a.ichat, the set holds a.ichat and
        // notes.txt, and b.ichat is imported as new.
        if (!isTranscriptName(name))
            m_fileNamesSet.insert(name);
    }
    return true;
}

void QABIChatScannerModel::writeList(const char *operation)
{
    QVariantList names;
    for (const QString &name : std::as_const(m_fileNamesSet))
        names.append(name);
    // A failed write is only logged; the set in memory stays in use for this run.
    if (!PropertyList::writeFile(listFile(), names, PropertyList::Format::Binary))
        Log::line("%@: %@: can not write filesNames to file: %@", QStringLiteral("QABIChatScannerModel"),
                  QString::fromLatin1(operation), listFile());
}

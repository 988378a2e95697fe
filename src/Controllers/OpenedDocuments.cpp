/*
 * Sorts paths by extension into kinds and hands each to the function its kind has in a table.
 * Kinds with a single opener are served while the list is walked; calendars and vCards are
 * gathered and imported afterwards. Each opener looks its service up in the class registry at the
 * moment of the call and does nothing when the lookup gives null, so no pointer to a service is
 * kept between calls.
 */
#include "Controllers/OpenedDocuments.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Contracts/Contacts.h"
#include "Contracts/Import.h"
#include "Contracts/Shell.h"
#include "Contracts/Tasks.h"
#include "Platform/ClassRegistry.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKChat.h"
#include "QuillComKit/Classes/QCMKDocument.h"
#include "QuillComKit/Classes/QCMKFax.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <memory>

namespace {

using Kind = OpenedDocuments::Kind;

// One body serves the four record classes. The file is read before the window manager is looked
// up; the record is then moved into the list passed to the window, and without a window manager it
// is destroyed on return.
template <class RecordKind>
void openRecord(const QString &path)
{
    Expected<std::unique_ptr<RecordKind>> record = QCMKRecord::fromFile<RecordKind>(path);
    if (!record)
        return; // the record class has logged why
    if (auto *windows = ClassRegistry::find<ComWindowManager>(ClassName::QABComCenterWindowController))
        windows->openInSeparateWindow({QCMKRecordPtr(std::move(record.value()))});
}

// A task's search-metadata file names the task: shows that task of the store in its window.
void openTask(const QString &path)
{
    QString taskId = QFileInfo(path).fileName();
    // The file name less its extension is the id looked up: "A12.cw7task" asks the store for
    // "A12".
    taskId.remove(QStringLiteral(".cw7task"));
    auto *model = ClassRegistry::find<TaskModel>(ClassName::QABTaskLocalModel);
    QVKCalendarTodoManager *store = model ? model->todoManager() : nullptr;
    // Each lookup passes null on to the next, so a window opens only when the model, its store,
    // the task and the window controller are all there.
    const QVKCalendarTodoPtr task = store ? store->findTodoWithId(taskId) : nullptr;
    auto *windows = ClassRegistry::find<TaskWindowManager>(ClassName::QABTaskWindowController);
    if (task && windows)
        windows->openInSeparateWindowWithTask(task);
}

void addEmailTemplate(const QString &path)
{
    if (auto *templates = ClassRegistry::find<MailTemplateService>(ClassName::QABAddressBookMailTemplates))
        templates->addTemplateWithFilename(path);
}

// The backup controller asks the user before it restores anything.
void restoreBackup(const QString &path)
{
    if (auto *backup = ClassRegistry::find<BackupService>(ClassName::QABDBBackupController))
        backup->restoreDBFromFile(path);
}

void importTasks(const QStringList &paths)
{
    if (auto *import = ClassRegistry::find<TaskImport>(ClassName::QABTaskImportController))
        import->importTasksWithFilenames(paths);
}

void importContacts(const QStringList &paths)
{
    if (auto *contacts = ClassRegistry::find<ContactModeController>(ClassName::QABAddressBookController))
        contacts->importContactsWithFilenames(paths);
}

// Each table row sets exactly one of the two pointers. A default Opener has both null, and open()
// takes that as nothing to do.
struct Opener
{
    void (*one)(const QString &path) = nullptr;        // opens a document of its own
    void (*batch)(const QStringList &paths) = nullptr; // opens all the documents of the kind at once
};

// Kind::Unknown has no row: value() then returns a default Opener, which is how unknown paths get
// skipped.
const QHash<Kind, Opener> &openers()
{
    static const QHash<Kind, Opener> table{
        {Kind::VCard, {nullptr, importContacts}},
        {Kind::Calendar, {nullptr, importTasks}},
        {Kind::Task, {openTask, nullptr}},
        {Kind::EmailTemplate, {addEmailTemplate, nullptr}},
        {Kind::Call, {openRecord<QCMKCall>, nullptr}},
        {Kind::Chat, {openRecord<QCMKChat>, nullptr}},
        {Kind::Document, {openRecord<QCMKDocument>, nullptr}},
        {Kind::Fax, {openRecord<QCMKFax>, nullptr}},
        {Kind::Backup, {restoreBackup, nullptr}},
    };
    return table;
}

} // namespace

// Only the text after the last dot counts, so "team.2.vcf" is a VCard. cleanPath drops a trailing
// slash, without which QFileInfo would see an empty file name and no suffix.
OpenedDocuments::Kind OpenedDocuments::kindOfPath(const QString &path)
{
    static const QHash<QString, Kind> kinds{
        {QStringLiteral("vcf"), Kind::VCard},           {QStringLiteral("vcs"), Kind::Calendar},
        {QStringLiteral("ics"), Kind::Calendar},        {QStringLiteral("cw7task"), Kind::Task},
        {QStringLiteral("cw7email"), Kind::EmailTemplate}, {QStringLiteral("cw7call"), Kind::Call},
        {QStringLiteral("cw7chat"), Kind::Chat},        {QStringLiteral("cw7document"), Kind::Document},
        {QStringLiteral("cw7fax"), Kind::Fax},          {QStringLiteral("cw7backup"), Kind::Backup},
    };
    // A folder handed over as "…/Backup.cw7backup/" has its extension all the same.
    return kinds.value(QFileInfo(QDir::cleanPath(path)).suffix(), Kind::Unknown);
}

void OpenedDocuments::open(const QStringList &paths, const std::function<void()> &beforeImport)
{
    QHash<Kind, QStringList> batches;
    for (const QString &path : paths) {
        const Kind kind = kindOfPath(path);
        const Opener opener = openers().value(kind);
        if (opener.one)
            opener.one(path);
        else if (opener.batch)
            batches[kind].append(path);
    }
    // This list fixes the import order, since a QHash has none. A new kind with a batch opener
    // must be added here too, or its paths are gathered and never opened.
    for (const Kind kind : {Kind::Calendar, Kind::VCard}) {
        const QStringList batch = batches.value(kind);
        if (batch.isEmpty())
            continue;
        // Runs once per import, not once per call: a.vcf, b.ics, c.vcf gives beforeImport, tasks
        // [b.ics], beforeImport, contacts [a.vcf, c.vcf]. The test is needed because calling an
        // empty std::function throws.
        if (beforeImport)
            beforeImport();
        openers().value(kind).batch(batch);
    }
}

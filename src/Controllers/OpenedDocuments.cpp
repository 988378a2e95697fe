#include "Controllers/OpenedDocuments.h"

#include "Platform/ClassRegistry.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKChat.h"
#include "QuillComKit/Classes/QCMKDocument.h"
#include "QuillComKit/Classes/QCMKFax.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <memory>

namespace {

template <class Kind>
std::shared_ptr<QCMKRecord> readRecord(const QString &path)
{
    Expected<std::unique_ptr<Kind>> record = QCMKRecord::fromFile<Kind>(path);
    if (!record)
        return nullptr; // the record class has logged why
    return std::shared_ptr<QCMKRecord>(std::move(record.value()));
}

} // namespace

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

void OpenedDocuments::importContacts(const QStringList &paths)
{
    ClassRegistry::invoke(QStringLiteral("QABAddressBookController"), "importContactsWithFilenames", {QVariant(paths)});
}

void OpenedDocuments::importTasks(const QStringList &paths)
{
    ClassRegistry::invoke(QStringLiteral("QABTaskImportController"), "importTasksWithFilenames", {QVariant(paths)});
}

void OpenedDocuments::openTask(const QString &path)
{
    QString taskId = QFileInfo(path).fileName();
    taskId.remove(QStringLiteral(".cw7task"));
    auto *store = ClassRegistry::invoke(QStringLiteral("QABTaskLocalModel"), "todoManager").value<QObject *>();
    const QVariant task = ClassRegistry::invoke(store, "findTodoWithId", {taskId});
    if (task.isValid() && !task.isNull())
        ClassRegistry::invoke(QStringLiteral("QABTaskWindowController"), "openInSeparateWindowWithTask", {task});
}

void OpenedDocuments::addEmailTemplate(const QString &path)
{
    ClassRegistry::invoke(QStringLiteral("QABAddressBookMailTemplates"), "addTemplateWithFilename", {path});
}

void OpenedDocuments::openRecord(const QString &path, Kind kind)
{
    std::shared_ptr<QCMKRecord> record;
    switch (kind) {
    case Kind::Call:
        record = readRecord<QCMKCall>(path);
        break;
    case Kind::Chat:
        record = readRecord<QCMKChat>(path);
        break;
    case Kind::Document:
        record = readRecord<QCMKDocument>(path);
        break;
    case Kind::Fax:
        record = readRecord<QCMKFax>(path);
        break;
    default:
        break;
    }
    if (record) {
        ClassRegistry::invoke(QStringLiteral("QABComCenterWindowController"), "openInSeparateWindow",
                              {QVariant(QVariantList{QVariant::fromValue(record)})});
    }
}

void OpenedDocuments::restoreBackup(const QString &path)
{
    ClassRegistry::invoke(QStringLiteral("QABDBBackupController"), "restoreDBFromFile", {path});
}

/*
 * Keeps the attachment lists in one nested map: kind, then owner's unique id, then category key,
 * then a list of strings. The constructor fills the map from the property list, and the public
 * methods turn a contact or task into a kind and an id before handing over to four private methods
 * shared by both kinds. Changes stay in memory until save() is called, so a caller that wants them
 * kept has to follow them with it. A flag set while reading decides whether save() may write at
 * all.
 */
#include "Modules/FileAttachment/QABAttachmentModel.h"

#include "Contracts/ClassNames.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/ProfileMove.h"
#include "Platform/PropertyList.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include <QFileInfo>

CW_REGISTER_SHARED_CLASS(QABAttachmentModel, AttachmentModel);

namespace {

// These two strings are the top-level keys in the file as well as in the map. Changing one would
// leave the entries already stored under it unreachable.
const QString ContactsAttachments = QStringLiteral("ContactsAttachments");
const QString TasksAttachments = QStringLiteral("TasksAttachments");

QString contactKey(const QCKPersonPtr &person)
{
    return person ? person->uniqueId() : QString();
}

QString taskKey(const QVKCalendarTodoPtr &task)
{
    return task ? task->uid() : QString();
}

// The owner's list: under the current key, else the first list under another key, so that an
// entry written in another language still shows. Writing uses the current key only.
QStringList listOfEntry(const QVariantMap &entry)
{
    const QString key = QABAttachmentModel::categoryKey();
    // A list under the current key wins even when it is empty. An owner whose last file was
    // removed therefore shows nothing, instead of falling back to a list under another key.
    if (entry.contains(key))
        return entry.value(key).toStringList();
    for (auto it = entry.cbegin(); it != entry.cend(); ++it) {
        if (it.value().typeId() == QMetaType::QVariantList)
            return it.value().toStringList();
    }
    return {};
}

// Files attached from the profile before it moved are found at their new places.
QVariantMap withMovedProfilePaths(QVariantMap kinds)
{
    // toMap() and toList() return copies, so each level is taken out, changed and assigned back to
    // the variant it came from. Without those assignments the new paths would be lost. Values of
    // an unexpected type are passed over and stay as they were read.
    for (QVariant &owners : kinds) {
        if (owners.typeId() != QMetaType::QVariantMap)
            continue;
        QVariantMap byOwner = owners.toMap();
        for (QVariant &entry : byOwner) {
            if (entry.typeId() != QMetaType::QVariantMap)
                continue;
            QVariantMap lists = entry.toMap();
            for (QVariant &list : lists) {
                if (list.typeId() != QMetaType::QVariantList)
                    continue;
                QVariantList files = list.toList();
                for (QVariant &file : files) {
                    if (file.typeId() == QMetaType::QString)
                        file = ProfileMove::newPlace(file.toString());
                }
                list = files;
            }
            entry = lists;
        }
        owners = byOwner;
    }
    return kinds;
}

} // namespace

QABAttachmentModel *QABAttachmentModel::sharedInstance()
{
    // Made at the first call and not deleted here, so nothing is written on its behalf when the
    // program ends.
    static QABAttachmentModel *instance = new QABAttachmentModel(defaultPath());
    return instance;
}

QString QABAttachmentModel::defaultPath()
{
    return Paths::dataFile(QStringLiteral("AttachedPathes.plist"));
}

QString QABAttachmentModel::categoryKey()
{
    return Strings::localized("CW7Strings", QStringLiteral("All Attachments"));
}

QABAttachmentModel::QABAttachmentModel(const QString &path, QObject *parent)
    : QObject(parent), m_path(path)
{
    // With no file yet, both kinds start as empty maps, because the methods that change a list
    // ignore a kind that is not a map. The store still counts as readable, so the first save() may
    // create the file.
    if (!QFileInfo::exists(m_path)) {
        m_uidsToFilesPathes = {{ContactsAttachments, QVariantMap()}, {TasksAttachments, QVariantMap()}};
        return;
    }
    Expected<QVariantMap> read = PropertyList::readDictionary(m_path);
    if (!read) {
        // The map stays empty and save() will refuse to write, which keeps the unreadable file
        // from being replaced by an empty one.
        m_readable = false;
        Log::line(QStringLiteral("QABAttachmentModel : error : can't read AttachedPathes at path:%@ (%@)"), m_path,
                  read.error());
        return;
    }
    m_uidsToFilesPathes = withMovedProfilePaths(read.value());
}

QStringList QABAttachmentModel::attachedFiles(const QString &kind, const QString &owner) const
{
    // An unknown kind or owner gives an invalid variant at one of these steps, and the type test
    // below turns that into an empty list.
    const QVariant entry = m_uidsToFilesPathes.value(kind).toMap().value(owner);
    return entry.typeId() == QMetaType::QVariantMap ? listOfEntry(entry.toMap()) : QStringList();
}

void QABAttachmentModel::addAttachedFile(const QString &file, const QString &kind, const QString &owner)
{
    // A kind missing from the file keeps nothing, as an unreadable file does.
    if (m_uidsToFilesPathes.value(kind).typeId() != QMetaType::QVariantMap)
        return;
    // Taken out and put back, so that the lists change in place instead of being copied.
    QVariantMap owners = m_uidsToFilesPathes.take(kind).toMap();
    QVariantMap entry = owners.take(owner).toMap();
    const QString key = categoryKey();
    if (entry.contains(key)) {
        // Strings are compared exactly and new ones go to the end: adding b to [a, b] changes
        // nothing, adding c gives [a, b, c].
        QVariantList list = entry.take(key).toList();
        if (!list.contains(file))
            list.append(file);
        entry.insert(key, list);
    } else {
        entry = {{key, QVariantList{file}}};
    }
    owners.insert(owner, entry);
    m_uidsToFilesPathes.insert(kind, owners);
}

void QABAttachmentModel::removeAttachedFile(const QString &file, const QString &kind, const QString &owner)
{
    if (m_uidsToFilesPathes.value(kind).typeId() != QMetaType::QVariantMap)
        return;
    QVariantMap owners = m_uidsToFilesPathes.take(kind).toMap();
    const QString key = categoryKey();
    // Looked up before anything is taken out, so that removing a file from an owner without a list
    // under this key does not create an entry for it.
    if (owners.value(owner).toMap().contains(key)) {
        QVariantMap entry = owners.take(owner).toMap();
        QVariantList list = entry.take(key).toList();
        // The list is put back even when this empties it, and the key stays in the entry.
        list.removeAll(file);
        entry.insert(key, list);
        owners.insert(owner, entry);
    }
    m_uidsToFilesPathes.insert(kind, owners);
}

void QABAttachmentModel::clearAttachedFiles(const QString &kind, const QString &owner)
{
    if (m_uidsToFilesPathes.value(kind).typeId() != QMetaType::QVariantMap)
        return;
    QVariantMap owners = m_uidsToFilesPathes.take(kind).toMap();
    // Drops the whole entry, with the lists under every category key, while removeAttachedFile()
    // touches the current key's list only.
    owners.remove(owner);
    m_uidsToFilesPathes.insert(kind, owners);
}

QStringList QABAttachmentModel::attachedFilesForContact(const QCKPersonPtr &person)
{
    return attachedFiles(ContactsAttachments, contactKey(person));
}

QStringList QABAttachmentModel::attachedFilesForTask(const QVKCalendarTodoPtr &task)
{
    return attachedFiles(TasksAttachments, taskKey(task));
}

void QABAttachmentModel::addAttachedFileToContact(const QString &file, const QCKPersonPtr &person)
{
    // A null person would give an empty id, and the file would be stored under that. Reading needs
    // no such test, since an id that is not found just gives an empty list.
    if (person)
        addAttachedFile(file, ContactsAttachments, contactKey(person));
}

void QABAttachmentModel::addAttachedFileToTask(const QString &file, const QVKCalendarTodoPtr &task)
{
    if (task)
        addAttachedFile(file, TasksAttachments, taskKey(task));
}

void QABAttachmentModel::removeAttachedFileFromContact(const QString &file, const QCKPersonPtr &person)
{
    if (person)
        removeAttachedFile(file, ContactsAttachments, contactKey(person));
}

void QABAttachmentModel::removeAttachedFileFromTask(const QString &file, const QVKCalendarTodoPtr &task)
{
    if (task)
        removeAttachedFile(file, TasksAttachments, taskKey(task));
}

void QABAttachmentModel::clearAttachedFilesForContact(const QCKPersonPtr &person)
{
    if (person)
        clearAttachedFiles(ContactsAttachments, contactKey(person));
}

void QABAttachmentModel::clearAttachedFilesForTask(const QVKCalendarTodoPtr &task)
{
    if (task)
        clearAttachedFiles(TasksAttachments, taskKey(task));
}

Status QABAttachmentModel::save()
{
    // Both outcomes end in the same Status, so a store that could not be read is logged and
    // reported to the caller just like a failed write.
    Status written = m_readable ? PropertyList::writeFile(m_path, m_uidsToFilesPathes)
                                : Status::failure(QStringLiteral("%1 could not be read and is kept as it is").arg(m_path));
    if (!written)
        Log::line(QStringLiteral("QABAttachmentModel : error : can't save AttachedPathes to path:%@"), m_path);
    return written;
}

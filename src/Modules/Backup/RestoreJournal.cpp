#include "Modules/Backup/RestoreJournal.h"

#include "Platform/Paths.h"
#include "Platform/PropertyList.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString WorkKey = QStringLiteral("Work");
const QString CategoriesKey = QStringLiteral("Categories");
const QString ContactsKey = QStringLiteral("Contacts");
const QString MembersKey = QStringLiteral("Members");
const QString MassEditsKey = QStringLiteral("MassEdits");

// Only a folder a restore makes (BackupPackage::makePrivateFolderBeside) is acted on.
bool isRestoreFolder(const QString &work)
{
    const QFileInfo data(Paths::dataFolder());
    const QFileInfo folder(work);
    return folder.isAbsolute() && folder.absolutePath() == data.absolutePath()
        && folder.fileName().startsWith(u'.' + data.fileName() + QStringLiteral(".restore-")) && !work.contains(QStringLiteral("/../"));
}

} // namespace

QString RestoreJournal::path()
{
    return Paths::dataFile(QStringLiteral("Restore.unfinished"));
}

Expected<std::optional<RestoreJournal>> RestoreJournal::read()
{
    using Answer = Expected<std::optional<RestoreJournal>>;
    if (!QFileInfo::exists(path()) && !QFileInfo(path()).isSymLink())
        return std::optional<RestoreJournal>();
    const Expected<QVariantMap> file = PropertyList::readDictionary(path());
    if (!file)
        return Answer::failure(file.error());
    const QVariantMap map = file.value();
    const auto typed = [&map](const QString &key, QMetaType::Type type) { return map.value(key).metaType().id() == type; };
    if (!typed(WorkKey, QMetaType::QString) || !typed(CategoriesKey, QMetaType::Bool) || !typed(ContactsKey, QMetaType::Bool)
        || !typed(MembersKey, QMetaType::QVariantList) || !typed(MassEditsKey, QMetaType::Bool))
        return Answer::failure(QStringLiteral("%1 is not a restore's journal").arg(path()));
    RestoreJournal journal;
    journal.work = map.value(WorkKey).toString();
    journal.categories = map.value(CategoriesKey).toBool();
    journal.contacts = map.value(ContactsKey).toBool();
    journal.massEdits = map.value(MassEditsKey).toBool();
    for (const QVariant &member : map.value(MembersKey).toList()) {
        const QString name = member.toString();
        if (member.metaType().id() != QMetaType::QString || name.isEmpty() || name.contains(u'/') || name.startsWith(u'.'))
            return Answer::failure(QStringLiteral("%1 names a member that cannot be").arg(path()));
        journal.members.append(name);
    }
    if (!isRestoreFolder(journal.work))
        return Answer::failure(QStringLiteral("%1 names %2, which is not a restore's folder").arg(path(), journal.work));
    return std::optional<RestoreJournal>(journal);
}

Status RestoreJournal::write() const
{
    return PropertyList::writeFile(path(), QVariantMap{{WorkKey, work},
                                                       {CategoriesKey, categories},
                                                       {ContactsKey, contacts},
                                                       {MembersKey, QVariant(members)},
                                                       {MassEditsKey, massEdits}});
}

Status RestoreJournal::remove()
{
    QFile file(path());
    if (file.exists() && !file.remove())
        return Status::failure(QStringLiteral("cannot remove %1: %2").arg(path(), file.errorString()));
    return Status::success();
}

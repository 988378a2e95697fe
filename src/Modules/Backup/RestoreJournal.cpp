/*
 * Keeps the note that lets a later start undo a restore that stopped halfway, as one small file in
 * the data folder. The fields go out as one binary payload through an UnfinishedWork and come back
 * in the same order. Reading trusts nothing it finds: a payload of another shape, a member name
 * that is more than a plain name, or a work folder that does not look like a restore's own makes
 * the record be set aside instead of acted on.
 */
#include "Modules/Backup/RestoreJournal.h"

#include "Platform/Archive.h"
#include "Platform/Paths.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>

namespace {

const QString RestoreRecordName = QStringLiteral("Restore.unfinished");
const QByteArray RestoreRecordKind = QByteArrayLiteral("RestoreUnfinished");
constexpr quint32 RestoreRecordVersion = 1;
constexpr int RestoreFolderRandomLength = 6; // mkdtemp's, in the folder's name

UnfinishedWork restoreRecord()
{
    return UnfinishedWork(RestoreJournal::path(), RestoreRecordKind, RestoreRecordVersion);
}

// Only a folder a restore makes (BackupPackage::makePrivateFolderBeside) is acted on, as the
// resolved path of a real folder beside the data folder. One that is gone is named as written,
// for there is nothing left in it to act on.
Expected<QString> restoreFolder(const QString &work)
{
    const QFileInfo data(Paths::dataFolder());
    const QString prefix = u'.' + data.fileName() + QStringLiteral(".restore-");
    const QFileInfo folder(work);
    // The length must fit as well as the prefix. For a data folder "Data" the prefix is
    // ".Data.restore-", 14 characters, so only a name of 20 passes.
    if (!folder.fileName().startsWith(prefix) || folder.fileName().size() != prefix.size() + RestoreFolderRandomLength)
        return Expected<QString>::failure(QStringLiteral("%1 is not a restore's folder").arg(work));
    // exists() follows links, so a link to nothing looks gone too; isSymLink() keeps it from being
    // accepted here. Comparing the resolved parents still ties the missing folder to the data
    // folder's own parent.
    if (!folder.exists() && !folder.isSymLink() && folder.isAbsolute() && !work.split(u'/').contains(QStringLiteral(".."))
        && QFileInfo(folder.absolutePath()).canonicalFilePath() == QFileInfo(data.absolutePath()).canonicalFilePath())
        return work;
    return UnfinishedWork::realFolderIn(work, data.absolutePath());
}

} // namespace

QString RestoreJournal::path()
{
    return Paths::dataFile(RestoreRecordName);
}

RestoreJournal::Found RestoreJournal::read()
{
    const UnfinishedWork file = restoreRecord();
    const UnfinishedWork::Read read = file.read();
    if (!read.contents)
        return {std::nullopt, read.unusable};
    RestoreJournal journal;
    QDataStream in(read.contents->payload);
    in.setVersion(Archive::StreamVersion);
    in >> journal.work >> journal.categories >> journal.contacts >> journal.members >> journal.massEdits;
    // atEnd() catches what the stream status cannot: a payload with bytes left over after the five
    // fields.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return {std::nullopt, file.setAside(QStringLiteral("it is damaged"))};
    // Refusing a slash and a leading dot leaves plain visible names, so neither ".." nor a path
    // can lead out of the folder a name is joined to.
    for (const QString &name : std::as_const(journal.members)) {
        if (name.isEmpty() || name.contains(u'/') || name.startsWith(u'.'))
            return {std::nullopt, file.setAside(QStringLiteral("it names a member that cannot be"))};
    }
    const Expected<QString> work = restoreFolder(journal.work);
    if (!work)
        return {std::nullopt, file.setAside(work.error())};
    journal.work = work.value();
    return {journal, std::nullopt};
}

bool RestoreJournal::unusableRecordKept()
{
    return !QDir(Paths::dataFolder())
                .entryList({RestoreRecordName + QStringLiteral(".unreadable-*")}, QDir::AllEntries | QDir::System | QDir::Hidden)
                .isEmpty();
}

Status RestoreJournal::write() const
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(Archive::StreamVersion);
    // The order and types here must stay those of read(); a change to either needs a new
    // RestoreRecordVersion.
    out << work << categories << contacts << members << massEdits;
    return restoreRecord().write({}, payload);
}

Status RestoreJournal::remove()
{
    return restoreRecord().remove();
}

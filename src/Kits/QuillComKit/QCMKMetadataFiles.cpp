/*
 * Gives each record a property-list file whose path follows from its unique id and class alone, so
 * writing, removing and looking for a file agree without a list of files. createLackingFiles fills
 * the gaps and stores the resulting count in the user defaults; missingFiles later compares that
 * count with what the folder holds. Writing or removing a single file leaves the stored count as
 * it is.
 */
#include "Kits/QuillComKit/QCMKMetadataFiles.h"

#include "Platform/AtomicFile.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "QuillComKit/Classes/QCMKRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QCMKMetadataFiles::QCMKMetadataFiles(const QString &folderName, const QString &countKey)
    : m_folderName(folderName), m_countKey(countKey)
{
}

QString QCMKMetadataFiles::folder() const
{
    return Paths::communicationsMetadataFolder() + u'/' + m_folderName;
}

QString QCMKMetadataFiles::fileNameForUID(const QString &uniqueId)
{
    QString name;
    name.reserve(uniqueId.size());
    for (const QChar character : uniqueId) {
        // "%" is encoded too, or two ids could share a file: "a/b" gives "a%2Fb", so an id spelled
        // "a%2Fb" has to become "a%252Fb".
        if (character == u'/' || character == u'%' || character.unicode() < 0x20 || character.unicode() == 0x7f) {
            name += QStringLiteral("%%1").arg(character.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        } else {
            name += character;
        }
    }
    // "." and ".." name folders; an id made only of dots is encoded whole.
    if (!name.isEmpty() && name.count(u'.') == name.size())
        name.replace(u'.', QStringLiteral("%2E"));
    return name;
}

QString QCMKMetadataFiles::pathForRecord(const QCMKRecord &record) const
{
    return folder() + u'/' + fileNameForUID(record.uniqueId()) + u'.'
           + QCMKRecord::fileExtensionForClassName(record.className());
}

bool QCMKMetadataFiles::writeFile(const QCMKRecord &record) const
{
    if (record.uniqueId().isEmpty())
        return false;
    // A search cache, rebuilt by createLackingMetadataFiles: not synced, which would cost a disk
    // flush per record stored.
    const Expected<QByteArray> data = PropertyList::toData(record.dictionaryRepresentation());
    // A failed conversion skips the write and puts its own error in the status, so the log line
    // below covers both failures.
    const Status written = data ? AtomicFile::write(pathForRecord(record), data.value(), AtomicFile::Access::Private,
                                                    AtomicFile::Durability::Cache)
                                : Status::failure(data.error());
    if (!written)
        Log::line("QCMKRecordManager: the metadata file of record %@ cannot be written: %@", record.uniqueId(),
                  written.error());
    return written.ok();
}

void QCMKMetadataFiles::removeFile(const QCMKRecord &record) const
{
    if (!record.uniqueId().isEmpty())
        QFile::remove(pathForRecord(record));
}

unsigned QCMKMetadataFiles::missingFiles(qsizetype recordCount) const
{
    const QVariant recorded = UserDefaults::standardUserDefaults()->objectForKey(m_countKey);
    if (!recorded.isValid())
        return unsigned(recordCount);
    const qint64 present =
        QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size();
    const qint64 expected = UserDefaults::integerValue(recorded);
    // With 10 recorded and 7 present the answer is 3. With 12 present it is 0, since a negative
    // difference would wrap to a huge unsigned number.
    return present >= expected ? 0 : unsigned(expected - present);
}

void QCMKMetadataFiles::createLackingFiles(const QList<QCMKRecordPtr> &records) const
{
    if (const Status made = AtomicFile::makeFolder(folder()); !made)
        Log::line("QCMKRecordManager: %@", made.error());
    qint64 count = 0;
    for (const QCMKRecordPtr &record : records) {
        // An existing file counts as it is; its content is not compared with the record. A record
        // whose write fails is not counted, so missingFiles does not expect its file.
        if (QFileInfo::exists(pathForRecord(*record)) || writeFile(*record))
            ++count;
    }
    UserDefaults::standardUserDefaults()->setIntegerForKey(count, m_countKey);
}

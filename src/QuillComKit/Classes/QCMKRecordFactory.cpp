/*
 * Turns a kind name and a property dictionary into a record object of the matching class. Both
 * ways in, a record file and a binary stream, first settle the class name, then have the
 * dictionary checked by QCMKRecord and end in makeRecord, which itself checks no values. A failed
 * file read is reported through Expected, a failed stream read through a null pointer and the
 * stream's status.
 */
#include "QuillComKit/Classes/QCMKRecordFactory.h"

#include "Platform/Log.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKChat.h"
#include "QuillComKit/Classes/QCMKDocument.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "QuillComKit/Classes/QCMKFax.h"
#include "QuillComKit/Classes/QCMKMeeting.h"

#include <QFileInfo>

std::unique_ptr<QCMKRecord> QCMKRecordFactory::makeRecord(const QString &className, const QVariantMap &dictionary)
{
    if (className == QCMKCall::ClassName)
        return std::make_unique<QCMKCall>(dictionary);
    if (className == QCMKChat::ClassName)
        return std::make_unique<QCMKChat>(dictionary);
    if (className == QCMKDocument::ClassName)
        return std::make_unique<QCMKDocument>(dictionary);
    if (className == QCMKFax::ClassName)
        return std::make_unique<QCMKFax>(dictionary);
    if (className == QCMKMeeting::ClassName)
        return std::make_unique<QCMKMeeting>(dictionary);
    if (className == QCMKEmail::ClassName)
        return std::make_unique<QCMKEmail>(dictionary);
    if (className == QCMKRecord::ClassName)
        return std::make_unique<QCMKRecord>(dictionary);
    return nullptr;
}

Expected<std::unique_ptr<QCMKRecord>> QCMKRecordFactory::readFile(const QString &path)
{
    // suffix() is the part after the last dot: "a.b.cw7call" gives "cw7call", a name without a dot
    // gives an empty extension.
    const QString extension = QFileInfo(path).suffix();
    const QString className = QCMKRecord::classNameForFileExtension(extension);
    if (className.isEmpty()) {
        const QString reason = QStringLiteral("%1 is not a communication record: unknown record kind \"%2\"")
                                   .arg(path, extension);
        Log::line("QCMKRecordFactory: %@", reason);
        return Expected<std::unique_ptr<QCMKRecord>>::failure(reason);
    }
    Expected<QVariantMap> dictionary = QCMKRecord::contentsOfFile(path, className);
    if (!dictionary)
        return Expected<std::unique_ptr<QCMKRecord>>::failure(dictionary.error());
    // makeRecord has to know each name classNameForFileExtension can return; one it lacked would
    // arrive here as a success holding null.
    return Expected<std::unique_ptr<QCMKRecord>>(makeRecord(className, dictionary.value()));
}

std::unique_ptr<QCMKRecord> QCMKRecordFactory::decode(QDataStream &in)
{
    QString className;
    QVariantMap dictionary;
    in >> className >> dictionary;
    // A stream that ended early or was already in error keeps its own status, so the caller can
    // tell it from refused contents.
    if (in.status() != QDataStream::Ok)
        return nullptr;
    std::unique_ptr<QCMKRecord> record =
        QCMKRecord::checkValues(dictionary) ? makeRecord(className, dictionary) : nullptr;
    if (!record)
        in.setStatus(QDataStream::ReadCorruptData);
    return record;
}

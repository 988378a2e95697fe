#pragma once

#include "Platform/Expected.h"
#include "QuillComKit/Classes/QCMKRecord.h"

#include <QDataStream>
#include <QString>
#include <QVariantMap>

#include <memory>

// Records whose kind is known only by name: from a record file's extension, a class name or an
// archive.
class QCMKRecordFactory
{
public:
    // A record of the class named (one of the six kinds or "QCMKRecord") over the dictionary;
    // nullptr for any other name.
    static std::unique_ptr<QCMKRecord> makeRecord(const QString &className, const QVariantMap &dictionary);

    // Reads a record file as the kind its extension names ("cw7call" …); an unknown extension is
    // an error, as is everything QCMKRecord::fromFile refuses.
    static Expected<std::unique_ptr<QCMKRecord>> readFile(const QString &path);

    // Reads what QCMKRecord::encodeWithCoder wrote; nullptr, and the stream marked corrupt, for
    // an unknown class or a value of the wrong type.
    static std::unique_ptr<QCMKRecord> decode(QDataStream &in);
};

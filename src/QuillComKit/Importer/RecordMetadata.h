#pragma once

#include <QString>
#include <QVariantMap>

class QCMKRecord;

// The search attributes of communication records: the importer reads call, chat, document and
// fax records (by content type) and fills their attributes, all values read through the kind so
// that derived values apply. Each call works on its own objects only.
class RecordMetadata
{
public:
    // Reads the file as the record kind of `contentType` and fills its attributes. False, with a
    // line on the standard output, for any other content type; false for a file that is not a
    // record of that kind (the record classes log why).
    static bool getMetadataForFile(QVariantMap &attributes, const QString &contentType, const QString &path);

    // The attributes every record has; false only without a record. Person names come from the
    // address book, "Unknown" when none is found.
    static bool fillQCMKRecordMetadata(QVariantMap &attributes, const QCMKRecord *record);
};

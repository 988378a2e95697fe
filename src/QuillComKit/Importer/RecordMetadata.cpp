/*
 * Reads a record file as the kind its content type names and translates the record's properties
 * into search attributes. importRecord runs the same path for each kind: load the record, fill the
 * shared attributes, then those of the kind. Plain values are copied when present, numeric codes
 * become localized labels, and related people become names from the address book. The attribute
 * map is the caller's and is added to, never cleared.
 */
#include "QuillComKit/Importer/RecordMetadata.h"

#include "Platform/Log.h"
#include "Platform/Strings.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKChat.h"
#include "QuillComKit/Classes/QCMKDocument.h"
#include "QuillComKit/Classes/QCMKFax.h"
#include "QuillComKit/Importer/AddressBookPeople.h"

#include <cstdio>
#include <memory>

namespace {

// The desktop search's standard attributes; the others are the importer's own.
const QString ItemIdentifier = QStringLiteral("kMDItemIdentifier");
const QString ItemDisplayName = QStringLiteral("kMDItemDisplayName");
const QString ItemContentCreationDate = QStringLiteral("kMDItemContentCreationDate");
const QString ItemContentModificationDate = QStringLiteral("kMDItemContentModificationDate");
const QString ItemComment = QStringLiteral("kMDItemComment");
const QString ItemContactKeywords = QStringLiteral("kMDItemContactKeywords");
const QString ItemPhoneNumbers = QStringLiteral("kMDItemPhoneNumbers");
const QString ItemDurationSeconds = QStringLiteral("kMDItemDurationSeconds");
const QString ItemTitle = QStringLiteral("kMDItemTitle");

QString localized(const char *key)
{
    return Strings::localized(kQCMKStringsTable, QString::fromLatin1(key));
}

// Copies the record's value for `key` to `attribute` when the record answers one.
void copyWhenPresent(QVariantMap &attributes, const QString &attribute, const QCMKRecord &record, const QString &key)
{
    // An invalid value means the record has no answer; the attribute is then left out instead of
    // being stored empty.
    const QVariant value = record.valueForProperty(key);
    if (value.isValid())
        attributes.insert(attribute, value);
}

// The text of the label a number selects: `labels[n]` for 1 and 2, `labels[0]` for anything else.
QString numberLabel(const QCMKRecord &record, const QString &key, const char *const (&labels)[3])
{
    // A missing or non-numeric value converts to 0 and so takes the first label. With the call
    // device types, 2 gives "Bluetooth" and 7 gives "Phone".
    const qint64 n = record.valueForProperty(key).toLongLong();
    return localized(labels[n == 1 || n == 2 ? n : 0]);
}

// Collects display names in the order of the ids. Ids that are no address-book persons, fail to be
// looked up, are not found or have no name are passed over, so the result can be shorter than the
// input or empty; repeated ids give repeated names.
QStringList personNames(const QVariantList &uniqueIds)
{
    QStringList names;
    std::unique_ptr<AddressBookPeople> book;
    for (const QVariant &item : uniqueIds) {
        const QString uniqueId = item.toString();
        if (!uniqueId.contains(QLatin1String("ABPerson")))
            continue;
        // The database is opened at the first id that needs it and then kept for the rest of the
        // list, so a record without address-book people never touches it.
        if (!book)
            book = std::make_unique<AddressBookPeople>();
        const Expected<std::optional<AddressBookPerson>> person = book->personWithUniqueId(uniqueId);
        // A failed look-up costs that one name: it is logged and the record is still indexed with
        // the others.
        if (!person) {
            Log::line("CardwellCommunicationImporter: fillQCMKRecordMetadata() an exception was raised(%@, %@), but "
                      "catched!",
                      QStringLiteral("AddressBookLookupFailure"), person.error());
            continue;
        }
        if (!person.value())
            continue;
        const QString name = person.value()->displayName();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

void fillCallMetadata(QVariantMap &attributes, const QCMKCall &call)
{
    static const char *const deviceTypes[3] = {"Phone", "Fax/Modem", "Bluetooth"};
    // Inserted without a presence check, unlike the copied values below: a call without a device
    // type is indexed as "Phone".
    attributes.insert(QStringLiteral("kQCMKCallDeviceTypeProperty"),
                      numberLabel(call, kQCMKCallDeviceTypeProperty, deviceTypes));
    copyWhenPresent(attributes, ItemPhoneNumbers, call, kQCMKCallPhoneNumberProperty);
    copyWhenPresent(attributes, QStringLiteral("kQCMKCallModeProperty"), call, kQCMKCallModeProperty);
    copyWhenPresent(attributes, ItemDurationSeconds, call, kQCMKCallDurationProperty);
    copyWhenPresent(attributes, QStringLiteral("kQCMKCallStartCommunicationDateProperty"), call,
                    kQCMKCallStartCommunicationDateProperty);
    copyWhenPresent(attributes, QStringLiteral("kQCMKCallEndCommunicationDateProperty"), call,
                    kQCMKCallEndCommunicationDateProperty);
    copyWhenPresent(attributes, QStringLiteral("kQCMKCallDeviceNameProperty"), call, kQCMKCallDeviceNameProperty);
}

void fillChatMetadata(QVariantMap &attributes, const QCMKChat &chat)
{
    // The position in the table is the stored number, so the order of the labels must not change.
    static const char *const chatTypes[3] = {"Text", "Audio", "Video"};
    attributes.insert(QStringLiteral("kQCMKChatTypeProperty"), numberLabel(chat, kQCMKChatTypeProperty, chatTypes));
    copyWhenPresent(attributes, ItemDurationSeconds, chat, kQCMKChatDurationProperty);
}

void fillDocumentMetadata(QVariantMap &attributes, const QCMKDocument &document)
{
    copyWhenPresent(attributes, ItemTitle, document, kQCMKDocumentTitleProperty);
    copyWhenPresent(attributes, QStringLiteral("kQCMKDocumentSendingDateProperty"), document,
                    kQCMKDocumentSendingDateProperty);
    copyWhenPresent(attributes, QStringLiteral("kQCMKDocumentReceptionDateProperty"), document,
                    kQCMKDocumentReceptionDateProperty);
    copyWhenPresent(attributes, QStringLiteral("kQCMKDocumentSendingLocationProperty"), document,
                    kQCMKDocumentSendingLocationProperty);
    const QVariant recipients = document.valueForProperty(kQCMKDocumentRecipientsProperty);
    // The recipients are a map and the attribute a plain list: the values are taken in the order
    // of their keys, and the keys are dropped.
    if (recipients.isValid())
        attributes.insert(QStringLiteral("kQCMKDocumentRecipientsProperty"), QVariantList(recipients.toMap().values()));
    copyWhenPresent(attributes, QStringLiteral("kQCMKDocumentFilePathesProperty"), document,
                    kQCMKDocumentFilePathesProperty);
}

void fillFaxMetadata(QVariantMap &attributes, const QCMKFax &fax)
{
    static const char *const deviceTypes[3] = {"Dedicated Fax", "Modem/Fax", "Cellular Phone"};
    // A fax is also a document, so title, dates, location, recipients and files come from the
    // document step, read through the fax object; the lines below add what a fax has besides.
    fillDocumentMetadata(attributes, fax);
    copyWhenPresent(attributes, ItemPhoneNumbers, fax, kQCMKFaxPhoneNumberProperty);
    copyWhenPresent(attributes, QStringLiteral("kQCMKFaxSendingPhoneNumberProperty"), fax,
                    kQCMKFaxSendingPhoneNumberProperty);
    copyWhenPresent(attributes, QStringLiteral("kQCMKFaxReceptionPhoneNumberProperty"), fax,
                    kQCMKFaxReceptionPhoneNumberProperty);
    attributes.insert(QStringLiteral("kQCMKFaxDeviceTypeProperty"), numberLabel(fax, kQCMKFaxDeviceTypeProperty, deviceTypes));
    copyWhenPresent(attributes, QStringLiteral("kQCMKFaxDeviceNameProperty"), fax, kQCMKFaxDeviceNameProperty);
}

// Loads the file as Kind and fills both groups of attributes. The function passed as fillKind must
// accept a Kind or a base of it. When loading fails, the attributes stay untouched.
template <class Kind, class FillKind>
bool importRecord(QVariantMap &attributes, const QString &path, FillKind fillKind)
{
    const Expected<std::unique_ptr<Kind>> record = QCMKRecord::fromFile<Kind>(path);
    if (!record)
        return false;
    // The shared step and the kind's step write different attribute names, so neither overwrites
    // the other.
    RecordMetadata::fillQCMKRecordMetadata(attributes, record.value().get());
    fillKind(attributes, *record.value());
    return true;
}

} // namespace

bool RecordMetadata::getMetadataForFile(QVariantMap &attributes, const QString &contentType, const QString &path)
{
    // Content types are compared exactly, including case. Each branch ties one type to its record
    // class and fill function; a new kind needs all three here.
    if (contentType == QLatin1String("com.cobalt-wren.cw7call"))
        return importRecord<QCMKCall>(attributes, path, fillCallMetadata);
    if (contentType == QLatin1String("com.cobalt-wren.cw7chat"))
        return importRecord<QCMKChat>(attributes, path, fillChatMetadata);
    if (contentType == QLatin1String("com.cobalt-wren.cw7document"))
        return importRecord<QCMKDocument>(attributes, path, fillDocumentMetadata);
    if (contentType == QLatin1String("com.cobalt-wren.cw7fax"))
        return importRecord<QCMKFax>(attributes, path, fillFaxMetadata);
    std::printf("Cardwell Communication mdImporter: can not get metadata for file:%s , UTI:%s\n",
                path.toUtf8().constData(), contentType.toUtf8().constData());
    // Flushed at once so that the line is not held in the buffer of a long-running host process.
    std::fflush(stdout);
    return false;
}

bool RecordMetadata::fillQCMKRecordMetadata(QVariantMap &attributes, const QCMKRecord *record)
{
    if (!record)
        return false;
    copyWhenPresent(attributes, ItemIdentifier, *record, kQCMKUIDProperty);
    copyWhenPresent(attributes, ItemDisplayName, *record, kQCMKSubjectProperty);
    copyWhenPresent(attributes, ItemContentCreationDate, *record, kQCMKCreationDateProperty);
    copyWhenPresent(attributes, ItemContentModificationDate, *record, kQCMKModificationDateProperty);
    copyWhenPresent(attributes, QStringLiteral("kQCMKDateProperty"), *record, kQCMKDateProperty);
    // Read as a floating-point number, so 0.5 also counts as outgoing. A record without a
    // direction gives 0 and is labelled "In".
    const bool outgoing = record->valueForProperty(kQCMKDirectionProperty).toDouble() != 0;
    attributes.insert(QStringLiteral("kQCMKDirectionProperty"), localized(outgoing ? "Out" : "In"));
    copyWhenPresent(attributes, ItemComment, *record, kQCMKCommentProperty);
    const QVariant people = record->valueForProperty(kQCMKRelatedPeopleProperty);
    // Without the property no keywords are written at all; "Unknown" stands for a list that is
    // present but yields no name, even an empty one.
    if (people.isValid()) {
        const QStringList names = personNames(people.toList());
        attributes.insert(ItemContactKeywords, names.isEmpty() ? QStringList{localized("Unknown")} : names);
    }
    return true;
}

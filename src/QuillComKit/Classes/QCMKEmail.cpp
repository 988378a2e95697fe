/*
 * Gives an e-mail its direction-dependent answers and its three ways of being made. The main date
 * and the related people are looked up under other keys on each read, so changing the direction
 * changes both answers at once. Writing the related people is therefore undone and refused, while
 * other keys take the base class's path. Each constructor also makes the e-mail keys searchable.
 */
#include "QuillComKit/Classes/QCMKEmail.h"

#include "Platform/Strings.h"

namespace {

const QString RelatedPeopleRefusal = QStringLiteral(
    "trying to set related people (property:kQCMKRelatedPeopleProperty) to a QCMKEmail manually. This has no "
    "sense. Related people are automatically set when you set the kQCMKEmailSenderProperty or "
    "kQCMKEmailRecipientsProperty depending of the direction of the mail...");

} // namespace

QCMKEmail::QCMKEmail()
{
    registerKind();
    // Stored without a modification stamp, so a new e-mail does not count as changed. An e-mail
    // made from a dictionary has just the format numbers found there.
    storeInitialValue(kQCMKEmailHtmlFormatProperty, InitialFormat);
    storeInitialValue(kQCMKEmailTextFormatProperty, InitialFormat);
}

QCMKEmail::QCMKEmail(const QVariantMap &dictionary)
    : QCMKRecord(dictionary)
{
    registerKind();
}

// The empty tag tells this private constructor apart; asMailAppEmail goes through it after
// refusing an empty id.
QCMKEmail::QCMKEmail(MailAppTag, const QString &uniqueId)
    : QCMKRecord(uniqueId)
{
    registerKind();
}

std::unique_ptr<QCMKEmail> QCMKEmail::asMailAppEmail(const QString &uniqueId)
{
    if (uniqueId.isEmpty())
        return nullptr;
    // std::make_unique could not reach the private constructor, hence the plain new.
    return std::unique_ptr<QCMKEmail>(new QCMKEmail(MailAppTag{}, uniqueId));
}

void QCMKEmail::registerKind()
{
    static const bool registered =
        (addPropertiesToRecursiveFlatString({kQCMKEmailReceptionDateProperty, kQCMKEmailSendingDateProperty,
                                             kQCMKEmailTitleProperty, kQCMKEmailRecipientsNamesProperty,
                                             kQCMKEmailSenderNameProperty, kQCMKEmailSenderProperty,
                                             kQCMKEmailRecipientsProperty, kQCMKEmailCcProperty,
                                             kQCMKEmailBccProperty}),
         true);
    Q_UNUSED(registered);
}

QVariant QCMKEmail::valueForProperty(const QString &key) const
{
    // No fallback to the stored main date: a new incoming e-mail answers none until it has a
    // reception date, although the base constructor stored a date.
    if (key == kQCMKDateProperty)
        return storedValue(isOutgoing() ? kQCMKEmailSendingDateProperty : kQCMKEmailReceptionDateProperty);
    if (key == kQCMKRelatedPeopleProperty)
        return storedValue(isOutgoing() ? kQCMKEmailRecipientsProperty : kQCMKEmailSenderProperty);
    return QCMKRecord::valueForProperty(key);
}

Status QCMKEmail::setValueForProperty(const QVariant &value, const QString &key)
{
    // The base class judges the value first, so a value it refuses returns its own error. An
    // accepted one is stored and then taken out again, which also drops related people stored
    // earlier.
    const Status stored = QCMKRecord::setValueForProperty(value, key);
    if (!stored || key != kQCMKRelatedPeopleProperty)
        return stored;
    removeValueForProperty(key);
    return refuse(RelatedPeopleRefusal);
}

QVariant QCMKEmail::builtSummary() const
{
    return textOr(kQCMKSubjectProperty, "No Subject");
}

Status QCMKEmail::saveAsTemplateToPath(const QString &path)
{
    // The mark stays on this e-mail after the call, even when writing the file fails.
    if (const Status marked = setValueForProperty(qint64(1), kQCMKEmailEditionModeProperty); !marked)
        return marked;
    return PropertyList::writeFile(path, dictionaryRepresentation());
}

QString QCMKEmailLocalizedPropertyOrLabel(const QString &key)
{
    return Strings::localized(kQCMKStringsTable, key);
}

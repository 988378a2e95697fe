/*
 * Holds the strings under which a record's values are stored, and the placeholder texts of e-mail
 * templates, as compile-time Latin-1 constants. Code passes a property key to valueForProperty of
 * a record, and the search importer copies the answer to an attribute with a name of its own. Keys
 * without a kind prefix are the ones shared between kinds; DOCUMENT, FAX, CALL, CHAT, MEETING and
 * EMAIL start the others. Since the strings are the file format, a constant may be renamed but its
 * text must stay.
 */
#pragma once

#include <QLatin1String>

// Property keys of communication records. The strings are stored in record files and bind every
// reader and writer of them alike.
inline constexpr QLatin1String kQCMKUIDProperty("UID");
inline constexpr QLatin1String kQCMKCreationDateProperty("CREATION-DATE");
inline constexpr QLatin1String kQCMKModificationDateProperty("MODIFICATION-DATE");
// Constant and stored text differ here, so a search for "DATE" in a record file must look for
// "MAIN-DATE".
inline constexpr QLatin1String kQCMKDateProperty("MAIN-DATE");
inline constexpr QLatin1String kQCMKFormatVersionProperty("FORMAT-VERSION");
inline constexpr QLatin1String kQCMKFileExtensionProperty("FILE-EXTENSION");
inline constexpr QLatin1String kQCMKRepresentedFilePathProperty("REPRESENTED-FILE-PATH");
// The importer reads this as a list of ids and looks up those that contain "ABPerson" in the
// address book.
inline constexpr QLatin1String kQCMKRelatedPeopleProperty("RELATED-PEOPLE");
inline constexpr QLatin1String kQCMKCommentProperty("COMMENT");
inline constexpr QLatin1String kQCMKSummaryProperty("SUMMARY");
// Read as a number by the importer: zero or no value means "In", a value other than zero means
// "Out".
inline constexpr QLatin1String kQCMKDirectionProperty("DIRECTION");
// A separate key from the CALL, CHAT and MEETING durations below; a value stored under one is not
// found under another by its text.
inline constexpr QLatin1String kQCMKDurationProperty("DURATION");
inline constexpr QLatin1String kQCMKSubjectProperty("SUBJECT");

inline constexpr QLatin1String kQCMKDocumentRegisteredProperty("DOCUMENT-REGISTERED");
inline constexpr QLatin1String kQCMKDocumentPrivacyProperty("DOCUMENT-PRIVACY");
inline constexpr QLatin1String kQCMKDocumentRevisionProperty("DOCUMENT-REVISION");
// The spelling "FILEPATHES" is part of the stored format; correcting it would leave the value in
// existing files unread.
inline constexpr QLatin1String kQCMKDocumentFilePathesProperty("DOCUMENT-FILEPATHES");
// The value is a map; the importer indexes its values and drops its keys.
inline constexpr QLatin1String kQCMKDocumentRecipientsProperty("DOCUMENT-RECIPIENTS");
inline constexpr QLatin1String kQCMKDocumentSendingLocationProperty("DOCUMENT-SENDING-LOCATION");
inline constexpr QLatin1String kQCMKDocumentReceptionDateProperty("DOCUMENT-RECEPTION-DATE");
inline constexpr QLatin1String kQCMKDocumentSendingDateProperty("DOCUMENT-SENDING-DATE");
inline constexpr QLatin1String kQCMKDocumentTitleProperty("DOCUMENT-TITLE");

// The importer labels 1 as "Modem/Fax", 2 as "Cellular Phone" and other numbers, or none, as
// "Dedicated Fax".
inline constexpr QLatin1String kQCMKFaxDeviceTypeProperty("FAX-DEVICE-TYPE");
inline constexpr QLatin1String kQCMKFaxDeviceNameProperty("FAX-DEVICE-NAME");
inline constexpr QLatin1String kQCMKFaxReceptionPhoneNumberProperty("FAX-RECEPTION-PHONE-NUMBER");
inline constexpr QLatin1String kQCMKFaxSendingPhoneNumberProperty("FAX-SENDING-PHONE-NUMBER");
// Indexed as the item's phone number, while the sending and reception numbers go to attributes of
// their own.
inline constexpr QLatin1String kQCMKFaxPhoneNumberProperty("FAX-MAIN-PHONE-NUMBER");

inline constexpr QLatin1String kQCMKCallIsInternationalizedProperty("CALL-IS-INTERNATIONALIZED");
inline constexpr QLatin1String kQCMKCallDeviceNameProperty("CALL-DEVICE-NAME");
inline constexpr QLatin1String kQCMKCallEndCommunicationDateProperty("CALL-ENDCOM-DATE");
inline constexpr QLatin1String kQCMKCallStartCommunicationDateProperty("CALL-STARTCOM-DATE");
// Indexed as kMDItemDurationSeconds, so the value has to be in seconds; the same holds for the
// chat duration.
inline constexpr QLatin1String kQCMKCallDurationProperty("CALL-DURATION");
inline constexpr QLatin1String kQCMKCallModeProperty("CALL-MODE");
inline constexpr QLatin1String kQCMKCallPhoneNumberProperty("CALL-PHONE-NUMBER");
// The importer labels 1 as "Fax/Modem", 2 as "Bluetooth" and other numbers, or none, as "Phone".
// The order differs from the fax device types, so the two numberings must not be mixed.
inline constexpr QLatin1String kQCMKCallDeviceTypeProperty("CALL-DEVICE-TYPE");

inline constexpr QLatin1String kQCMKChatLogFilesProperty("CHAT-LOG-FILES");
// The importer labels 1 as "Audio", 2 as "Video" and other numbers, or none, as "Text".
inline constexpr QLatin1String kQCMKChatTypeProperty("CHAT-TYPE");
inline constexpr QLatin1String kQCMKChatDurationProperty("CHAT-DURATION");

inline constexpr QLatin1String kQCMKMeetingDurationProperty("MEETING-DURATION");
inline constexpr QLatin1String kQCMKMeetingLocationProperty("MEETING-LOCATION");

inline constexpr QLatin1String kQCMKEmailInvitStatusProperty("EMAIL-INVIT-STATUS");
inline constexpr QLatin1String kQCMKEmailEditionTextModeProperty("EMAIL-TEXT-EDITION");
inline constexpr QLatin1String kQCMKEmailEditionModeProperty("EMAIL-EDITION");
inline constexpr QLatin1String kQCMKEmailSendModeProperty("EMAIL-MODE");
inline constexpr QLatin1String kQCMKEmailHtmlFormatProperty("EMAIL-FORMAT-HTML");
inline constexpr QLatin1String kQCMKEmailTextFormatProperty("EMAIL-FORMAT-TEXT");
inline constexpr QLatin1String kQCMKEmailHtmlBodyProperty("EMAIL-BODY-HTML");
inline constexpr QLatin1String kQCMKEmailTextBodyProperty("EMAIL-BODY-TEXT");
inline constexpr QLatin1String kQCMKEmailFilesProperty("EMAIL-ATTACHMENT");
inline constexpr QLatin1String kQCMKEmailBccProperty("EMAIL-BCC");
inline constexpr QLatin1String kQCMKEmailCcProperty("EMAIL-CC");
// Recipients are stored under "EMAIL-TO" and their names under "EMAIL-TO-NAMES", so a match by
// prefix alone would confuse the two.
inline constexpr QLatin1String kQCMKEmailRecipientsProperty("EMAIL-TO");
inline constexpr QLatin1String kQCMKEmailSenderProperty("EMAIL-SENDER");
inline constexpr QLatin1String kQCMKEmailSenderNameProperty("EMAIL-SENDER-NAME");
inline constexpr QLatin1String kQCMKEmailRecipientsNamesProperty("EMAIL-TO-NAMES");
inline constexpr QLatin1String kQCMKEmailTitleProperty("EMAIL-TITLE");
inline constexpr QLatin1String kQCMKEmailSendingDateProperty("EMAIL-SENDING-DATE");
inline constexpr QLatin1String kQCMKEmailReceptionDateProperty("EMAIL-RECEPTION-DATE");
inline constexpr QLatin1String kQCMKEmailMailboxPathProperty("EMAIL-APPLE-MAILBOX-PATH");
inline constexpr QLatin1String kQCMKEmailAccountPathProperty("EMAIL-APPLE-ACCOUNT-PATH");

// Placeholders that e-mail templates carry in their bodies and titles, replaced by a contact's
// values when a message is made from the template.
inline constexpr QLatin1String kQCMKEmailTemplateTitleKey("${Title}");
inline constexpr QLatin1String kQCMKEmailTemplateCompanyKey("${Organization}");
inline constexpr QLatin1String kQCMKEmailTemplateNameKey("${Name}");
inline constexpr QLatin1String kQCMKEmailTemplateFirstnameKey("${Firstname}");
inline constexpr QLatin1String kQCMKEmailTemplateFullnameKey("${Fullname}");
inline constexpr QLatin1String kQCMKEmailTemplateEmailKey("${Email}");
// The dollar sign and braces belong to the text to be matched. They keep a short key from matching
// inside a longer one: "${Date}" does not occur in "${ShortDate}", nor "${Name}" in "${FromName}".
inline constexpr QLatin1String kQCMKEmailTemplateDateKey("${Date}");
inline constexpr QLatin1String kQCMKEmailTemplateShortDateKey("${ShortDate}");
inline constexpr QLatin1String kQCMKEmailTemplateTimeKey("${Time}");
inline constexpr QLatin1String kQCMKEmailTemplateShortTimeKey("${ShortTime}");
inline constexpr QLatin1String kQCMKEmailTemplateTodayKey("${Today}");
inline constexpr QLatin1String kQCMKEmailTemplateThisMonthKey("${ThisMonth}");
inline constexpr QLatin1String kQCMKEmailTemplateSubjectKey("${Subject}");
inline constexpr QLatin1String kQCMKEmailTemplateFromAddressKey("${FromAddress}");
inline constexpr QLatin1String kQCMKEmailTemplateFromNameKey("${FromName}");
inline constexpr QLatin1String kQCMKEmailCustomOneKey("${CustomOne}");
inline constexpr QLatin1String kQCMKEmailCustomTwoKey("${CustomTwo}");
inline constexpr QLatin1String kQCMKEmailCustomThreeKey("${CustomThree}");
inline constexpr QLatin1String kQCMKEmailCustomFourKey("${CustomFour}");
inline constexpr QLatin1String kQCMKEmailCustomFiveKey("${CustomFive}");
inline constexpr QLatin1String kQCMKEmailCustomSixKey("${CustomSix}");

// The string table of the record classes' texts.
inline constexpr const char *kQCMKStringsTable = "QCMKStrings";

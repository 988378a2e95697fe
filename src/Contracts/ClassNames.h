/*
 * Gives each registered class name a compile-time constant whose text is the same as its
 * identifier. Code that registers a class and code that asks for it can then share one symbol, and
 * a misspelt identifier stops the build. The compiler does not compare the quoted text with the
 * identifier, so both must be changed together when a class is renamed. The constants hold no
 * state and refer to no class, so including this header brings in none of the controllers. What
 * several of these classes offer is declared in the contract headers, which quote the same names.
 */
#pragma once

// The names under which classes register, so that a misspelt name does not compile.
namespace ClassName {

// inline gives the whole program one definition although many sources include the header. The type
// is an array, so sizeof counts the closing null: 14 here for 13 letters. Compare the text, not
// the pointers: == on two of these compares addresses.
inline constexpr const char QABController[] = "QABController";
inline constexpr const char QABApplication[] = "QABApplication";
inline constexpr const char QABContactController[] = "QABContactController";
inline constexpr const char QABTaskController[] = "QABTaskController";
inline constexpr const char QABComCenterController[] = "QABComCenterController";
inline constexpr const char QABContactPluginController[] = "QABContactPluginController";
inline constexpr const char QABTaskPluginController[] = "QABTaskPluginController";
inline constexpr const char QABComPluginController[] = "QABComPluginController";
inline constexpr const char QABAddressBookController[] = "QABAddressBookController";
inline constexpr const char QABContactWindowController[] = "QABContactWindowController";
inline constexpr const char QABGroupWindowController[] = "QABGroupWindowController";
inline constexpr const char QABEnterpriseGroupController[] = "QABEnterpriseGroupController";
inline constexpr const char QABTaskLocalModel[] = "QABTaskLocalModel";
inline constexpr const char QABTaskLocalController[] = "QABTaskLocalController";
inline constexpr const char QABTaskForContactController[] = "QABTaskForContactController";
inline constexpr const char QABTaskWindowController[] = "QABTaskWindowController";
inline constexpr const char QABReminderController[] = "QABReminderController";
inline constexpr const char QABTaskComboBoxDelegate[] = "QABTaskComboBoxDelegate";
inline constexpr const char QABTaskEditionController[] = "QABTaskEditionController";
inline constexpr const char QABComCenterWindowController[] = "QABComCenterWindowController";
// The contract is ContactComTable. The name does not stand for a single object: the contacts mode
// keeps one, and a new-record command makes another.
inline constexpr const char QABComCenterForContactController[] = "QABComCenterForContactController";
// Creating this one has an effect, since presence watching starts with it; see PresenceService.
inline constexpr const char QABBuddyStatus[] = "QABBuddyStatus";
inline constexpr const char QABIChatScannerModel[] = "QABIChatScannerModel";
// The pane that QABIChatScannerModel reports to, through ChatScannerModel::setDelegate.
inline constexpr const char QABIChatScannerController[] = "QABIChatScannerController";
inline constexpr const char QABPhoneController[] = "QABPhoneController";
// What this name calls a label is a category in its contract, CategoryService.
inline constexpr const char QABLabelController[] = "QABLabelController";
inline constexpr const char QABAppearanceController[] = "QABAppearanceController";
inline constexpr const char QABActionsController[] = "QABActionsController";
inline constexpr const char QABUpdateController[] = "QABUpdateController";
inline constexpr const char QABAboutController[] = "QABAboutController";
inline constexpr const char QABAssistantController[] = "QABAssistantController";
inline constexpr const char QABMetadataCheckerController[] = "QABMetadataCheckerController";
inline constexpr const char QABDBBackupController[] = "QABDBBackupController";
inline constexpr const char QABRDVController[] = "QABRDVController";
inline constexpr const char QABPublishController[] = "QABPublishController";
inline constexpr const char QMEKDocumentController[] = "QMEKDocumentController";
// Reached through more than one interface: MailTemplateService, the preferences protocol for the
// Emails pane, and the delegate protocol of message documents.
inline constexpr const char QABAddressBookMailTemplates[] = "QABAddressBookMailTemplates";
inline constexpr const char QABMailPreferencesController[] = "QABMailPreferencesController";
inline constexpr const char QABPhoneFormatController[] = "QABPhoneFormatController";
// PhoneFormatter is the contract of this name, not of QABPhoneFormatController.
inline constexpr const char QABPhoneFormatModel[] = "QABPhoneFormatModel";
// Keeps the contact ratings as well as the card templates; see ContactTemplates.
inline constexpr const char QABContactTemplateController[] = "QABContactTemplateController";
inline constexpr const char QABAttachmentModel[] = "QABAttachmentModel";
// One owner's list, made per use, while QABAttachmentModel is the store behind it. Edits stay in
// the list until its save() hands them to the store.
inline constexpr const char QABAttachmentManager[] = "QABAttachmentManager";
inline constexpr const char QABDocumentMergeController[] = "QABDocumentMergeController";
inline constexpr const char QABTaskImportController[] = "QABTaskImportController";
inline constexpr const char QABImportDialogController[] = "QABImportDialogController";
inline constexpr const char QABImportController[] = "QABImportController";
inline constexpr const char QABCsvImportController[] = "QABCsvImportController";
inline constexpr const char QABTaskCsvImportController[] = "QABTaskCsvImportController";
inline constexpr const char QABPDController[] = "QABPDController";
// Differs from its neighbours by one word. Swapping two valid names still compiles and asks for
// the wrong class, so check the middle part when copying a line.
inline constexpr const char QABPDTaskController[] = "QABPDTaskController";
inline constexpr const char QABPDPrefController[] = "QABPDPrefController";
// Outside plug-ins that add contact or task sources.
inline constexpr const char QABIpodContactController[] = "QABIpodContactController";
// Having the constant does not mean that the class is present: it is plain text and refers to no
// symbol of the plug-in.
inline constexpr const char QABIpodController[] = "QABIpodController";
inline constexpr const char QABIpodTaskController[] = "QABIpodTaskController";
inline constexpr const char QABIpodModel[] = "QABIpodModel";
inline constexpr const char QABPJController[] = "QABPJController";
inline constexpr const char QABMapController[] = "QABMapController";
inline constexpr const char QABTrashController[] = "QABTrashController";
inline constexpr const char QABTrashTaskController[] = "QABTrashTaskController";
inline constexpr const char QABTaskRDVClient[] = "QABTaskRDVClient";
inline constexpr const char QABRDVServer[] = "QABRDVServer";
inline constexpr const char QABSBModel[] = "QABSBModel";
inline constexpr const char QABPhoneObexModel[] = "QABPhoneObexModel";
// Preference panes reached by name.
inline constexpr const char QABEnterpriseGroupPrefController[] = "QABEnterpriseGroupPrefController";
inline constexpr const char QABIpodPrefController[] = "QABIpodPrefController";
// The attachments page of the contacts mode's lower tabs (made per use).
inline constexpr const char QABContactAttachmentController[] = "QABContactAttachmentController";
// The contact kit's picture picker.
inline constexpr const char QABKImagePickerController[] = "QABKImagePickerController";
// The communication record store.
inline constexpr const char QCMKRecordManager[] = "QCMKRecordManager";
// This name and the four after it share the contract RecordKindManager. Calls, chats, documents
// and faxes are also MetadataKeepers; QCMKEmailManager is not among them, so code that walks all
// five cannot count on that interface.
inline constexpr const char QCMKCallManager[] = "QCMKCallManager";
inline constexpr const char QCMKChatManager[] = "QCMKChatManager";
inline constexpr const char QCMKDocManager[] = "QCMKDocManager";
inline constexpr const char QCMKFaxManager[] = "QCMKFaxManager";
inline constexpr const char QCMKEmailManager[] = "QCMKEmailManager";
// The tasks counterpart of QABContactAttachmentController, with the same contract, AttachmentPane.
// The two are not interchangeable: a pane given an owner of the other kind treats it as no owner.
inline constexpr const char QABTaskAttachmentController[] = "QABTaskAttachmentController";
// The e-mail records' mailbox chooser, and the phone plug-in's preferences.
inline constexpr const char QCMKEmailPrefController[] = "QCMKEmailPrefController";
inline constexpr const char QABPhonePrefController[] = "QABPhonePrefController";

inline constexpr const char QCLKTaskPrintController[] = "QCLKTaskPrintController";
// The contact kit's print window.
inline constexpr const char QABKContactPrintController[] = "QABKContactPrintController";

} // namespace ClassName

#pragma once

#include "Contracts/ContractTypes.h"
#include "Contracts/ItemWindowManager.h"
#include "Contracts/MenuValidation.h"
#include "Contracts/SourceProviders.h"
#include "Platform/Expected.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The data folder's record of the mass edits not yet wholly on the disk, which belongs to the
// address book and the category links it was made on: a restore sets it aside with them.
inline QString unfinishedMassEditsFileName()
{
    return QStringLiteral("MassEdits.unfinished");
}

// A contact table whose look the Appearance pane sets: the contacts mode
// ("QABAddressBookController") and the optional sharing, iPod and directory plug-ins
// ("QABRDVController", "QABIpodContactController", "QABPJController"). An owner registers with
// this interface to be reached.
class ContactTableAppearance
{
public:
    virtual ~ContactTableAppearance() = default;

    // The stripe colour of alternate rows; white when stripes are off.
    virtual void setColorForContactTableView(const QColor &color) = 0;
    // "0": 11 points, rows of 16; "1": 13 points, rows of 17; anything else: 15 points, rows of 23.
    virtual void setRowSizeForContactTableView(const QString &size) = 0;
};

// The optional sharing server ("QABRDVServer"), told when contacts or groups changed.
class SharedNodesServer
{
public:
    virtual ~SharedNodesServer() = default;

    virtual void updateSharedNodes() = 0;
};

// The optional iPod plug-in ("QABIpodContactController"), told when contacts changed.
class ContactMirror
{
public:
    virtual ~ContactMirror() = default;

    virtual void updateContacts() = 0;
};

// The optional iPod plug-in ("QABIpodController"), told when groups were removed.
class GroupMirror
{
public:
    virtual ~GroupMirror() = default;

    virtual void updateGroups() = 0;
};

class QABKImagePickerProtocol;
class QCKOrganizationGroup;

// The group pane of the contacts mode ("QABAddressBookGroupController").
class ContactGroupController : public virtual MenuValidation
{
public:
    virtual ~ContactGroupController() = default;

    // Start the creation of an address-book group (a sheet), an enterprise group or a smart group.
    virtual void addGroup(QObject *sender) = 0;
    virtual void addEnterpriseGroup(QObject *sender) = 0;
    virtual void addSmartGroup(QObject *sender) = 0;
    // Edit the selected group; remove it after the pane's own confirmation.
    virtual void editGroup(QObject *sender) = 0;
    virtual void removeGroup(QObject *sender) = 0;
    // Adds a copy (new unique id) of each person to the address book and makes the copies the
    // content of the "Last Import" node; an empty list changes nothing.
    virtual void addRecordToImportedGroup(const QList<QCKPersonPtr> &persons) = 0;
};

// The card view of the contacts mode.
class ContactWebViewController
{
public:
    virtual ~ContactWebViewController() = default;

    // The person whose card is shown; null when none.
    virtual QCKPersonPtr owner() = 0;
    // Reloads the card when `person` is the one shown.
    virtual void displayOwnerIfNecessary(const QCKPersonPtr &person) = 0;
    // Refreshes the presence shown on the card.
    virtual void reloadIChatStatus() = 0;
};

// The contacts mode ("QABAddressBookController").
class ContactModeController : public virtual QABPluginProtocol, public virtual SourceDropTarget,
                              public virtual GroupCommandsOwner, public virtual MenuValidation,
                              public virtual ContactTableAppearance
{
public:
    // What a double click on the contact table does.
    enum class DoubleAction { Edit, OpenInSeparateWindow };

    ContactGroupController *groupController() override = 0;
    // The card view beside the table; null while the mode has none.
    virtual ContactWebViewController *webViewController() = 0;
    // The contacts at the selected rows, in row order; empty when none.
    virtual QList<QCKPersonPtr> selectedObjects() = 0;
    // Reads every vCard file, in order, and opens one import review for all their persons.
    virtual void importContactsWithFilenames(const QStringList &paths) = 0;
    // Shows an open panel for vCard files and imports the chosen ones.
    virtual void import(QObject *sender) = 0;
    virtual void addContact(QObject *sender) = 0;
    // The sheet that edits one field of all selected contacts.
    virtual void editManyContact(QObject *sender) = 0;
    // Clears the search and selects the user's own card.
    virtual void selectMyCard() = 0;
    // Drops and reads again every contact and group from the address book, then refreshes.
    virtual void suicideReload() = 0;
    // After a switch to the mode: the first call of a run selects the stored lower tab and starts
    // making the search texts; later calls do nothing.
    virtual void startTabViews() = 0;
    virtual void setDoubleAction(DoubleAction action) = 0;
    // Reloads the rows of the contact table.
    virtual void reloadContactTableViewKeepingSelection(bool keep) = 0;
    // The action of the send-with-template menu items; the item's data is the template path.
    virtual void sendMailTo(QFKMenuItem *item) = 0;
    // The table's "Role in Enterprise" column, shown while an enterprise group is selected; it
    // is never part of the saved column layout.
    virtual void addEnterpriseGroupRoleColumn() = 0;
    virtual void removeEnterpriseGroupRoleColumn() = 0;
    // Rebuilds the role menu of that column for the enterprise group.
    virtual void updateEnterpriseRoleMenuForGroup(const std::shared_ptr<QCKOrganizationGroup> &group) = 0;
};

// The separate contact windows ("QABContactWindowController").
class ContactWindowManager : public virtual ItemWindowManager
{
public:
    // Has the open window of that contact rebuild its summary; nothing when none is open.
    virtual void reloadSLViewForContact(const QCKPersonPtr &person) = 0;
    virtual void reloadSLViewForAllContacts() = 0;
    // Every open contact window reloads its card.
    virtual void reloadWebViewForAllContacts() = 0;
    // Every open window shows the presence of its contact again.
    virtual void reloadIChatStatus() = 0;
};

// Opening contacts in their separate windows ("QABContactWindowController"): for editing, or
// to read them; by the person's unique id (nothing for an id without a person).
class ContactWindowOpener
{
public:
    virtual ~ContactWindowOpener() = default;

    virtual void editInSeparateWindow(const QList<QCKPersonPtr> &persons) = 0;
    virtual void openInSeparateWindow(const QList<QCKPersonPtr> &persons) = 0;
    virtual void openInSeparateWindowWithContactId(const QString &uniqueId) = 0;
};

// What the contacts mode's actions ask of the separate contact windows
// ("QABContactWindowController"): a new contact opened for editing, and one window refreshed.
class ContactWindowRefresh
{
public:
    virtual ~ContactWindowRefresh() = default;

    // Opens the person (possibly not in the store yet) in its window, in edit mode.
    virtual void editInSeparateWindowWithContact(const QCKPersonPtr &person) = 0;
    // The person's open window reloads its card, or shows its category again; nothing without one.
    virtual void reloadWebViewForContact(const QCKPersonPtr &person) = 0;
    virtual void reloadContactLabel(const QCKPersonPtr &person) = 0;
};

// The optional iPod plug-in ("QABIpodContactController"), which copies contacts to a device.
class IpodContactExport
{
public:
    virtual ~IpodContactExport() = default;

    // The device is what the menu item names.
    virtual void addContactsForIpod(const QList<QCKPersonPtr> &persons, const QVariant &ipod) = 0;
};

// The optional phone plug-in ("QABPhoneController").
class ContactPhoneDialer
{
public:
    virtual ~ContactPhoneDialer() = default;

    virtual void dial(const QCKPersonPtr &person) = 0;
    // Shows the number in large type.
    virtual void displayPhoneNumber(const QString &number) = 0;
};

// The contact print window of the contact kit ("QABKContactPrintController"), made per use: a
// print preview of the contacts with the chosen properties, printed or saved as PDF.
class ContactPrinting
{
public:
    virtual ~ContactPrinting() = default;

    virtual void initWithContacts(const QList<QCKPersonPtr> &persons) = 0;
    // Attribute names as the print settings store them ("Company", "Phone" …).
    virtual void setDefaultProperties(const QStringList &attributeNames) = 0;
    virtual void setDefaultWithPhoto(bool withPhoto) = 0;
    virtual void showWindow() = 0;
};

// The enterprise group store ("QABEnterpriseGroupController").
class EnterpriseGroupStore
{
public:
    virtual ~EnterpriseGroupStore() = default;

    // Empties the store and reads "EnterpriseGroup.data" again for the groups that still exist.
    virtual void suicideReload() = 0;
    // The enterprise group of the address-book group with that unique id; null for an empty id
    // or a group that is not an enterprise group.
    virtual std::shared_ptr<QCKOrganizationGroup> entGroupWithGroupUid(const QString &groupUid) = 0;
    // Writes the store's file; false (logged) when it could not be written: the caller tells
    // the user.
    [[nodiscard]] virtual bool save() = 0;
    // Orders role labels by their display names, case-insensitively, a missing label first.
    // Negative when `a` goes first.
    using RoleLabelComparison = int (*)(const QString &a, const QString &b);
    virtual RoleLabelComparison roleLabelComparison() = 0;
};

// The enterprise groups themselves ("QABEnterpriseGroupController"), beside the store's
// EnterpriseGroupStore: one company per address-book group, by the group's unique id.
class EnterpriseGroups
{
public:
    virtual ~EnterpriseGroups() = default;

    // Keeps the group under its unique id, replacing the one of that id, and saves.
    virtual bool addEnterpriseGroup(const QCKOrganizationGroupPtr &group) = 0;
    // Opens a new company, not yet in the store, in its window for editing.
    virtual void newEnterpriseGroup() = 0;
    // Forgets the group; the file is written by the next save.
    virtual void removeEnterpriseGroupWithUIDGroup(const QString &groupUid) = 0;
    // False and null for a null group or an empty id.
    virtual bool containsGroup(const QCKGroupPtr &group) = 0;
    virtual bool containsGroupUID(const QString &groupUid) = 0;
    virtual QCKOrganizationGroupPtr entGroupWithGroup(const QCKGroupPtr &group) = 0;
    virtual QList<QCKOrganizationGroupPtr> allEnterpriseGroups() = 0;
};

// The enterprise group windows ("QABGroupWindowController").
class EnterpriseGroupWindowOpener
{
public:
    virtual ~EnterpriseGroupWindowOpener() = default;

    // Opens the company in its own window in edit mode, marked as holding unsaved edits when `isEdited`.
    virtual void editInSeparateWindowIsEdited(const QCKOrganizationGroupPtr &group, bool isEdited) = 0;
};

// What the group pane of the contacts mode does for an enterprise group window that saved its
// company (reached through ContactModeController::groupController()).
class EnterpriseGroupPane
{
public:
    virtual ~EnterpriseGroupPane() = default;

    // A new group record made by the window joins the address book; false when refused.
    virtual bool addGroupFromEGroupToAddressBook(const QCKGroupPtr &group) = 0;
    // After the save: the group tree is rebuilt and the selected group shown again, the address
    // book saved in the background and the role menu of `group` rebuilt.
    virtual void enterpriseGroupWasSaved(const QCKOrganizationGroupPtr &group) = 0;
};

// The picture picker of the contact kit ("QABKImagePickerController"): one window that crops a
// square picture and hands it to its delegate (setCroppedImage).
class ContactImagePicker
{
public:
    virtual ~ContactImagePicker() = default;

    // True while its window is open.
    virtual bool isUsed() = 0;
    // Opens the picker (or refills it when open) with the person's picture, or with `image`;
    // the cropped picture goes to `delegate`, which must outlive the picker's use or close it.
    virtual void displayWithABPersonDelegate(const QCKPersonPtr &person, QABKImagePickerProtocol *delegate) = 0;
    virtual void displayWithOriginalImageDelegate(const QImage &image, QABKImagePickerProtocol *delegate) = 0;
    // Closes the window without answering the delegate.
    virtual void closePicker() = 0;
};

// The directory plug-in ("QABPJController"), which loads the directory engines and hands them
// contacts to look up.
class DirectoryEngineHost
{
public:
    virtual ~DirectoryEngineHost() = default;

    // The highest number of results a search reads.
    virtual int maxNbrOfResults() const = 0;
};

// The optional phone plug-in's preference controller ("QABPhonePrefController"), told of the
// country chosen in the first-run assistant: it reads "PhoneCountryCode" itself.
class PhoneCountryPreferences
{
public:
    virtual ~PhoneCountryPreferences() = default;

    virtual void loadPreferences() = 0;
    // The country pop-up's action; the sender may be another controller than the plug-in's pane.
    virtual void phonePrefPopupButtonActivated(QObject *sender) = 0;
    virtual void savePreferences() = 0;
};

// The optional contact trash plug-in ("QABTrashController"): keeps deleted contacts so that they
// can be put back (it then hands them to RestoredContacts).
class ContactTrash
{
public:
    virtual ~ContactTrash() = default;

    virtual void trashContact(const QCKPersonPtr &person) = 0;
    // Writes what the trash holds.
    virtual void saveToDisk() = 0;
};

// The contacts mode ("QABAddressBookController") taking back a person the trash has put back in
// the address book: it is listed and shown again.
class RestoredContacts
{
public:
    virtual ~RestoredContacts() = default;

    virtual void addRestoredContact(const QCKPersonPtr &person) = 0;
};

// Closing a contact's separate window without saving ("QABContactWindowController"), for a
// contact that leaves the address book or the group shown; nothing when none is open.
class ContactWindowClosing
{
public:
    virtual ~ContactWindowClosing() = default;

    virtual void forceClosingWindowForContact(const QCKPersonPtr &person) = 0;
};

// The address book's edits written to its file now, after any save under way, by the contacts
// mode ("QABAddressBookController"), on the calling thread (any thread): a store that names
// contacts (the tasks' links) is written only once the book it names is, so that no stop between
// the two writes loses a link. Answers whether the book's edits are on the disk, in the book or
// in its journal (which the next start applies); a failure is told to the user once, as any
// failed save of the book, and the edits stay for the next save.
class AddressBookCommit
{
public:
    virtual ~AddressBookCommit() = default;

    virtual Status commitAddressBook() = 0;
};

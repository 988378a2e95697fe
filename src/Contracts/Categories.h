#pragma once

#include "Contracts/ApplicationLifecycle.h"
#include "Contracts/ContractTypes.h"

#include "Platform/Expected.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <variant>

class MessageDocument;
class QCKPerson;
class QAbstractItemModel;
class QMenu;
class QWidget;

// Posted by the categories service each time the links file is written whole: every link held
// then is on the disk.
inline QString categoryLinksWrittenNotification()
{
    return QStringLiteral("QABLabelLinksWrittenNotification");
}

// The categories service ("QABLabelController"). A category has a key, a name, a colour and a
// mask of the kinds it applies to; an object (by unique id) is linked to at most one category.
class CategoryService : public virtual ApplicationLifecycle
{
public:
    // Keys of the categories for contacts, groups, tasks and records, in list order.
    virtual QStringList getContactKeys() = 0;
    virtual QStringList getGroupKeys() = 0;
    virtual QStringList getTaskKeys() = 0;
    virtual QStringList getRecordKeys() = 0;
    // The category's name; empty for a key that names no category.
    virtual QString nameForKey(const QString &key) = 0;
    // The first key with that name; empty when none.
    virtual QString keyForName(const QString &name) = 0;
    // The category's colour; invalid for a key that names no category.
    virtual QColor colorForKey(const QString &key) = 0;
    // The colour for text; black for a key that names no category.
    virtual QColor textColorForKey(const QString &key) = 0;
    // A swatch in the category's colour, for menus.
    virtual QImage imageForKey(const QString &key) = 0;
    // The key linked to the object; empty when none.
    virtual QString linkForKey(const QString &objectId) = 0;
    // Link the objects to the category, replacing former links; the link file is written at once
    // and the link notifications posted.
    virtual void addLinkForKey(const QString &key, const QString &objectId) = 0;
    virtual void addLinkForKeys(const QString &key, const QStringList &objectIds) = 0;
    virtual void removeLink(const QString &objectId) = 0;
    virtual void removeLinks(const QStringList &objectIds) = 0;
    // Whether changes wait for a write that failed (they are written at the next change or at
    // quit). A service that writes nothing has none.
    virtual bool hasUnsavedChanges() { return false; }
    // Opens the preferences on the Categories pane.
    virtual void createNewCategory(QObject *sender) = 0;

    // Check boxes in the category's colour for task lists, enabled or dim; the blank box of that
    // look until the category's images are built. Safe to ask on every redraw: nothing is drawn.
    virtual QImage switchImageForKey(const QString &key, bool enabled) = 0;
    virtual QImage checkedImageForKey(const QString &key, bool enabled) = 0;
    // The same grey star for every key.
    virtual QImage starImageForKey(const QString &key) = 0;
    virtual QImage starDefaultImage() = 0;
    // The order of QCKPersonCompareCategory: linked persons by category name (case ignored),
    // then the unlinked ones; ties by unique id.
    virtual int comparePersonsByCategory(const QCKPerson &a, const QCKPerson &b) = 0;

    // Backup and restore of the category files into and from a backup package's folder; false
    // when the files could not be copied (a restore then changes nothing).
    virtual bool backupDBToPath(const QString &folder) = 0;
    virtual bool restoreDBFromPath(const QString &folder) = 0;
};

// Phone number formats ("QABPhoneFormatModel").
class PhoneFormatter
{
public:
    virtual ~PhoneFormatter() = default;

    // The number rewritten by the first of the user's formats that fits it; unchanged when none.
    virtual QString autoFormatPhoneNumber(const QString &number) = 0;
    // The built-in formats that fit an example number, each as "LL <format><4 characters><sample>"
    // (LL: the format's length in two digits); empty past 13 digits.
    virtual QStringList findFormatsMatchingNumber(const QString &number) = 0;
    // Reads the user's formats again from the settings ("phoneFormatters").
    virtual void formattersChanged() = 0;
};

// Contact card templates and ratings ("QABContactTemplateController").
class ContactTemplates
{
public:
    virtual ~ContactTemplates() = default;

    // The stored rating; 0 when the person has none.
    virtual int ratingForContactId(const QString &uniqueId) = 0;
    // Stores the rating and writes the rating file at once.
    virtual void setRatingForContactId(int rating, const QString &uniqueId) = 0;
    virtual QStringList allAttributes() = 0;
    virtual QStringList allLocalizedAttributes() = 0;
    // The attributes chosen for that person, or the default ones.
    virtual QStringList attributesForContactId(const QString &uniqueId) = 0;
    // Gives the person its own attributes and writes the template file at once.
    virtual void setAttributesForContactId(const QStringList &attributes, const QString &uniqueId) = 0;
    // Drops the ratings and templates held and reads both files again (after a restore).
    virtual void suicideReload() = 0;

    // Sorts persons by rating, the lower first; equal ratings by unique id. Negative when `a`
    // goes first, as the kit's sort functions.
    using PersonComparison = int (*)(const QCKPerson &a, const QCKPerson &b);
    virtual PersonComparison ratingComparison() = 0;
};

// What an e-mail made from a template goes to, and the values of its placeholders.
struct MailTemplateRecipient
{
    std::shared_ptr<const QCMKEmail> templateEmail; // read from a template file or made by the caller
    QStringList emails;   // the recipients; the last one fills ${Email}
    QString organization; // ${Organization}
    QString title;        // ${Title}
    QString firstname;    // ${Firstname}
    QString lastname;     // ${Name}
    QString fullname;     // ${Fullname}
};

// The e-mail templates ("QABAddressBookMailTemplates"). The Emails pane also reaches it as a
// QABPreferencesProtocol (setupPreferences, savePreferences, defaultsActivated), and message
// documents as their QMEKDocDelegateProtocol.
class MailTemplateService : public virtual ApplicationLifecycle
{
public:
    // Keeps the menu's first two items and appends one item per template.
    virtual void menuNeedsUpdate(QMenu *menu) = 0;
    // A new e-mail from the recipient's template, opened as a document; null when none was opened.
    virtual MessageDocument *openEmailTo(const MailTemplateRecipient &recipient) = 0;
    // Adds the template file handed over by the desktop.
    virtual void addTemplateWithFilename(const QString &path) = 0;
    // A mailing from a template to the contacts selected in the contacts mode; without
    // templates, offers to make one or to write a plain message.
    virtual void createNewEmailing() = 0;
    // Template path to [subject, text mode].
    virtual QMap<QString, QStringList> templateDictionary() = 0;
    // The template tab's pages for the Emails pane, each titled by its window title.
    virtual QList<QWidget *> prefTabViewItems() = 0;
};

// The attachment store ("QABAttachmentModel").
class AttachmentModel
{
public:
    virtual ~AttachmentModel() = default;

    // The paths and web addresses attached to the task; empty when none.
    virtual QStringList attachedFilesForTask(const QVKCalendarTodoPtr &task) = 0;
    virtual QStringList attachedFilesForContact(const QCKPersonPtr &person) = 0;
    // Appends unless the list holds it already. None of the changes writes the file.
    virtual void addAttachedFileToContact(const QString &file, const QCKPersonPtr &person) = 0;
    virtual void addAttachedFileToTask(const QString &file, const QVKCalendarTodoPtr &task) = 0;
    virtual void removeAttachedFileFromContact(const QString &file, const QCKPersonPtr &person) = 0;
    virtual void removeAttachedFileFromTask(const QString &file, const QVKCalendarTodoPtr &task) = 0;
    // Removes the owner's whole entry.
    virtual void clearAttachedFilesForContact(const QCKPersonPtr &person) = 0;
    virtual void clearAttachedFilesForTask(const QVKCalendarTodoPtr &task) = 0;
    // Rewrites the attachment file whole; an error when it could not be written, or when the
    // file there could not be read and is kept as it is.
    virtual Status save() = 0;
};

// Whose attachments a list holds: a contact, a task, or nobody.
using AttachmentOwner = std::variant<std::monostate, QCKPersonPtr, QVKCalendarTodoPtr>;

// One owner's attachment list ("QABAttachmentManager", made per use): loaded from the store,
// changed, written back with save(). Also the item model of an attachment outline (a header
// row, the attachments under it).
class AttachmentList
{
public:
    virtual ~AttachmentList() = default;

    // Keeps the owner; does not load.
    virtual void setOwner(const AttachmentOwner &owner) = 0;
    virtual AttachmentOwner owner() const = 0;
    // The list becomes a copy of the store's list for the owner (empty without one).
    virtual void load() = 0;
    virtual void flush() = 0;
    // Writes the list back to the store for the owner, then has the store write its file.
    virtual void save() = 0;
    virtual void addAttachedFile(const QString &file) = 0;
    virtual void removeAttachedFile(const QString &file) = 0;
    virtual QStringList attachedFiles() const = 0;

    virtual bool attachedFileIsURL(const QString &file) const = 0;
    virtual QString displayNameForFile(const QString &file) const = 0;
    virtual bool fileExists(const QString &file) const = 0;
    virtual QIcon imageForFile(const QString &file) const = 0;
    virtual QAbstractItemModel *outlineModel() = 0;
};

// The attachment panes of the contacts mode ("QABContactAttachmentController") and of the tasks
// mode ("QABTaskAttachmentController"), made per use. A pane takes only owners of its kind; any
// other counts as none.
class AttachmentPane : public virtual AttachmentList, public virtual ApplicationLifecycle
{
public:
    // The pane, built on the first call.
    virtual QWidget *filesAttachmentView() = 0;
};

/*
 * Answers menu commands by writing down that they arrived, so that a test can compare the journal
 * with the calls it expects. The fakes build their entries and pass them to note(), and
 * senderName() turns a sender into text where an entry shows one. The prefixes are fixed class
 * names, not those of the fakes. Methods without an entry do nothing or return a fixed, empty or
 * null answer, apart from the categories, which are read from a list the test fills.
 */
#pragma once

// Recording stand-ins for the receivers of the main menu's commands that the shell's
// RecordingController does not stand for. Each call is journalled in RecordingController's
// journal as "Name.operation" or "Name.operation(argument)".

#include "Contracts/Categories.h"
#include "Contracts/Communications.h"
#include "Contracts/Import.h"
#include "Contracts/Shell.h"
#include "Contracts/Tasks.h"
#include "Kits/QuillMessageKit/QMEKDocDelegateProtocol.h"
#include "QuietContactMode.h"
#include "RecordingController.h"

#include <QAction>
#include <QImage>
#include <QMap>
#include <QWidget>

// Appends to the one static journal, so entries of these fakes and of the recording controllers
// stand together in the order of the calls. Nothing here empties it between tests.
inline void note(const QString &entry)
{
    RecordingController::journal << entry;
}

// Follows the same rule as RecordingController::senderText, so both kinds of entry name a sender
// alike: "nil" for null, the object name when there is one, else the class name. A plain QAction
// without a name gives "QAction".
inline QString senderName(QObject *sender)
{
    if (!sender)
        return QStringLiteral("nil");
    return sender->objectName().isEmpty() ? QString::fromLatin1(sender->metaObject()->className()) : sender->objectName();
}

// Only editing and removing show their sender in the entry; the three adding commands drop it, so
// a test cannot tell from the journal who sent them.
class FakeGroups : public QuietContactGroups
{
public:
    void addGroup(QObject *) override { note(QStringLiteral("QABAddressBookGroupController.addGroup")); }
    void addEnterpriseGroup(QObject *) override { note(QStringLiteral("QABAddressBookGroupController.addEnterpriseGroup")); }
    void addSmartGroup(QObject *) override { note(QStringLiteral("QABAddressBookGroupController.addSmartGroup")); }
    void editGroup(QObject *sender) override { note(QStringLiteral("QABAddressBookGroupController.editGroup(%1)").arg(senderName(sender))); }
    void removeGroup(QObject *sender) override { note(QStringLiteral("QABAddressBookGroupController.removeGroup(%1)").arg(senderName(sender))); }
};

class FakeContacts : public QuietContactMode
{
public:
    // Held by value, so groupController() answers the same object each time and the pointer is
    // good only as long as this fake lives.
    FakeGroups groups;
    ContactGroupController *groupController() override { return &groups; }
    void addContact(QObject *) override { note(QStringLiteral("QABAddressBookController.addContact")); }
    void editManyContact(QObject *) override { note(QStringLiteral("QABAddressBookController.editManyContact")); }
    void selectMyCard() override { note(QStringLiteral("QABAddressBookController.selectMyCard")); }
    void startTabViews() override { note(QStringLiteral("QABAddressBookController.startTabViews")); }
};

// Only addTask leaves an entry. The other calls pass silently, so they do not disturb a comparison
// of the journal; there is no view and no dragged task.
class FakeContactTasks : public QObject, public ContactTaskTable
{
public:
    void setColorForTaskTableView(const QColor &) override {}
    void setRowSizeForTaskTableView(const QString &) override {}
    void applyPreferences(bool) override {}
    QWidget *displayView() override { return nullptr; }
    void updateTasksWithContacts(const QList<QCKPersonPtr> &) override {}
    void addTaskButtonEnabled() override {}
    void addTaskButtonDisabled() override {}
    void addTask(QObject *) override { note(QStringLiteral("QABTaskForContactController.addTask")); }
    void reloadTaskTableView() override {}
    QList<QVKCalendarTodoPtr> draggedTasks() override { return {}; }
};

class FakeLocalTasks : public QObject, public LocalTaskCreation
{
public:
    // The sender is not part of the entry.
    void addTaskButtonActivated(QObject *) override { note(QStringLiteral("QABTaskLocalController.addTaskButtonActivated")); }
};

// Made for one command: its making and its release are journalled too.
class FakeContactComTable : public QObject, public ContactComTable
{
    Q_OBJECT

public:
    // Together with the destructor's entry this frames the command: a call record made from an
    // unnamed QAction reads init, addCallRecord(QAction), release. A missing release shows that
    // the object was not destroyed, and a late one that it was kept longer than the command.
    FakeContactComTable() { note(QStringLiteral("QABComCenterForContactController.init")); }
    ~FakeContactComTable() override { note(QStringLiteral("QABComCenterForContactController.release")); }
    QWidget *resultView() override { return nullptr; }
    void loadColumns() override {}
    void saveColumns() override {}
    void displayRecordsForContactUIDs(const QStringList &) override {}
    void addChatRecord(QObject *sender) override { record("addChatRecord", sender); }
    void addFaxRecord(QObject *sender) override { record("addFaxRecord", sender); }
    void addMailingRecord(QObject *sender) override { record("addMailingRecord", sender); }
    void addCallRecord(QObject *sender) override { record("addCallRecord", sender); }

private:
    // Shared by the four record commands, which differ only in the operation's name.
    // "addFaxRecord" with a null sender gives
    // "QABComCenterForContactController.addFaxRecord(nil)".
    static void record(const char *operation, QObject *sender)
    {
        note(QStringLiteral("QABComCenterForContactController.%1(%2)").arg(QLatin1String(operation), senderName(sender)));
    }
};

// One object answers for three interfaces, but each entry carries the prefix of its own service,
// so the journal reads as if there were three receivers.
class FakeSmallServices : public QObject, public AboutService, public ImportDialog, public PublishService
{
public:
    void displayAboutWindow() override { note(QStringLiteral("QABAboutController.displayAboutWindow")); }
    void showDialogPanel() override { note(QStringLiteral("QABImportDialogController.showDialogPanel")); }
    void importCsv() override { note(QStringLiteral("QABImportDialogController.importCsv")); }
    void showPublishPanel() override { note(QStringLiteral("QABPublishController.showPublishPanel")); }
};

class FakeDocument : public MessageDocument
{
public:
    // To be set by the test before the delegate is handed over. While it is null, whatever arrives
    // is journalled as "other".
    QMEKDocDelegateProtocol *expectedDelegate = nullptr;
    void setDocDelegate(QMEKDocDelegateProtocol *delegate) override
    {
        // Compares addresses and journals a fixed word instead of the pointer, since an address
        // would differ from run to run. A null delegate counts as "other" too.
        note(QStringLiteral("MessageDocument.setDocDelegate(%1)")
                 .arg(delegate && delegate == expectedDelegate ? QStringLiteral("QABAddressBookMailTemplates")
                                                                : QStringLiteral("other")));
    }
    void setLastTemplatePath(const QString &) override {}
    void reloadData() override {}
    void editTemplateActivated(QObject *) override {}
    void newTemplateActivated(QObject *) override {}
    QWidget *emailWindow() const override { return nullptr; }
    void sendActivated() override {}
};

class FakeDocuments : public QObject, public MessageDocumentController
{
public:
    // Every untitled document opened is this same one, so a test can set its expected delegate
    // beforehand. It belongs to the fake; callers must not delete it.
    FakeDocument document;
    void setCanCreateDocuments(bool) override {}
    MessageDocument *openUntitledDocumentOfTypeDisplay(const QString &type, bool display) override
    {
        // The flag is written as a word: type "T" with display true ends in "(T,shown)", with
        // false in "(T,hidden)".
        note(QStringLiteral("QMEKDocumentController.openUntitledDocumentOfTypeDisplay(%1,%2)")
                 .arg(type, display ? QStringLiteral("shown") : QStringLiteral("hidden")));
        return &document;
    }
    MessageDocument *openUntitledDocumentOfTypeDisplayEmail(const QString &, bool, const QCMKEmail &) override
    {
        // The two variants that take an email open nothing and leave no entry; a caller gets null.
        return nullptr;
    }
    MessageDocument *openUntitledDocumentOfTypeDisplayEmailRecipients(const QString &, bool, const QCMKEmail &,
                                                                      const QList<QCKPersonPtr> &) override
    {
        return nullptr;
    }
};

// Is both the template service and a document delegate, so the same object can be given to
// FakeDocument as the expected delegate. Only the menu update and the new emailing are journalled.
class FakeTemplates : public QObject, public MailTemplateService, public QMEKDocDelegateProtocol
{
public:
    void applicationIsStarting() override {}
    void applicationIsTerminating() override {}
    void menuNeedsUpdate(QMenu *) override { note(QStringLiteral("QABAddressBookMailTemplates.menuNeedsUpdate")); }
    MessageDocument *openEmailTo(const MailTemplateRecipient &) override { return nullptr; }
    void addTemplateWithFilename(const QString &) override {}
    void createNewEmailing() override { note(QStringLiteral("QABAddressBookMailTemplates.createNewEmailing")); }
    QMap<QString, QStringList> templateDictionary() override { return {}; }
    QList<QWidget *> prefTabViewItems() override { return {}; }
    QString directoryPath() override { return {}; }
    std::shared_ptr<QEMKSendEmailController> createSendEmailController() override { return nullptr; }
    void displayServerProblemWithDocument(QMEKDocument *) override {}
    void saveEmailWithPath(const QCMKEmail &, const QString &) override {}
    void saveEmailWithNameWithPath(const QCMKEmail &, const QString &, const QString &) override {}
};

// A categories service holding the categories given, in order.
class FakeCategories : public QObject, public CategoryService
{
public:
    // The key identifies a category in lookups; the name is the text that nameForKey() answers.
    struct Category
    {
        QString key;
        QString name;
    };
    QList<Category> categories;

    void applicationIsStarting() override {}
    void applicationIsTerminating() override {}
    // Contacts, groups, tasks and records all get the same keys, so a test cannot give one kind a
    // category that the others lack.
    QStringList getContactKeys() override { return keys(); }
    QStringList getGroupKeys() override { return keys(); }
    QStringList getTaskKeys() override { return keys(); }
    QStringList getRecordKeys() override { return keys(); }
    QString nameForKey(const QString &key) override
    {
        // The first match wins when a key occurs twice, and an unknown key gives a null string.
        // std::as_const keeps the loop from detaching the shared list in this non-const method.
        for (const Category &category : std::as_const(categories)) {
            if (category.key == key)
                return category.name;
        }
        return {};
    }
    QString keyForName(const QString &) override { return {}; }
    QColor colorForKey(const QString &) override { return Qt::red; }
    QColor textColorForKey(const QString &) override { return Qt::black; }
    QImage imageForKey(const QString &) override
    {
        // A real image of 12 by 12 pixels, so that an icon made from it is not null. It is the
        // same red for each key, known or not.
        QImage swatch(12, 12, QImage::Format_ARGB32);
        swatch.fill(Qt::red);
        return swatch;
    }
    QString linkForKey(const QString &) override { return {}; }
    void addLinkForKey(const QString &, const QString &) override {}
    void addLinkForKeys(const QString &, const QStringList &) override {}
    void removeLink(const QString &) override {}
    void removeLinks(const QStringList &) override {}
    void createNewCategory(QObject *sender) override { note(QStringLiteral("QABLabelController.createNewCategory(%1)").arg(senderName(sender))); }
    QImage switchImageForKey(const QString &, bool) override { return {}; }
    QImage checkedImageForKey(const QString &, bool) override { return {}; }
    QImage starImageForKey(const QString &) override { return {}; }
    QImage starDefaultImage() override { return {}; }
    // Zero means equal, so sorting by category finds no difference between two persons.
    int comparePersonsByCategory(const QCKPerson &, const QCKPerson &) override { return 0; }
    // Backup and restore report success without touching the path.
    bool backupDBToPath(const QString &) override { return true; }
    bool restoreDBFromPath(const QString &) override { return true; }

private:
    // Keeps the order of the list, and duplicates with it; an empty list gives no keys.
    QStringList keys() const
    {
        QStringList result;
        for (const Category &category : categories)
            result << category.key;
        return result;
    }
};

// Lets a category be held in a QVariant, as a column of test data needs. The macro has to stand
// outside the class, after the nested type is complete.
Q_DECLARE_METATYPE(FakeCategories::Category)

class FakePlugin : public QObject, public PluginMenuCommand
{
public:
    // A member without a parent, so the same action is handed out each time; destroying the fake
    // also takes it out of any menu that shows it.
    QAction item{QStringLiteral("Look Up in the Directory")};
    QAction *pluginMenuItem() override { return &item; }
};

// A list that takes the contacts' category items itself.
class FakeContactList : public QWidget
{
    Q_OBJECT

public:
    // Invokable, so that it can be found and called by name through the meta-object; the class
    // implements no interface that declares it.
    Q_INVOKABLE void markContactWithLabelActivated(QObject *sender)
    {
        const auto *item = qobject_cast<QAction *>(sender);
        // An action whose data is "work" gives "(work)". A sender that is no action, a null one,
        // or an action without data gives "(none)".
        note(QStringLiteral("FakeContactList.markContactWithLabelActivated(%1)")
                 .arg(item && item->data().isValid() ? item->data().toString() : QStringLiteral("none")));
    }
};

// A controller that answers the task category items for the widget that names it.
class FakeTaskListController : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE void markTaskWithLabelActivated(QObject *sender)
    {
        const auto *item = qobject_cast<QAction *>(sender);
        // Unlike the list above, a missing action or missing data leaves the parentheses empty.
        note(QStringLiteral("FakeTaskListController.markTaskWithLabelActivated(%1)").arg(item ? item->data().toString() : QString()));
    }
};

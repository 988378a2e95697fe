/*
 * Lets a test run the contacts mode without its real neighbours and see afterwards what it asked
 * of them. Some fakes append their calls to one shared list, in order across all of them; others
 * keep state in public fields that the test fills beforehand and the fake then answers from.
 * ContactModeServices holds the long-lived fakes and puts them in the class registry under the
 * names of the real classes. That must happen before the code under test looks those names up.
 */
#pragma once

// Recording stand-ins for what the contacts mode reaches by name.

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Contracts/Contacts.h"
#include "Contracts/Shell.h"
#include "Contracts/Tasks.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Platform/ClassRegistry.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <QObject>
#include <QStringList>

// Every call the fakes take, as "Name.operation(argument)".
inline QStringList &journal()
{
    // A static local in an inline function is one object for the whole program, so each source
    // file that includes this header appends to the same list. The caller gets a reference and can
    // clear it; nothing here does so, and entries pile up from test to test. There is no lock, so
    // the fakes must be called from one thread.
    static QStringList calls;
    return calls;
}

// Joins with a bare comma: two persons shown as A and B give "A,B", and an empty list gives an
// empty string, so the journal entry ends in "()". The pointers must not be null.
inline QString namesOf(const QList<QCKPersonPtr> &persons)
{
    QStringList names;
    for (const QCKPersonPtr &person : persons)
        names.append(person->displayFullName());
    return names.join(u',');
}

// Operations with an empty body leave no entry, so a missing entry proves nothing about those; the
// same holds for the other fakes here.
class FakeTaskTable : public QObject, public ContactTaskTable
{
    Q_OBJECT

public:
    QWidget *displayView() override
    {
        journal().append(QStringLiteral("Tasks.displayView()"));
        // A new label without a parent at each call: the caller has to take ownership, usually by
        // placing it in a layout or another widget.
        return new QLabel(QStringLiteral("tasks"));
    }
    void updateTasksWithContacts(const QList<QCKPersonPtr> &persons) override
    {
        journal().append(QStringLiteral("Tasks.updateTasksWithContacts(%1)").arg(namesOf(persons)));
    }
    void addTaskButtonEnabled() override { journal().append(QStringLiteral("Tasks.addTaskButtonEnabled()")); }
    void addTaskButtonDisabled() override { journal().append(QStringLiteral("Tasks.addTaskButtonDisabled()")); }
    void addTask(QObject *) override {}
    void reloadTaskTableView() override { journal().append(QStringLiteral("Tasks.reloadTaskTableView()")); }
    QList<QVKCalendarTodoPtr> draggedTasks() override { return {}; }
    void applyPreferences(bool) override {}
    void setColorForTaskTableView(const QColor &) override {}
    void setRowSizeForTaskTableView(const QString &) override {}
};

class FakeComTable : public QObject, public ContactComTable
{
    Q_OBJECT

public:
    // The entry made here shows in the journal when, and how often, an object of this class is
    // created.
    Q_INVOKABLE FakeComTable() { journal().append(QStringLiteral("Com.init()")); }
    QWidget *resultView() override { return new QLabel(QStringLiteral("communications")); }
    void loadColumns() override { journal().append(QStringLiteral("Com.loadColumns()")); }
    void saveColumns() override { journal().append(QStringLiteral("Com.saveColumns()")); }
    void displayRecordsForContactUIDs(const QStringList &ids) override
    {
        // Records how many ids came, not which: three ids give
        // "Com.displayRecordsForContactUIDs(3)", and an empty list gives 0.
        journal().append(QStringLiteral("Com.displayRecordsForContactUIDs(%1)").arg(ids.size()));
    }
    void addChatRecord(QObject *) override {}
    void addFaxRecord(QObject *) override {}
    void addMailingRecord(QObject *) override {}
    void addCallRecord(QObject *) override {}
};

class FakeAttachmentPane : public QObject, public AttachmentPane
{
    Q_OBJECT

public:
    Q_INVOKABLE FakeAttachmentPane() = default;
    QWidget *filesAttachmentView() override { return new QLabel(QStringLiteral("attachments")); }
    void setOwner(const AttachmentOwner &owner) override
    {
        m_owner = owner;
        // get_if gives null when the owner is of another kind than a person, and the person
        // pointer itself may be null as well. Both cases are logged as "none"; owner() still
        // returns exactly what was set.
        const auto *person = std::get_if<QCKPersonPtr>(&owner);
        journal().append(QStringLiteral("Attachments.setOwner(%1)")
                             .arg(person && *person ? (*person)->displayFullName() : QStringLiteral("none")));
    }
    AttachmentOwner owner() const override { return m_owner; }
    void load() override {}
    void flush() override {}
    void save() override {}
    void addAttachedFile(const QString &) override {}
    void removeAttachedFile(const QString &) override {}
    QStringList attachedFiles() const override { return {}; }
    bool attachedFileIsURL(const QString &) const override { return false; }
    QString displayNameForFile(const QString &file) const override { return file; }
    bool fileExists(const QString &) const override { return false; }
    QIcon imageForFile(const QString &) const override { return {}; }
    QAbstractItemModel *outlineModel() override { return nullptr; }

private:
    AttachmentOwner m_owner;
};

// Categories: a link per object id, names by key.
class FakeCategories : public QObject, public CategoryService
{
    Q_OBJECT

public:
    // From object id to category key. An id has one entry at most, so linking it again replaces
    // its category.
    QHash<QString, QString> links;
    // From category key to the name shown. A test fills it directly, as no method here adds a
    // name.
    QHash<QString, QString> names;
    QHash<QString, QColor> colours; // dot and text colour by key

    // QHash keeps no order, so a test must not rely on the order of these keys.
    QStringList getContactKeys() override { return names.keys(); }
    QStringList getGroupKeys() override { return {}; }
    QStringList getTaskKeys() override { return {}; }
    QStringList getRecordKeys() override { return {}; }
    QString nameForKey(const QString &key) override { return names.value(key); }
    // A search through the values: an unknown name gives an empty key, and if two keys share a
    // name, either may come back.
    QString keyForName(const QString &name) override { return names.key(name); }
    QColor colorForKey(const QString &key) override { return colours.value(key); }
    // Without an entry the text is black, whereas colorForKey above gives an invalid colour.
    QColor textColorForKey(const QString &key) override { return colours.value(key, Qt::black); }
    QImage imageForKey(const QString &) override { return {}; }
    QString linkForKey(const QString &id) override { return links.value(id); }
    // The arguments come as key, then id, but the hash is keyed by id, so they swap places here.
    void addLinkForKey(const QString &key, const QString &id) override { links.insert(id, key); }
    void addLinkForKeys(const QString &key, const QStringList &ids) override
    {
        for (const QString &id : ids)
            links.insert(id, key);
    }
    void removeLink(const QString &id) override { links.remove(id); }
    void removeLinks(const QStringList &ids) override
    {
        for (const QString &id : ids)
            links.remove(id);
    }
    void createNewCategory(QObject *) override {}
    QImage switchImageForKey(const QString &, bool) override { return {}; }
    QImage checkedImageForKey(const QString &, bool) override { return {}; }
    QImage starImageForKey(const QString &) override { return {}; }
    QImage starDefaultImage() override { return {}; }
    int comparePersonsByCategory(const QCKPerson &a, const QCKPerson &b) override
    {
        // Two lookups, from id to key and from key to name. A person without a link and one whose
        // key has no name both end up with an empty name.
        const QString x = names.value(links.value(a.uniqueId()));
        const QString y = names.value(links.value(b.uniqueId()));
        // Just one of the two has a name: the one without goes last. If only a has a category, the
        // result is -1 and a comes first.
        if (x.isEmpty() != y.isEmpty())
            return x.isEmpty() ? 1 : -1;
        const int byName = x.compare(y, Qt::CaseInsensitive);
        // Names that differ in case only count as equal, and the unique id then decides, so
        // different persons never tie and the order stays the same from sort to sort.
        return byName ? byName : a.uniqueId().compare(b.uniqueId());
    }
    bool backupDBToPath(const QString &) override { return false; }
    bool restoreDBFromPath(const QString &) override { return false; }
};

// The contact source list, with the node it says is selected.
class FakeSourceList : public QObject, public SourceList
{
    Q_OBJECT

public:
    // Null until the test sets it.
    QFKNodePtr selected;
    QFKNodePtr selectedNode() override { return selected; }
    QWidget *pluginView() override { return nullptr; }
    void loadOutlineViewWithLocalPluginNode() override {}
};

// The main window's search field: what the shell puts in it, and `search` run as the shell runs
// the mode's search. Without a `window`, the contacts mode is all the main window shows.
class FakeShell : public QObject, public MainWindowController
{
    Q_OBJECT

public:
    QLineEdit field;
    std::function<void(QLineEdit *)> search;
    QABMainWindow *window = nullptr;

    QABMainWindow *mainWindow() const override { return window; }
    // In a const method the field is const too, but the interface hands out a pointer that can
    // change it, hence the cast. The field remains a member of this object, so the caller must not
    // delete it.
    QLineEdit *searchTextField() const override { return const_cast<QLineEdit *>(&field); }
    // Sets the text only; `search` is not run.
    void tintin(const QString &text) override { field.setText(text); }
    void resetSearch() override
    {
        // Cleared first, so that the search sees an empty field. Calling an empty std::function
        // would throw, so a test that sets no search gets the clearing alone.
        field.clear();
        if (search)
            search(&field);
    }
    void enableSearchTextField() override {}
    void findActivated(QObject *) override {}
    void disableSearchTextField() override {}
    void reloadMainWindow() override {}
    void displayBadgeWithNumber(const QString &) override {}
};

class FakeContactWindows : public QObject, public ContactWindowOpener
{
    Q_OBJECT

public:
    void openInSeparateWindowWithContactId(const QString &) override {}
    void editInSeparateWindow(const QList<QCKPersonPtr> &persons) override
    {
        journal().append(QStringLiteral("Windows.editInSeparateWindow(%1)").arg(namesOf(persons)));
    }
    void openInSeparateWindow(const QList<QCKPersonPtr> &persons) override
    {
        journal().append(QStringLiteral("Windows.openInSeparateWindow(%1)").arg(namesOf(persons)));
    }
};

// The services a whole contacts mode reaches by name, each a fake, for the test's whole run.
struct ContactModeServices
{
    FakeTaskTable tasks;
    FakeCategories categories;
    FakeSourceList sources;
    FakeContactWindows windows;

    // The first four are registered by address, so this struct must outlive whatever looks them
    // up. The last two are registered as classes to be created, so their objects are not members
    // here.
    void registerAll()
    {
        ClassRegistry::registerObject<FakeTaskTable, ContactTaskTable>(ClassName::QABTaskForContactController, &tasks);
        ClassRegistry::registerObject<FakeCategories, CategoryService>(ClassName::QABLabelController, &categories);
        ClassRegistry::registerObject<FakeSourceList, SourceList>(ClassName::QABContactPluginController, &sources);
        ClassRegistry::registerObject<FakeContactWindows, ContactWindowOpener>(ClassName::QABContactWindowController,
                                                                               &windows);
        ClassRegistry::registerCreatable<FakeComTable, ContactComTable>(ClassName::QABComCenterForContactController);
        ClassRegistry::registerCreatable<FakeAttachmentPane, AttachmentPane, AttachmentList, ApplicationLifecycle>(
            ClassName::QABContactAttachmentController);
    }
};

/*
 * Replaces the neighbours of the attachment code with fakes that open no window and keep no tasks.
 * Most overrides do nothing or return an empty value; the few whose calls matter append a line to
 * one shared journal, in the order they are made. Tests compare that journal with the calls they
 * expect, so it has to be emptied between cases.
 */
#pragma once

#include "QuietTaskList.h"

#include "Contracts/Contacts.h"
#include "Contracts/Shell.h"
#include "Contracts/Tasks.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillMessageKit/QMEKDocDelegateProtocol.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "QuillComKit/Classes/QCMKRecordKeys.h"

#include <QObject>
#include <QStringList>

// Every call the attachment code makes on its neighbours, as "Name.operation(argument)".
inline QStringList &journal()
{
    // A static local of an inline function is one object for the whole program, so the fakes and
    // the test that reads the list share it.
    static QStringList calls;
    return calls;
}

class FakeDocument : public MessageDocument
{
public:
    // Only the pointer is kept and the fake never deletes it, so a test can see which delegate was
    // set last.
    QMEKDocDelegateProtocol *delegate = nullptr;
    void setDocDelegate(QMEKDocDelegateProtocol *d) override { delegate = d; }
    void setLastTemplatePath(const QString &) override {}
    void reloadData() override {}
    void editTemplateActivated(QObject *) override {}
    void newTemplateActivated(QObject *) override {}
    QWidget *emailWindow() const override { return nullptr; }
    void sendActivated() override {}
};

class FakeDocuments : public QObject, public MessageDocumentController
{
    Q_OBJECT

public:
    FakeDocument document;
    // Holds three properties of the e-mail opened last; a further open overwrites the values under
    // the same keys.
    QVariantMap opened; // the e-mail record's values

    void setCanCreateDocuments(bool) override {}
    // This form and the one that takes recipients return null and leave no journal entry; only the
    // e-mail form below yields a document.
    MessageDocument *openUntitledDocumentOfTypeDisplay(const QString &, bool) override { return nullptr; }
    MessageDocument *openUntitledDocumentOfTypeDisplayEmail(const QString &type, bool display, const QCMKEmail &email) override
    {
        journal().append(QStringLiteral("QMEKDocumentController.open(%1,%2)").arg(type).arg(display));
        // The explicit QString conversions give the braced list a single element type to loop
        // over.
        for (const QString &key : {QString(kQCMKEmailRecipientsProperty), QString(kQCMKEmailFilesProperty),
                                   QString(kQCMKEmailEditionModeProperty)})
            opened.insert(key, email.valueForProperty(key));
        // The document is a member, so the caller must not delete it, and each e-mail opened gets
        // the same one, along with the delegate set on it earlier.
        return &document;
    }
    MessageDocument *openUntitledDocumentOfTypeDisplayEmailRecipients(const QString &, bool, const QCMKEmail &,
                                                                      const QList<QCKPersonPtr> &) override
    {
        return nullptr;
    }
};

// Journals nothing: a test that uses it can't tell from the journal whether templates were asked
// for.
class FakeTemplates : public QObject, public QMEKDocDelegateProtocol
{
    Q_OBJECT

public:
    QMap<QString, QStringList> templateDictionary() override { return {}; }
    QString directoryPath() override { return {}; }
    std::shared_ptr<QEMKSendEmailController> createSendEmailController() override { return nullptr; }
    void displayServerProblemWithDocument(QMEKDocument *) override {}
    void saveEmailWithPath(const QCMKEmail &, const QString &) override {}
    void saveEmailWithNameWithPath(const QCMKEmail &, const QString &, const QString &) override {}
};

class FakeContactWindows : public QObject, public ContactWindowManager
{
    Q_OBJECT

public:
    bool closeAllWindows() override { return true; }
    void closeAllEditedWindows() override {}
    void reloadSLViewForContact(const QCKPersonPtr &person) override
    {
        // The id in the entry lets a test tell which contact was refreshed. The person is
        // dereferenced unchecked, so it must not be null.
        journal().append(QStringLiteral("QABContactWindowController.reloadSLViewForContact(%1)").arg(person->uniqueId()));
    }
    void reloadSLViewForAllContacts() override {}
    void reloadWebViewForAllContacts() override {}
    void reloadIChatStatus() override {}
};

class FakeContactTaskTable : public QObject, public ContactTaskTable
{
    Q_OBJECT

public:
    QWidget *displayView() override { return nullptr; }
    void updateTasksWithContacts(const QList<QCKPersonPtr> &) override {}
    void addTaskButtonEnabled() override {}
    void addTaskButtonDisabled() override {}
    void addTask(QObject *) override {}
    void reloadTaskTableView() override { journal().append(QStringLiteral("QABTaskForContactController.reloadTaskTableView")); }
    void applyPreferences(bool) override {}
    void setColorForTaskTableView(const QColor &) override {}
    void setRowSizeForTaskTableView(const QString &) override {}
    QList<QVKCalendarTodoPtr> draggedTasks() override { return {}; }
};

class FakeTaskList : public QuietTaskList
{
public:
    bool validateMenuItem(QFKMenuItem *) override { return false; }
    bool isSearchable() override { return false; }
    // The entry's prefix differs from that of the contact task table, so a test can check that
    // both were reloaded and in which order.
    void reloadTaskTableView() override { journal().append(QStringLiteral("QABTaskLocalController.reloadTaskTableView")); }
};

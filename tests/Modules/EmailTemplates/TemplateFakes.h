/*
 * Stands in for the document controller, contacts, preferences and main window that the template
 * code works with, and records the calls they receive. The controller fakes register themselves
 * under a class name when built and unregister when destroyed, so one has to be alive before the
 * code under test looks it up. They and the fake documents write to one shared journal, whose
 * order lets a test compare a whole sequence of calls. The helpers at the end find and answer the
 * message boxes that such a sequence puts up.
 */
#pragma once

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/Shell.h"
#include "Kits/QuillPrefKit/QABPreferencesProtocol.h"
#include "Platform/ClassRegistry.h"
#include "QuietContactMode.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "Widgets/QABMainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QWidget>

#include <memory>

// The fakes carry no Q_OBJECT: they have no signals, and the registry takes QObject's meta-object.

// One journal for every fake, as "operation(argument)".
inline QStringList &journal()
{
    // A static inside an inline function is one object for the whole program. It also outlives
    // each test function, so a test that compares the full journal has to start from a cleared
    // one.
    static QStringList calls;
    return calls;
}

// A message document that records what it is told.
class FakeDocument : public QObject, public MessageDocument
{
public:
    QString type;
    QVariantMap email;
    QList<QCKPersonPtr> recipients;
    // Borrowed, not owned. The tests set it to a local templates object, so it is only worth
    // comparing while that object is alive.
    QMEKDocDelegateProtocol *delegate = nullptr;
    QString templatePath;
    QWidget window;

    void setDocDelegate(QMEKDocDelegateProtocol *d) override
    {
        delegate = d;
        journal().append(QStringLiteral("setDocDelegate"));
    }
    void setLastTemplatePath(const QString &path) override
    {
        templatePath = path;
        // Only the file name is journalled, so expected lists need not spell out a folder that
        // differs between runs. The full path is kept in `templatePath`.
        journal().append(QStringLiteral("setLastTemplatePath(%1)").arg(QFileInfo(path).fileName()));
    }
    void reloadData() override { journal().append(QStringLiteral("reloadData")); }
    void editTemplateActivated(QObject *) override { journal().append(QStringLiteral("editTemplateActivated")); }
    void newTemplateActivated(QObject *) override { journal().append(QStringLiteral("newTemplateActivated")); }
    // The cast is well defined because the documents are created non-const by
    // FakeDocuments::open().
    QWidget *emailWindow() const override { return const_cast<QWidget *>(&window); }
    void sendActivated() override { journal().append(QStringLiteral("sendActivated")); }
};

// The message documents' controller: opens fake documents, or none when `refuse` is set.
class FakeDocuments : public QObject, public MessageDocumentController
{
public:
    bool refuse = false;
    // Owns the documents while callers hold raw pointers. Each document is a separate allocation,
    // so those pointers stay good when the vector grows. Nothing here empties it, so documents of
    // earlier cases remain and last() is the way to the newest.
    std::vector<std::unique_ptr<FakeDocument>> documents;

    FakeDocuments() { ClassRegistry::registerObject<FakeDocuments, MessageDocumentController>(ClassName::QMEKDocumentController, this); }
    ~FakeDocuments() override { ClassRegistry::unregisterClass(ClassName::QMEKDocumentController); }

    void setCanCreateDocuments(bool) override {}
    MessageDocument *openUntitledDocumentOfTypeDisplay(const QString &type, bool) override
    {
        // With a null e-mail the new document's `email` map stays empty, and the journal says
        // "open" instead of "openEmail", which tells a blank document from a filled one.
        return open(QStringLiteral("open(%1)").arg(type), type, nullptr, {});
    }
    MessageDocument *openUntitledDocumentOfTypeDisplayEmail(const QString &type, bool, const QCMKEmail &email) override
    {
        return open(QStringLiteral("openEmail(%1)").arg(type), type, &email, {});
    }
    MessageDocument *openUntitledDocumentOfTypeDisplayEmailRecipients(const QString &type, bool, const QCMKEmail &email,
                                                                      const QList<QCKPersonPtr> &recipients) override
    {
        return open(QStringLiteral("openEmailing(%1, %2 recipients)").arg(type).arg(recipients.size()), type, &email,
                    recipients);
    }
    FakeDocument *last() const { return documents.empty() ? nullptr : documents.back().get(); }

private:
    MessageDocument *open(const QString &call, const QString &type, const QCMKEmail *email, const QList<QCKPersonPtr> &recipients)
    {
        // Written before the refusal, so an attempt that yields no document is journalled too.
        journal().append(call);
        if (refuse)
            return nullptr;
        auto document = std::make_unique<FakeDocument>();
        document->type = type;
        // The properties are taken over as a map during the call, so the document does not depend
        // on how long the caller's e-mail lives.
        if (email)
            document->email = email->dictionaryRepresentation();
        document->recipients = recipients;
        documents.push_back(std::move(document));
        // `document` is empty after the move, so the pointer has to come from the vector.
        return documents.back().get();
    }
};

// The contacts mode, answering its selection.
class FakeContacts : public QuietContactMode
{
public:
    QList<QCKPersonPtr> selection;

    FakeContacts()
    {
        ClassRegistry::registerObject<FakeContacts, ContactModeController>(ClassName::QABAddressBookController, this);
    }
    ~FakeContacts() override { ClassRegistry::unregisterClass(ClassName::QABAddressBookController); }

    QList<QCKPersonPtr> selectedObjects() override
    {
        journal().append(QStringLiteral("selectedObjects"));
        return selection;
    }
};

// The Emails pane, as the preferences open it.
class FakeMailPane : public QObject, public QABPreferencesProtocol, public MailPreferencesPane
{
public:
    FakeMailPane()
    {
        ClassRegistry::registerObject<FakeMailPane, QABPreferencesProtocol, MailPreferencesPane>(
            ClassName::QABMailPreferencesController, this);
    }
    ~FakeMailPane() override { ClassRegistry::unregisterClass(ClassName::QABMailPreferencesController); }

    void setupPreferences() override {}
    void loadPreferences() override {}
    void savePreferences() override {}
    void defaultsActivated(QObject *) override {}
    QWidget *preferencesClientView() override { return nullptr; }
    QPKIconbarPrefItem iconbarPrefItem() const override { return QPKIconbarPrefItem(QStringLiteral("ComMailsId")); }
    void showTemplateTabViewItem() override { journal().append(QStringLiteral("showTemplateTabViewItem")); }
};

// The shell: its main window and the preferences.
class FakeShell : public QObject, public MainWindowController, public PreferencesOpener
{
public:
    QABMainWindow window;

    FakeShell()
    {
        ClassRegistry::registerObject<FakeShell, MainWindowController, PreferencesOpener>(ClassName::QABController, this);
    }
    ~FakeShell() override { ClassRegistry::unregisterClass(ClassName::QABController); }

    QABMainWindow *mainWindow() const override { return const_cast<QABMainWindow *>(&window); }
    QLineEdit *searchTextField() const override { return nullptr; }
    void tintin(const QString &) override {}
    void resetSearch() override {}
    void enableSearchTextField() override {}
    void findActivated(QObject *) override {}
    void disableSearchTextField() override {}
    void reloadMainWindow() override {}
    void displayBadgeWithNumber(const QString &) override {}
    void openPrefWithClient(QABPreferencesProtocol *client) override
    {
        // A null client is journalled as "openPrefWithClient()", the fake pane as
        // "openPrefWithClient(ComMailsId)".
        journal().append(QStringLiteral("openPrefWithClient(%1)").arg(client ? client->iconbarPrefItem().identifier() : QString()));
    }
};

// The alert on show (a sheet on `window`, or free-standing without one); null when none.
inline QMessageBox *openAlert(QWidget *window = nullptr)
{
    const QList<QMessageBox *> boxes = window ? window->findChildren<QMessageBox *>() : QList<QMessageBox *>();
    for (QMessageBox *box : boxes) {
        if (box->isVisible())
            return box;
    }
    // When a window was given the search ends with it, so an alert elsewhere cannot pass for the
    // missing sheet.
    if (window)
        return nullptr;
    // A dialog with a parent is a top-level widget as well, so this loop can also return a sheet.
    // The order of the widgets is not defined, so the result is only certain while a single
    // message box is visible.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Clicks the alert's button titled `title`; false when it has none.
inline bool clickAlertButton(QMessageBox *box, const QString &title)
{
    for (QAbstractButton *button : box->buttons()) {
        // The whole text has to match, including a mnemonic "&" if the button has one.
        if (button->text() == title) {
            button->click();
            QCoreApplication::sendPostedEvents(); // the answer is taken once the click has returned
            return true;
        }
    }
    return false;
}

#pragma once

#include "Contracts/Communications.h"
#include "Contracts/Contacts.h"
#include "Kits/QuillToolKit/QTKItemWindows.h"
#include "Plugins/AddressBook/Controllers/QABContactLocalKeyNoteController.h"

#include <QImage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class QAction;
struct Notification;

// The separate contact windows: at most one per contact, keyed by the person's unique id, placed
// in a cascade, each with its category and card-template menus and its contact's presence.
// Open windows follow task, category and phone-format changes. Quitting: closeAllWindows stops at
// the first edited window; closeAllEditedWindows asks each edited window to close, and every one
// that then closes asks the application to quit again. A window whose question the user cancels
// ends that quit.
class QABContactWindowController : public QObject,
                                   public ContactWindowManager,
                                   public ContactWindowOpener,
                                   public ContactWindowRefresh,
                                   public ContactWindowClosing
{
    Q_OBJECT

public:
    QABContactWindowController();
    ~QABContactWindowController() override;
    static QABContactWindowController *sharedInstance();

    // Several persons: each opened in turn, the cascade moving on after each new window. An open
    // window comes forward (and starts editing in edit mode unless it is editing already).
    void editInSeparateWindow(const QList<QCKPersonPtr> &persons) override;
    void openInSeparateWindow(const QList<QCKPersonPtr> &persons) override;
    void openInSeparateReadOnlyWindowAndOriginImage(const QList<QCKPersonPtr> &persons, const QString &origin,
                                                    const QImage &image);
    // One person, placed at the cascade's point without moving it on.
    void editInSeparateWindowWithContact(const QCKPersonPtr &person) override;
    void openInSeparateWindowWithContact(const QCKPersonPtr &person);
    void openInSeparateReadOnlyWindowWithContactAndOriginImage(const QCKPersonPtr &person, const QString &origin,
                                                               const QImage &image);
    // By the store's unique id; ":ABPerson" is added when missing. Nothing for an unknown id.
    void editInSeparateWindowWithContactId(const QString &uniqueId);
    void openInSeparateWindowWithContactId(const QString &uniqueId) override;

    // Shows that origin in the person's open window, with the image of the mode.
    void setOriginWithModeWithStringForPerson(const QString &mode, const QString &text, const QCKPersonPtr &person);
    // "local": the address book's image; the modes of the outside plug-ins (iPod, sharing,
    // directories) have none here, as those plug-ins are not part of this program.
    static QImage imageForOriginMode(const QString &mode);

    bool closeAllWindows() override;
    void closeAllEditedWindows() override;
    // Closes without asking, the edits given up.
    void forceClosingWindowForContact(const QCKPersonPtr &person) override;
    void forceClosingWindowsForContacts(const QList<QCKPersonPtr> &persons);

    void reloadWebViewForContact(const QCKPersonPtr &person) override;
    void reloadSLViewForContact(const QCKPersonPtr &person) override;
    void reloadWebViewForAllContacts() override;
    void reloadSLViewForAllContacts() override;
    // The person's window shows its category again.
    void reloadContactLabel(const QCKPersonPtr &person) override;
    void reloadIChatStatus() override;

    // Shows `address` in the map pane of `window`, when it is one of the managed windows.
    void showMapAddressForWindow(const QVariantMap &address, QWidget *window);

    // The store's persons whose windows are open, in opening order.
    QList<QCKPersonPtr> contactControllerDictionary() const;
    // Whether the person's window has unsaved edits; false without a window.
    bool editedContact(const QCKPersonPtr &person) const;

    // For tests.
    QABContactLocalKeyNoteController *controllerForContact(const QString &uniqueId) const { return m_windows.value(uniqueId); }
    QStringList openContactIds() const { return m_windows.order(); }
    bool mustCloseAllWindow() const { return m_windows.mustCloseAllWindow(); }
    const WindowCascade &cascade() const { return m_windows.cascade(); }

private:
    enum class Mode { Edit, View, ReadOnly };

    void openSeveral(const QList<QCKPersonPtr> &persons, Mode mode, const QString &origin, const QImage &image);
    QABContactLocalKeyNoteController *openWithContact(const QCKPersonPtr &person, bool edit, bool readOnly,
                                                      const QString &origin, const QImage &image);
    QCKPersonPtr personForId(QString uniqueId) const;
    QABContactLocalKeyNoteController *controllerFor(const QCKPersonPtr &person) const;

    void setupLabelMenuForController(QABContactLocalKeyNoteController *controller);
    void setupTemplateMenuForController(QABContactLocalKeyNoteController *controller);
    void templatePopupNotification(QABContactLocalKeyNoteController *controller);
    void labelButtonActivated(QABContactLocalKeyNoteController *controller, QAction *chosen);
    void reloadContactBuddyStatus(const QCKPersonPtr &person, const PresenceService::Account &account);

    void reloadTasks(const Notification &notification);
    void labelChanged();

    QTKItemWindows<QABContactLocalKeyNoteController> m_windows; // by person unique id
};

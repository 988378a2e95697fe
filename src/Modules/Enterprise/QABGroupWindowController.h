#pragma once

#include "Contracts/Contacts.h"
#include "Kits/QuillToolKit/QTKItemWindows.h"
#include "Modules/Enterprise/QABEGroupKeyNoteController.h"

#include <QObject>

class QAction;

// The separate enterprise group windows, one per group unique id, placed in a cascade. Each
// window's category button shows the group's category from the categories service
// ("QABLabelController"; absent: no categories) and links the group at once when the user
// picks one.
// Quitting: closeAllWindows stops at the first window in edit mode; closeAllEditedWindows asks
// each such window to close and every one that then closes asks the application to quit again.
// A window whose close the user cancels ends that quit.
class QABGroupWindowController : public QObject, public EnterpriseGroupWindowOpener, public ItemWindowManager
{
    Q_OBJECT

public:
    QABGroupWindowController();
    ~QABGroupWindowController() override;
    static QABGroupWindowController *sharedInstance();

    void openInSeparateWindow(const QList<QCKOrganizationGroupPtr> &groups);
    void editInSeparateWindow(const QList<QCKOrganizationGroupPtr> &groups);
    void editInSeparateWindowIsEdited(const QCKOrganizationGroupPtr &group, bool isEdited) override;
    bool closeAllWindows() override;
    void closeAllEditedWindows() override;
    // True when the group's window is in edit mode.
    bool isGroupEdited(const QCKOrganizationGroupPtr &group) const;
    void reloadWebViewForAllGroups();
    void reloadWindowForGroup(const QCKOrganizationGroupPtr &group);
    void closeWindowForGroup(const QCKOrganizationGroupPtr &group);
    void reloadGroupLabel(const QCKOrganizationGroupPtr &group);

    // For tests.
    QABEGroupKeyNoteController *controllerForGroup(const QString &uid) const { return m_windows.value(uid); }
    bool mustCloseAllWindow() const { return m_windows.mustCloseAllWindow(); }
    const WindowCascade &cascade() const { return m_windows.cascade(); }

private:
    void openGroup(const QCKOrganizationGroupPtr &group, bool editMode, bool documentEdited, const QString &origin,
                   bool readOnly);
    void setupLabelMenuForController(QABEGroupKeyNoteController *controller);
    void labelButtonActivated(QABEGroupKeyNoteController *controller, QAction *chosen);
    void labelChanged();
    QABEGroupKeyNoteController *controllerFor(const QCKOrganizationGroupPtr &group) const;

    QTKItemWindows<QABEGroupKeyNoteController> m_windows; // by group unique id
};

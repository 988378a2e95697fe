#pragma once

#include "Contracts/TaskWindows.h"
#include "Kits/QuillCalendarKit/QCLKTaskKeyNoteController.h"
#include "Kits/QuillToolKit/QTKItemWindows.h"

#include <QObject>
#include <QStringList>

class QAction;

// The separate task windows, one per task unique id, placed in a cascade. Each window's category
// button shows the task's category from the categories service ("QABLabelController"; absent:
// no categories) and links the task at once when the user picks one. Saving belongs to the
// windows' document delegate, the local task list.
// Quitting: closeAllWindows stops at the first window in edit mode; closeAllEditedWindows asks
// each such window to close and every one that then closes asks the application to quit again.
// A window whose close the user cancels ends that quit.
class QABTaskWindowController : public QObject, public TaskWindows
{
    Q_OBJECT

public:
    QABTaskWindowController();
    ~QABTaskWindowController() override;
    static QABTaskWindowController *sharedInstance();

    // TaskWindowManager
    void openInSeparateWindowWithTask(const QVKCalendarTodoPtr &task) override;
    // TaskWindows
    void editInSeparateWindowWithTask(const QVKCalendarTodoPtr &task) override;
    void editInSeparateWindowWithTaskIsEdited(const QVKCalendarTodoPtr &task, bool edited) override;
    void openInSeparateWindow(const QList<QVKCalendarTodoPtr> &tasks) override;
    void editInSeparateWindow(const QList<QVKCalendarTodoPtr> &tasks) override;
    bool editedTask(const QVKCalendarTodoPtr &task) override;
    void reloadWebViewForTask(const QVKCalendarTodoPtr &task) override;
    void reloadTaskLabel(const QVKCalendarTodoPtr &task) override;
    void forceClosingWindowForTask(const QVKCalendarTodoPtr &task) override;
    void forceClosingWindowForTasks(const QList<QVKCalendarTodoPtr> &tasks) override;
    void closeTask(const QVKCalendarTodoPtr &task) override;
    // ItemWindowManager
    bool closeAllWindows() override;
    void closeAllEditedWindows() override;

    // Read-only windows of another task source's tasks, showing its name.
    void openInSeparateWindowFromIpod(const QList<QVKCalendarTodoPtr> &tasks, const QString &origin);
    QStringList tasksControllerDictionaryKeys() const { return m_windows.order(); }

    // For tests.
    QCLKTaskKeyNoteController *controllerForTask(const QString &uid) const { return m_windows.value(uid); }
    bool mustCloseAllWindow() const { return m_windows.mustCloseAllWindow(); }
    const WindowCascade &cascade() const { return m_windows.cascade(); }

private:
    void openTask(const QVKCalendarTodoPtr &task, bool editMode, bool edited, const QString &origin, bool readOnly);
    void setupLabelMenuForController(QCLKTaskKeyNoteController *controller);
    void labelButtonActivated(QCLKTaskKeyNoteController *controller, QAction *chosen);
    void labelChanged();
    QCLKTaskKeyNoteController *controllerFor(const QVKCalendarTodoPtr &task) const;

    QTKItemWindows<QCLKTaskKeyNoteController> m_windows; // by task unique id
};

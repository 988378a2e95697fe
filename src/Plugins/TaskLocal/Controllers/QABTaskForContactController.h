#pragma once

#include "Contracts/ApplicationLifecycle.h"
#include "Contracts/MenuValidation.h"
#include "Contracts/TaskWindows.h"
#include "Contracts/Tasks.h"
#include "Platform/Expected.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

class QAction;
class QMenu;
class QMimeData;
class QTKPopUpButton;
class QTKTableView;
class QToolButton;
class TaskListTableModel;

// The table of the tasks linked to the contacts selected in the contacts mode, shown in that
// mode's "Tasks" tab: the store's own tasks whose contact list names one of those contacts, each
// once, sorted by the highlighted column. Completion, stars and categories change the stored
// tasks and go through the task list's save path, which writes the store once per command and
// refreshes this table once.
class QABTaskForContactController : public QObject,
                                    public ContactTaskTable,
                                    public ContactTaskTableSaves,
                                    public MenuValidation,
                                    public ApplicationLifecycle
{
    Q_OBJECT

public:
    // The look names of the button bar; the disabled ones contain "Disabled".
    static inline const QString AddEnabledLook = QStringLiteral("AddMetal");
    static inline const QString AddDisabledLook = QStringLiteral("AddDisabled");
    static inline const QString RemoveEnabledLook = QStringLiteral("RemoveMetal");
    static inline const QString RemoveDisabledLook = QStringLiteral("RemoveDisabled");
    static inline const QString ActionEnabledLook = QStringLiteral("EditMetal");
    static inline const QString ActionDisabledLook = QStringLiteral("EditDisabled");

    static QABTaskForContactController *sharedInstance();
    ~QABTaskForContactController() override;

    // ContactTaskTable
    QWidget *displayView() override;
    void updateTasksWithContacts(const QList<QCKPersonPtr> &persons) override;
    void addTaskButtonEnabled() override;
    void addTaskButtonDisabled() override;
    void addTask(QObject *sender) override;
    void reloadTaskTableView() override;
    QList<QVKCalendarTodoPtr> draggedTasks() override { return m_draggedTasks; }
    void applyPreferences(bool changed) override;
    void setColorForTaskTableView(const QColor &color) override;
    void setRowSizeForTaskTableView(const QString &size) override;

    // ContactTaskTableSaves: searches the store again for the remembered contacts, without
    // redisplaying (the caller sends reloadTaskTableView next).
    void updateTasks() override;
    void selectLastRowFromTaskTableView(const QVKCalendarTodoPtr &task) override;

    // MenuValidation
    bool validateMenuItem(QFKMenuItem *item) override;

    // ApplicationLifecycle: the layout is saved at quit.
    void applicationIsStarting() override {}
    void applicationIsTerminating() override;

    void removeTaskButtonEnabled();
    void removeTaskButtonDisabled();
    void actionTaskButtonEnabled();
    void actionTaskButtonDisabled();
    QString addTaskLook() const { return m_addLook; }
    QString removeTaskLook() const { return m_removeLook; }
    QString actionTaskLook() const { return m_actionLook; }

    // The rows and what they hold.
    const QList<QVKCalendarTodoPtr> &displayedDistantTasks() const { return m_displayedDistantTasks; }
    QList<QCKPersonPtr> contactsDistantArray() const { return m_contactsDistantArray; }
    void setContactsDistantArray(const QList<QCKPersonPtr> &contacts) { m_contactsDistantArray = contacts; }
    QList<QVKCalendarTodoPtr> selectedObjects() const; // in row order
    QVKCalendarTodoPtr getTableViewSelectedTask(int row) const; // null past the end
    int getRowForTask(const QVKCalendarTodoPtr &task) const;    // -1 when not listed
    int selectedRowFromTaskTableView() const;                   // -1 when none

    // A new task linked to these contacts, opened for editing; nothing for none given.
    void addTaskWithContacts(const std::optional<QList<QCKPersonPtr>> &contacts);

    // Commands on the selected rows.
    Q_INVOKABLE void edit(QObject *sender);
    Q_INVOKABLE void openInSeparateWindow(QObject *sender);
    Q_INVOKABLE void removeTask(QObject *sender);
    Q_INVOKABLE void delete_(QObject *sender) { removeTask(sender); }
    Q_INVOKABLE void completeTask(QObject *sender) { Q_UNUSED(sender) completeTasks(); }
    Q_INVOKABLE void export_(QObject *sender);
    Q_INVOKABLE void print(QObject *sender);
    Q_INVOKABLE void sendToPDActivated(QObject *sender);
    Q_INVOKABLE void markTaskWithLabelActivated(QObject *sender);
    void removeTasksWithRows(const QList<int> &rows);
    void editTaskWithRow(int row);
    // Completes the selected tasks, or reopens them when all are completed; one store write.
    void completeTasks();
    // Sets (the item's category key) or removes (no key) the category of the tasks of the rows.
    void markTasksWithLabel(const QList<int> &rows, QAction *item);
    // Writes the tasks of the selected rows as a calendar file.
    Status exportTasksToFile(const QString &path) const;

    // The table's callbacks.
    void tableViewSetObjectValueForTableColumnRow(const QVariant &value, const QString &identifier, int row);
    bool tableViewShouldEditTableColumnRow(const QString &identifier, int row);
    void tableViewDidClickTableColumn(const QString &identifier);
    static bool tableViewColumnShouldHide(const QString &identifier);
    // A drag of the rows that starts in the column: false (nothing written) from the status and
    // priority columns; otherwise the rows' tasks become draggedTasks and `data` gets
    // "QABUIDTask" with this class's name.
    bool tableViewWriteRowsToPasteboard(const QList<int> &rows, const QString &identifier, QMimeData *data);
    void deleteItemsForTableView();
    void returnKeyPressedForTableView() { completeTasks(); }

    QTKTableView *taskTableView() const { return m_taskTableView; }
    TaskListTableModel *taskTableModel() const { return m_taskTableModel; }
    QMenu *popTaskMenu() const { return m_popTaskMenu; }
    QMenu *categoryTaskMenu() const { return m_categoryTaskMenu; }
    QToolButton *addTaskButtonWidget() const { return m_addTaskButton; }
    QToolButton *removeTaskButtonWidget() const { return m_removeTaskButton; }
    QString warningProperty() const { return m_warningProperty; }

    // Rebuilds the category menu from the categories service.
    void menuNeedsUpdate(QMenu *menu);
    // The built-in column layout, then the stored one when usable.
    void setupTaskTableView();

private:
    QABTaskForContactController();

    void buildMenus();
    void buildTable();
    void reloadTaskTableViewWithSelection(bool keep);
    void selectTasks(const QList<QVKCalendarTodoPtr> &tasks);
    void setPriorityFromStar(const QVKCalendarTodoPtr &task, const QString &star);
    void saveChangedTasks(const QList<QVKCalendarTodoPtr> &tasks);
    void reloadTaskFromModel();
    void applyStripes();
    void setLook(QToolButton *button, QString *look, const QString &name);
    QList<int> selectedRows() const;

    QPointer<QWidget> m_taskDataView;
    QTKTableView *m_taskTableView = nullptr;
    TaskListTableModel *m_taskTableModel = nullptr;
    QToolButton *m_addTaskButton = nullptr;
    QToolButton *m_removeTaskButton = nullptr;
    QTKPopUpButton *m_actionTaskButton = nullptr;
    QMenu *m_popTaskMenu = nullptr;
    QMenu *m_categoryTaskMenu = nullptr;
    QList<QVKCalendarTodoPtr> m_displayedDistantTasks;
    QList<QCKPersonPtr> m_contactsDistantArray;
    QList<QVKCalendarTodoPtr> m_draggedTasks;
    QString m_warningProperty;
    QString m_addLook = AddDisabledLook;
    QString m_removeLook = RemoveDisabledLook;
    QString m_actionLook = ActionDisabledLook;
};

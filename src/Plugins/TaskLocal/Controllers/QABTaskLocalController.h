#pragma once

#include "Contracts/Categories.h"
#include "Contracts/TaskWindows.h"
#include "Platform/Expected.h"
#include "Kits/QuillCalendarKit/QCLKTaskDocumentProtocol.h"
#include "Kits/QuillABPluginBaseKit/QABTaskWebViewController.h"
#include "Kits/QuillToolKit/QTKEnhancedCalendarView.h"
#include "Kits/QuillToolKit/QTKSplitView.h"
#include "Kits/QuillToolKit/QTKSplitViewDelegate.h"
#include "Platform/DelayedPerform.h"
#include "Plugins/TaskLocal/Controllers/TaskListState.h"

#include <QDate>
#include <QIcon>
#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QABTaskLocalFilterController;
class QABTaskLocalModel;
class QLabel;
class QMenu;
class QMimeData;
class QStackedWidget;
class QTKNavigationBar;
class QTKPopUpButton;
class QTKTableView;
class QToolButton;
class TaskListTableModel;

// The list of the local tasks the tasks mode shows while the local task node is selected: the
// calendar with its period pop-up and the criteria table on the left; the task table with its
// button bar over the attachments page, beside the page of the selected tasks, on the right.
// It turns the task store into the period set, the criteria rows and the displayed list
// (TaskListState), keeps them current as the calendar, the criterion and the search change,
// draws the day counts and the icon badge, and keeps its period, date and criterion across
// launches.
class QABTaskLocalController : public QObject,
                               public TaskListController,
                               public TaskRemoval,
                               public LocalTaskCreation,
                               public QTKSplitViewDelegate,
                               public QTKEnhancedCalendarViewDataSource,
                               public QABTaskPageSource,
                               public TaskSaving,
                               public ContactTaskSaving,
                               public TaskListRefresh,
                               public TaskListDay,
                               public QCLKTaskDocumentProtocol
{
    Q_OBJECT

public:
    // How long after a selection change of a table its handling runs.
    static constexpr qint64 SelectionDelayMsecs = 200;

    static QABTaskLocalController *sharedInstance();
    ~QABTaskLocalController() override;

    // TaskSourceController
    void setDataModel(QObject *model) override;
    QWidget *filterView() override { return m_filterView; }
    QWidget *mainView() override;
    QString searchTextFieldPlaceHolderString() override;
    bool isSearchable() override { return true; }
    QString lastResearch() override;

    // ApplicationLifecycle
    void applicationIsStarting() override;
    void applicationIsTerminating() override;

    // MenuValidation
    bool validateMenuItem(QFKMenuItem *item) override;

    // TaskPreferencesClient
    void applyPreferences(bool reload) override;

    // TaskPeriodCommands
    void allTasksActivated() override;
    void monthTasksActivated() override;
    void weekTasksActivated() override;
    void dayTasksActivated() override;
    void todayActivated() override;

    // TaskSearchTarget: keeps the field's text for the selected criterion and narrows the list.
    void searchActivated(QObject *sender) override;

    // TaskTableAppearance
    void setColorForTaskTableView(const QColor &color) override;
    void setRowSizeForTaskTableView(const QString &size) override;

    // QTKSplitViewDelegate: the limits of the middle divider.
    double splitViewConstrainSplitPositionOfSubviewAt(QTKSplitView *splitView, double proposedPosition,
                                                      int index) override;

    // QTKEnhancedCalendarViewDataSource: open tasks of the highest priority on that day by the
    // reference date.
    int numberOfTasksForCalendarDate(const QDate &date) override;

    // QABTaskPageSource
    QUrl emptyTaskPage() override;
    QUrl manyTaskPage() override;
    Expected<QUrl> pageForTask(const QVKCalendarTodoPtr &task) override;
    QString unshownTaskPage(const QString &reason) override;

    // The period switch, the calendar's period action.
    void periodePopupButtonActivated(const QString &mode);
    // Both apply the calendar's mode again, which rebuilds the list.
    void fullReload() override;
    // TaskListRefresh
    void updateTasks() override;
    // TaskListDay
    bool isDayMode() const override;
    QDate currentCalendarDate() const override;
    QDate localCalendarDate() const { return m_localCalendarDate; }

    // The tasks of the selected rows of the task table, in row order.
    QList<QVKCalendarTodoPtr> selectedObjects() const;
    void reloadTaskTableView() override;
    // Sorts the displayed list by the highlighted column and reloads the task table, selecting
    // the remembered tasks again when `keep` is set.
    void reloadTaskTableViewWithSelection(bool keep);

    // The task table (QABTaskLocalControllerTable.cpp). Restores the stored column layout and
    // sort column over the built-in ones; saveTaskTableLayout stores them.
    void setupTaskTableView();
    void saveTaskTableLayout();
    // A header click: ascending first, then descending, and so on; the selection stays.
    void tableViewDidClickTableColumn(const QString &identifier);
    // A string "1" to "5" in the priority column is the clicked star; anything else is ignored.
    void tableViewSetObjectValueForTableColumnRow(const QVariant &value, const QString &identifier, int row);
    // A double click: true for the priority column (its stars take the click); the status
    // column does nothing; the others open the tasks by "TaskDoubleActionIndex".
    bool tableViewShouldEditTableColumnRow(const QString &identifier, int row);
    // Title, status, start date and warning stay.
    bool tableViewColumnShouldHide(const QString &identifier) const;
    void deleteItemsForTableView();
    void returnKeyPressedForTableView();
    void spaceKeyPressedForTableView();
    // Completes the selected tasks, or reopens them when all are completed (with no sender,
    // only the selected row's task); the store is written once.
    void completedActivated(QObject *sender);
    // After a task changed: its state and page, the windows and tables that show it, the badge,
    // and QABTaskHasChangedNotification.
    void updateAndNotifyTask(const QVKCalendarTodoPtr &task);
    // The same for tasks changed together, whose state codes are set and whose change the store
    // was told (which drops their pages): each task's views and notification (followed, when
    // asked, by the reload of its contacts' task summaries), the badge and the contact windows
    // once.
    void updateAndNotifyTasks(const QList<QVKCalendarTodoPtr> &tasks, bool reloadContacts = false);
    // The store's tasks the table shows, for the model and tests.
    TaskListTableModel *taskTableModel() const { return m_taskTableModel; }

    // Sends the completed ones of `tasks` to the trash plug-in and out of the store; without the
    // plug-in they are deleted for good. Writes nothing: the caller saves the store.
    void sendOldTasksToTrash(const QList<QVKCalendarTodoPtr> &tasks);

    // The views and state, for the mode and for tests.
    const TaskListState &state() const { return m_state; }
    QTKEnhancedCalendarView *taskCalendarView() const { return m_taskCalendarView; }
    QTKTableView *taskFilterTableView() const { return m_taskFilterTableView; }
    QTKTableView *taskTableView() const { return m_taskTableView; }
    QTKSplitView *middleSplitView() const { return m_middleSplitView; }
    QTKSplitView *mainSplitView() const { return m_mainView; }
    QLabel *searchFoundTextField() const { return m_searchFoundTextField; }
    QToolButton *addTaskButton() const { return m_addTaskButton; }
    QToolButton *removeTaskButton() const { return m_removeTaskButton; }
    QTKPopUpButton *actionsTaskButton() const { return m_actionsTaskButton; }
    QMenu *popTaskMenu() const { return m_popTaskMenu; }
    QMenu *categoryTaskMenu() const { return m_categoryTaskMenu; }
    QStackedWidget *taskTabView() const { return m_taskTabView; }
    QTKNavigationBar *navigBarView() const { return m_navigBarView; }
    QABTaskWebViewController *webViewController() const { return m_taskWebViewController.get(); }
    QABTaskLocalModel *dataModel() const;
    AttachmentPane *attachmentController() const { return m_attachmentController.get(); }
    QABTaskLocalFilterController *filterController() const { return m_filterController; }
    // The image names of the add and remove buttons' looks ("AddMetal", "RemoveDisabled", ...).
    QString addButtonImage() const { return m_addImage; }
    QString removeButtonImage() const { return m_removeImage; }
    // Whether a selection handling of either table waits to run.
    bool selectionHandlingPending() const;

    // TaskSaving (QABTaskLocalControllerSaving.cpp): each writes the store, refreshes every view
    // of the task, posts QABTaskHasChangedNotification, shows the period the task belongs to
    // (else all tasks) and warns once when e-mail reminders cannot go out.
    void saveCreatedTask(const QVKCalendarTodoPtr &task) override;
    void saveEditedTask(const QVKCalendarTodoPtr &task) override;
    void saveEditedTasks(const QList<QVKCalendarTodoPtr> &tasks) override;
    void saveTasksChangedByStore(const QList<QVKCalendarTodoPtr> &tasks) override;
    // ContactTaskSaving: as saveEditedTasks, each task's contacts told after its change.
    void saveTasksChangedForContacts(const QList<QVKCalendarTodoPtr> &tasks) override;
    void editTask(const QVKCalendarTodoPtr &task) override;
    // Stores the task and refreshes its views, without the period, selection and warning.
    void saveOnlyEditedTask(const QVKCalendarTodoPtr &task) override;
    // QCLKTaskDocumentProtocol
    void saveDocument(QCLKTaskKeyNoteController *controller) override;
    // The selected tasks opened for editing, or for display, in their windows.
    Q_INVOKABLE void edit(QObject *sender);
    Q_INVOKABLE void openInSeparateWindow(QObject *sender);
    // A new empty task opened for editing in its own window; it reaches the store when saved.
    Q_INVOKABLE void addTaskButtonActivated(QObject *sender) override;

    // Task actions (QABTaskLocalControllerActions.cpp): the commands of the actions menu, the
    // table's context menu, the main menu and the keys; removal; the clipboard; printing,
    // export and the e-mail of a task; the drag out of the table and the drops of outside lists.
    // The MIME type of the clipboard copy, beside text/plain.
    static inline const QString InternalTaskPboardType = QStringLiteral("QABInternalTaskPboardType");
    // Ignored while the remove button looks disabled.
    Q_INVOKABLE void removeTaskButtonActivated(QObject *sender);
    void removeSelectedTasks();
    // TaskRemoval: into the trash plug-in; without it the user confirms in a sheet first.
    void removeTasks(const QList<QVKCalendarTodoPtr> &tasks) override;
    Q_INVOKABLE void delete_(QObject *sender);
    // The item's category key (none: no category) for the selected tasks.
    Q_INVOKABLE void markTaskWithLabelActivated(QObject *sender);
    Q_INVOKABLE void completeTask(QObject *sender);
    // Completes the tasks of those rows, or reopens them when all are completed; saves nothing.
    void completeSelectedRow(const QList<int> &rows);
    Q_INVOKABLE void sendToPDActivated(QObject *sender);
    Q_INVOKABLE void copy(QObject *sender);
    Q_INVOKABLE void cut(QObject *sender);
    // Copies of the tasks of the last copy, with new UIDs; nothing unless the clipboard still
    // holds the internal type.
    Q_INVOKABLE void paste(QObject *sender);
    Q_INVOKABLE void print(QObject *sender);
    Q_INVOKABLE void import_(QObject *sender);
    // The export sheet: a calendar or tab-separated text of the selected tasks (all without a
    // selection).
    Q_INVOKABLE void export_(QObject *sender);
    enum class ExportKind { Calendar, TabSeparated };
    // Writes `tasks` (none: every task of the store) whole, replacing the file only at the end.
    Status exportTasksToFile(const QString &path, ExportKind kind, const QList<QVKCalendarTodoPtr> &tasks);
    // The notification e-mail of each selected task.
    Q_INVOKABLE void sendTodoNotification(QObject *sender);
    void sendTodoNotificationForTask(const QVKCalendarTodoPtr &task);
    // Removes `selectedTasks` from the store (into the trash when there is one) and refreshes.
    void sendTasksToTrash();
    // The lower pages: attachments, communication.
    void attachmentButtonActivated(QObject *sender);
    void comButtonActivated(QObject *sender);
    const QList<QVKCalendarTodoPtr> &pasteboardedTasks() const { return m_pasteboardedTasks; }
    // The confirmation sheet of a removal without the trash while it is open, else null.
    QMessageBox *removalSheet() const { return m_removalSheet && m_removalSheet->isVisible() ? m_removalSheet.data() : nullptr; }
    // The drag of rows that starts in the column: refused (false) from the status and priority
    // columns; otherwise the rows' tasks become draggedTasks, their calendar files are written
    // and `data` gets "QABUIDTask" and the files.
    bool tableViewWriteRowsToPasteboard(const QList<int> &rows, const QString &identifier, QMimeData *data);
    QList<QVKCalendarTodoPtr> draggedTasks() override { return m_draggedTasks; }
    // The folder of the drags' calendar files.
    static QString dragFolder();
    // SourceDropTarget: copies of the tasks of an outside list dropped on the local node.
    Qt::DropAction outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *outlineView,
                                                                         const QMimeData *info, const QFKNodePtr &item,
                                                                         int index) override;
    bool outlineViewAcceptDropItemChildIndex(QTKOutlineView *outlineView, const QMimeData *info,
                                             const QFKNodePtr &item, int index) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QABTaskLocalController();
    void refreshContactTaskTable();
    void refreshPeriodAfterSave(const QVKCalendarTodoPtr &task);
    // The period a save asked for while the list was not on screen, applied once it is shown.
    QString shownOrOwedPeriod() const;
    void selectAfterSave(const QVKCalendarTodoPtr &task);
    void checkSmtp(const QList<QVKCalendarTodoPtr> &tasks);
    enum class SaveKind { Created, Edited, EditedForContacts, ChangedByStore };
    void saveTasks(const QList<QVKCalendarTodoPtr> &given, SaveKind kind);
    void postContactsReload(const QVKCalendarTodoPtr &task);
    void setupInterface();
    QWidget *buildUpperPane();
    QWidget *buildLowerPane();
    void loadTaskLocalMenus();
    void addCopiesOfTasks(const QList<QVKCalendarTodoPtr> &tasks);
    void trashConfirmed(const QList<QVKCalendarTodoPtr> &tasks);
    void labelChanged();
    void buildBadge();
    void critereDoubleActionActivated(const QModelIndex &index);
    void weekDoubleActivated();
    void calendarDoubleActivated();
    void calendarChanged();
    void setupTasks();
    void setupAllTasks();
    void setupSearchedTasks();
    void reloadCriteriaTable();
    void selectCriteriaRow(int row);
    int selectedCriteriaRow() const;
    void syncSelectedCriterion();
    void criteriaSelectionDidChange();
    void taskSelectionDidChange();
    void tickPeriodMenu(const QString &mode);
    void setButtonLook(QToolButton *button, QString *imageName, const QString &name);
    void applyStripes();
    void buildTaskTableColumns();
    void setPriorityFromStar(const QVKCalendarTodoPtr &task, const QString &star);
    void selectTasks(const QList<QVKCalendarTodoPtr> &tasks, bool extend);
    // The search that narrows the rows shown, put in the shared field while the list is on
    // screen: the field, the rows and the count agree.
    void showSearchInField();
    void showCountLabel(const QString &text);
    int todayCount();

    TaskListState m_state;
    QDate m_localCalendarDate;
    std::optional<QString> m_periodOwed;
    QList<QVKCalendarTodoPtr> m_selectedTasks;
    QList<QVKCalendarTodoPtr> m_draggedTasks;
    QList<QVKCalendarTodoPtr> m_pasteboardedTasks;
    QPointer<QMessageBox> m_removalSheet;
    int m_filterIndex = 0;

    QABTaskLocalFilterController *m_filterController = nullptr;
    std::unique_ptr<AttachmentPane> m_attachmentController;
    std::unique_ptr<QABTaskWebViewController> m_taskWebViewController;
    TaskListTableModel *m_taskTableModel = nullptr;

    QPointer<QWidget> m_filterView;
    QPointer<QTKSplitView> m_mainView;
    QTKEnhancedCalendarView *m_taskCalendarView = nullptr;
    QTKTableView *m_taskFilterTableView = nullptr;
    QTKTableView *m_taskTableView = nullptr;
    QTKSplitView *m_middleSplitView = nullptr;
    QWidget *m_taskMiddleView = nullptr;
    QTKNavigationBar *m_navigBarView = nullptr;
    QStackedWidget *m_taskTabView = nullptr;
    QWidget *m_hbox = nullptr;
    QLabel *m_searchFoundTextField = nullptr;
    QToolButton *m_addTaskButton = nullptr;
    QToolButton *m_removeTaskButton = nullptr;
    QTKPopUpButton *m_actionsTaskButton = nullptr;
    QMenu *m_popTaskMenu = nullptr;
    QMenu *m_categoryTaskMenu = nullptr;
    QString m_addImage;
    QString m_removeImage;
    QIcon m_applicationIcon; // for buildBadge

    DelayedPerform m_criteriaSelection;
    DelayedPerform m_taskSelection;
};

/*
 * Supplies the collaborators that the tasks mode controller finds through the class registry or is
 * handed directly, reduced to what its tests observe. Calls that matter are written as text lines
 * to one shared journal, and a test compares the whole list, which checks both the calls and their
 * order. Settable members such as the selected node and the menu answer let a test choose what a
 * fake replies. Methods that leave no line are ones whose calls the tests do not follow.
 */
#pragma once

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Contracts/Tasks.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Platform/ClassRegistry.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderProtocol.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include <QLineEdit>
#include <QObject>
#include <QStringList>
#include <QWidget>

#include <memory>

// One journal for every fake, "Name.operation(argument)", so tests check the order across classes.
inline QStringList &journal()
{
    // A static inside an inline function is one object for the whole program, so each source file
    // that includes this header writes to the same list. It starts empty at the first call and
    // grows until a test clears it.
    static QStringList lines;
    return lines;
}

// The task source list, the iPod model and the lifecycle-only classes the tasks mode reaches.
class FakeTaskService : public QObject,
                        public TaskSourceList,
                        public TaskMirror,
                        public ApplicationLifecycle,
                        public TaskPreferencesClient
{
    Q_OBJECT

public:
    // The name becomes the prefix of the journal lines, so one class can play several registered
    // controllers. It has to match the name used in the expected lists.
    explicit FakeTaskService(const QString &name) { setObjectName(name); }

    // Set by the test; null means that nothing is selected in the source list.
    QFKNodePtr selected;

    QFKNodePtr selectedNode() override { return selected; }
    QWidget *pluginView() override { return nullptr; }
    void loadOutlineViewWithLocalPluginNode() override { record("loadOutlineViewWithLocalPluginNode"); }
    void reloadTaskPluginNode(const QFKNodePtr &node) override
    {
        // A null node is written as "nil". A node without a "Number" gives an empty text, and the
        // line then ends without parentheses.
        record("reloadTaskPluginNode", node ? node->nodeData().value("Number").toString() : QStringLiteral("nil"));
    }
    void updateTasks() override { record("updateTasks"); }
    void applicationIsStarting() override { record("applicationIsStarting"); }
    void applicationIsTerminating() override { record("applicationIsTerminating"); }
    void applyPreferences(bool changed) override { record("applyPreferences", changed ? "YES" : "NO"); }

    void record(const char *operation, const QString &argument = {})
    {
        // For example, the name QABIpodTaskController with applyPreferences and YES gives
        // "QABIpodTaskController.applyPreferences(YES)". An empty argument drops the parentheses
        // too.
        journal() << objectName() + u'.' + QLatin1String(operation) +
                         (argument.isEmpty() ? QString() : u'(' + argument + u')');
    }
};

// A task source shown by the tasks mode: the local task list's contract.
class FakeTaskList : public QObject, public TaskListController
{
    Q_OBJECT

public:
    FakeTaskList()
    {
        setObjectName(QStringLiteral("FakeTaskList"));
        // The page names let a test tell which widget a tab view is showing. Both widgets exist by
        // now, since member initializers run before the constructor body.
        m_filter->setObjectName(QStringLiteral("filter"));
        m_main->setObjectName(QStringLiteral("main"));
    }

    // The search text this source claims to have used last; the shell's field should show it once
    // the source is displayed.
    QString lastSearchText = QStringLiteral("milk");
    // A test sets this to false to see a refusal passed back through the controller.
    bool menuAnswer = true;

    void setDataModel(QObject *) override {}
    QWidget *filterView() override { return m_filter.get(); }
    QWidget *mainView() override { return m_main.get(); }
    QString searchTextFieldPlaceHolderString() override { return QStringLiteral("Search tasks"); }
    bool isSearchable() override { return true; }
    QString lastResearch() override { return lastSearchText; }
    Qt::DropAction outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *, const QMimeData *,
                                                                         const QFKNodePtr &, int) override
    {
        return Qt::IgnoreAction;
    }
    bool outlineViewAcceptDropItemChildIndex(QTKOutlineView *, const QMimeData *, const QFKNodePtr &, int) override
    {
        return false;
    }
    bool validateMenuItem(QFKMenuItem *) override
    {
        // Written down so that a refusal given by this list can be told from one the controller
        // gives without asking it.
        record("validateMenuItem");
        return menuAnswer;
    }
    void applicationIsStarting() override { record("applicationIsStarting"); }
    void applicationIsTerminating() override { record("applicationIsTerminating"); }
    void applyPreferences(bool changed) override { record("applyPreferences", changed ? "YES" : "NO"); }
    void allTasksActivated() override { record("allTasksActivated"); }
    void monthTasksActivated() override { record("monthTasksActivated"); }
    void weekTasksActivated() override { record("weekTasksActivated"); }
    void dayTasksActivated() override { record("dayTasksActivated"); }
    void todayActivated() override { record("todayActivated"); }
    void searchActivated(QObject *) override { record("searchActivated"); }
    void saveOnlyEditedTask(const QVKCalendarTodoPtr &task) override
    {
        // The UID in the line shows which task was saved, not just that a save took place.
        record("saveOnlyEditedTask", task->objectForKey(kQVKUIDProperty).toString());
    }
    // From here on the calls are swallowed without a journal line, so refreshes do not disturb the
    // expected lists.
    void updateTasks() override {}
    void fullReload() override {}
    void reloadTaskTableView() override {}
    void setColorForTaskTableView(const QColor &) override {}
    void setRowSizeForTaskTableView(const QString &) override {}
    QList<QVKCalendarTodoPtr> draggedTasks() override { return {}; }

private:
    void record(const char *operation, const QString &argument = {})
    {
        // The prefix is fixed and does not follow the object name "FakeTaskList", because the
        // expected lists name the controller that this fake replaces.
        journal() << QStringLiteral("QABTaskLocalController.") + QLatin1String(operation) +
                         (argument.isEmpty() ? QString() : u'(' + argument + u')');
    }

    // The fake owns both pages and lends them out as raw pointers, so it must outlive their use.
    std::unique_ptr<QWidget> m_filter = std::make_unique<QWidget>();
    std::unique_ptr<QWidget> m_main = std::make_unique<QWidget>();
};

// The reminder alerts: only what the scheduler asks of its delegate.
class FakeReminderController : public QObject, public QVKCalendarReminderProtocol
{
    Q_OBJECT
    Q_INTERFACES(QVKCalendarReminderProtocol)

public:
    // The timer itself is ignored; the line alone shows that an alert went off. Q_INTERFACES above
    // is what lets qobject_cast reach the protocol from a plain QObject pointer.
    void startReminder(QVKReminderTimer *) override { journal() << QStringLiteral("QABReminderController.startReminder"); }
};

// The shell's search field.
class FakeShell : public QObject, public MainWindowController
{
    Q_OBJECT

public:
    // A real line edit, so tests can read back the placeholder, the text and the enabled state
    // that the controller gave it.
    std::unique_ptr<QLineEdit> field = std::make_unique<QLineEdit>();

    QABMainWindow *mainWindow() const override { return nullptr; }
    QLineEdit *searchTextField() const override { return field.get(); }
    // Puts the text into the field, where a test can read it.
    void tintin(const QString &text) override { field->setText(text); }
    void resetSearch() override {}
    void enableSearchTextField() override {}
    void findActivated(QObject *) override {}
    void disableSearchTextField() override {}
    void reloadMainWindow() override {}
    void displayBadgeWithNumber(const QString &) override {}
};

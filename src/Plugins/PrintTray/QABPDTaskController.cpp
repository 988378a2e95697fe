/*
 * Fits the general print tray to calendar tasks: it supplies the tray's names and defaults keys,
 * makes its HTML pages and finds the tasks to queue. The queue outlives a run as task uids,
 * written when the application ends and turned back into tasks of the local store at the next
 * start. Other parts of the program are reached through ClassRegistry by class name, so each
 * lookup may give nothing and the code then does nothing or returns an empty result.
 */
#include "Plugins/PrintTray/QABPDTaskController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Contracts/TaskWindows.h"
#include "Contracts/Tasks.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "Platform/ClassRegistry.h"
#include "Plugins/PrintTray/PrintTrayCommon.h"
#include "Plugins/PrintTray/QABPDTaskGroupController.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "QuillVCalKit/Classes/QVKTodoPageCache.h"
#include "QuillVCalKit/Classes/QVKTodoPrintPages.h"
#include "Platform/StandardDefaults.h"

#include <QFileInfo>
#include <QMutex>

CW_REGISTER_SHARED_CLASS(QABPDTaskController, TaskPrintTray, QABTaskPluginProtocol, TaskSourceController,
                         SourceDropTarget, ApplicationLifecycle, MenuValidation, TrayPrinting);

namespace {

const QString TaskPropertiesKey = QStringLiteral("PDDefaultTaskProperties");

// Gives null when the task model is not registered or has no manager, so callers must expect null
// as well as a task.
QVKCalendarTodoPtr taskWithId(const QString &uniqueId)
{
    auto *model = ClassRegistry::find<QABTaskModelProtocol>(ClassName::QABTaskLocalModel);
    QVKCalendarTodoManager *store = model ? model->todoManager() : nullptr;
    return store ? store->findTodoWithId(uniqueId) : nullptr;
}

} // namespace

// The lock makes the test and the creation one step; without it, two threads asking first could
// each build a tray.
QABPDTaskController *QABPDTaskController::sharedInstance()
{
    static QMutex lock;
    static QABPDTaskController *instance = nullptr;
    QMutexLocker locker(&lock);
    if (!instance)
        instance = new QABPDTaskController; // lives until the program ends
    return instance;
}

// The base is built before m_pageMakers and before this class's overrides take effect, so a
// virtual call made from the base's constructor would not reach the methods below.
QABPDTaskController::QABPDTaskController()
    : PrintTrayController(this,
                          {ClassName::QABPDTaskController, QStringLiteral("QVKCalendarTodo"), QStringLiteral("QABUIDTask"),
                           QStringLiteral("IndexTaskStyle"), QStringLiteral("IndexTaskFont"), PrintTrayFile::TasksKey,
                           {{QStringLiteral("PrintTaskTableViewColumns"), QStringLiteral("PrintTaskTableViewColumnsSize"),
                             QStringLiteral("PrintTaskTableViewHighlightedColumn"), QStringLiteral("PrintTaskTableViewOrder")},
                            QStringLiteral("TaskAlternateRowButtonState"),
                            QStringLiteral("TaskAlternateRowColor")}},
                          this)
    , m_pageMakers{&QVKTodoPrintPages::createHtmlPrintWithTasksAndPropertiesWithIndexFont,
                   &QVKTodoPrintPages::createHtmlPrintStringWithPropertiesWithIndexFont}
{
}

// Replaces both makers at once. pagesFor calls them without a test, so neither may be left empty:
// calling an empty std::function throws.
void QABPDTaskController::setPageMakers(PageMakers makers)
{
    m_pageMakers = std::move(makers);
}

// The list style gives one string for all the tasks together, any other style one string per task:
// three tasks make one entry as a list and three as cards. With no tasks, the list maker is still
// called, while the card branch returns an empty list.
QStringList QABPDTaskController::pagesFor(const QList<QVKCalendarTodoPtr> &tasks, PDPrintJob::Style style, int indexFont) const
{
    // Tested at each call, before a page maker runs, so a cache folder that vanished during the
    // run is noticed too.
    if (!QFileInfo(QVKTodoPageCache::cacheFolder()).isDir())
        QVKTodoPageCache::createHtmlCache();
    // As a set, the stored keys lose their order and their duplicates; the makers learn only which
    // properties to print.
    const QStringList keys = defaults()->stringArrayForKey(TaskPropertiesKey);
    const QSet<QString> properties(keys.begin(), keys.end());
    if (style == PDPrintJob::Style::List)
        return {m_pageMakers.list(tasks, properties, indexFont)};
    QStringList pages;
    for (const QVKCalendarTodoPtr &task : tasks)
        pages.append(m_pageMakers.card(*task, properties, indexFont));
    return pages;
}

void QABPDTaskController::otherPrintButtonActivated(QObject *)
{
    std::unique_ptr<TaskPrintWindow> window = ClassRegistry::create<TaskPrintWindow>(ClassName::QCLKTaskPrintController);
    if (!window)
        return;
    window->initWithTasks(selectedElements());
    // Only a value held as a variant list is passed on. Anything else, a missing key included,
    // becomes nullopt, so the window can tell "nothing stored" from a stored empty list, which
    // means no property is chosen.
    const QVariant stored = defaults()->objectForKey(TaskPropertiesKey);
    window->setDefaultProperties(stored.typeId() == QMetaType::QVariantList ? std::optional(stored.toStringList()) : std::nullopt);
    window->showWindow();
    (void)window.release(); // its window owns it now
}

// The tray is passed twice, as the owner the sidebar works for and as its QObject parent, which
// deletes it.
PrintTraySidebar *QABPDTaskController::makeSidebar()
{
    return new QABPDTaskGroupController(this, this);
}

QString QABPDTaskController::searchTextFieldPlaceHolderString()
{
    return PrintTray::pdString("No Search");
}

QString QABPDTaskController::statusTaskString() const
{
    return PrintTray::pdString("Tasks Print Tray");
}

// Refuses the three import actions and allows every other one; a null item has an empty action and
// so is allowed.
bool QABPDTaskController::validateMenuItem(QFKMenuItem *item)
{
    const QByteArray action = item ? item->action() : QByteArray();
    return action != "importContacts" && action != "importTasks" && action != "importICalMenuItemActivated";
}

void QABPDTaskController::applicationIsStarting()
{
    // Must mirror applicationIsTerminating: what is saved there is uid(), so the lookup here has
    // to go by that same identifier.
    restoreQueue(taskWithId);
}

void QABPDTaskController::applicationIsTerminating()
{
    saveQueue([](const QVKCalendarTodo &task) { return task.uid(); });
}

// The tasks of the drag that the class named `source` started: the task list or the task table
// of the selected contacts.
QList<QVKCalendarTodoPtr> QABPDTaskController::draggedElements(const QString &source) const
{
    // The source name decides nothing by itself: what counts is which interface the registered
    // object offers, the task list being tried before the contact's table.
    if (auto *list = ClassRegistry::find<TaskListController>(source))
        return list->draggedTasks();
    if (auto *table = ClassRegistry::find<ContactTaskTable>(source))
        return table->draggedTasks();
    return {};
}

void QABPDTaskController::reloadSourceNode()
{
    if (auto *sourceList = ClassRegistry::find<TaskSourceList>(ClassName::QABTaskPluginController))
        sourceList->reloadTaskPluginNode(trayNode());
}

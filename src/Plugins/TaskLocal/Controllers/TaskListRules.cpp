#include "Plugins/TaskLocal/Controllers/TaskListRules.h"

#include "Platform/Strings.h"
#include "Plugins/TaskLocal/Controllers/TaskListSets.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QSet>

namespace TaskListRules {

namespace {

bool isCategoryAction(const QByteArray &action)
{
    return action == "markTaskWithLabelActivated:" || action == "markTaskWithLabelMenuItemActivated:";
}

bool needsSelection(const QByteArray &action)
{
    static const QSet<QByteArray> actions{"completeTask:", "edit:", "delete:", "openInSeparateWindow:",
                                          "markTaskWithLabelActivated:", "sendToPDActivated:", "print:"};
    return actions.contains(action);
}

} // namespace

MenuDecision validateMenuItem(const QByteArray &action, const QVariant &representedObject, int selectedCount,
                              const QString &selectedCategoryKey)
{
    MenuDecision decision;
    if (selectedCount == 0) {
        decision.enabled = !needsSelection(action);
        return decision;
    }
    if (!isCategoryAction(action))
        return decision;
    if (selectedCount > 1) {
        decision.ticked = false;
        return decision;
    }
    const QString itemKey = representedObject.isValid() ? representedObject.toString() : QString();
    decision.ticked = itemKey == selectedCategoryKey;
    return decision;
}

double constrainedDividerPosition(double proposed, double height)
{
    if (proposed < 100)
        return 100;
    if (proposed > height - 100)
        return height;
    return proposed;
}

QString foundLabel(int count)
{
    return Strings::format(QStringLiteral("%d %@"),
                           {count, Strings::localized("TasksStrings", QStringLiteral("task(s) found"))});
}

int highPriorityCount(const QVKCalendarTodoManager &store, const QDate &day, bool startIsReference)
{
    const QString key = startIsReference ? kQVKDTStartProperty : kQVKDueProperty;
    QSet<const QVKCalendarTodo *> seen;
    int count = 0;
    for (const QVKCalendarTodoPtr &task : store.findTodoWithDatePropertyAndValue(key, day.toString(u"yyyyMMdd"))) {
        if (seen.contains(task.get()))
            continue;
        seen.insert(task.get());
        if (!TaskListSets::isCompleted(*task) && task->objectForKey(kQVKPriorityProperty).toString() == u"9")
            ++count;
    }
    return count;
}

} // namespace TaskListRules

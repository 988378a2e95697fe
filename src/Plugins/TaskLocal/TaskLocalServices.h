#pragma once

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/TaskWindows.h"
#include "Platform/ClassRegistry.h"
#include "Platform/StandardDefaults.h"
#include "Plugins/TaskLocal/Models/TaskSortOrder.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include <QIcon>

// What the task plug-in's files look up or read alike: the services found by class name (each may
// be absent), the bundled icons, the warning column's date and a task's identifier.
inline TaskWindows *taskWindows()
{
    return ClassRegistry::find<TaskWindows>(ClassName::QABTaskWindowController);
}

inline CategoryService *categories()
{
    return ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
}

inline QIcon bundledIcon(const QString &name)
{
    return QIcon(QStringLiteral(":/TaskLocal/%1.png").arg(name));
}

inline QIcon bundledIcon(const char *theme, const char *bundled)
{
    return QIcon::fromTheme(QLatin1String(theme), QIcon(QStringLiteral(":/TaskLocal/%1.png").arg(QLatin1String(bundled))));
}

// The date the warning column shows, as the preferences choose it.
inline QString currentWarningProperty()
{
    return TaskSortOrder::warningDateKey(defaults()->integerForKey(QStringLiteral("WarningDateRef")) != 0);
}

inline QString taskUid(const QVKCalendarTodoPtr &task)
{
    return task->uid();
}

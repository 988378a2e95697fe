#pragma once

#include "Contracts/ClassNames.h"
#include "Contracts/TaskWindows.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"

// The print window of a task table's tasks, with the print tray's choice of properties
// ("PDDefaultTaskProperties"); nothing while the print window class is absent.
inline void showTaskPrintWindow(const QList<QVKCalendarTodoPtr> &tasks)
{
    std::unique_ptr<TaskPrintWindow> window = ClassRegistry::create<TaskPrintWindow>(ClassName::QCLKTaskPrintController);
    if (!window)
        return;
    window->initWithTasks(tasks);
    const QVariant stored = UserDefaults::standardUserDefaults()->objectForKey(QStringLiteral("PDDefaultTaskProperties"));
    window->setDefaultProperties(stored.typeId() == QMetaType::QVariantList ? std::optional(stored.toStringList()) : std::nullopt);
    window->showWindow();
    (void)window.release(); // its window owns it now
}

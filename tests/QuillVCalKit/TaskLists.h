#pragma once

#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include <QStringList>

// What tests compare of tasks.

inline QString uidOf(const QVKCalendarTodoPtr &todo)
{
    return todo->objectForKey(kQVKUIDProperty).toString();
}

// The summaries of tasks, in order.
inline QStringList summaries(const QList<QVKCalendarTodoPtr> &todos)
{
    QStringList names;
    for (const QVKCalendarTodoPtr &todo : todos)
        names.append(todo->objectForKey(kQVKSummaryProperty).toString());
    return names;
}

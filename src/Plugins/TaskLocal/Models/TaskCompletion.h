#pragma once

#include "Contracts/ContractTypes.h"

// Completing and reopening a task, the same for every task view. Neither saves nor tells the
// views: the caller hands the task to its save path.
namespace TaskCompletion {

// A task is completed when its STATUS is "COMPLETED".
bool isCompleted(const QVKCalendarTodoPtr &task);
// STATUS "COMPLETED", COMPLETED now, PERCENT-COMPLETE "100"; its reminders are disarmed. A task
// completed already gets a new completion date.
void complete(const QVKCalendarTodoPtr &task);
// STATUS and COMPLETED removed; its reminders are armed again.
void reopen(const QVKCalendarTodoPtr &task);

} // namespace TaskCompletion

#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QVKCalendarTodoManager;

// The small rules of the local task list that need no widget.
namespace TaskListRules {

struct MenuDecision
{
    bool enabled = true;
    std::optional<bool> ticked; // set for the category items only
};

// Menu validation by the item's action and represented object (a category key, or none for
// "No Category"), the number of selected tasks and the one selected task's category key ("" for
// none).
MenuDecision validateMenuItem(const QByteArray &action, const QVariant &representedObject, int selectedCount,
                              const QString &selectedCategoryKey);

// The middle divider: never above 100; within 100 of the bottom it closes the lower pane.
double constrainedDividerPosition(double proposed, double height);

// The count label after a search: "<n> task(s) found".
QString foundLabel(int count);

// The count label after a selection change in the task table, with `displayed` rows shown and
// `selected` of them selected, while a search narrows the list or not.
QString selectionLabel(int displayed, int selected, bool searching);

// Open tasks of the highest priority ("9") whose reference date (the start when
// `startIsReference`, else the due date) is on `day`, each once.
int highPriorityCount(const QVKCalendarTodoManager &store, const QDate &day, bool startIsReference);

} // namespace TaskListRules

namespace TaskListRules {

// The calendar's mode from a stored "TaskPeriodeIndex": 1 "Month", 2 "Week", 3 "Day"; any other
// value, or a value that is not an integer, "All".
QString periodModeFromStored(const QVariant &stored);
// The mode's number for "TaskPeriodeIndex"; -1 for an unknown mode.
int periodIndexOfMode(const QString &mode);
// The stored "TaskFilterIndex" when it is an integer naming a row below `rowCount` that is not a
// separator (`isSeparator`); nothing otherwise.
std::optional<int> filterRowFromStored(const QVariant &stored, int rowCount, const std::function<bool(int)> &isSeparator);
// The stored "TaskLastDate" ("%Y%m%d" text naming a real day); nothing otherwise.
std::optional<QDate> lastDateFromStored(const QVariant &stored);

} // namespace TaskListRules

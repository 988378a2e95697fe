/*
 * Answers small questions for the task list in plain functions that share no changing state:
 * whether a menu item is enabled and ticked, where a divider may rest, what the count label says,
 * how many high-priority tasks a day holds, and which saved settings can be used. The readers of
 * saved settings check type and range first, and give "All" or nothing when a value does not fit.
 */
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

// Lists the actions that are disabled while no task is selected; other actions stay enabled.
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
        // Several tasks have no single category to compare with, so the tick is explicitly off
        // here, not left unset as for items outside the category menu.
        decision.ticked = false;
        return decision;
    }
    // An item without a represented object yields the empty key, which equals the key of a task
    // without a category, so "No Category" gets the tick.
    const QString itemKey = representedObject.isValid() ? representedObject.toString() : QString();
    decision.ticked = itemKey == selectedCategoryKey;
    return decision;
}

double constrainedDividerPosition(double proposed, double height)
{
    // At height 400 a proposed 50 gives 100, 250 stays, and 320 gives 400. This test comes first
    // and wins in a short view: at height 150 a proposed 80 gives 100, although it is also past
    // 50.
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

QString selectionLabel(int displayed, int selected, bool searching)
{
    const auto text = [](const char *key) { return Strings::localized("TasksStrings", QLatin1String(key)); };
    // With untranslated texts, 12 rows shown and 1 selected during a search give "12 task(s) found
    // - 1 task selected". Without a search only the selection part appears, and the label is empty
    // when nothing is selected.
    if (selected == 0)
        return searching ? foundLabel(displayed) : QString();
    if (selected == 1) {
        if (!searching)
            return text("1 task selected");
        return Strings::format(QStringLiteral("%d %@ - %@"), {displayed, text("task(s) found"), text("1 task selected")});
    }
    if (!searching)
        return Strings::format(QStringLiteral("%d %@"), {selected, text("tasks selected")});
    return Strings::format(QStringLiteral("%d %@- %d %@"),
                           {displayed, text("task(s) found"), selected, text("tasks selected")});
}

int highPriorityCount(const QVKCalendarTodoManager &store, const QDate &day, bool startIsReference)
{
    const QString key = startIsReference ? kQVKDTStartProperty : kQVKDueProperty;
    QSet<const QVKCalendarTodo *> seen;
    int count = 0;
    // The store is asked with the day as text, such as "20240305". Tasks are told apart by
    // address, so an object returned twice counts once.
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

namespace TaskListRules {

namespace {

// The position in this list is the number kept in the settings, for reading and writing alike, so
// reordering it would change the meaning of values already saved.
const QStringList Modes{QStringLiteral("All"), QStringLiteral("Month"), QStringLiteral("Week"), QStringLiteral("Day")};

// An integer of the defaults, refusing texts, reals with a fraction and other types.
std::optional<qlonglong> storedInteger(const QVariant &stored)
{
    switch (stored.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return stored.toLongLong();
    default:
        return std::nullopt;
    }
}

} // namespace

QString periodModeFromStored(const QVariant &stored)
{
    const std::optional<qlonglong> index = storedInteger(stored);
    // The range is checked on the 64-bit value before it is narrowed to int. A stored 2 gives
    // "Week"; 0, 7 or the text "2" give "All".
    return index && *index >= 1 && *index <= 3 ? Modes.at(int(*index)) : Modes.at(0);
}

int periodIndexOfMode(const QString &mode)
{
    return int(Modes.indexOf(mode));
}

std::optional<int> filterRowFromStored(const QVariant &stored, int rowCount, const std::function<bool(int)> &isSeparator)
{
    const std::optional<qlonglong> row = storedInteger(stored);
    // The order of the tests matters: isSeparator is called only with a row from 0 to rowCount -
    // 1, so it may index its rows directly.
    if (!row || *row < 0 || *row >= rowCount || isSeparator(int(*row)))
        return std::nullopt;
    return int(*row);
}

std::optional<QDate> lastDateFromStored(const QVariant &stored)
{
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = stored.toString();
    if (text.size() != 8)
        return std::nullopt;
    // Eight characters can still name no day: "20240230" gives an invalid date and so no result.
    const QDate date = QDate::fromString(text, u"yyyyMMdd");
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

} // namespace TaskListRules

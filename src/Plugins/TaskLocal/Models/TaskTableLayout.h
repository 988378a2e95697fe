#pragma once

#include "Plugins/TaskLocal/Models/TaskSortOrder.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The columns of the task list's table and the layout it keeps in the user defaults, without
// widgets.
namespace TaskTableLayout {

inline constexpr int NoLimit = -1;

struct ColumnSpec
{
    TaskSortOrder::Column column;
    const char *title;      // header title and header-menu entry ("TasksStrings")
    const char *headerIcon; // bundled header image; null for a text header
    const char *themeIcon;  // icon-theme name tried first; null when none fits
    int minWidth;
    int width;              // NoLimit: the table's default
    int maxWidth;           // NoLimit: none
    bool canHide;
};

// The eleven columns in their initial order.
const QList<ColumnSpec> &columns();
const ColumnSpec &spec(TaskSortOrder::Column column);

// The defaults keys.
inline constexpr const char ColumnsKey[] = "1.1_TaskTableViewColumns";
inline constexpr const char SizesKey[] = "1.1_TaskTableViewColumnsSize";
inline constexpr const char HighlightedColumnKey[] = "TaskTableViewHighlightedColumn";
inline constexpr const char OrderKey[] = "TaskTableViewOrder";

struct Layout
{
    QStringList identifiers; // the shown columns in order
    QList<int> widths;       // same order
    // The sort column, empty for none, and whether its indicator is the down arrow (ascending).
    QString highlighted;
    bool downArrow = false;
};

// The stored layout, or none (all eleven columns, unsorted): nothing stored, or lists that
// differ in length or hold other than texts and numbers, which `problem` then names.
// A layout without the warning column gets it just before the title column, 20 wide; unknown
// identifiers are passed over; a highlighted column that names no column sorts nothing.
std::optional<Layout> fromStored(const QVariant &columns, const QVariant &sizes, const QVariant &highlighted,
                                 const QVariant &order, QString *problem = nullptr);

} // namespace TaskTableLayout

/*
 * Describes the task list's columns and turns the stored column, width and sort values back into a
 * layout. The column table is built once and read by the column's enum value. Reading a stored
 * layout checks the shape of both lists first, then keeps the known names with their widths, puts
 * in the warning column where it is absent, and takes the sort column and its arrow last. A layout
 * that cannot be used comes back as none, and the caller then has the initial columns.
 */
#include "Plugins/TaskLocal/Models/TaskTableLayout.h"

namespace TaskTableLayout {

namespace {

using Column = TaskSortOrder::Column;

constexpr int WarningWidth = 20;

// A bool or a numeric text such as "90" does not count as a width.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace

const QList<ColumnSpec> &columns()
{
    static const QList<ColumnSpec> all{
        {Column::Status, "Status", "flagged_header", nullptr, 20, 20, 20, false},
        {Column::Reminder, "Reminder", "reminder_header", "appointment-soon", 20, 20, 20, true},
        {Column::Attach, "Attachment", "attachment_header", "mail-attachment", 30, 30, 70, true},
        {Column::People, "Contacts", "person_header", nullptr, 30, 30, 70, true},
        {Column::Warning, "Warning", "warning_header", "dialog-warning", 20, 20, 20, false},
        {Column::Title, "Task", nullptr, nullptr, 90, NoLimit, NoLimit, false},
        {Column::Priority, "Priority", nullptr, nullptr, 86, 86, 86, true},
        {Column::StartDate, "Start Date", nullptr, nullptr, 90, NoLimit, NoLimit, false},
        {Column::DueDate, "Due Date", nullptr, nullptr, 90, NoLimit, NoLimit, true},
        {Column::CompletedDate, "Completed Date", nullptr, nullptr, 90, NoLimit, NoLimit, true},
        {Column::Label, "Category", nullptr, nullptr, 70, NoLimit, NoLimit, true},
    };
    return all;
}

const ColumnSpec &spec(Column column)
{
    // The enum value is the row number, so the rows of the table must stand in the enum's order; a
    // row out of place would answer for another column.
    return columns().at(int(column));
}

std::optional<Layout> fromStored(const QVariant &columns, const QVariant &sizes, const QVariant &highlighted,
                                 const QVariant &order, QString *problem)
{
    const auto refuse = [problem](const QString &why) -> std::optional<Layout> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    // Nothing stored is no problem to report, so the problem text stays untouched.
    if (!columns.isValid())
        return std::nullopt;
    if (columns.typeId() != QMetaType::QVariantList || sizes.typeId() != QMetaType::QVariantList)
        return refuse(QStringLiteral("the column list or the width list is not a list"));
    const QVariantList names = columns.toList();
    const QVariantList widths = sizes.toList();
    if (names.size() != widths.size())
        return refuse(QStringLiteral("%1 columns but %2 widths").arg(names.size()).arg(widths.size()));
    // The entries are checked before the first one is used, so one bad entry refuses the whole
    // layout instead of shortening it.
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i).typeId() != QMetaType::QString || !isNumber(widths.at(i)))
            return refuse(QStringLiteral("entry %1 is not a column name and a width").arg(i));
    }

    Layout layout;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString identifier = names.at(i).toString();
        // A repeated name keeps its first place and width. Name and width are skipped together,
        // which keeps the two lists parallel.
        if (!TaskSortOrder::columnWithIdentifier(identifier) || layout.identifiers.contains(identifier))
            continue;
        layout.identifiers.append(identifier);
        // A fraction is cut off: 90.7 becomes 90.
        layout.widths.append(int(widths.at(i).toDouble()));
    }
    const QString warning = TaskSortOrder::identifier(Column::Warning);
    const qsizetype title = layout.identifiers.indexOf(TaskSortOrder::identifier(Column::Title));
    // Stored columns Status, Task with widths 20, 300 become Status, Warning, Task with 20, 20,
    // 300. Without a title column there is no place to insert, and the layout stays as it is.
    if (!layout.identifiers.contains(warning) && title >= 0) {
        layout.identifiers.insert(title, warning);
        layout.widths.insert(title, WarningWidth);
    }
    if (layout.identifiers.isEmpty())
        return refuse(QStringLiteral("the column list names no column"));

    const QString sortColumn = highlighted.toString();
    if (highlighted.typeId() == QMetaType::QString && TaskSortOrder::columnWithIdentifier(sortColumn)) {
        layout.highlighted = sortColumn;
        // An absent order converts to empty text, which leaves the arrow false.
        layout.downArrow = order.toString().contains(u"Descending");
    }
    return layout;
}

} // namespace TaskTableLayout

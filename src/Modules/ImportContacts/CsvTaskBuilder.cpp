#include "Modules/ImportContacts/CsvTaskBuilder.h"

#include "Modules/ImportContacts/CsvDateFormats.h"

#include "QuillVCalKit/Classes/QVKCalendarProperties.h"

namespace {

constexpr int StartDate = 4, DueDate = 5, CompleteDate = 6;

} // namespace

QString CsvTaskBuilder::key(int position)
{
    switch (position) {
    case 2:
        return kQVKSummaryProperty;
    case 3:
        return kQVKPriorityProperty;
    case StartDate:
        return kQVKDTStartProperty;
    case DueDate:
        return kQVKDueProperty;
    case CompleteDate:
        return kQVKCompletedProperty;
    case 7:
        return kQVKPercentCompleteProperty;
    case 8:
        return kQVKURLProperty;
    default:
        return QString();
    }
}

QString CsvTaskBuilder::titleKey(int position)
{
    // The index in the list is the menu position; the empty second entry holds the separator's
    // place. value() below also gives an empty title for a position out of range.
    static const QStringList titles{QStringLiteral("Do not import"), QString(), QStringLiteral("Title"),
                                    QStringLiteral("Priority"), QStringLiteral("Start date"),
                                    QStringLiteral("Due date"), QStringLiteral("Complete date"),
                                    QStringLiteral("Percent complete"), QStringLiteral("Url")};
    return titles.value(position);
}

bool CsvTaskBuilder::isDate(int position)
{
    return position == StartDate || position == DueDate || position == CompleteDate;
}

QList<CsvTaskColumn> CsvTaskBuilder::initialMapping(int columnCount)
{
    QList<CsvTaskColumn> columns;
    columns.reserve(columnCount);
    for (int i = 0; i < columnCount; ++i) {
        // Column 0 gets position 2 (title) and column 6 gets position 8 (web address); from column
        // 7 on nothing is imported. The dates fall on columns 2, 3 and 4.
        const int position = i <= 6 ? i + 2 : DoNotImport;
        columns.append({position, isDate(position) ? CsvDateFormats::Default : CsvDateFormats::DoNotFormat});
    }
    return columns;
}

CsvTaskColumn CsvTaskBuilder::withPosition(CsvTaskColumn column, int position)
{
    column.position = position;
    // Going from title to due date turns DoNotFormat into Default; going from start date to due
    // date leaves the chosen format alone.
    if (!isDate(position))
        column.formatIndex = CsvDateFormats::DoNotFormat;
    else if (column.formatIndex == CsvDateFormats::DoNotFormat)
        column.formatIndex = CsvDateFormats::Default;
    return column;
}

QVKCalendarTodoPtr CsvTaskBuilder::todo(const QStringList &record, const QList<CsvTaskColumn> &columns)
{
    auto todo = std::make_shared<QVKCalendarTodo>();
    const QList<CsvDateFormats::Item> formats = CsvDateFormats::items();
    const int count = std::min(int(columns.size()), int(record.size()));
    for (int column = 0; column < count; ++column) {
        const CsvTaskColumn &choice = columns.at(column);
        const QString property = key(choice.position);
        if (property.isEmpty())
            continue;
        const QString &cell = record.at(column);
        if (isDate(choice.position)) {
            // value() rather than at() tolerates a format index outside the list, which
            // chooseFormatForColumn does not check.
            const QDateTime date = CsvDateFormats::parse(cell, formats.value(choice.formatIndex).pattern);
            if (date.isValid())
                todo->setObjectForKey(date, property);
            // A complete-date cell marks the task done even when it does not read as a date;
            // an empty one says nothing of the task.
            if (choice.position == CompleteDate && !cell.isEmpty())
                todo->setObjectForKey(QStringLiteral("COMPLETED"), kQVKStatusProperty);
        } else {
            todo->setObjectForKey(cell, property);
        }
    }
    return todo;
}

#pragma once

#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include <QList>
#include <QString>
#include <QStringList>

// A column's choice for tasks: its position in the property menu and its index in the date
// format menu (CsvDateFormats).
struct CsvTaskColumn
{
    int position = 0;
    int formatIndex = 0;

    bool operator==(const CsvTaskColumn &other) const = default;
};

// The task properties a column of tab-separated text can be given, and the task built from a
// record: 0 "Do not import", 1 a separator, 2 to 8 title, priority, start date, due date,
// complete date, percent complete and web address.
class CsvTaskBuilder
{
public:
    static constexpr int DoNotImport = 0;
    static constexpr int PropertyCount = 9;

    // The task property of a position, empty for none.
    static QString key(int position);
    // A title of the string table "TasksStrings", empty for the separator.
    static QString titleKey(int position);
    static bool isDate(int position); // start, due and complete dates

    // Columns 0 to 6 mapped in menu order, the rest not imported; the three first dates read
    // in the user's short date format.
    static QList<CsvTaskColumn> initialMapping(int columnCount);
    // A column given another property: a date keeps its format (Default when it had none),
    // anything else has none.
    static CsvTaskColumn withPosition(CsvTaskColumn column, int position);

    // A new task, in no store. Dates that do not read in their column's format set nothing;
    // a complete-date cell that is not empty marks the task completed even then. Texts are stored as they
    // stand, an empty one included.
    static QVKCalendarTodoPtr todo(const QStringList &record, const QList<CsvTaskColumn> &columns);
};

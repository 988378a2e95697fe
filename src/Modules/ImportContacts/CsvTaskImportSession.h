#pragma once

#include "Modules/ImportContacts/CsvRecordSet.h"
#include "Modules/ImportContacts/CsvTaskBuilder.h"

// What the task mapping sheet works on: the records and each column's property and date format.
class CsvTaskImportSession : public CsvRecordSet
{
public:
    // The first seven columns mapped in menu order (CsvTaskBuilder::initialMapping).
    void load(CsvText text);

    const QList<CsvTaskColumn> &columns() const { return m_columns; }
    // A date column keeps its format when it becomes another date (CsvTaskBuilder::withPosition).
    void choosePropertyForColumn(int column, int position);
    void chooseFormatForColumn(int column, int formatIndex);

    QVKCalendarTodoPtr previewTodo() const;
    QVKCalendarTodoPtr importedTodo(int index) const;
    // The tasks of the records not skipped, in order.
    QList<QVKCalendarTodoPtr> importedTodos() const;

private:
    QList<CsvTaskColumn> m_columns;
};

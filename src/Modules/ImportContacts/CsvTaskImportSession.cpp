/*
 * Adds a property and date format for each column to the record set, and makes tasks from the
 * records by these choices.
 */
#include "Modules/ImportContacts/CsvTaskImportSession.h"

// Hides the base class's load, which is not virtual; a call through a CsvRecordSet reference would
// leave the column choices unchanged.
void CsvTaskImportSession::load(CsvText text)
{
    CsvRecordSet::load(std::move(text));
    // Comes after the base load, because columnCount() reads the text just taken in.
    m_columns = CsvTaskBuilder::initialMapping(columnCount());
}

void CsvTaskImportSession::choosePropertyForColumn(int column, int position)
{
    if (column >= 0 && column < m_columns.size())
        m_columns[column] = CsvTaskBuilder::withPosition(m_columns.at(column), position);
}

void CsvTaskImportSession::chooseFormatForColumn(int column, int formatIndex)
{
    if (column >= 0 && column < m_columns.size())
        m_columns[column].formatIndex = formatIndex;
}

QVKCalendarTodoPtr CsvTaskImportSession::previewTodo() const
{
    if (currentIndex() < 0)
        return nullptr;
    return CsvTaskBuilder::todo(record(currentIndex()), m_columns);
}

// The index must be that of a loaded record; whether the record is skipped is not looked at here.
QVKCalendarTodoPtr CsvTaskImportSession::importedTodo(int index) const
{
    return CsvTaskBuilder::todo(record(index), m_columns);
}

QList<QVKCalendarTodoPtr> CsvTaskImportSession::importedTodos() const
{
    QList<QVKCalendarTodoPtr> todos;
    for (int index : importedIndexes())
        todos.append(importedTodo(index));
    return todos;
}

#pragma once

#include "Modules/ImportContacts/CsvTextReader.h"

#include <QList>
#include <QString>
#include <QStringList>

// The records of a file being mapped: which one is shown and which ones are skipped.
class CsvRecordSet
{
public:
    // Every record taken in, none skipped, the first one current.
    void load(CsvText text);

    int recordCount() const { return int(m_text.rows.size()); }
    int columnCount() const { return m_text.columnCount; }
    const QStringList &record(int index) const { return m_text.rows.at(index); }

    // The current record, from 0; -1 while nothing is loaded.
    int currentIndex() const { return m_current; }
    // The current record's cell, empty when it has none for the column.
    QString cell(int column) const;
    // Makes record `number` (from 1) current; false, and nothing changes, when there is none.
    bool moveToRecord(int number);

    bool isSkipped(int index) const { return m_skipped.at(index); }
    void setCurrentSkipped(bool skipped);
    // The indexes of the records to import, in order: those not skipped that hold some text (an
    // empty line is shown, so the user sees it, but makes nothing).
    QList<int> importedIndexes() const;

private:
    CsvText m_text;
    QList<bool> m_skipped;
    int m_current = -1;
};

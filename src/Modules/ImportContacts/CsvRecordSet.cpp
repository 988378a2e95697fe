/*
 * Holds the loaded records, one skip flag for each, and the index of the current record.
 */
#include "Modules/ImportContacts/CsvRecordSet.h"

#include <algorithm>

void CsvRecordSet::load(CsvText text)
{
    m_text = std::move(text);
    m_skipped = QList<bool>(m_text.rows.size(), false);
    m_current = m_text.rows.isEmpty() ? -1 : 0;
}

QString CsvRecordSet::cell(int column) const
{
    if (m_current < 0)
        return QString();
    // A record can be shorter than the widest one; value() then gives an empty string.
    return record(m_current).value(column);
}

bool CsvRecordSet::moveToRecord(int number)
{
    if (number < 1 || number > recordCount())
        return false;
    // Numbers count from 1 and indexes from 0: of five records, number 5 is index 4.
    m_current = number - 1;
    return true;
}

void CsvRecordSet::setCurrentSkipped(bool skipped)
{
    if (m_current >= 0)
        m_skipped[m_current] = skipped;
}

QList<int> CsvRecordSet::importedIndexes() const
{
    QList<int> indexes;
    for (int i = 0; i < m_skipped.size(); ++i) {
        const QStringList &cells = record(i);
        // all_of also holds for a record with no cells at all.
        const bool blank = std::all_of(cells.cbegin(), cells.cend(), [](const QString &cell) { return cell.isEmpty(); });
        if (!m_skipped.at(i) && !blank)
            indexes.append(i);
    }
    return indexes;
}

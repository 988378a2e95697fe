/*
 * Offers the found calendars as rows with a tick box and a title. Ticks are kept by calendar key
 * and not by row, once as a state for drawing and once as a list in ticking order for the import.
 * A click in the tick column reaches calendarActivated() through setData(), which updates both.
 */
#include "Modules/ImportTasks/ICalCalendarTableModel.h"

#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/Strings.h"

void ICalCalendarTableModel::setCalendars(const ICalCalendarSources::Calendars &calendars)
{
    beginResetModel();
    m_iCalCalendars = calendars;
    // Only the order is emptied here. The tick states are dropped by clearCalendarsDictionary(),
    // which the controller calls when the sheet closes, so the two start level at the next
    // opening.
    m_iCalImportedCalendarNames.clear();
    endResetModel();
}

void ICalCalendarTableModel::calendarActivated(int row)
{
    if (row < 0 || row >= m_iCalCalendars.viewsOrder.size())
        return;
    const QString calendarId = m_iCalCalendars.viewsOrder.at(row);
    if (isActivated(calendarId)) {
        m_calendarsDictionary.insert(calendarId, false);
        // Ticking again later puts the calendar at the end: ticking A, B, then A off and on gives
        // the order B, A.
        m_iCalImportedCalendarNames.removeAll(calendarId);
    } else {
        m_calendarsDictionary.insert(calendarId, true);
        m_iCalImportedCalendarNames.append(calendarId);
    }
    // The same calendar may hold several rows.
    emit dataChanged(index(0, ImageColumn), index(rowCount() - 1, ImageColumn), {Qt::CheckStateRole});
}

void ICalCalendarTableModel::clearCalendarsDictionary()
{
    m_calendarsDictionary.clear();
    // An empty table has no last row to announce. The ticking order is left alone, so the import
    // can still use a list it read from here.
    if (rowCount() > 0)
        emit dataChanged(index(0, ImageColumn), index(rowCount() - 1, ImageColumn), {Qt::CheckStateRole});
}

int ICalCalendarTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_iCalCalendars.viewsOrder.size());
}

int ICalCalendarTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ICalCalendarTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const QString calendarId = m_iCalCalendars.viewsOrder.at(index.row());
    if (index.column() == NameColumn && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
        return m_iCalCalendars.descriptions.value(calendarId);
    if (index.column() == ImageColumn && role == Qt::CheckStateRole)
        return isActivated(calendarId) ? Qt::Checked : Qt::Unchecked;
    // The tick cell shows no text, so assistive tools are given the calendar's title for it.
    if (index.column() == ImageColumn && role == Qt::AccessibleTextRole)
        return m_iCalCalendars.descriptions.value(calendarId);
    return {};
}

bool ICalCalendarTableModel::setData(const QModelIndex &index, const QVariant &, int role)
{
    if (!index.isValid() || index.column() != ImageColumn || role != Qt::CheckStateRole)
        return false;
    // The value passed in is not looked at: an accepted edit flips the present state.
    calendarActivated(index.row());
    return true;
}

Qt::ItemFlags ICalCalendarTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return index.column() == ImageColumn ? flags | Qt::ItemIsUserCheckable : flags;
}

QVariant ICalCalendarTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // The column names under this role are fixed identifiers, not translated titles.
    if (role == QTKTableView::ColumnIdentifierRole)
        return section == ImageColumn ? QStringLiteral("CAL_IMAGE") : QStringLiteral("CAL_NAME");
    if (role == Qt::DisplayRole && section == NameColumn)
        return Strings::localized("TasksStrings", QStringLiteral("Calendar"));
    return {};
}

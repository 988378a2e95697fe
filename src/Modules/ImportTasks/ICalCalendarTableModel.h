#pragma once

#include "Modules/ImportTasks/ICalCalendarSources.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

// The rows of the calendar sheet, one per calendar in "ViewsOrder", and their tick state:
// `calendarsDictionary` holds whether each calendar touched since the sheet opened is ticked,
// `iCalImportedCalendarNames` the ticked calendar ids in the order they were ticked. A calendar's
// id is its key.
class ICalCalendarTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { ImageColumn, NameColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    // New calendars and a new, empty ticking order; the tick state stays.
    void setCalendars(const ICalCalendarSources::Calendars &calendars);
    const ICalCalendarSources::Calendars &iCalCalendars() const { return m_iCalCalendars; }
    const QStringList &iCalImportedCalendarNames() const { return m_iCalImportedCalendarNames; }
    bool isActivated(const QString &calendarId) const { return m_calendarsDictionary.value(calendarId, false); }
    // Ticks the calendar of the row, or unticks it when it is ticked.
    void calendarActivated(int row);
    // Forgets every tick (the sheet closed).
    void clearCalendarsDictionary();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    ICalCalendarSources::Calendars m_iCalCalendars;
    QHash<QString, bool> m_calendarsDictionary;
    QStringList m_iCalImportedCalendarNames;
};

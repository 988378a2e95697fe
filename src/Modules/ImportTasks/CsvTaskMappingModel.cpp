/*
 * Shows the session's columns as editable table rows and writes the user's choices back to it. The
 * model keeps no data of its own: data() and flags() ask the session each time, and setData()
 * checks a choice before handing it over. Whoever changes the session from outside must therefore
 * tell the views, with reload() after a new file and showCurrentRecord() after a move to another
 * record.
 */
#include "Modules/ImportTasks/CsvTaskMappingModel.h"

#include "Modules/ImportContacts/CsvDateFormats.h"
#include "Modules/ImportContacts/CsvTaskImportSession.h"

#include "Platform/Strings.h"
#include "Platform/StringTables.h"

CsvTaskMappingModel::CsvTaskMappingModel(CsvTaskImportSession &session, QObject *parent)
    : QAbstractTableModel(parent), m_session(session)
{
}

void CsvTaskMappingModel::reload()
{
    // Nothing stands between the two calls because the session has already been loaded; the reset
    // makes the views ask again for rows and cells.
    beginResetModel();
    endResetModel();
}

void CsvTaskMappingModel::showCurrentRecord()
{
    // Without columns the last row would be -1, which gives no valid index to announce.
    if (m_session.columnCount() > 0)
        emit dataChanged(index(0, DataColumn), index(m_session.columnCount() - 1, DataColumn),
                         {Qt::DisplayRole, Qt::EditRole});
}

int CsvTaskMappingModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_session.columnCount();
}

int CsvTaskMappingModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CsvTaskMappingModel::data(const QModelIndex &index, int role) const
{
    // A view may still hold an index from a longer file, so the row is checked against the session
    // before its column is read.
    if (!index.isValid() || index.row() >= m_session.columnCount())
        return QVariant();
    const CsvTaskColumn &column = m_session.columns().at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case DataColumn:
            return m_session.cell(index.row());
        case PropertyColumn:
            return tasksText(CsvTaskBuilder::titleKey(column.position));
        case FormatColumn:
            return tasksText(CsvDateFormats::items().value(column.formatIndex).title);
        }
    } else if (role == Qt::EditRole) {
        switch (index.column()) {
        case DataColumn:
            return m_session.cell(index.row());
        case PropertyColumn:
            return column.position;
        case FormatColumn:
            return column.formatIndex;
        }
    }
    return QVariant();
}

QVariant CsvTaskMappingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case DataColumn:
        return tasksText(QStringLiteral("Data"));
    case PropertyColumn:
        return tasksText(QStringLiteral("Property"));
    case FormatColumn:
        return tasksText(QStringLiteral("Format"));
    }
    return QVariant();
}

Qt::ItemFlags CsvTaskMappingModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags selectable = Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    switch (index.column()) {
    case PropertyColumn:
        return selectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
    case FormatColumn:
        // Whether a format can be edited follows from the property chosen in the same row. For a
        // property that is no date the cell stays selectable but is disabled, and setData()
        // refuses it by the same test.
        if (CsvTaskBuilder::isDate(m_session.columns().at(index.row()).position))
            return selectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
        return selectable;
    default:
        return selectable | Qt::ItemIsEnabled;
    }
}

bool CsvTaskMappingModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    bool ok = false;
    const int choice = value.toInt(&ok);
    if (!ok)
        return false;
    if (index.column() == PropertyColumn) {
        // An empty title key marks a separator in the property list, which has a position but
        // cannot be chosen.
        if (choice < 0 || choice >= CsvTaskBuilder::PropertyCount || CsvTaskBuilder::titleKey(choice).isEmpty())
            return false;
        m_session.choosePropertyForColumn(index.row(), choice);
    } else if (index.column() == FormatColumn && CsvTaskBuilder::isDate(m_session.columns().at(index.row()).position)) {
        // The separator occupies an index among the formats, so being in range is not enough.
        if (choice < 0 || choice >= CsvDateFormats::items().size() || choice == CsvDateFormats::Separator)
            return false;
        m_session.chooseFormatForColumn(index.row(), choice);
    } else {
        return false;
    }
    // Both cells are announced whichever was edited, since a new property can enable or disable
    // the format beside it. The controller also redraws its preview on this signal.
    emit dataChanged(this->index(index.row(), PropertyColumn), this->index(index.row(), FormatColumn));
    return true;
}

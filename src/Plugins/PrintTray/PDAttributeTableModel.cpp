/*
 * Shows a fixed list of labels as a one-column table of check boxes whose states live outside the
 * model. Reading a state asks m_isChecked, and ticking calls m_toggled, so both must accept any
 * row of m_labels. After the outside list changes, reloadData makes the views ask again.
 */
#include "Plugins/PrintTray/PDAttributeTableModel.h"

PDAttributeTableModel::PDAttributeTableModel(const QString &columnIdentifier, const QStringList &labels,
                                             std::function<bool(int)> isChecked, std::function<void(int)> toggled,
                                             QObject *parent)
    : QAbstractTableModel(parent)
    , m_columnIdentifier(columnIdentifier)
    , m_labels(labels)
    , m_isChecked(std::move(isChecked))
    , m_toggled(std::move(toggled))
{
}

int PDAttributeTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row of this flat table, which has no children.
    return parent.isValid() ? 0 : int(m_labels.size());
}

int PDAttributeTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant PDAttributeTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_labels.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_labels.at(index.row());
    if (role == Qt::CheckStateRole)
        return m_isChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool PDAttributeTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= m_labels.size())
        return false;
    const bool wanted = value.toInt() == Qt::Checked;
    // m_toggled can only flip a row, so it is called just when the state differs; setting a ticked
    // row to Checked again changes nothing.
    if (wanted != m_isChecked(index.row()))
        m_toggled(index.row());
    return true;
}

Qt::ItemFlags PDAttributeTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

QVariant PDAttributeTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The identifier travels under UserRole, which leaves the visible header text to the base
    // class.
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::UserRole)
        return m_columnIdentifier;
    return QAbstractTableModel::headerData(section, orientation, role);
}

void PDAttributeTableModel::reloadData()
{
    // An empty table has no last row to name in the range.
    if (!m_labels.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_labels.size()) - 1, 0), {Qt::CheckStateRole});
}

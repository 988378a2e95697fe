/*
 * Presents the controller's default template as a one-column check list without storing rows:
 * labels, keys and check states are asked from the controller at each call. A check goes through
 * setData to the controller, and reloadData makes the views fetch the states again. The controller
 * is not owned and must outlive the model.
 */
#include "Modules/ContactTemplate/TemplateAttributeModel.h"

#include "Modules/ContactTemplate/QABContactTemplateController.h"

TemplateAttributeModel::TemplateAttributeModel(QABContactTemplateController *controller, QObject *parent)
    : QAbstractTableModel(parent)
    , m_controller(controller)
{
}

void TemplateAttributeModel::reloadData()
{
    // An empty list has no valid index to announce.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

int TemplateAttributeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_controller->allAttributes().size());
}

int TemplateAttributeModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant TemplateAttributeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_controller->allLocalizedAttributes().at(index.row());
    // Keys and labels are matched by row number, so both lists must keep the same order.
    if (role == Qt::CheckStateRole)
        return m_controller->defaultAttributes().contains(m_controller->allAttributes().at(index.row())) ? Qt::Checked
                                                                                                       : Qt::Unchecked;
    return {};
}

Qt::ItemFlags TemplateAttributeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

bool TemplateAttributeModel::setData(const QModelIndex &index, const QVariant &, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole)
        return false;
    // The passed value is ignored because this call toggles: writing Checked to a checked row
    // clears it.
    m_controller->selectTemplateAttribute(index.row());
    return true;
}

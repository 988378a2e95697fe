/*
 * Serves a list of rows as a one-column model that answers by role with text, swatch or separator
 * mark. setRows swaps the list inside a model reset, while replaceCountAtRow announces a single
 * row, so that a view keeps its selection when a count changes.
 */
#include "Kits/QuillABPluginBaseKit/QABTaskFilterController.h"

#include "Kits/QuillToolKit/QTKImageTextCell.h"

#include <QPainter>
#include <QPixmap>

namespace {

QPixmap swatch(const QColor &color)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(color.darker(130));
    painter.setBrush(color);
    // The half-pixel inset leaves room for the one-pixel outline inside the 12 by 12 pixels.
    painter.drawEllipse(QRectF(0.5, 0.5, 11, 11));
    return pixmap;
}

} // namespace

void QABTaskFilterController::setRows(const QList<QABTaskFilterRow> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void QABTaskFilterController::replaceCountAtRow(int row, int count)
{
    // A separator shows no count, so it is passed over like a row out of range, without a signal.
    if (row < 0 || row >= m_rows.size() || isSeparatorRow(row))
        return;
    m_rows[row].count = count;
    emit dataChanged(index(row), index(row), {Qt::DisplayRole});
}

bool QABTaskFilterController::isSeparatorRow(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows.at(row).kind == QABTaskFilterRow::Kind::Separator;
}

int QABTaskFilterController::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent answers 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant QABTaskFilterController::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const QABTaskFilterRow &row = m_rows.at(index.row());
    const bool separator = row.kind == QABTaskFilterRow::Kind::Separator;
    switch (role) {
    case SeparatorRole:
        return separator;
    case Qt::DisplayRole:
        // A row named Urgent with count 3 gives Urgent, the marker and 3 in one string; the
        // accessible text below has the name alone.
        return separator ? QVariant() : QVariant(row.name + QTKImageTextCell::Marker + QString::number(row.count));
    case Qt::DecorationRole:
        if (row.kind == QABTaskFilterRow::Kind::Category && row.color.isValid())
            return swatch(row.color);
        return {};
    case Qt::AccessibleTextRole:
        return separator ? QVariant() : QVariant(row.name);
    default:
        return {};
    }
}

Qt::ItemFlags QABTaskFilterController::flags(const QModelIndex &index) const
{
    if (!index.isValid() || isSeparatorRow(index.row()))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

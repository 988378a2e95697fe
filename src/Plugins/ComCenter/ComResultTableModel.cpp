/*
 * Feeds a Qt table from a list of records, one row for each record. Cell requests arrive in
 * data(), which turns the view's row into a record through recordAtRow() and then answers by role;
 * a row outside the list gives an empty value. setShown() resets the whole model, while
 * setDateFormat() and refresh() keep the rows and just ask for a redraw. Category colours are not
 * stored here but fetched at each request, so after a colour change refresh() is enough.
 */
#include "Plugins/ComCenter/ComResultTableModel.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Kits/QuillComKit/QCMKKindManager.h"
#include "Kits/QuillComKit/QCMKRecordManager.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "QuillComKit/Classes/QCMKRecord.h"
#include "Platform/StringTables.h"

#include <QPainter>

ComResultTableModel::ComResultTableModel(QObject *parent) : QAbstractTableModel(parent), m_formatter(QString()) {}

QString ComResultTableModel::identifierOfColumn(int column)
{
    switch (column) {
    case DirectionColumn:
        return kQCMKDirectionProperty;
    case SummaryColumn:
        return kQCMKSummaryProperty;
    case DateColumn:
        return kQCMKDateProperty;
    default:
        return {};
    }
}

void ComResultTableModel::setShown(const QList<QCMKRecordPtr> &records)
{
    // A reset makes attached views drop their selection and current cell, so a caller that wants
    // to keep them must note them first.
    beginResetModel();
    m_shown = records;
    endResetModel();
}

QCMKRecordPtr ComResultTableModel::recordAtRow(int row) const
{
    // With 5 records, row 0 reads index 4, row 4 reads index 0, and row 5 gives -1 and so null.
    // Row -1 would give index 5, past the end, which is why the row is tested too.
    const qsizetype index = m_shown.size() - 1 - row;
    return (row >= 0 && index >= 0) ? m_shown[index] : nullptr;
}

void ComResultTableModel::setDateFormat(const QString &format)
{
    m_formatter = QTKRelativeDateFormatter(format);
    refresh();
}

void ComResultTableModel::refresh()
{
    // An empty model has no last cell to name. No roles are passed, which Qt takes as all of them,
    // so text, icon and colour are fetched again.
    if (!m_shown.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

CategoryService *ComResultTableModel::categories() const
{
    return ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
}

QImage ComResultTableModel::labelOnImageWithColor(const QImage &image, const QColor &color)
{
    // Without a colour the image keeps its own size; with one the result is 16 by 16, the source
    // scaled to fit.
    if (!color.isValid())
        return image;
    QImage dotted(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before anything is blended onto
    // it.
    dotted.fill(Qt::transparent);
    QPainter painter(&dotted);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(QRect(0, 0, 16, 16), image);
    painter.setPen(QColor(0, 0, 0, 110));
    painter.setBrush(color);
    // The circle runs from 0.5 to 7.0; the pen, 1 wide, adds half a pixel on each side, so the dot
    // covers 0 to 7.5 and is not cut at the edge.
    painter.drawEllipse(QRectF(0.5, 0.5, 6.5, 6.5));
    return dotted;
}

int ComResultTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int ComResultTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant ComResultTableModel::data(const QModelIndex &index, int role) const
{
    const QCMKRecordPtr record = recordAtRow(index.row());
    if (!record)
        return {};
    switch (role) {
    case RecordRole:
        return QVariant::fromValue(record);
    case OpenableRole:
        return record->isOpenable();
    case Qt::DisplayRole:
        switch (index.column()) {
        case DirectionColumn:
            // Non-zero counts as "Out"; a value that does not convert to a number reads as 0 and
            // so as "In".
            return Strings::localized(m_directionTable, record->valueForProperty(kQCMKDirectionProperty).toLongLong() == 0
                                                            ? QStringLiteral("In")
                                                            : QStringLiteral("Out"));
        case SummaryColumn:
            return record->valueForProperty(kQCMKSummaryProperty).toString();
        case DateColumn:
            return m_formatter.stringForObjectValue(record->valueForProperty(kQCMKDateProperty));
        default:
            return {};
        }
    case Qt::DecorationRole: {
        if (index.column() != DirectionColumn)
            return {};
        const int direction = record->valueForProperty(kQCMKDirectionProperty).toLongLong() == 0 ? 0 : 1;
        QCMKKindManager *manager = QCMKRecordManager::manager(*record);
        const QImage image = manager ? manager->imageForDirection(direction) : QCMKKindManager::directionImage(direction);
        CategoryService *labels = categories();
        // Two lookups: the record's id gives the category key, the key gives the colour. An
        // invalid colour leaves the icon without a dot.
        const QColor color = labels ? labels->colorForKey(labels->linkForKey(record->uniqueId())) : QColor();
        return labelOnImageWithColor(image, color);
    }
    case Qt::ForegroundRole: {
        if (!UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("QABLabelControllerColorText")))
            return {};
        CategoryService *labels = categories();
        if (!labels)
            return {};
        const QString key = labels->linkForKey(record->uniqueId());
        // The text colour is used just when the category's own colour is valid; an empty variant
        // leaves the view's normal text colour.
        return labels->colorForKey(key).isValid() ? QVariant(labels->textColorForKey(key)) : QVariant();
    }
    case Qt::ToolTipRole:
        return QString();
    default:
        return {};
    }
}

QVariant ComResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == QTKTableView::ColumnIdentifierRole)
        return identifierOfColumn(section);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case DirectionColumn:
        return comText("Direction");
    case SummaryColumn:
        return comText("Summary");
    case DateColumn:
        return comText("Date");
    default:
        return {};
    }
}

#pragma once

#include "Contracts/ContractTypes.h"
#include "Kits/QuillToolKit/QTKRelativeDateFormatter.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QImage>
#include <QList>

#include <functional>
#include <memory>

class CategoryService;

// The result table's model over the shown array (kept date-ascending, shared, never copied):
// row r shows the record at count − 1 − r, so the newest record comes first. Columns are known
// by the record keys they show: direction, summary, date. Cell texts take their category's text
// colour while "QABLabelControllerColorText" is on, read as each cell is drawn.
class ComResultTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { DirectionColumn, SummaryColumn, DateColumn, ColumnCount };
    // The record of a row, for delegates.
    static constexpr int RecordRole = Qt::UserRole + 1;
    static constexpr int OpenableRole = Qt::UserRole + 2;

    explicit ComResultTableModel(QObject *parent = nullptr);

    static QString identifierOfColumn(int column);

    void setShown(const QList<QCMKRecordPtr> &records);
    const QList<QCMKRecordPtr> &shown() const { return m_shown; }
    QCMKRecordPtr recordAtRow(int row) const;

    // The string table of the direction texts "In" and "Out".
    void setDirectionTable(const char *table) { m_directionTable = table; }
    void setDateFormat(const QString &format);
    QString dateFormat() const { return m_formatter.dateFormat(); }
    // Draws the cells again (categories or their colours changed).
    void refresh();

    // The image with the category's dot in its upper left corner; unchanged without a colour.
    static QImage labelOnImageWithColor(const QImage &image, const QColor &color);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    CategoryService *categories() const;

    QList<QCMKRecordPtr> m_shown;
    QTKRelativeDateFormatter m_formatter;
    const char *m_directionTable = "ComStrings";
};

#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>

// One row of a task criteria list as the table shows it.
struct QABTaskFilterRow
{
    enum class Kind { Fixed, Separator, Category, Contact };

    Kind kind = Kind::Fixed;
    QString name;   // the row's title: a fixed row's text, a category's name, a person's name
    QColor color;   // a category's swatch
    int count = 0;
};

// The model of a task criteria table: one column, each row its name with its count after the
// cell's "<!--NB-->" marker, a category row with its colour swatch. Separator rows are drawn as a
// line (QABTaskFilterCell) and can be neither selected nor double-clicked.
class QABTaskFilterController : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int SeparatorRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    // Replaces every row.
    void setRows(const QList<QABTaskFilterRow> &rows);
    const QList<QABTaskFilterRow> &rows() const { return m_rows; }
    // Changes one row's count in place.
    void replaceCountAtRow(int row, int count);
    bool isSeparatorRow(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<QABTaskFilterRow> m_rows;
};

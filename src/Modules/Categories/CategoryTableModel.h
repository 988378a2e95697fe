#pragma once

#include "Modules/Categories/QABLabelController.h"

#include <QAbstractTableModel>

// The category table: one row per key of the key order, read live from the controller.
class CategoryTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { ColorColumn, TitleColumn, ContactColumn, GroupColumn, TaskColumn, RecordColumn, ColumnCount };

    explicit CategoryTableModel(QABLabelController *controller, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    void reload();
    QString keyAtRow(int row) const;

    static QString identifier(int column); // "CATEG_COLOR" …
    static QABLabelController::Kind kindOfColumn(int column);

signals:
    // A name was changed, which changes the order; told once the editor is closed.
    void categoryRenamed(const QString &key);

private:
    QABLabelController *m_controller;
};

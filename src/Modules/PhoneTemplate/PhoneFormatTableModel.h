#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

class QABPhoneFormatController;
class QTableView;

// One list of the Phone Formats pane (the user's formats or the available ones) as a view over
// the pane's records: every answer, edit and drag goes to the pane's data source operations,
// given the table that shows this model. Columns are known by the records' keys.
class PhoneFormatTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static const QStringList ColumnIdentifiers; // format, sample, index

    PhoneFormatTableModel(QABPhoneFormatController *controller, Qt::DropActions dragActions, QObject *parent = nullptr);

    void setTableView(QTableView *tableView) { m_tableView = tableView; }
    // The records changed as a whole (the pane's reloadData).
    void reloadData();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) override;

private:
    QABPhoneFormatController *m_controller;
    QPointer<QTableView> m_tableView;
    Qt::DropActions m_dragActions;
};

#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>

// One attribute table of the print tray pane: a row per attribute, its label beside a check
// box. The check states are read from the pane's working list through `isChecked`, never
// copied; ticking a row (mouse or Space) hands the row to `toggled`, which changes the list.
class PDAttributeTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    PDAttributeTableModel(const QString &columnIdentifier, const QStringList &labels, std::function<bool(int)> isChecked,
                          std::function<void(int)> toggled, QObject *parent = nullptr);

    QString columnIdentifier() const { return m_columnIdentifier; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The working list changed: every row shows its state again.
    void reloadData();

private:
    QString m_columnIdentifier;
    QStringList m_labels;
    std::function<bool(int)> m_isChecked;
    std::function<void(int)> m_toggled;
};

#pragma once

#include <QStyledItemDelegate>
#include <QVariant>

#include <functional>

// The pop-up cells of a mapping table: drawn as pop-up buttons and edited with a combo box
// whose items the owner gives for the row. A chosen item is written to the model at once (Edit
// role, the item's value); items without a value are separators.
class CsvPopUpDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    struct Item
    {
        QString title;
        QVariant value;       // invalid for a separator
        bool enabled = true;
    };
    using ItemsForRow = std::function<QList<Item>(int row)>;

    CsvPopUpDelegate(ItemsForRow items, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    ItemsForRow m_items;
};

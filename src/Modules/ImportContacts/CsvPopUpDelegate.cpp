/*
 * Draws table cells as closed combo boxes and opens a real combo box to edit them. The owner's
 * function is asked for the items each time an editor is made, so the menu follows the row's state
 * at that moment. Picking an item makes the view call setModelData, which writes the item's value,
 * and then closes the editor.
 */
#include "Modules/ImportContacts/CsvPopUpDelegate.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QStandardItemModel>

CsvPopUpDelegate::CsvPopUpDelegate(ItemsForRow items, QObject *parent)
    : QStyledItemDelegate(parent), m_items(std::move(items))
{
}

void CsvPopUpDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // The combo box label drawn below shows the text; left here, it would be painted twice.
    background.text.clear();
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    QStyleOptionComboBox box;
    box.initFrom(option.widget);
    box.rect = option.rect.adjusted(2, 1, -2, -1);
    box.currentText = index.data(Qt::DisplayRole).toString();
    box.fontMetrics = option.fontMetrics;
    // Replaces the state that initFrom took from the whole table, so that the cell looks enabled
    // or disabled by its own index flags.
    box.state = QStyle::State_Active;
    if (index.flags() & Qt::ItemIsEnabled)
        box.state |= QStyle::State_Enabled;
    box.palette = option.palette;
    if (!(box.state & QStyle::State_Enabled))
        box.palette.setCurrentColorGroup(QPalette::Disabled);
    // The view uses one painter for many cells, so the font change must not outlast this one.
    painter->save();
    painter->setFont(option.font);
    style->drawComplexControl(QStyle::CC_ComboBox, &box, painter, option.widget);
    style->drawControl(QStyle::CE_ComboBoxLabel, &box, painter, option.widget);
    painter->restore();
}

QSize CsvPopUpDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionComboBox box;
    box.fontMetrics = option.fontMetrics;
    const QSize text = QStyledItemDelegate::sizeHint(option, index);
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    return style->sizeFromContents(QStyle::CT_ComboBox, &box, text, option.widget);
}

QWidget *CsvPopUpDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("csvPopUp"));
    // A combo box has a QStandardItemModel unless given another model; it is needed to switch off
    // single items.
    auto *items = qobject_cast<QStandardItemModel *>(combo->model());
    for (const Item &item : m_items(index.row())) {
        if (!item.value.isValid()) {
            combo->insertSeparator(combo->count());
            continue;
        }
        combo->addItem(item.title, item.value);
        if (!item.enabled && items)
            items->item(combo->count() - 1)->setEnabled(false);
    }
    // A choice is taken at once, as a pop-up button does.
    connect(combo, &QComboBox::activated, this, [this, combo] {
        // The signals are not const, while createEditor is.
        auto *self = const_cast<CsvPopUpDelegate *>(this);
        // The value is committed before the editor is closed, while the combo box still holds the
        // choice.
        emit self->commitData(combo);
        emit self->closeEditor(combo);
    });
    return combo;
}

void CsvPopUpDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    // findData gives -1 when no item has the cell's value; the combo box then shows no choice, and
    // setModelData writes nothing until one is picked.
    combo->setCurrentIndex(combo->findData(index.data(Qt::EditRole)));
}

void CsvPopUpDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    if (combo->currentIndex() < 0)
        return;
    const QVariant value = combo->currentData();
    // Choosing the value the cell already has causes no write to the model.
    if (value.isValid() && value != index.data(Qt::EditRole))
        model->setData(index, value, Qt::EditRole);
}

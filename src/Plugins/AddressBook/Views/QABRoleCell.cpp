/*
 * Lets a role be chosen in place from a pop-up. After createEditor builds it, the view has
 * setEditorData preselect the model's value, and a committed choice reaches the model through
 * setModelData. Each role entry carries its index in the model's roleItems as item data, and that
 * index is what is exchanged under Qt::EditRole.
 */
#include "Plugins/AddressBook/Views/QABRoleCell.h"

#include "Platform/Strings.h"
#include "Plugins/AddressBook/Views/QABContactTableModel.h"

#include <QComboBox>

namespace {

// Role items are numbered from 0, so -1 cannot clash with one.
constexpr int CustomItem = -1;

} // namespace

QABRoleCell::QABRoleCell(std::function<void()> custom, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_custom(std::move(custom))
{
}

QWidget *QABRoleCell::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const QABContactTableModel *>(index.model());
    if (!model)
        return nullptr;
    auto *popUp = new QComboBox(parent);
    popUp->setFrame(false);
    QFont font = popUp->font();
    font.setPointSize(11);
    popUp->setFont(font);
    for (int item = 0; item < model->roleItems().size(); ++item)
        popUp->addItem(model->roleItems().at(item).title, item);
    popUp->insertSeparator(popUp->count());
    popUp->addItem(Strings::localized("ABStrings", QStringLiteral("Custom...")), CustomItem);
    // A choice ends the edit at once, as a pop-up does.
    connect(popUp, &QComboBox::activated, this, [this, popUp] {
        // Commit comes first: it has the view call setModelData while the pop-up still exists.
        emit const_cast<QABRoleCell *>(this)->commitData(popUp);
        emit const_cast<QABRoleCell *>(this)->closeEditor(popUp);
    });
    return popUp;
}

void QABRoleCell::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *popUp = qobject_cast<QComboBox *>(editor))
        popUp->setCurrentIndex(popUp->findData(index.data(Qt::EditRole).toInt()));
}

void QABRoleCell::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const auto *popUp = qobject_cast<QComboBox *>(editor);
    // The index is -1 when findData matched nothing and no entry was chosen since.
    if (!popUp || popUp->currentIndex() < 0)
        return;
    const int item = popUp->currentData().toInt();
    if (item == CustomItem) {
        if (m_custom)
            m_custom();
        return;
    }
    // Choosing the present role again writes nothing.
    if (item != index.data(Qt::EditRole).toInt())
        model->setData(index, item, Qt::EditRole);
}

#pragma once

#include <QStyledItemDelegate>

#include <functional>

// The cell of the role column: a pop-up of the model's role items and, after a separator,
// "Custom...", which runs the custom handler (the role sheet) instead of choosing a role.
class QABRoleCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    QABRoleCell(std::function<void()> custom, QObject *parent);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    std::function<void()> m_custom;
};

#pragma once

#include "Contracts/ContractTypes.h"
#include "Kits/QuillToolKit/QTKTableView.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include <functional>

class QABEGroupEditionController;

// The two people tables of the enterprise group editor, as models over the editor's own lists:
// the available contacts (one column) and the related people (the person, "RelatedContacts",
// and the role, "Role", whose value is the index of the person's item in the role menu).
class EGroupPeopleTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum class Side { Available, Related };

    EGroupPeopleTableModel(QABEGroupEditionController *editor, Side side, QObject *parent = nullptr);

    Side side() const { return m_side; }
    // Everything changed.
    void reload();
    // One row changed (a role), leaving an open cell editor in place.
    void rowChanged(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QABEGroupEditionController *m_editor;
    const Side m_side;
};

// A people table: drags carry the editor's internal format and are accepted only from the other
// people table; Delete and Backspace remove the selected related people; a double click or
// Return moves the selected people across.
class EGroupPeopleTableView : public QTKTableView
{
    Q_OBJECT

public:
    EGroupPeopleTableView(QABEGroupEditionController *editor, QWidget *parent = nullptr);

    QList<int> selectedRows() const;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QABEGroupEditionController *m_editor;
};

// The role column's pop-up: the role menu's items, "Custom..." last.
class EGroupRoleDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    EGroupRoleDelegate(QABEGroupEditionController *editor, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QABEGroupEditionController *m_editor;
};

#pragma once

#include "Kits/QuillToolKit/QTKTableView.h"

#include <functional>

// A list of the Phone Formats pane. The pane decides whether a cell may be edited (an attempt on
// the available list adds the selection instead), and a drag never removes rows by itself: the
// drop has already put them where they belong.
class PhoneFormatTableView : public QTKTableView
{
    Q_OBJECT

public:
    using ShouldEdit = std::function<bool(const QModelIndex &index)>;

    explicit PhoneFormatTableView(QWidget *parent = nullptr);
    using QTKTableView::edit;

    void setShouldEdit(ShouldEdit shouldEdit) { m_shouldEdit = std::move(shouldEdit); }

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    ShouldEdit m_shouldEdit;
};

#pragma once

#include <QWidget>

// The view of a lower tab: its subviews stacked from the top in the order they are added, the
// last one taking the height left.
class QABRelatedTaskView : public QWidget
{
    Q_OBJECT

public:
    explicit QABRelatedTaskView(QWidget *parent = nullptr);

    void addSubview(QWidget *view);
};

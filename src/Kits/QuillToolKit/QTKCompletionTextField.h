#pragma once

#include <QLineEdit>

class QAction;

// A text field with an action button at each end: the left one (leading) and the right one
// (trailing), each enabled and given a task by its owner.
class QTKCompletionTextField : public QLineEdit
{
    Q_OBJECT

public:
    explicit QTKCompletionTextField(QWidget *parent = nullptr);

    QAction *leftActionButton() const { return m_left; }
    QAction *rightActionButton() const { return m_right; }

private:
    QAction *m_left;
    QAction *m_right;
};

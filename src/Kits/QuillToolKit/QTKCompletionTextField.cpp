#include "Kits/QuillToolKit/QTKCompletionTextField.h"

#include <QAction>

QTKCompletionTextField::QTKCompletionTextField(QWidget *parent)
    : QLineEdit(parent), m_left(new QAction(this)), m_right(new QAction(this))
{
    addAction(m_left, QLineEdit::LeadingPosition);
    addAction(m_right, QLineEdit::TrailingPosition);
    // The right button shows only once it has something to do.
    m_right->setVisible(false);
}

/*
 * Lays views out from the left in a bar of fixed height.
 */
#include "Kits/QuillABPluginBaseKit/QABHBox.h"

#include <QHBoxLayout>

QABHBox::QABHBox(int height, QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(height);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(2);
    layout->addStretch(1);
}

void QABHBox::addSubview(QWidget *view)
{
    auto *layout = static_cast<QHBoxLayout *>(this->layout());
    // The stretch stays the last item, so views go in before it.
    layout->insertWidget(layout->count() - 1, view);
}

/*
 * Stacks views in a column where the newest alone has a stretch.
 */
#include "Kits/QuillABPluginBaseKit/QABRelatedTaskView.h"

#include <QVBoxLayout>

QABRelatedTaskView::QABRelatedTaskView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void QABRelatedTaskView::addSubview(QWidget *view)
{
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    // The earlier views give up their stretch, so the new one gets the spare height.
    for (int i = 0; i < layout->count(); ++i)
        layout->setStretch(i, 0);
    layout->addWidget(view, 1);
}

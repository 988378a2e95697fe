#include "Modules/DocumentMerge/QABMergeProgressBar.h"

#include <QMetaObject>
#include <QProgressBar>

QABMergeProgressBar::QABMergeProgressBar(QProgressBar *bar)
    : m_bar(bar)
{
}

void QABMergeProgressBar::start(int maximum)
{
    QPointer<QProgressBar> bar = m_bar;
    if (!bar)
        return;
    QMetaObject::invokeMethod(
        bar.data(),
        [bar, maximum] {
            if (!bar)
                return;
            bar->setRange(0, maximum);
            bar->setValue(1);
        },
        Qt::AutoConnection);
}

void QABMergeProgressBar::setValue(int value)
{
    QPointer<QProgressBar> bar = m_bar;
    if (!bar)
        return;
    QMetaObject::invokeMethod(
        bar.data(),
        [bar, value] {
            if (bar)
                bar->setValue(value);
        },
        Qt::AutoConnection);
}

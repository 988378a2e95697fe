#include "Modules/DocumentMerge/QABMergeProgressBar.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QProgressBar>

namespace {

// Runs `change` on the main thread, where the bar lives, behind the changes told before it; the
// bar is looked at only there.
template <typename Change>
void onMainThread(const QPointer<QProgressBar> &bar, Change change)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [bar, change] {
            if (bar)
                change(bar.data());
        },
        Qt::AutoConnection);
}

} // namespace

QABMergeProgressBar::QABMergeProgressBar(QProgressBar *bar)
    : m_bar(bar)
{
}

void QABMergeProgressBar::start(int maximum)
{
    onMainThread(m_bar, [maximum](QProgressBar *bar) {
        bar->setRange(0, maximum);
        bar->setValue(1);
    });
}

void QABMergeProgressBar::setValue(int value)
{
    onMainThread(m_bar, [value](QProgressBar *bar) { bar->setValue(value); });
}

#pragma once

#include "Modules/DocumentMerge/QABMergeProgress.h"

#include <QPointer>

class QProgressBar;

// The merge panel's bar as a run's progress: told from the run's thread, it moves on the main
// thread, in the order told. A bar gone meanwhile is left alone.
class QABMergeProgressBar : public QABMergeProgress
{
public:
    explicit QABMergeProgressBar(QProgressBar *bar);

    void start(int maximum) override;
    void setValue(int value) override;

private:
    QPointer<QProgressBar> m_bar;
};

#pragma once

// The bar of a merge run, told from the thread the run is on.
class QABMergeProgress
{
public:
    virtual ~QABMergeProgress() = default;

    // A determinate bar from 0 to `maximum`, standing at 1.
    virtual void start(int maximum) = 0;
    virtual void setValue(int value) = 0;
};

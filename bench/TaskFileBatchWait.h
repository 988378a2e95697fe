#pragma once

#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"

#include <QEventLoop>

// The files left to the task file batch, written as in the program: main-thread slices between
// turns of the event loop, the rest on the batch's thread meanwhile.
inline void waitForTheFileBatch()
{
    QVKTaskFileBatch *batch = QVKTaskFileBatch::sharedInstance();
    if (batch->pendingCount() == 0)
        return;
    QEventLoop loop;
    QObject::connect(batch, &QVKTaskFileBatch::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

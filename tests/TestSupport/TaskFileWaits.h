#pragma once

// Waits for the files that follow a task store, as the program's event loop lets them come: the
// store's check of its metadata files, which runs on a worker, and the task file batch's writes.

#include "Waits.h"

#include "Contracts/Tasks.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

// The check run to its end (false when it did not end within the ceiling), then everything it
// found written.
[[nodiscard]] inline bool checkMetadataFilesAndWrite(QVKCalendarTodoManager &store)
{
    QEventLoop loop;
    bool checked = false;
    QTimer::singleShot(WaitCeilingMs, &loop, &QEventLoop::quit);
    store.createLackingMetadataFiles([&] {
        checked = true;
        loop.quit();
    });
    if (!checked)
        loop.exec();
    QVKTaskFileBatch::sharedInstance()->finishAll();
    return checked;
}

// The task model's saves done, then the files that follow them written.
inline void writeSavedTaskFiles(TaskModel &model)
{
    model.waitForSaves();
    QVKTaskFileBatch::sharedInstance()->finishAll();
}

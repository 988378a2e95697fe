#pragma once

// What the programs that time or weigh a command after the start share: whether everything the
// program was doing has ended (a task import, the archive's writes, the task file batch, the start's
// metadata check), and a call made once it has.

#include "Modules/ImportTasks/QABTaskImportController.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"

#include <QTimer>

#include <functional>
#include <memory>

namespace WhenSettled {

inline bool settled()
{
    QABTaskLocalModel *model = QABTaskLocalModel::sharedInstance();
    const QVKCalendarTodoManager *store = model->todoManager();
    return !QABTaskImportController::sharedInstance()->isImporting() && !model->isSaving() &&
           QVKTaskFileBatch::sharedInstance()->pendingCount() == 0 && !(store && store->isCheckingMetadataFiles());
}

// `then` once settled(), looked at again after each of the signals that end a piece of work;
// `owner` is the receiver of those signals.
inline void call(QObject *owner, std::function<void()> then)
{
    if (settled()) {
        then();
        return;
    }
    auto *waiting = new QObject(owner);
    const auto again = [owner, waiting, then, done = std::make_shared<bool>(false)] {
        if (*done || !settled())
            return;
        *done = true; // the other signals may still come before `waiting` goes
        waiting->deleteLater();
        // Once the emitter has finished with its signal.
        QTimer::singleShot(0, owner, then);
    };
    QABTaskLocalModel *model = QABTaskLocalModel::sharedInstance();
    QObject::connect(QABTaskImportController::sharedInstance(), &QABTaskImportController::importationEnded, waiting, again);
    QObject::connect(model, &QABTaskLocalModel::savesEnded, waiting, again);
    QObject::connect(QVKTaskFileBatch::sharedInstance(), &QVKTaskFileBatch::finished, waiting, again);
    if (QVKCalendarTodoManager *store = model->todoManager())
        QObject::connect(store, &QVKCalendarTodoManager::metadataFilesChecked, waiting, again);
}

} // namespace WhenSettled

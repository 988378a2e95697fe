#pragma once

// The local task list over a user's stores, shown offscreen as the tasks mode shows it: the
// 100,000 bench-data cards read by the contacts mode at its start (so that a task save commits
// the book first, as in the program) and 10,000 tasks spread over two years, 20 categories, half
// of them linked to two contacts of the book, saved once before anything is timed. The store has
// the tasks mode's observers (reminders, pages; the metadata files are the store's own) and
// tasks name their contacts through the program's contact directory.
#include "UserStores.h"
#include "BenchCategories.h"

#include "Contracts/ClassNames.h"
#include "Controllers/QABContactDirectory.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "FakeClock.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"
#include "Plugins/TaskLocal/Controllers/QABTaskLocalController.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManagerObserver.h"
#include "QuillVCalKit/Classes/QVKTodoPageCache.h"
#include "TaskFileBatchWait.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QWidget>

struct TaskListFixture
{
    static constexpr int CategoryCount = 20;
    static inline const QDateTime Today{QDate(2026, 3, 18), QTime(10, 0)};

    FakeClock clock{Today};
    // Written before anything opens the program's book (the directory does), as a user's book is
    // there before the program starts: written through a connection of its own meanwhile, every
    // card would reach the program as changed by another program, at a turn of the loop inside
    // whichever command is timed then.
    QStringList contactIds = UserStores::writeBook();
    BenchCategories categories;
    QABContactDirectory directory;
    QVKReminderArming reminderArming;
    QVKTodoPageWriter pageWriter;
    QWidget *panes = nullptr;

    TaskListFixture()
    {
        ClassRegistry::registerObject<BenchCategories, CategoryService>(ClassName::QABLabelController, &categories);
        for (int i = 0; i < CategoryCount; ++i)
            categories.keys << QStringLiteral("cat%1").arg(i);
        QVKContactDirectory::setSharedDirectory(&directory);
        UserDefaults::standardUserDefaults()->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
        QABAddressBookController::sharedInstance()->applicationIsStarting();

        QABTaskLocalModel *model = QABTaskLocalModel::sharedInstance();
        model->setPathForTodoManager(QABTaskLocalModel::calendarPath());
        QVKCalendarTodoManager *store = model->todoManager();
        const QDateTime first = Today.addYears(-1);
        for (int i = 0; i < UserStores::taskCount(); ++i) {
            auto task = std::make_shared<QVKCalendarTodo>();
            task->setObjectForKey(QStringLiteral("Task number %1").arg(i), kQVKSummaryProperty);
            const QDateTime due = first.addDays(i % 730);
            task->setObjectForKey(due, kQVKDueProperty);
            if (i % 3 == 0)
                task->setObjectForKey(due.addDays(-2), kQVKDTStartProperty);
            if (i % 4 == 0) {
                task->setObjectForKey(QStringLiteral("COMPLETED"), kQVKStatusProperty);
                task->setObjectForKey(due, kQVKCompletedProperty);
            }
            task->setObjectForKey(QString::number(1 + 2 * (i % 5)), kQVKPriorityProperty);
            if (i % 2 == 0)
                task->setObjectForKey(QStringList{contactIds.at(i % contactIds.size()), contactIds.at((i * 7) % contactIds.size())},
                                      kQVKContactIdProperty);
            if (i % 5 != 0)
                categories.links.insert(task->objectForKey(kQVKUIDProperty).toString(), categories.keys.at(i % CategoryCount));
            store->addTodo(task);
        }
        // As an earlier run left them: the archive and the metadata files written.
        model->saveDataSource();
        waitForTheFileBatch();

        QVKTodoPageCache::createHtmlCache();
        model->setStoreObservers({&reminderArming, &pageWriter});
        QABTaskLocalController *list = QABTaskLocalController::sharedInstance();
        list->applicationIsStarting();
        panes = new QWidget;
        panes->resize(1000, 620);
        auto *layout = new QHBoxLayout(panes);
        layout->addWidget(list->filterView());
        layout->addWidget(list->mainView(), 1);
        panes->show();
        QApplication::processEvents();
    }

    static TaskListFixture &shared()
    {
        static auto *made = new TaskListFixture; // kept to the end: the application goes first
        return *made;
    }

    // The delayed selection handling of the list, run now as if its delay had passed.
    void settleSelection()
    {
        clock.advance(QABTaskLocalController::SelectionDelayMsecs);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Every task shown (all periods, the criterion of all tasks) and selected, its handling done.
    void selectEveryTask()
    {
        QABTaskLocalController *list = QABTaskLocalController::sharedInstance();
        list->allTasksActivated();
        list->taskFilterTableView()->selectRow(0);
        settleSelection();
        list->taskTableView()->selectAll();
        settleSelection();
    }

    // A key pressed in the task table, as the user presses it.
    static void pressKeyInTaskTable(Qt::Key key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QCoreApplication::sendEvent(QABTaskLocalController::sharedInstance()->taskTableView(), &press);
    }
};

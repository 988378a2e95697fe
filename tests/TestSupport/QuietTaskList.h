/*
 * Supplies do-nothing defaults for the task list contract: commands have no effect, views are
 * null, strings and lists are empty, and drops are refused. Nothing is kept between calls, so no
 * default answer changes with what was called before.
 */
#pragma once

#include "Contracts/Tasks.h"

#include <QObject>

// A local task list that does nothing and answers empty: tests derive from it and override only
// the operations they watch, so the contract can grow without touching every fake.
class QuietTaskList : public QObject, public TaskListController
{
public:
    // The model is not stored; a fake that needs it has to keep the pointer in its own override.
    void setDataModel(QObject *) override {}
    QWidget *filterView() override { return nullptr; }
    QWidget *mainView() override { return nullptr; }
    QString searchTextFieldPlaceHolderString() override { return {}; }
    bool isSearchable() override { return true; }
    // Stays empty after searchActivated too, since that one records nothing.
    QString lastResearch() override { return {}; }
    Qt::DropAction outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *, const QMimeData *,
                                                                         const QFKNodePtr &, int) override
    {
        // Agrees with the false from outlineViewAcceptDropItemChildIndex, so a drop is refused at
        // both steps.
        return Qt::IgnoreAction;
    }
    bool outlineViewAcceptDropItemChildIndex(QTKOutlineView *, const QMimeData *, const QFKNodePtr &, int) override
    {
        return false;
    }
    bool validateMenuItem(QFKMenuItem *) override { return true; }
    void applyPreferences(bool) override {}
    void allTasksActivated() override {}
    void monthTasksActivated() override {}
    void weekTasksActivated() override {}
    void dayTasksActivated() override {}
    void todayActivated() override {}
    void searchActivated(QObject *) override {}
    void saveOnlyEditedTask(const QVKCalendarTodoPtr &) override {}
    void updateTasks() override {}
    void fullReload() override {}
    void reloadTaskTableView() override {}
    void setColorForTaskTableView(const QColor &) override {}
    void setRowSizeForTaskTableView(const QString &) override {}
    QList<QVKCalendarTodoPtr> draggedTasks() override { return {}; }
};

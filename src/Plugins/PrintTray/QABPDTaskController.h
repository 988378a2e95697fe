#pragma once

#include "Plugins/PrintTray/PrintTrayController.h"

#include <QObject>
#include <QSet>

#include <functional>

class QVKCalendarTodo;

// The task print tray, twin of the contact tray: a queue of the task store's tasks, shown as a
// node of the task source list, fed by the task views' send-to-tray actions and by drops, and
// emptied of the tasks moved to the trash. It previews and prints with the task print pages.
class QABPDTaskController : public QObject, public PrintTrayController<QVKCalendarTodo>, public TaskPrintTray,
                            public virtual MenuValidation
{
    Q_OBJECT

public:
    static QABPDTaskController *sharedInstance();

    // QABTaskPluginProtocol
    QFKNodePtr pluginTaskNode() override { return trayNode(); }
    // TaskSourceController
    void setDataModel(QObject *) override {}
    QWidget *filterView() override { return sidebarView(); }
    QWidget *mainView() override { return trayView(); }
    QString searchTextFieldPlaceHolderString() override;
    bool isSearchable() override { return false; }
    QString lastResearch() override { return QString(); }
    bool validateMenuItem(QFKMenuItem *item) override;
    void applicationIsStarting() override;
    void applicationIsTerminating() override;

    // TaskPrintTray
    void addTasks(const QList<QVKCalendarTodoPtr> &tasks) override { addElements(tasks); }
    void removeTasks(const QList<QVKCalendarTodoPtr> &tasks) override { removeElements(tasks); }

    // Opens the task print window on the selection.
    void otherPrintButtonActivated(QObject *sender) override;
    void startPrintWithTasks(const QList<QVKCalendarTodoPtr> &tasks) { startPrintWithElements(tasks); }

    // The page makers: the task print pages unless tests put others in.
    struct PageMakers
    {
        std::function<QString(const QList<QVKCalendarTodoPtr> &, const QSet<QString> &, int indexFont)> list;
        std::function<QString(const QVKCalendarTodo &, const QSet<QString> &, int indexFont)> card;
    };
    void setPageMakers(PageMakers makers);
    QString statusTaskString() const;
    // The tasks of the selected rows, in row order: the task tray's name for the selection.
    QList<QVKCalendarTodoPtr> selectedElements() const { return selectedObjects(); }

private:
    QABPDTaskController();
    QList<QVKCalendarTodoPtr> draggedElements(const QString &source) const override;
    QStringList pagesFor(const QList<QVKCalendarTodoPtr> &tasks, PDPrintJob::Style style, int indexFont) const override;
    PrintTraySidebar *makeSidebar() override;
    void reloadSourceNode() override;

    PageMakers m_pageMakers;
};

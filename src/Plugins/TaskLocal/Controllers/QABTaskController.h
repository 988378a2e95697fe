#pragma once

#include "Contracts/Modes.h"
#include "Kits/QuillPrefKit/QABPreferencesProtocol.h"
#include "Kits/QuillToolKit/QTKSplitViewDelegate.h"
#include "Plugins/TaskLocal/Controllers/TaskPane.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManagerObserver.h"

#include <QObject>
#include <QPointer>

class PageStack;
class QABMainTaskView;
class QLineEdit;
class QTKSplitView;

// The tasks mode: its page (the task source list over the filter pages on the left, the main
// pages on the right), the loading of the local tasks at start with the backup rules, the start
// and stop of the task sources, the period and menu commands handed to the selected source, and
// the Tasks preference pane with the copy of the tasks into a calendar file.
//
// Before the store is read it makes "QABReminderController" the reminder scheduler's delegate
// and installs the store observers that arm reminders and write task pages, so that the tasks
// read arm their reminders once the whole file was accepted.
class QABTaskController : public QObject,
                          public TaskModeController,
                          public QABPreferencesProtocol,
                          public QTKSplitViewDelegate
{
    Q_OBJECT

public:
    static constexpr double MaximumSourceListHeight = 236;

    static QABTaskController *sharedInstance();
    ~QABTaskController() override;

    // TaskModeController
    QWidget *taskMainView() override;
    void applicationIsStarting() override;
    void applicationIsTerminating() override;
    void lockSplitViews() override;
    void unlockSplitViews() override;
    void reloadTaskView() override;
    void displayWithController(QObject *controller) override;
    void searchActivated(QObject *sender) override;
    bool validateMenuItem(QFKMenuItem *item) override;
    void todayActivated(QObject *sender) override;
    void allTasksActivated() override;
    void monthTasksActivated() override;
    void weekTasksActivated() override;
    void dayTasksActivated() override;
    void completeTaskWithUID(const QString &uid) override;

    // QABPreferencesProtocol
    void setupPreferences() override;
    void loadPreferences() override;
    void savePreferences() override;
    void defaultsActivated(QObject *sender) override;
    QWidget *preferencesClientView() override;
    QPKIconbarPrefItem iconbarPrefItem() const override { return prefIconbarItem; }

    // The pane's actions.
    void prefTaskDeleteButtonActivated(QObject *sender);
    void prefTaskStripButtonActivated(QObject *sender);
    void prefTaskSyncButtonActivated(QObject *sender);
    void prefTaskSyncAddToICalActivated(QObject *sender);
    void filesMatrixActivated(QObject *sender);
    // A change in the days field (digits only) or the calendar field (the calendar check).
    void textDidChange(QLineEdit *field);

    // QTKSplitViewDelegate: the source list never grows beyond 236 points.
    double splitViewConstrainMaxCoordinateOfSubviewAt(QTKSplitView *splitView, double proposedMax, int index) override;

    // The views, for the shell and tests.
    QTKSplitView *horizSplitView() const { return m_horizSplitView; }
    PageStack *filterTabView() const { return m_filterTabView; }
    PageStack *mainTabView() const { return m_mainTabView; }
    const TaskPane &pane() const { return m_pane; }
    // How many times the pane beeped at refused input.
    int beepCount() const { return m_beepCount; }

private:
    QABTaskController();
    void awakeFromNib();
    void mainSetup();
    void ensurePane();
    void calendarCheck();
    void beep();
    QString selectedSourceName() const;

    QPointer<QABMainTaskView> m_taskMainView;
    QTKSplitView *m_horizSplitView = nullptr;
    PageStack *m_filterTabView = nullptr;
    PageStack *m_mainTabView = nullptr;
    TaskPane m_pane;
    QPointer<QWidget> m_prefView; // the preferences window takes it into its page stack
    QPKIconbarPrefItem prefIconbarItem;
    QVKReminderArming m_reminderArming;
    QVKTodoPageWriter m_pageWriter;
    bool m_calendarFieldObserved = false;
    int m_beepCount = 0;
};

#pragma once

#include "Contracts/ApplicationLifecycle.h"
#include "Contracts/ContractTypes.h"
#include "Contracts/MenuValidation.h"

#include <QString>

// What the main window asks of the controller of each of its three modes.
class ModeController : public virtual ApplicationLifecycle, public virtual MenuValidation
{
public:
    // Runs the mode's search for the search field's text; the sender is the field.
    virtual void searchActivated(QObject *sender) = 0;
    // Lock and unlock the mode's split views while the main window is resized.
    virtual void lockSplitViews() = 0;
    virtual void unlockSplitViews() = 0;
};

// The frame of the contacts mode ("QABContactController").
class ContactModeFrame : public virtual ModeController
{
public:
    // The page of the contacts mode, built on first call.
    virtual QWidget *contactMainView() = 0;
    // Shows the source of the node (the selected contact source; null for none) and titles the
    // main window after it.
    virtual void updateContactMainViewForPluginNode(const QFKNodePtr &node) = 0;
    // The export-group command: the selected source exports its selected group.
    virtual void exportGroup(QObject *sender) = 0;
};

// The tasks mode ("QABTaskController").
class TaskModeController : public virtual ModeController
{
public:
    // The page of the tasks mode.
    virtual QWidget *taskMainView() = 0;
    // After a switch to the tasks mode: search field from the selected source, page refreshed,
    // split view unlocked.
    virtual void reloadTaskView() = 0;
    // Shows the source controller's filter and main views (added once per class).
    virtual void displayWithController(QObject *controller) = 0;
    // The period commands, handed to the selected task source.
    virtual void todayActivated(QObject *sender) = 0;
    virtual void allTasksActivated() = 0;
    virtual void monthTasksActivated() = 0;
    virtual void weekTasksActivated() = 0;
    virtual void dayTasksActivated() = 0;
    // Completes the task of the local store with that UID (a reminder's "done"); nothing for an
    // unknown UID.
    virtual void completeTaskWithUID(const QString &uid) = 0;
};

// The communications mode ("QABComCenterController").
class ComModeController : public virtual ModeController
{
public:
    // The page of the communications mode, built on first call.
    virtual QWidget *comMainView() = 0;
    // Shows the records of the node's kind ("Class", "Name"); null clears the page.
    virtual void updateContactMainViewForPluginNode(const QFKNodePtr &node) = 0;
    // "All", "Month", "Week" or "Day": the period of the communications calendar.
    virtual void periodePopupButtonActivated(const QString &period) = 0;
    // New records of each kind, added to the communications view.
    virtual void addChatCom(QObject *sender) = 0;
    virtual void addFaxCom(QObject *sender) = 0;
    virtual void addMailingCom(QObject *sender) = 0;
    virtual void addCallCom(QObject *sender) = 0;
};

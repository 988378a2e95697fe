#pragma once

#include "Contracts/ContractTypes.h"
#include "Contracts/SourceProviders.h"

// The contact print tray ("QABPDController"), present when the print-tray plug-in is loaded.
class ContactPrintTray : public virtual QABPluginProtocol, public virtual SourceDropTarget
{
public:
    // Adds each person not yet in the tray (dated now, printed 0 times) and refreshes.
    virtual void addContacts(const QList<QCKPersonPtr> &persons) = 0;
    // Takes the persons out of the tray with their dates and counts.
    virtual void removeContacts(const QList<QCKPersonPtr> &persons) = 0;
};

// The task print tray ("QABPDTaskController").
class TaskPrintTray : public virtual QABTaskPluginProtocol, public virtual TaskSourceController,
                      public virtual SourceDropTarget, public virtual ApplicationLifecycle
{
public:
    virtual void addTasks(const QList<QVKCalendarTodoPtr> &tasks) = 0;
    virtual void removeTasks(const QList<QVKCalendarTodoPtr> &tasks) = 0;
};

// A tray's page set-up and preview, refreshed by the print tray pane after each save; reached by
// the tray's name ("QABPDController", "QABPDTaskController"). Absent while the tray cannot print.
class TrayPrinting
{
public:
    virtual ~TrayPrinting() = default;

    // Applies the saved page set-up to the tray's own; nothing before the tray has one.
    virtual void updatePrintInfo() = 0;
    // Rebuilds the preview of the selected elements; nothing before the tray's view exists.
    virtual void updatePreview() = 0;
};

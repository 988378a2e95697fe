#pragma once

#include "Contracts/ApplicationLifecycle.h"
#include "Contracts/ContractTypes.h"
#include "Contracts/MenuValidation.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <Qt>

// What the source lists and the mode frames ask of the controller a source node names under
// "Controller". Nodes belong to their provider, which answers the same node object on every call.

// The keys of a source node's data (QFKNode::nodeData()).
namespace SourceNodeKey {
inline constexpr const char Name[] = "Name";       // text: the row's label and the window title
inline constexpr const char Number[] = "Number";   // a number, or a text by its leading digits
inline constexpr const char Image[] = "Image";     // QIcon, QImage or QPixmap
inline constexpr const char Tooltip[] = "Tooltip"; // text
inline constexpr const char Controller[] = "Controller"; // the registered name of the node's controller
inline constexpr const char Model[] = "Model";     // task nodes: the source's model (QObject *)
inline constexpr const char Class[] = "Class";     // communication nodes: the record class's name
inline constexpr const char Search[] = "Search";   // the source's last search text
} // namespace SourceNodeKey

// Posted (any sender) when contact or task sources came, went or changed their nodes; the
// source lists rebuild.
inline constexpr const char QABContactNodeChangedNotification[] = "QABContactNodeChangedNotification";
inline constexpr const char QABTaskNodeChangedNotification[] = "QABTaskNodeChangedNotification";

// A contact source, or any controller shown in a mode.
class QABPluginProtocol : public virtual ApplicationLifecycle, public virtual MenuValidation
{
public:
    // The grey placeholder of the main window's search field while this source is shown.
    virtual QString searchTextFieldPlaceHolderString() = 0;
    // Whether the search field is enabled while this source is shown.
    virtual bool isSearchable() = 0;
    // Runs the search for the field's current text; the sender is the field.
    virtual void searchActivated(QObject *sender) = 0;
    // The text to put back into the search field when the source is shown again; empty for none.
    virtual QString lastResearch() = 0;
    // The contacts of the drag this source started.
    virtual QList<QCKPersonPtr> draggedContacts() { return {}; }
    // The provider's node for the contact source list; null shows no row.
    virtual QFKNodePtr pluginNode() = 0;
    // The view for the right half of the contacts mode, asked the first time a node of this
    // controller is selected.
    virtual QWidget *displayView() = 0;
    // The view under the source list (the source's group list), asked just after displayView.
    virtual QWidget *groupView() = 0;
    // Exports the selected group (the export-group menu command).
    virtual void exportGroup(QObject *) {}
    // Opens the selection in its own window; a source without separate windows keeps the default.
    virtual void openInSeparateWindow() {}
};

// A contact source with several nodes (a print tray with its trays), told which of them the
// user selected. Sent only to the controllers that implement it.
class SelectedNodeFollower
{
public:
    virtual ~SelectedNodeFollower() = default;

    virtual void multiPluginNeedsUpdate(const QFKNodePtr &node) = 0;
};

// A contact source whose group commands (new, edit, export, delete group) its group pane
// validates. Asked only of the controllers that implement it.
class GroupCommandsOwner
{
public:
    virtual ~GroupCommandsOwner() = default;

    virtual MenuValidation *groupController() = 0;
};

// A controller that takes drops on the rows of its source node.
class SourceDropTarget
{
public:
    virtual ~SourceDropTarget() = default;

    // The drag operation to show while a drag moves over `item`'s row; Qt::IgnoreAction refuses.
    virtual Qt::DropAction outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *outlineView,
                                                                                 const QMimeData *info,
                                                                                 const QFKNodePtr &item, int index) = 0;
    // Takes a drop on `item`'s row; true when it was taken.
    virtual bool outlineViewAcceptDropItemChildIndex(QTKOutlineView *outlineView, const QMimeData *info,
                                                     const QFKNodePtr &item, int index) = 0;
};

// A controller that starts the drags of its source nodes' rows.
class SourceDragSource
{
public:
    virtual ~SourceDragSource() = default;

    // Writes the dragged nodes (the last one is the row under the pointer) into `data`; false
    // refuses the drag.
    virtual bool outlineViewWriteItemsToPasteboard(QTKOutlineView *outlineView, const QList<QFKNodePtr> &items,
                                                   QMimeData *data) = 0;
};

// A task source.
class QABTaskPluginProtocol
{
public:
    virtual ~QABTaskPluginProtocol() = default;

    // Rewrites "Number" of the provider's node with its current count.
    virtual void updateTaskPluginNode() {}
    // The provider's node for the task source list; null shows no row.
    virtual QFKNodePtr pluginTaskNode() = 0;
};

// The controller of a task node: shown by the tasks mode when its node is selected.
class TaskSourceController
{
public:
    virtual ~TaskSourceController() = default;

    // The node's "Model", handed over when the node is selected.
    virtual void setDataModel(QObject *model) = 0;
    // The views the tasks mode shows for this source: its filter pane and its main pane.
    virtual QWidget *filterView() = 0;
    virtual QWidget *mainView() = 0;
    virtual QString searchTextFieldPlaceHolderString() = 0;
    virtual bool isSearchable() = 0;
    virtual QString lastResearch() = 0;
};

// The model found under "Model" of a task node.
class QABTaskModelProtocol
{
public:
    virtual ~QABTaskModelProtocol() = default;

    // The state of the task source, as an image and as a text.
    virtual QImage statusTaskImage() = 0;
    virtual QString statusTaskString() = 0;
    virtual bool isReadOnly() = 0;
    virtual QDateTime lastCalendarDate() = 0;
    virtual void setLastCalendarDate(const QDateTime &date) = 0;
    virtual int taskMode() = 0;
    virtual void setTaskMode(int mode) = 0;
    virtual QString lastSearch() = 0;
    virtual void setLastSearch(const QString &text) = 0;
    // Writes the source's tasks to disk (on a thread of its own, the address book they name
    // first) and updates its node's count.
    virtual void saveDataSource() = 0;
    // Where the source's task store lives.
    virtual void setPathForTodoManager(const QString &path) = 0;
    // Loads the task store from that file; false when it could not be read.
    virtual bool loadTodoManagerWithContentsOfFile(const QString &path) = 0;
    // The store of the source's tasks; never null once the tasks mode has started.
    virtual QVKCalendarTodoManager *todoManager() = 0;
};

// The optional trash plug-ins ("QABTrashController", "QABTrashTaskController").
class TrashService
{
public:
    virtual ~TrashService() = default;

    // Deletes for good what the trash holds.
    virtual void emptyTrash() = 0;
};

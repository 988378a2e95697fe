/*
 * Fits the shared attachment pane to tasks: it accepts only owners that hold a task, names the
 * pane after the task's summary and reloads the task lists when asked to refresh. The lists are
 * looked up by class name at each refresh, and one that is not found is passed over.
 */
#include "Modules/FileAttachment/QABTaskAttachmentController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Tasks.h"
#include "Kits/QuillToolKit/QTKFilePreview.h"
#include "Modules/FileAttachment/QABTaskAttachmentView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Strings.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

CW_REGISTER_CREATABLE_CLASS(QABTaskAttachmentController, AttachmentPane, AttachmentList, ApplicationLifecycle);

bool QABTaskAttachmentController::acceptsOwner(const AttachmentOwner &owner) const
{
    const auto *task = std::get_if<QVKCalendarTodoPtr>(&owner);
    return task && *task;
}

void QABTaskAttachmentController::refreshOwnerViews()
{
    // Both tables are reloaded whichever task is shown, so unlike the contact pane this does not
    // look at the owner.
    if (auto *list = ClassRegistry::find<TaskListController>(ClassName::QABTaskLocalController))
        list->reloadTaskTableView();
    if (auto *table = ClassRegistry::find<ContactTaskTable>(ClassName::QABTaskForContactController))
        table->reloadTaskTableView();
}

QString QABTaskAttachmentController::openPanelTitle() const
{
    return Strings::localized("TasksStrings", QStringLiteral("Task File Attachment"));
}

QString QABTaskAttachmentController::openPanelMessage() const
{
    return Strings::localized("TasksStrings", QStringLiteral("Select the files your want to attach to this task"));
}

QString QABTaskAttachmentController::ownerName() const
{
    const AttachmentOwner shown = owner();
    const auto *task = std::get_if<QVKCalendarTodoPtr>(&shown);
    // No task, a null task and a task without a summary all end in an empty string here, which the
    // next line replaces with the localized "a Task".
    const QString summary = task && *task ? (*task)->objectForKey(kQVKSummaryProperty).toString() : QString();
    return summary.isEmpty() ? Strings::localized("TasksStrings", QStringLiteral("a Task")) : summary;
}

QString QABTaskAttachmentController::disabledPreviewTitle() const
{
    return Strings::localized("ABStrings", QStringLiteral("No Task Selected"));
}

QTKBorderView *QABTaskAttachmentController::makePreviewBackground(QTKFilePreview *preview)
{
    // No layout is used here: the view places its first direct child itself, so the preview has to
    // be the first widget parented to it.
    auto *background = new QABTaskAttachmentView;
    preview->setParent(background);
    return background;
}

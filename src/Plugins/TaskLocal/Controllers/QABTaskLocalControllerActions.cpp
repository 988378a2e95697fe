// The commands of the local task list: removal and the trash, categories, completion, the print
// tray and printing, the clipboard, import and export, the notification e-mail of a task, the
// lower pages, the drag out of the table and the drops of outside task lists.
#include "Plugins/TaskLocal/Controllers/QABTaskLocalController.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/Import.h"
#include "Contracts/PrintTray.h"
#include "Contracts/Shell.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillToolKit/QTKEnhancedCalendarView.h"
#include "Kits/QuillToolKit/QTKNavigationBar.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/Gui/BusyCursor.h"
#include "Platform/AtomicFile.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Plugins/TaskLocal/Controllers/TaskDragFiles.h"
#include "Plugins/TaskLocal/Controllers/TaskListTableModel.h"
#include "Plugins/TaskLocal/Controllers/TaskPrinting.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "Plugins/TaskLocal/Models/TaskCompletion.h"
#include "Plugins/TaskLocal/Models/TaskSortOrder.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "QuillComKit/Classes/QCMKRecordKeys.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManagerObserver.h"
#include "QuillVCalKit/Classes/QVKExportExtensions.h"
#include "QuillVCalKit/Classes/QVKTodoDisplayPage.h"
#include "Plugins/TaskLocal/TaskLocalServices.h"
#include "Platform/StringTables.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QSet>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

using Column = TaskSortOrder::Column;

namespace {

// Data formats an outside task list may put in its drag. The bytes stored under either format are
// the name of the class that holds the dragged tasks, which the drop code looks up.
const QString ForeignDragTypes[] = {QStringLiteral("QABIPODUIDTask"), QStringLiteral("QABRDVUIDTask")};

// A null person gives an empty string, so callers can pass in the result of a failed cast and just
// test for emptiness.
QString primaryEmail(const QCKPersonPtr &person)
{
    return person ? person->valueForProperty(kABEmailProperty).value<QCKMultiValue>().primaryValue().toString() : QString();
}

// A folder of its own under the private temporary folder, kept after the call.
Expected<QString> freshPrivateFolder(const QString &pattern)
{
    // Falls back to the system's temporary folder when no private one is available.
    const QString base = Paths::temporaryFolder();
    QTemporaryDir folder(QDir(base.isEmpty() ? QDir::tempPath() : base).filePath(pattern));
    // Must be tested before the path is used: an invalid QTemporaryDir has no folder behind it.
    // The failure carries Qt's own reason.
    if (!folder.isValid())
        return Expected<QString>::failure(folder.errorString());
    // Without this the destructor would delete the folder on return and the caller would get a
    // path to nothing. Removing the folder is now up to the caller: the export does so itself,
    // while the mail leaves it in place.
    folder.setAutoRemove(false);
    return folder.path();
}

} // namespace

// Removal.

void QABTaskLocalController::removeTaskButtonActivated(QObject *)
{
    // The button stays clickable; its look tells whether it acts.
    if (m_removeImage.contains(u"Disabled"))
        return;
    removeSelectedTasks();
}

// Takes the selection as it is at the moment of the call. An empty selection is stopped in
// removeTasks.
void QABTaskLocalController::removeSelectedTasks()
{
    removeTasks(selectedObjects());
}

// Unlike removeTaskButtonActivated, this does not look at the state of the remove button, so it
// acts whenever rows are selected.
void QABTaskLocalController::delete_(QObject *)
{
    removeTasks(selectedObjects());
}

// Ends in one of two ways: with a trash plug-in the tasks go at once, without one they go later,
// from the answer to a sheet. A caller must therefore not assume the tasks are gone when this
// returns.
void QABTaskLocalController::removeTasks(const QList<QVKCalendarTodoPtr> &tasks)
{
    // Nulls and repeats are dropped so that the number in the question is right and no task is
    // handled twice: {A, null, A, B} becomes {A, B} and the sheet speaks of 2 tasks.
    QList<QVKCalendarTodoPtr> present;
    for (const QVKCalendarTodoPtr &task : tasks) {
        if (task && !present.contains(task))
            present.append(task);
    }
    if (present.isEmpty())
        return;
    if (ClassRegistry::find<TaskTrash>(ClassName::QABTrashTaskController)) {
        // sendTasksToTrash takes no argument: m_selectedTasks is how the tasks reach it, and it
        // empties that list when done.
        m_selectedTasks = present;
        sendTasksToTrash();
        return;
    }
    // Without the trash nothing brings the tasks back: the user says so first.
    // One question at a time.
    if (m_removalSheet && m_removalSheet->isVisible())
        return;
    Alert alert;
    // A single task has a sentence without a number; for three tasks the %d becomes 3.
    alert.title = present.size() == 1
                      ? tasksText("Do you really want to delete this task?")
                      : Strings::format(tasksText("Do you really want to delete these %d tasks?"), int(present.size()));
    alert.message = tasksText("Deleted tasks cannot be restored.");
    alert.defaultButton = tasksText("Delete");
    alert.alternateButton = tasksText("Cancel");
    // Over the task list, or over the window the request came from (the contacts mode's tasks).
    QWidget *window = m_taskTableView->isVisible() ? m_taskTableView->window() : QApplication::activeWindow();
    // The sheet answers after this method has returned, so the lambda holds its own copy of the
    // list. Any code other than the default button leaves the tasks alone. The pointer is kept so
    // that a second request can see that a sheet is already open.
    m_removalSheet = alert.begin(window, [this, present](int code) {
        if (code == Alert::DefaultReturn)
            trashConfirmed(present);
    });
}

// The second half of removeTasks when there is no trash plug-in, run once the user has agreed.
void QABTaskLocalController::trashConfirmed(const QList<QVKCalendarTodoPtr> &tasks)
{
    // Only what is still in the store: the sheet may have stayed open across other changes.
    const QVKCalendarTodoManager *store = dataModel()->todoManager();
    // The selection may have changed while the sheet was open, so it is replaced by the confirmed
    // tasks rather than added to.
    m_selectedTasks.clear();
    for (const QVKCalendarTodoPtr &task : tasks) {
        // Without a store nothing is collected and the removal ends here. If three tasks were
        // confirmed and one has since left the store, two are removed.
        if (store && store->containsTodo(task))
            m_selectedTasks.append(task);
    }
    if (!m_selectedTasks.isEmpty())
        sendTasksToTrash();
}

// Works on m_selectedTasks, which the caller must fill first. The tasks are first detached from
// the tray, their reminders and their windows, then leave the store together; after that the data
// is saved and the views are rebuilt from what remains.
void QABTaskLocalController::sendTasksToTrash()
{
    const BusyCursor busy; // thousands of tasks take a while
    // A copy, because the member is cleared below while the loop and the store removal still need
    // the tasks.
    const QList<QVKCalendarTodoPtr> tasks = m_selectedTasks;
    if (auto *tray = ClassRegistry::find<TaskPrintTray>(ClassName::QABPDTaskController))
        tray->removeTasks(tasks);
    // May be null: removeTasks has then had the user's consent, and the tasks leave the store
    // without being kept elsewhere.
    auto *trash = ClassRegistry::find<TaskTrash>(ClassName::QABTrashTaskController);
    TaskWindows *windows = taskWindows();
    QVKCalendarTodoManager *store = dataModel()->todoManager();
    // The list keeps the order in which contacts are first met and the set makes the repeat test
    // quick. Tasks with contacts {a, b} and {b, c} give a, b, c, so contact b is reloaded once and
    // not twice.
    QStringList contactIds;
    QSet<QString> seenIds;
    for (const QVKCalendarTodoPtr &task : tasks) {
        // The reminder manager is a separate shared object, so each reminder has to be taken out
        // of it explicitly; removing the task from the store is a different step.
        for (const QVKCalendarReminderPtr &reminder : task->reminders())
            QVKCalendarReminderManager::sharedInstance()->removeReminder(reminder);
        for (const QString &id : task->objectForKey(kQVKContactIdProperty).toStringList()) {
            if (!seenIds.contains(id)) {
                seenIds.insert(id);
                contactIds.append(id);
            }
        }
        // Handed over while the task is still in the store; the removal from the store follows
        // after the loop.
        if (trash)
            trash->trashTask(task);
        // Closes the task's window by force, since the task it shows is about to leave the store.
        if (windows)
            windows->forceClosingWindowForTask(task);
    }
    // Out of the store together: one by one, each would walk every index.
    if (store)
        store->removeTodos(tasks);
    // The trash is written before the store is saved further down. In the reverse order, a stop
    // between the two writes could leave the tasks in neither place.
    if (trash)
        trash->saveToDisk();
    // Emptied before the refreshes below, so that none of them finds a removed task among the
    // selected ones.
    m_selectedTasks.clear();

    auto *contactWindows = ClassRegistry::find<ContactWindowManager>(ClassName::QABContactWindowController);
    if (contactWindows) {
        for (const QString &id : std::as_const(contactIds)) {
            // An id that does not lead to a person makes the cast null and is skipped.
            if (auto person = std::dynamic_pointer_cast<QCKPerson>(QCKAddressBook::sharedAddressBook()->recordForUniqueId(id)))
                contactWindows->reloadSLViewForContact(person);
        }
    }
    dataModel()->saveDataSource();
    // Applies the calendar's mode again, which rebuilds the displayed list. The table reload
    // further down works on that new list, so it has to come later.
    updateTasks();
    showSearchInField();
    refreshContactTaskTable();
    if (contactWindows)
        contactWindows->reloadSLViewForAllContacts();
    reloadCriteriaTable();
    // False, because the tasks that were selected no longer exist in the list.
    reloadTaskTableViewWithSelection(false);
    // With no owners the page no longer shows a removed task.
    m_taskWebViewController->displayOwners({});
    // The day counts are computed from the tasks, so the calendar has to be drawn again after a
    // removal, as does the badge.
    m_taskCalendarView->redraw();
    buildBadge();
}

// Categories and completion.

void QABTaskLocalController::markTaskWithLabelActivated(QObject *sender)
{
    // The sender must be a menu action, because the category key travels in its data. Another
    // sender, or none, changes nothing.
    auto *item = qobject_cast<QAction *>(sender);
    const QList<QVKCalendarTodoPtr> tasks = selectedObjects();
    if (!item || tasks.isEmpty())
        return;
    // The category service links categories to task UIDs, not to task objects.
    QStringList uids;
    for (const QVKCalendarTodoPtr &task : tasks)
        uids.append(taskUid(task));
    if (auto *service = ClassRegistry::find<CategoryService>(ClassName::QABLabelController)) {
        const QString key = item->data().toString();
        // The entry for no category has an empty key, which removes the links instead of adding
        // one.
        if (key.isEmpty())
            service->removeLinks(uids);
        else
            service->addLinkForKeys(key, uids);
    }
    if (TaskWindows *windows = taskWindows()) {
        for (const QVKCalendarTodoPtr &task : tasks)
            windows->reloadTaskLabel(task);
    }
    // Rebuilds the list after the links have changed, so that it is worked out with the new
    // categories.
    updateTasks();
}

// Another entry to completedActivated. The sender is passed on because it matters there: without
// one, the command covers just the selected row's task.
void QABTaskLocalController::completeTask(QObject *sender)
{
    completedActivated(sender);
}

// Changes the tasks and tells the store, but leaves the saving and the refresh of the list to the
// caller.
void QABTaskLocalController::completeSelectedRow(const QList<int> &rows)
{
    QList<QVKCalendarTodoPtr> tasks;
    for (int row : rows) {
        // Row numbers may be out of date, so those outside the displayed list are ignored: with 3
        // tasks shown, rows {1, 5} act on the task at row 1 alone.
        if (row >= 0 && row < m_state.displayedTasks().size())
            tasks.append(m_state.displayedTasks().at(row));
    }
    if (tasks.isEmpty())
        return;
    // One direction is chosen for the whole group. Two completed tasks and one open task give
    // false, so the group is completed; reopening needs each of them to be completed already. The
    // test runs before the loop, since the loop changes the states it reads.
    const bool reopen = std::all_of(tasks.begin(), tasks.end(), [](const QVKCalendarTodoPtr &task) {
        return TaskCompletion::isCompleted(task);
    });
    for (const QVKCalendarTodoPtr &task : std::as_const(tasks)) {
        if (reopen)
            TaskCompletion::reopen(task);
        else
            TaskCompletion::complete(task);
        // Done for a reopening as well as for a completion, and before the store is told, so that
        // the store reloads the tasks in their final state.
        task->updateSequenceValue();
    }
    // Not saved here: the metadata files follow the store's next write.
    if (QVKCalendarTodoManager *store = dataModel()->todoManager())
        store->reloadTodos(tasks);
    // Must follow the reload: telling the store of a change drops the tasks' pages, so pages made
    // earlier would be lost.
    for (const QVKCalendarTodoPtr &task : std::as_const(tasks))
        QVKTodoDisplayPage::createHtmlDisplayString(*task);
}

// The print tray, printing, import.

void QABTaskLocalController::sendToPDActivated(QObject *)
{
    // The selection is remembered even when there is no print tray to receive it.
    m_selectedTasks = selectedObjects();
    if (auto *tray = ClassRegistry::find<TaskPrintTray>(ClassName::QABPDTaskController))
        tray->addTasks(m_selectedTasks);
}

void QABTaskLocalController::print(QObject *)
{
    m_selectedTasks = selectedObjects();
    showTaskPrintWindow(m_selectedTasks);
}

// Hands over to the import plug-in, and does nothing when that plug-in is not present.
void QABTaskLocalController::import_(QObject *sender)
{
    if (auto *import = ClassRegistry::find<TaskImport>(ClassName::QABTaskImportController))
        import->import(sender);
}

// The clipboard.

void QABTaskLocalController::copy(QObject *)
{
    // The task objects themselves are remembered, not copies of them. Since paste clones them when
    // it runs, a change made to such an object in between is pasted too, while the text on the
    // clipboard keeps the state at the time of the copy.
    m_pasteboardedTasks = selectedObjects();
    // One calendar text per task, joined in row order. The same text is offered under the internal
    // type, which paste looks for, and as plain text for other programs.
    QString text;
    for (const QVKCalendarTodoPtr &task : std::as_const(m_pasteboardedTasks))
        text += task->icsStringRepresentation();
    auto *data = new QMimeData;
    data->setData(InternalTaskPboardType, text.toUtf8());
    data->setText(text);
    // The clipboard takes ownership of the object, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

// The copy has to come first, since the removal changes the selection it reads. The remembered
// tasks stay available to paste after they leave the store. If the user cancels the removal sheet,
// the copy remains on the clipboard.
void QABTaskLocalController::cut(QObject *sender)
{
    copy(sender);
    delete_(sender);
}

void QABTaskLocalController::paste(QObject *)
{
    // The copy is taken from the tasks remembered, only while the clipboard still holds it.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // The format disappears as soon as something else is copied, here or in another program. The
    // remembered tasks are then out of date and must not be pasted.
    if (!data || !data->hasFormat(InternalTaskPboardType))
        return;
    addCopiesOfTasks(m_pasteboardedTasks);
    // Saved once, after the copies are in the store, because addCopiesOfTasks does not write
    // anything itself.
    dataModel()->saveDataSource();
    // The period shown is applied again, through the calendar so that every mode rebuilds.
    updateTasks();
}

// Copies with new UIDs whose reminders refer to them; the open ones are armed.
void QABTaskLocalController::addCopiesOfTasks(const QList<QVKCalendarTodoPtr> &tasks)
{
    // Shared by paste and by the drop of an outside list. Both callers save the data source and
    // rebuild the list afterwards.
    QVKCalendarTodoManager *store = dataModel()->todoManager();
    if (!store)
        return;
    for (const QVKCalendarTodoPtr &task : tasks) {
        if (!task)
            continue;
        const QVKCalendarTodoPtr copy = QVKCalendarTodo::initWithTodo(*task);
        // The copied reminders still name the original task. They are pointed at the copy's UID
        // before the copy is stored and armed, or they would belong to the wrong task.
        for (const QVKCalendarReminderPtr &reminder : copy->reminders())
            reminder->setReferenceUID(taskUid(copy));
        store->addTodo(copy);
        // Arming comes last, when the reminders already refer to the copy and the copy is in the
        // store.
        QVKReminderArming::armReminders({copy});
    }
}

// Export.

void QABTaskLocalController::export_(QObject *)
{
    // An empty selection is not refused here: exportTasksToFile takes an empty list to mean the
    // whole store.
    m_selectedTasks = selectedObjects();
    const QString calendar = tasksText("iCal") + QStringLiteral(" (*.ics)");
    const QString text = tasksText("Tabulated Text") + QStringLiteral(" (*.tsv)");
    auto *dialog = new QFileDialog(m_taskTableView->window(), tasksText("Export"),
                                   QDir::home().filePath(tasksText("Tasks") + QStringLiteral(".ics")));
    dialog->setNameFilters({calendar, text});
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("ics"));
    // The dialog is shown without waiting for it, so it deletes itself on closing instead of being
    // deleted by this method.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Keeps the suffix in step with the chosen format: a name typed as "Work" becomes Work.tsv
    // under the text filter and Work.ics under the calendar one.
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog, calendar](const QString &filter) {
        dialog->setDefaultSuffix(filter == calendar ? QStringLiteral("ics") : QStringLiteral("tsv"));
    });
    // Fixed when the dialog opens, so a selection made while it is on screen does not change what
    // is exported.
    const QList<QVKCalendarTodoPtr> tasks = m_selectedTasks;
    connect(dialog, &QFileDialog::fileSelected, this, [this, dialog, text, tasks](const QString &path) {
        // The filter decides the format, not the ending of the name: a path typed as "a.tsv" under
        // the calendar filter still receives a calendar.
        const ExportKind kind = dialog->selectedNameFilter() == text ? ExportKind::TabSeparated : ExportKind::Calendar;
        if (const Status written = exportTasksToFile(path, kind, tasks); !written) {
            Alert alert;
            alert.title = tasksText("The tasks cannot be exported.");
            alert.message = written.error();
            alert.begin(m_taskTableView->window());
        }
    });
    // Returns at once; the export runs later from the fileSelected signal, and cancelling writes
    // nothing.
    dialog->open();
}

// Works in two stages: the chosen format is written into a private folder, then its bytes go to
// the target in one atomic write. A failure while the tasks are being formatted therefore leaves
// an existing file at the path untouched.
Status QABTaskLocalController::exportTasksToFile(const QString &path, ExportKind kind, const QList<QVKCalendarTodoPtr> &tasks)
{
    const QVKCalendarTodoManager *store = dataModel()->todoManager();
    // The condition reads as (no tasks given and a store exists). An empty list with no store
    // stays empty.
    const QList<QVKCalendarTodoPtr> chosen = tasks.isEmpty() && store ? store->todoArray() : tasks;
    // Written aside first, then put in place whole, readable by others.
    const Expected<QString> folder = freshPrivateFolder(QStringLiteral("Export-XXXXXX"));
    if (!folder) {
        Log::line(QStringLiteral("QABTaskLocalController: no folder to export into: %@"), folder.error());
        return Status::failure(folder.error());
    }
    const QString aside = QDir(folder.value()).filePath(QStringLiteral("Tasks"));
    Status status = Status::success();
    if (kind == ExportKind::Calendar) {
        status = QVKCalendarTodoManager::saveToIcsFile(aside, chosen);
    } else {
        // The order here is the order of the columns in the text file, from the summary to the
        // description.
        static const QStringList columns{kQVKSummaryProperty,  kQVKPriorityProperty, kQVKPercentCompleteProperty,
                                         kQVKURLProperty,      kQVKStatusProperty,   kQVKDTStartProperty,
                                         kQVKDueProperty,      kQVKCompletedProperty, kQVKDescriptionProperty};
        if (!QVKExportExtensions::csvExportTasksWithTemplateWithSeparatorToFile(chosen, columns, QStringLiteral("\t"), aside))
            status = Status::failure(QStringLiteral("cannot write %1").arg(aside));
    }
    // Entered just when the file aside was written. Otherwise the first error is kept and the
    // target is not touched.
    if (status) {
        QFile file(aside);
        status = file.open(QIODevice::ReadOnly)
                     ? AtomicFile::write(path, file.readAll(), AtomicFile::Access::Shared)
                     : Status::failure(QStringLiteral("cannot read %1: %2").arg(aside, file.errorString()));
    }
    // Runs after success and failure alike. The folder no longer removes itself, so leaving this
    // out would keep a copy of the tasks in the temporary folder.
    Paths::removeFolder(folder.value());
    if (!status)
        Log::line(QStringLiteral("QABTaskLocalController: the export failed: %@"), status.error());
    // The error is both logged and returned, so that the caller can show it to the user.
    return status;
}

// The notification e-mail.

void QABTaskLocalController::sendTodoNotification(QObject *)
{
    // Each selected task gets a mail of its own, because the recipients depend on that task's
    // contacts.
    for (const QVKCalendarTodoPtr &task : selectedObjects())
        sendTodoNotificationForTask(task);
}

// Builds one mail for the task, addressed to its contacts, and hands it to the mail template
// service to be opened.
void QABTaskLocalController::sendTodoNotificationForTask(const QVKCalendarTodoPtr &task)
{
    if (!task)
        return;
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    QStringList emails;
    // Contacts that cannot be found, or have no address, are passed over: three contacts of whom
    // one has no address give two recipients.
    for (const QString &id : task->objectForKey(kQVKContactIdProperty).toStringList()) {
        const QString address = primaryEmail(std::dynamic_pointer_cast<QCKPerson>(book->recordForUniqueId(id)));
        if (!address.isEmpty())
            emails.append(address);
    }
    auto *templates = ClassRegistry::find<MailTemplateService>(ClassName::QABAddressBookMailTemplates);
    // Nobody to write to: nothing is sent or shown.
    if (emails.isEmpty() || !templates)
        return;

    auto email = std::make_shared<QCMKEmail>();
    (void)email->setValueForProperty(tasksText("Cardwell Task Notification"), kQCMKEmailTitleProperty);
    (void)email->setValueForProperty(qint64(4), kQCMKEmailTextFormatProperty);
    // When the user's own card has no address the sender is left unset, and the mail is still
    // prepared.
    if (const QString sender = primaryEmail(book->me()); !sender.isEmpty())
        (void)email->setValueForProperty(sender, kQCMKEmailSenderProperty);
    // An empty title or description is replaced in the text by a placeholder, so that the sentence
    // stays readable.
    const QString summary = task->objectForKey(kQVKSummaryProperty).toString();
    const QString note = task->objectForKey(kQVKDescriptionProperty).toString();
    (void)email->setValueForProperty(
        Strings::format(tasksText("Cardwell informs you that you have to do: %@\n\nDescription: %@"),
                        {summary.isEmpty() ? tasksText("No Title") : summary,
                         note.isEmpty() ? tasksText("No description") : note}),
        kQCMKEmailTextBodyProperty);
    // A fresh folder per mail: the mail program may still read the file of the previous one.
    if (const Expected<QString> folder = freshPrivateFolder(QStringLiteral("QVKCalendarTodo-XXXXXX")); folder) {
        // The calendar file is an extra: if the folder or the file cannot be made, the reason is
        // logged and the mail opens without an attachment.
        const QString path = QDir(folder.value()).filePath(QStringLiteral("Todo.ics"));
        if (const Status written = AtomicFile::write(path, task->icsStringRepresentation().toUtf8()); written)
            (void)email->setValueForProperty(QVariantList{path}, kQCMKEmailFilesProperty);
        else
            Log::line(QStringLiteral("QABTaskLocalController: the task's calendar file is not attached: %@"), written.error());
    } else {
        Log::line(QStringLiteral("QABTaskLocalController: the task's calendar file is not attached: %@"), folder.error());
    }

    // The addresses go together into one recipient record, so the service is called once per task
    // and not once per contact.
    MailTemplateRecipient recipient;
    recipient.templateEmail = email;
    recipient.emails = emails;
    templates->openEmailTo(recipient);
}

// The lower pages.

void QABTaskLocalController::attachmentButtonActivated(QObject *)
{
    // The button's index and the page's index have to agree: 0 is attachments and 1 is
    // communication, in the bar and in the stack.
    m_navigBarView->highlightButtonAtIndex(0);
    m_taskTabView->setCurrentIndex(0);
}

void QABTaskLocalController::comButtonActivated(QObject *)
{
    m_navigBarView->highlightButtonAtIndex(1);
    m_taskTabView->setCurrentIndex(1);
}

// The drag out of the table.

QString QABTaskLocalController::dragFolder()
{
    // Without a private temporary folder the result is empty, and the drag then goes on without
    // files. There is no fallback to the system's folder here.
    const QString base = Paths::temporaryFolder();
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("Cardwell"));
}

bool QABTaskLocalController::tableViewWriteRowsToPasteboard(const QList<int> &rows, const QString &identifier,
                                                            QMimeData *data)
{
    // Clicks on check boxes and stars stay clicks.
    if (identifier == TaskSortOrder::identifier(Column::Status) || identifier == TaskSortOrder::identifier(Column::Priority))
        return false;
    // Cleared after the check above, so a refused drag leaves the tasks of the previous one in
    // place.
    m_draggedTasks.clear();
    for (int row : rows) {
        // Rows for which the model has no task are left out.
        if (const QVKCalendarTodoPtr task = m_taskTableModel->taskAtRow(row))
            m_draggedTasks.append(task);
    }
    // Replaces the table's selection with the dragged tasks, so that what is selected matches what
    // is being dragged.
    selectTasks(m_draggedTasks, false);
    QList<QUrl> urls;
    // A stored value of 0 asks for the single-file form; any other number turns it off.
    const bool single = UserDefaults::standardUserDefaults()->integerForKey(QStringLiteral("DesktopSingleVCalFile")) == 0;
    if (const QString folder = dragFolder(); !folder.isEmpty() && !m_draggedTasks.isEmpty()) {
        const Expected<QStringList> files = TaskDragFiles::writeFiles(folder, m_draggedTasks, single);
        if (files) {
            for (const QString &path : files.value())
                urls.append(QUrl::fromLocalFile(path));
        } else {
            // A failure to write the files does not stop the drag: the list of URLs stays empty,
            // and the tasks can still be reached through draggedTasks.
            Log::line(QStringLiteral("QABTaskLocalController: the dragged tasks' files are not written: %@"), files.error());
        }
    }
    // The drag carries the name of this class, not the tasks. A receiver can look up the class by
    // that name and ask it for draggedTasks, as the drop code below does with outside lists.
    data->setData(QStringLiteral("QABUIDTask"), QByteArray(ClassName::QABTaskLocalController));
    data->setUrls(urls);
    return true;
}

// Drops of outside task lists on the local node.

Qt::DropAction QABTaskLocalController::outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *,
                                                                                            const QMimeData *info,
                                                                                            const QFKNodePtr &item, int)
{
    // A drop needs both a node to land on and data to read; without either it is refused.
    if (!item || !info)
        return Qt::IgnoreAction;
    for (const QString &type : ForeignDragTypes) {
        // One known format is enough. The action is a copy because accepting the drop adds clones
        // and leaves the source list as it was.
        if (info->hasFormat(type))
            return Qt::CopyAction;
    }
    return Qt::IgnoreAction;
}

bool QABTaskLocalController::outlineViewAcceptDropItemChildIndex(QTKOutlineView *, const QMimeData *info,
                                                                 const QFKNodePtr &item, int)
{
    if (!item || !info)
        return false;
    // The array's order decides when a drag carries both formats: the first entry wins.
    const auto type = std::find_if(std::begin(ForeignDragTypes), std::end(ForeignDragTypes),
                                   [info](const QString &candidate) { return info->hasFormat(candidate); });
    if (type == std::end(ForeignDragTypes))
        return false;
    // The class named by the drag, looked up typed: an unknown name copies nothing.
    auto *source = ClassRegistry::find<TaskDragSource>(QString::fromUtf8(info->data(*type)));
    // Without a source the list is empty and nothing is added. Otherwise the tasks are cloned with
    // new UIDs, just as in a paste.
    addCopiesOfTasks(source ? source->draggedTasks() : QList<QVKCalendarTodoPtr>());
    // One save for the whole drop, followed by the rebuild of the list that makes the new tasks
    // appear.
    dataModel()->saveDataSource();
    updateTasks();
    return true;
}

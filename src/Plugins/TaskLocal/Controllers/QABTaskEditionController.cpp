/*
 * Runs the one sheet in which tasks are created and edited. An opening first resets the sheet to
 * the state of a new task, then lays the edited task or the given persons over it, and shows it.
 * Input gathers in the values held by m_fields and in the contact, category and attachment
 * widgets; the task itself is written only when the user confirms. Confirming may pass through the
 * warning panel, and ends by closing the sheet, storing links and attachments, and handing the
 * task to the delegate. A delegate other than the local task controller gets a sheet without
 * files, contacts or categories.
 */
#include "Plugins/TaskLocal/Controllers/QABTaskEditionController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Reminders.h"
#include "Contracts/Shell.h"
#include "Platform/CalendarDateFormat.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Clock.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/Sheet.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Plugins/TaskLocal/Controllers/QABTaskContactsPanel.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "Widgets/QABMainWindow.h"
#include "Plugins/TaskLocal/TaskLocalServices.h"
#include "Platform/StringTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

CW_REGISTER_SHARED_CLASS(QABTaskEditionController, TaskEditionSheet);

namespace {

QString cw7(const QString &key)
{
    return Strings::localized("CW7Strings", key);
}

TaskTitleList *titleList()
{
    return ClassRegistry::find<TaskTitleList>(ClassName::QABTaskComboBoxDelegate);
}

// The sheet's window: Escape and the close button cancel through the controller.
class SheetDialog : public QDialog
{
public:
    // The callback keeps this class free of any knowledge of the controller.
    SheetDialog(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}

    // QDialog::reject() is deliberately not called: the dialog stays open until the callback ends
    // the sheet, so every way of cancelling takes the same path.
    void reject() override { m_cancel(); }

private:
    std::function<void()> m_cancel;
};

} // namespace

QABTaskEditionController *QABTaskEditionController::sharedInstance()
{
    static QABTaskEditionController *const instance = new QABTaskEditionController;
    return instance;
}

// The attachment list is created before the panels because buildFileTab() reads it. It can be
// null, which is why each use in the later methods is guarded.
QABTaskEditionController::QABTaskEditionController()
    : m_attachments(ClassRegistry::create<AttachmentList>(ClassName::QABAttachmentManager))
{
    buildPanel();
    buildWarningPanel();
}

QABTaskEditionController::~QABTaskEditionController()
{
    // Both dialogs are created without a parent, so they are deleted here.
    delete m_warningPanel;
    delete m_taskPanel;
}

// Building ----------------------------------------------------------------------------------------

void QABTaskEditionController::buildPanel()
{
    m_taskPanel = new SheetDialog([this] { panelCancelActivated(); });
    m_taskPanel->setObjectName(QStringLiteral("TaskEdition"));
    m_taskPanel->setWindowTitle(tasksText("New Task"));
    auto *layout = new QVBoxLayout(m_taskPanel);

    auto *headingRow = new QHBoxLayout;
    m_headingImage = new QLabel(m_taskPanel);
    m_headingImage->setPixmap(bundledIcon("view-task", "Tasks").pixmap(32, 32));
    m_heading = new QLabel(m_taskPanel);
    QFont bold = m_heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    m_heading->setFont(bold);
    headingRow->addWidget(m_headingImage);
    headingRow->addWidget(m_heading, 1);
    layout->addLayout(headingRow);

    m_taskTabView = new QTabWidget(m_taskPanel);
    // The files tab stands before the last one, where it is put back after a delegate that
    // had none.
    m_taskTabView->addTab(buildTaskTab(), tasksText("Task"));
    m_fileTab = buildFileTab();
    m_taskTabView->addTab(m_fileTab, tasksText("Files"));
    // buildTaskTab() has to run before this call, as it creates m_fields, from which the reminder
    // rows are taken.
    m_taskTabView->addTab(buildReminderTab(), tasksText("Reminder"));
    layout->addWidget(m_taskTabView, 1);

    m_contacts = new QABTaskContactsPanel(m_taskPanel);
    layout->addWidget(m_contacts->disclosureRow());
    layout->addWidget(m_contacts->contactsBox());

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelButton = new QPushButton(tasksText("Cancel"), m_taskPanel);
    m_saveButton = new QPushButton(QIcon::fromTheme(QStringLiteral("document-save")), tasksText("Save"), m_taskPanel);
    // In a QDialog a focused push button with autoDefault takes over the Return key. Switching
    // that off here keeps Return on Save even while Cancel has the focus.
    m_cancelButton->setAutoDefault(false);
    m_saveButton->setDefault(true);
    connect(m_cancelButton, &QPushButton::clicked, this, &QABTaskEditionController::panelCancelActivated);
    connect(m_saveButton, &QPushButton::clicked, this, &QABTaskEditionController::panelValidActivated);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_saveButton);
    layout->addLayout(buttons);

    const QCLKTaskFormFields &f = *m_fields;
    // Keyboard order of the whole sheet, across the tabs and the contacts panel. The list can only
    // be made here, once all the widgets exist; a new field has to be added at its place in it.
    const QList<QWidget *> order{m_title,          f.start(),       f.due(),          f.duration(),      f.stars(),
                                 f.percentText(),  f.percentSlider(), m_urlButton,    m_url,             f.completed(),
                                 m_category,       f.description(), f.reminderOn(),   f.reminderDay(),   f.reminderTime(),
                                 f.message(),      f.playSound(),   f.sound(),        f.mail(),          f.email(),
                                 f.file(),         f.fileChoose(),  m_fileOutline,    m_addFile,         m_removeFile,
                                 m_contacts->contactsButton(), m_contacts->taskSearchTextField(),
                                 m_contacts->taskAllContactsTableView(), m_contacts->taskAddContactButton(),
                                 m_contacts->taskRemoveContactButton(), m_contacts->taskContactTableView(),
                                 m_cancelButton, m_saveButton};
    // Links each widget to the one before it, hence the start at 1.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// Creates m_fields, the form object that the other builders and the opening methods rely on, and
// adds the title, address and category widgets that this class handles itself.
QWidget *QABTaskEditionController::buildTaskTab()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    // The sheet marks nothing as edited: Save and Cancel end it.
    m_fields = new QCLKTaskFormFields(page, {}, this);

    m_title = new QComboBox(page);
    m_title->setEditable(true);
    // Pressing Return in the field must not add an entry to the list: the model belongs to the
    // title list, and titles are added through addTitleToCombo() when a task is confirmed.
    m_title->setInsertPolicy(QComboBox::NoInsert);
    if (TaskTitleList *titles = titleList()) {
        m_title->setModel(titles->taskTitleModel());
        m_title->completer()->setCaseSensitivity(Qt::CaseInsensitive);
        m_title->completer()->setCompletionMode(QCompleter::InlineCompletion);
    }
    // Fires for typing, for a choice from the list and for changes made in code alike. The loading
    // flag tells the last kind apart while showValues() fills the sheet.
    connect(m_title, &QComboBox::currentTextChanged, this, [this](const QString &value) {
        if (!m_fields->isLoading())
            m_fields->values().title = value;
    });
    form->addRow(tasksText("Title:"), m_title);
    m_fields->addDateRows(form);

    m_url = new QLineEdit(page);
    m_url->setPlaceholderText(QStringLiteral("https://www.example.org"));
    m_urlButton = new QToolButton(page);
    m_urlButton->setIcon(QIcon::fromTheme(QStringLiteral("applications-internet")));
    m_urlButton->setText(tasksText("Visit"));
    m_urlButton->setToolTip(Strings::localized("QABKStrings", QStringLiteral("Visit the web page")));
    m_urlButton->setAccessibleName(m_urlButton->toolTip());
    m_urlButton->setFocusPolicy(Qt::StrongFocus);
    connect(m_urlButton, &QToolButton::clicked, this, &QABTaskEditionController::taskReminderLaunchURLActivated);
    // textEdited is emitted for the user's typing but not for setText(). Filling the sheet
    // therefore leaves m_urlEdited false, and the address reaches the form through setValues().
    connect(m_url, &QLineEdit::textEdited, this, [this](const QString &value) {
        m_fields->values().url = value;
        m_urlEdited = true;
    });
    auto *urlRow = new QHBoxLayout;
    urlRow->addWidget(m_urlButton);
    urlRow->addWidget(m_url, 1);
    form->addRow(tasksText("Web page:"), urlRow);
    form->addRow(QString(), m_fields->completed());

    m_category = new QComboBox(page);
    m_category->setAccessibleName(tasksText("Category"));
    form->addRow(tasksText("Category:"), m_category);

    m_fields->description()->setMinimumHeight(70);
    form->addRow(tasksText("Description:"), m_fields->description());
    return page;
}

QWidget *QABTaskEditionController::buildReminderTab()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    m_fields->reminderTime()->setMaximumWidth(90);
    m_fields->fileName()->setEnabled(false);
    m_fields->addReminderRows(form);
    // activated is emitted only when the user picks an entry, so filling the list or showing a
    // task's sound does not play it.
    connect(m_fields->sound(), &QComboBox::activated, this, &QABTaskEditionController::taskReminderSoundPopupButtonActivated);
    connect(m_fields->fileChoose(), &QToolButton::clicked, this, &QABTaskEditionController::taskReminderFileChooseButtonActivated);
    return page;
}

QWidget *QABTaskEditionController::buildFileTab()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    m_fileOutline = new QTreeView(page);
    m_fileOutline->setObjectName(QStringLiteral("fileOutlineView"));
    m_fileOutline->setHeaderHidden(true);
    m_fileOutline->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_fileOutline->setAcceptDrops(true);
    m_fileOutline->setDragDropMode(QAbstractItemView::DragDrop);
    m_fileOutline->setDropIndicatorShown(true);
    m_fileOutline->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_fileOutline->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_fileOutline->setAccessibleName(tasksText("Attached files"));
    // The tree shows the attachment list's own model, so files added or removed through
    // m_attachments need no copying into the view.
    if (m_attachments)
        m_fileOutline->setModel(m_attachments->outlineModel());
    layout->addWidget(m_fileOutline, 1);

    auto *buttons = new QHBoxLayout;
    m_addFile = new QToolButton(page);
    m_addFile->setIcon(QIcon::fromTheme(QStringLiteral("list-add"), QIcon(QStringLiteral(":/TaskLocal/AddMetal.png"))));
    m_addFile->setToolTip(tasksText("Attach files"));
    m_addFile->setAccessibleName(m_addFile->toolTip());
    m_addFile->setFocusPolicy(Qt::StrongFocus);
    m_removeFile = new QToolButton(page);
    m_removeFile->setIcon(
        QIcon::fromTheme(QStringLiteral("list-remove"), QIcon(QStringLiteral(":/TaskLocal/RemoveMetal.png"))));
    m_removeFile->setToolTip(tasksText("Remove the selected files"));
    m_removeFile->setAccessibleName(m_removeFile->toolTip());
    m_removeFile->setFocusPolicy(Qt::StrongFocus);
    connect(m_addFile, &QToolButton::clicked, this, &QABTaskEditionController::addFileButtonActivated);
    connect(m_removeFile, &QToolButton::clicked, this, &QABTaskEditionController::removeFileButtonActivated);
    buttons->addWidget(m_addFile);
    buttons->addWidget(m_removeFile);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    if (!m_attachments) {
        // Without the attachment module the tab says so and offers nothing.
        m_fileOutline->setEnabled(false);
        m_addFile->setEnabled(false);
        m_removeFile->setEnabled(false);
        layout->addWidget(new QLabel(tasksText("File attachments are not available."), page));
    }
    return page;
}

// Asks for confirmation when the start date is missing. Back returns to the sheet with its input
// intact, and Continue saves.
void QABTaskEditionController::buildWarningPanel()
{
    m_warningPanel = new QDialog;
    m_warningPanel->setObjectName(QStringLiteral("warningPanel"));
    auto *layout = new QVBoxLayout(m_warningPanel);
    m_warningTitle = new QLabel(m_warningPanel);
    QFont bold = m_warningTitle->font();
    bold.setBold(true);
    m_warningTitle->setFont(bold);
    m_warningDescription = new QLabel(m_warningPanel);
    m_warningDescription->setWordWrap(true);
    // panelValidActivated() reads the tick directly from this box. It is not reset between tasks,
    // so it holds for the following ones too.
    m_warningSwitch = new QCheckBox(tasksText("Do not show this message again"), m_warningPanel);
    auto *buttons = new QHBoxLayout;
    auto *back = new QPushButton(tasksText("Back"), m_warningPanel);
    auto *proceed = new QPushButton(tasksText("Continue"), m_warningPanel);
    back->setAutoDefault(false);
    proceed->setDefault(true);
    connect(back, &QPushButton::clicked, this, &QABTaskEditionController::warningBackActivated);
    connect(proceed, &QPushButton::clicked, this, &QABTaskEditionController::warningContinueActivated);
    buttons->addWidget(m_warningSwitch, 1);
    buttons->addWidget(back);
    buttons->addWidget(proceed);
    layout->addWidget(m_warningTitle);
    layout->addWidget(m_warningDescription);
    layout->addLayout(buttons);
}

// Opening -----------------------------------------------------------------------------------------

void QABTaskEditionController::fillCategories()
{
    m_category->clear();
    // The first entry carries an empty key. That is how confirming recognizes "no category" and
    // removes the link, without comparing translated names.
    m_category->addItem(bundledIcon("edit-clear", "None"), tasksText("No Category"), QString());
    if (CategoryService *service = categories()) {
        // Each item carries its key: two categories may share a name.
        for (const QString &key : service->getTaskKeys())
            m_category->addItem(QIcon(QPixmap::fromImage(service->imageForKey(key))), service->nameForKey(key), key);
    }
    m_category->setCurrentIndex(0);
}

// Puts the sheet in the state of an empty new task for this delegate. Editing goes through here as
// well, so nothing from the previous task can remain in a field the edited task does not fill.
void QABTaskEditionController::setupTaskPanel(TaskSaving *delegate)
{
    m_heading->setText(tasksText("New Task"));
    m_taskPanel->setWindowTitle(tasksText("New Task"));
    m_isEditing = false;
    m_tmpTodo.reset();
    m_urlEdited = false;

    // Compares the delegate with the registered local task controller. Contacts, categories and
    // files are offered for local tasks only, and the later methods read this from the widgets:
    // whether the category box is enabled and whether the files tab is present.
    const bool local = delegate && delegate == ClassRegistry::find<TaskSaving>(ClassName::QABTaskLocalController);
    m_contacts->contactsButton()->setEnabled(local);
    m_category->setEnabled(local);
    // indexOf() gives -1 while the tab is taken out. With only Task and Reminder left the count is
    // 2, so the tab goes back at 2 - 1 = 1, between them. removeTab() does not delete the page, so
    // the same widget can return.
    const int fileTab = m_taskTabView->indexOf(m_fileTab);
    if (local && fileTab < 0)
        m_taskTabView->insertTab(m_taskTabView->count() - 1, m_fileTab, tasksText("Files"));
    else if (!local && fileTab >= 0)
        m_taskTabView->removeTab(fileTab);
    m_taskTabView->setCurrentIndex(0);
    fillCategories();

    const QDateTime now = Clock::now();
    QDateTime start = now;
    // A delegate that shows a single day gives the new task that day with the present time: with
    // 12 May on display at 15:40, the start is 12 May, 15:40. Otherwise the start is the current
    // moment.
    if (const auto *day = dynamic_cast<const TaskListDay *>(delegate); day && day->isDayMode())
        start = QDateTime(day->currentCalendarDate(), now.time());
    QCLKTaskFormValues values = QCLKTaskForm::newTaskValues(start, now);
    m_fields->setTwelveHour(defaults()->boolForKey(QStringLiteral("ShowAMPM")));
    // The lists have to be filled before the next two lines, which take the new task's address and
    // sound from them.
    m_fields->fillSoundsAndAddresses();
    values.email = m_fields->email()->currentText();
    values.soundName = m_fields->sound()->itemText(0);

    m_contacts->resetForNewTask();
    if (m_attachments) {
        // The list is detached from the task of the previous opening before it is emptied, and a
        // new task gets its owner only when it is confirmed.
        m_attachments->setOwner(std::monostate{});
        m_attachments->flush();
        m_fileOutline->expandAll();
    }
    showValues(values);
}

// Shows the values in the widgets and makes them the form's current values. Title and address are
// set here because their widgets belong to this class; the rest is left to the form.
void QABTaskEditionController::showValues(const QCLKTaskFormValues &values)
{
    // Raised before the title changes. Otherwise the title handler would write into the old values
    // while the combo box is being cleared and refilled.
    m_fields->setLoading(true);
    // Without this the combo box could keep a list entry of the last task selected under the new
    // text.
    m_title->setCurrentIndex(-1);
    m_title->setEditText(values.title);
    m_url->setText(values.url);
    m_fields->setValues(values);
}

// Opens the sheet on the main window when there is one. If it cannot be opened, focus and fields
// are left untouched.
void QABTaskEditionController::showSheet()
{
    auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
    QWidget *window = shell ? shell->mainWindow() : nullptr;
    if (!Sheet::begin(m_taskPanel, window))
        return;
    m_title->setFocus(Qt::OtherFocusReason);
    m_fields->start()->setEnabled(true);
    m_fields->due()->setEnabled(true);
}

void QABTaskEditionController::newTaskWithDelegate(TaskSaving *delegate)
{
    newTaskWithDelegateWithContacts(delegate, {});
}

void QABTaskEditionController::newTaskWithDelegateWithContacts(TaskSaving *delegate, const QList<QCKPersonPtr> &persons)
{
    // A request made while the sheet is open is ignored; resetting it now would throw away the
    // user's input and the task being edited.
    if (!delegate || m_taskPanel->isVisible())
        return;
    setupTaskPanel(delegate);
    m_delegate = delegate;
    // Comes after setupTaskPanel(), which empties the list of linked persons.
    if (!persons.isEmpty())
        m_contacts->linkPersons(persons);
    showSheet();
}

// Opens the sheet on an existing task. The sheet works on copies of the title, dates and other
// form values, so cancelling leaves those of the task as they were.
void QABTaskEditionController::editTaskWithDelegateAndTask(TaskSaving *delegate, const QVKCalendarTodoPtr &task)
{
    if (!delegate || !task || m_taskPanel->isVisible())
        return;
    m_delegate = delegate;
    setupTaskPanel(delegate);
    m_heading->setText(tasksText("Edit Task"));
    m_taskPanel->setWindowTitle(tasksText("Edit Task"));
    // This and m_tmpTodo are set only after setupTaskPanel(), which resets both. In the opposite
    // order the edited task would be lost and a new one created on confirming.
    m_isEditing = true;
    m_tmpTodo = task;

    // A reference to the new task's values that setupTaskPanel() has just put in the form. It has
    // to be read before showValues() replaces them.
    const QCLKTaskFormValues &fresh = m_fields->values();
    QCLKTaskFormValues values = QCLKTaskForm::valuesFromTask(*task, Clock::now());
    // A task without a reminder of that kind keeps the new task's choices.
    if (!values.playSound)
        values.soundName = fresh.soundName;
    if (values.email.isEmpty())
        values.email = fresh.email;
    showValues(values);

    const QString uid = task->uid();
    if (CategoryService *service = categories(); service && m_category->isEnabled()) {
        // findData() returns -1 for a key that is no longer in the list, and such a task is shown
        // with entry 0, "No Category".
        const int item = m_category->findData(service->linkForKey(uid));
        m_category->setCurrentIndex(item > 0 ? item : 0);
    }
    const QStringList contactIds = task->objectForKey(kQVKContactIdProperty).toStringList();
    if (!contactIds.isEmpty())
        m_contacts->linkContactIds(contactIds);
    // The presence of the tab stands for a local task. For other delegates the attachment list
    // stays empty and without an owner.
    if (m_attachments && m_taskTabView->indexOf(m_fileTab) >= 0) {
        m_attachments->setOwner(task);
        m_attachments->load();
        m_fileOutline->expandAll();
    }
    showSheet();
}

void QABTaskEditionController::reloadCombo()
{
    // The title list is a model that follows the titles kept; the field's text stays.
    const QString typed = m_title->currentText();
    // Deselecting empties the text of an editable combo box, and the title handler follows.
    // Putting the saved text back restores the field and the title in the form.
    m_title->setCurrentIndex(-1);
    m_title->setEditText(typed);
}

// Fields ------------------------------------------------------------------------------------------

void QABTaskEditionController::finishFields()
{
    m_fields->finishFields();
    // The title is read once more from the field and trimmed: "  Call  " becomes "Call", and a
    // title of spaces alone becomes empty.
    m_fields->values().title = m_title->currentText().trimmed();
}

// Lets the user hear the sound just chosen. The voice entry has no sound to play, so a sample
// sentence is spoken. Without the reminder controller nothing is heard.
void QABTaskEditionController::taskReminderSoundPopupButtonActivated()
{
    const QString sound = m_fields->soundNameShown();
    auto *preview = ClassRegistry::find<ReminderSoundPreview>(ClassName::QABReminderController);
    if (!preview)
        return;
    if (sound == QCLKTaskForm::VoiceSound)
        preview->sayText(cw7(QStringLiteral("Reminder using a voice !!!")));
    else
        preview->playSound(sound);
}

void QABTaskEditionController::taskReminderLaunchURLActivated()
{
    if (!m_urlEdited)
        return;
    // The form turns the typed text into an address; if none can be made of it, nothing is opened.
    const QUrl url = QCLKTaskForm::urlToOpen(m_url->text());
    if (!url.isValid())
        return;
    Desktop::openUrl(url, this, Alert::failureTeller(m_taskPanel, tasksText("The address cannot be opened.")));
}

void QABTaskEditionController::taskReminderFileChooseButtonActivated()
{
    m_openPanel = m_fields->chooseFile(m_taskPanel);
}

// Shows a file dialog that does not block: open() returns at once and the files arrive later
// through filesSelected. The dialog deletes itself on closing.
void QABTaskEditionController::addFileButtonActivated()
{
    if (!m_attachments)
        return;
    auto *panel = new QFileDialog(m_taskPanel, tasksText("Task File Attachment"), QDir::homePath());
    panel->setToolTip(tasksText("Open the files your want to attach to this task"));
    // Files and folders alike, several at once.
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QFileDialog::filesSelected, this, [this](const QStringList &paths) {
        for (const QString &path : paths) {
            // A file that is already attached is passed over, so choosing it twice does not list
            // it twice.
            if (!m_attachments->attachedFiles().contains(path))
                m_attachments->addAttachedFile(path);
        }
        m_fileOutline->expandAll();
    });
    m_openPanel = panel;
    panel->open();
}

void QABTaskEditionController::removeFileButtonActivated()
{
    if (!m_attachments || !m_fileOutline->selectionModel())
        return;
    // The paths are collected before the first removal, because a removal can change the model and
    // make the remaining indexes invalid.
    QStringList files;
    for (const QModelIndex &index : m_fileOutline->selectionModel()->selectedRows()) {
        // Only rows below another row stand for files. A selected top-level row is skipped, so
        // selecting a heading removes nothing.
        if (index.parent().isValid())
            files.append(index.data(Qt::EditRole).toString());
    }
    for (const QString &file : std::as_const(files))
        m_attachments->removeAttachedFile(file);
    m_fileOutline->expandAll();
}

// Confirming --------------------------------------------------------------------------------------

void QABTaskEditionController::panelValidActivated()
{
    // Commits the fields first, so that the test of the start date sees what the user has just
    // typed.
    finishFields();
    m_warningTitle->setText(tasksText("Some dates are missing !"));
    m_warningPanel->setWindowTitle(m_warningTitle->text());
    QString message;
    if (m_fields->start()->text().trimmed().isEmpty())
        message += tasksText("The start date field is empty. Start date will be set to the current date.\n");
    // With a start date, or once the user has asked not to be warned, saving goes straight on.
    // Otherwise the warning panel opens, and its Continue button calls the same method.
    if (message.isEmpty() || m_warningSwitch->isChecked()) {
        warningContinueActivated();
        return;
    }
    m_warningDescription->setText(message);
    m_warningPanel->adjustSize();
    (void)Sheet::begin(m_warningPanel, nullptr);
}

// Leaves the sheet open with its input and m_tmpTodo untouched, so the user can fill in the date
// and save again.
void QABTaskEditionController::warningBackActivated()
{
    if (m_warningPanel->isVisible())
        Sheet::end(m_warningPanel, 0);
    m_taskPanel->raise();
    m_taskPanel->activateWindow();
}

// Shared by saving and cancelling. The warning panel goes first because it lies above the sheet,
// and the visibility tests make a repeated call harmless.
void QABTaskEditionController::closeSheet()
{
    if (m_warningPanel->isVisible())
        Sheet::end(m_warningPanel, 1);
    m_title->hidePopup();
    // The result is Rejected even after saving: the outcome reaches the delegate through its save
    // methods, not through the dialog's result.
    if (m_taskPanel->isVisible())
        Sheet::end(m_taskPanel, QDialog::Rejected);
}

void QABTaskEditionController::warningContinueActivated()
{
    // Once the sheet is closed, a second activation, such as a double click on the button, stops
    // here and does not save the task twice.
    if (!m_taskPanel->isVisible() || !m_delegate)
        return;
    finishFields();
    // An edited task is changed in place, so others holding the same pointer see the new values. A
    // new task is only created at this point, which means a cancelled sheet leaves none behind.
    const QVKCalendarTodoPtr task = m_isEditing ? m_tmpTodo : std::make_shared<QVKCalendarTodo>();
    m_tmpTodo = task;
    const QCLKTaskFormValues &values = m_fields->values();
    if (!values.title.isEmpty()) {
        if (TaskTitleList *titles = titleList(); titles && titles->addTitleToCombo(values.title))
            reloadCombo();
    }
    // Title, dates, priority, percent, address, completion, description and the reminders,
    // rebuilt and armed unless the task is completed.
    QCLKTaskForm::writeToTask(values, *task, Clock::now());
    // With nobody linked the property is removed rather than stored as an empty list.
    const QStringList contactIds = m_contacts->linkedContactIds();
    if (contactIds.isEmpty())
        task->removeObjectForKey(kQVKContactIdProperty);
    else
        task->setObjectForKey(contactIds, kQVKContactIdProperty);
    // The form and the contacts have been written to the task by now. The category box and the
    // attachment list are read after closing, which is possible because the widgets are kept and
    // only hidden.
    closeSheet();

    // Categories are linked by the task's identifier, not stored in the task, so a new task needs
    // its identifier here, before the delegate saves it.
    const QString uid = task->uid();
    // For a delegate without categories the box is disabled, and an existing link is neither
    // replaced nor removed.
    if (CategoryService *service = categories(); service && m_category->isEnabled()) {
        const QString key = m_category->currentData().toString();
        if (key.isEmpty())
            service->removeLink(uid);
        else
            service->addLinkForKey(key, uid);
    }
    // Files are saved only while their tab is present. Without this test an empty list could
    // replace the files of a task whose sheet never showed them.
    if (m_attachments && m_taskTabView->indexOf(m_fileTab) >= 0) {
        // The task's attached files become the list of the sheet.
        m_attachments->setOwner(task);
        m_attachments->save();
    }
    // The delegate comes last, so it receives a task whose contacts, category and files are
    // already settled. Whether it is saved as edited or as created depends on how the sheet was
    // opened.
    TaskSaving *delegate = m_delegate;
    if (m_isEditing)
        delegate->saveEditedTask(task);
    else
        delegate->saveCreatedTask(task);
    // Releases the sheet's hold on the task, which from here on belongs to whoever the delegate
    // gave it to.
    m_tmpTodo.reset();
}

// Only closes the sheet. The delegate is not told, and the form's values are dropped when the next
// opening resets them.
void QABTaskEditionController::panelCancelActivated()
{
    closeSheet();
}

/*
 * Runs one task's window on two stacked pages: the task's rendered page and a form for editing it.
 * What the user types goes into the values kept by m_fields, and the task stays untouched until
 * saveTask() copies them over and calls the delegate. m_editing picks the visible page and decides
 * whether a change marks the document edited. Mode changes therefore set that flag first, then
 * refill the form from the task, then call updateMode().
 */
#include "Kits/QuillCalendarKit/QCLKTaskKeyNoteController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/TaskWindows.h"
#include "Kits/QuillCalendarKit/QCLKTaskDocumentProtocol.h"
#include "Platform/CalendarDateFormat.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Clock.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/HtmlView.h"
#include "Platform/Strings.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKTodoDisplayPage.h"
#include "QuillVCalKit/Classes/QVKTodoPageCache.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char *const Table = "TasksStrings";

QString text(const char *key)
{
    return Strings::localized(Table, QString::fromUtf8(key));
}

} // namespace

QCLKTaskKeyNoteController::QCLKTaskKeyNoteController(bool readOnly) : QTKItemWindowController(readOnly)
{
    buildWindow();
}

QCLKTaskKeyNoteController::~QCLKTaskKeyNoteController() = default;

void QCLKTaskKeyNoteController::buildWindow()
{
    buildFrame({.question = {text("Do you want to save the changes you made to this task?"),
                             text("Your changes will be lost if you don't save them."), text("Save"), text("Cancel"),
                             text("Don't Save")},
                .objectName = QStringLiteral("QCLKTaskWindow"),
                .categoryToolTip = text("Category"),
                .editText = text("Edit"),
                .editToolTip = text("Edit Task (Ctrl+E)"),
                .editAccessibleName = text("Edit"),
                .editFallbackIcon = QIcon(),
                .editToggles = false,
                .escapeKeepsEdits = false});
    QWidget *window = itemWindow();
    auto *layout = new QVBoxLayout(window);
    layout->addLayout(originBar({}, {labelButton()}));

    m_pages = new QStackedWidget(window);
    m_webView = new HtmlView(m_pages);
    const HtmlView::LinkHandler openWeb = [this](const QUrl &url) {
        Desktop::openUrl(url, this,
                         Alert::failureTeller(m_webView, Strings::localized("TasksStrings", QStringLiteral("The link cannot be opened."))));
    };
    for (const char *scheme : {"http", "https", "mailto"})
        m_webView->setLinkHandler(QString::fromLatin1(scheme), openWeb);
    // The order of the two addWidget() calls gives the page numbers: the web view becomes 0 and
    // the form 1, the indexes updateMode() switches between.
    m_pages->addWidget(m_webView);
    auto *scroll = new QScrollArea(m_pages);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // buildForm() also sets m_fields, m_title and the address widgets, so it has to run before the
    // tab order below reads them. The scroll area takes ownership of the returned page, which has
    // no parent.
    scroll->setWidget(buildForm());
    m_pages->addWidget(scroll);
    layout->addWidget(m_pages, 1);

    layout->addLayout(saveBar(text("Cancel"), text("Save")));

    const QCLKTaskFormFields &f = *m_fields;
    const QList<QWidget *> order{labelButton(),     editButton(),   m_title,         f.start(),       f.due(),
                                 f.duration(),      f.stars(),      f.percentText(), f.percentSlider(), m_url,
                                 m_urlButton,       f.completed(),  f.description(), f.reminderOn(),  f.reminderDay(),
                                 f.reminderTime(),  f.message(),    f.playSound(),   f.sound(),       f.mail(),
                                 f.email(),         f.file(),       f.fileChoose(),  cancelButton(),  saveButton()};
    // setTabOrder() links two widgets at a time and has to follow the chain from front to back;
    // the 25 entries give 24 links. The address comes before its Visit button here, although the
    // button stands first in the row.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    window->resize(520, 560);
    updateTitle();
    updateMode();
}

QWidget *QCLKTaskKeyNoteController::buildForm()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    m_fields = new QCLKTaskFormFields(page, [this] { fieldEdited(); }, this);

    m_title = new QLineEdit(page);
    if (auto *titles = ClassRegistry::find<TaskTitleList>(ClassName::QABTaskComboBoxDelegate)) {
        auto *completer = new QCompleter(titles->taskTitleModel(), m_title);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        // Tells the completer that the title model is already sorted without regard to case, which
        // lets it search faster. A model in another order would make it miss titles.
        completer->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
        m_title->setCompleter(completer);
    }
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString &value) {
        m_fields->values().title = value;
        fieldEdited();
    });
    form->addRow(text("Title:"), m_title);
    m_fields->addDateRows(form);

    m_url = new QLineEdit(page);
    m_url->setPlaceholderText(QStringLiteral("https://www.example.org"));
    m_urlButton = new QToolButton(page);
    m_urlButton->setIcon(QIcon::fromTheme(QStringLiteral("applications-internet")));
    m_urlButton->setText(text("Visit"));
    m_urlButton->setToolTip(text("Visit the web page"));
    m_urlButton->setAccessibleName(m_urlButton->toolTip());
    m_urlButton->setFocusPolicy(Qt::StrongFocus);
    connect(m_urlButton, &QToolButton::clicked, this, &QCLKTaskKeyNoteController::openUrl);
    connect(m_url, &QLineEdit::textEdited, this, [this](const QString &value) {
        m_fields->values().url = value;
        fieldEdited();
    });
    auto *urlRow = new QHBoxLayout;
    urlRow->addWidget(m_urlButton);
    urlRow->addWidget(m_url, 1);
    form->addRow(text("Web page:"), urlRow);
    form->addRow(QString(), m_fields->completed());
    m_fields->description()->setMinimumHeight(80);
    form->addRow(text("Description:"), m_fields->description());

    auto *reminder = new QGroupBox(text("Reminder"), page);
    auto *reminderForm = new QFormLayout(reminder);
    m_fields->reminderTime()->setMaximumWidth(70);
    m_fields->reminderTime()->setPlaceholderText(QStringLiteral("HH:MM"));
    m_fields->addReminderRows(reminderForm);
    form->addRow(reminder);
    connect(m_fields->fileChoose(), &QToolButton::clicked, this, [this] { m_fields->chooseFile(itemWindow()); });
    return page;
}

// Does not touch m_editing: a window in edit mode stays on the form, now filled from the new task.
// With a null task the form and page keep what they showed.
void QCLKTaskKeyNoteController::setDisplayedTask(const QVKCalendarTodoPtr &task)
{
    m_task = task;
    loadForm();
    reloadWebView();
    updateTitle();
    updateMode();
}

void QCLKTaskKeyNoteController::loadForm()
{
    if (m_task)
        setFormValues(QCLKTaskForm::valuesFromTask(*m_task, Clock::now()));
}

// The title and address are stored in m_fields with the rest, but their line edits belong to this
// controller, so they are filled here.
void QCLKTaskKeyNoteController::setFormValues(const QCLKTaskFormValues &values)
{
    m_fields->setValues(values);
    m_title->setText(values.title);
    m_url->setText(values.url);
}

QCLKTaskFormValues QCLKTaskKeyNoteController::formValues() const
{
    return m_fields->values();
}

void QCLKTaskKeyNoteController::openUrl()
{
    // Reads the field, not the saved task, so an address can be tried before Save. Text that gives
    // no valid URL is ignored.
    const QUrl url = QCLKTaskForm::urlToOpen(m_url->text());
    if (!url.isValid())
        return;
    Desktop::openUrl(url, this,
                     Alert::failureTeller(m_url, Strings::localized("TasksStrings", QStringLiteral("The address cannot be opened."))));
}

void QCLKTaskKeyNoteController::editTask(QObject *)
{
    // A second call while editing has to stop here, because loadForm() would replace what the user
    // has typed.
    if (isReadOnly() || !m_task || m_editing)
        return;
    m_editing = true;
    loadForm();
    updateMode();
    m_title->setFocus(Qt::OtherFocusReason);
}

void QCLKTaskKeyNoteController::saveTask()
{
    if (!m_editing || !m_task)
        return;
    // Fields still being typed in count as finished.
    m_fields->finishDates();
    // A reference into m_fields, not a copy: it has to be used before loadForm() below overwrites
    // the values.
    const QCLKTaskFormValues &values = m_fields->values();
    QCLKTaskForm::writeToTask(values, *m_task, Clock::now());
    if (!values.title.isEmpty()) {
        // The completer's model follows the list.
        if (auto *titles = ClassRegistry::find<TaskTitleList>(ClassName::QABTaskComboBoxDelegate))
            titles->addTitleToCombo(values.title);
    }
    m_editing = false;
    m_newTask = false;
    setDocumentEdited(false);
    if (m_delegate)
        m_delegate->saveDocument(this);
    // Reads the task back, so that the form and page show what was stored rather than what was
    // typed.
    loadForm();
    reloadWebView();
    updateTitle();
    updateMode();
}

bool QCLKTaskKeyNoteController::saveItem()
{
    // saveTask() does nothing outside edit mode, so the form is first loaded from the task. A
    // read-only window or one without a task stays out of edit mode and saves nothing, and the
    // result is still true.
    if (!m_editing)
        editTask(nullptr);
    saveTask();
    return true;
}

void QCLKTaskKeyNoteController::cancelItem()
{
    // The edits are dropped before the window closes, so the edited mark is gone and closing has
    // no reason to ask about saving. After a first save m_newTask is false, and Cancel leaves the
    // window open.
    cancelEditing();
    if (m_newTask)
        taskWindow()->close();
}

void QCLKTaskKeyNoteController::cancelEditing()
{
    if (!m_editing)
        return;
    m_editing = false;
    setDocumentEdited(false);
    // Editing has not written to the task, so refilling the form is enough and the page needs no
    // redraw.
    loadForm();
    updateMode();
}

void QCLKTaskKeyNoteController::reloadWebView()
{
    if (!m_task)
        return;
    if (!QDir(QVKTodoPageCache::cacheFolder()).exists())
        QVKTodoPageCache::createHtmlCache();
    // The same variant has to be used for making the page and for its path, so that the view opens
    // the page just written. If making it fails, the view shows HTML built from the error instead.
    const auto variant = isReadOnly() ? QVKTodoDisplayPage::ReadOnly : QVKTodoDisplayPage::Ordinary;
    if (const Status made = QVKTodoDisplayPage::creationOfHtmlDisplay(*m_task, variant); made)
        m_webView->showFile(QVKTodoPageCache::displayPagePath(*m_task, variant));
    else
        m_webView->showHtml(QVKTodoPageCache::unshownPageHtml(made.error()));
    updateTitle();
}

void QCLKTaskKeyNoteController::updateMode()
{
    m_pages->setCurrentIndex(m_editing ? 1 : 0);
    updateEditButtons();
}

void QCLKTaskKeyNoteController::updateTitle()
{
    // Taken from the task, not from m_title, so the window's title changes at Save and not while
    // typing.
    QString title = m_task ? m_task->objectForKey(kQVKSummaryProperty).toString() : QString();
    if (title.isEmpty())
        title = text("New Task");
    setWindowTitleText(title);
}

void QCLKTaskKeyNoteController::fieldEdited()
{
    if (!m_fields->isLoading() && m_editing)
        setDocumentEdited(true);
}

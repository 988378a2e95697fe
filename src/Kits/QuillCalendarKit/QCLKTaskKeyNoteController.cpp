#include "Kits/QuillCalendarKit/QCLKTaskKeyNoteController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/TaskWindows.h"
#include "Kits/QuillCalendarKit/QCLKTaskDocumentProtocol.h"
#include "Platform/CalendarDateFormat.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Clock.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/ItemWindow.h"
#include "Platform/Gui/HtmlView.h"
#include "Platform/Log.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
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

const QString Voice = QCLKTaskForm::VoiceSound;

} // namespace

QCLKTaskKeyNoteController::QCLKTaskKeyNoteController(bool readOnly)
    : m_readOnly(readOnly), m_dateFormat(QCLKTaskForm::dateFieldFormat())
{
    buildWindow();
}

QCLKTaskKeyNoteController::~QCLKTaskKeyNoteController()
{
    delete m_window;
}

QWidget *QCLKTaskKeyNoteController::taskWindow() const
{
    return m_window;
}

void QCLKTaskKeyNoteController::buildWindow()
{
    ItemWindow::Question question{text("Do you want to save the changes you made to this task?"),
                                  text("Your changes will be lost if you don't save them."), text("Save"),
                                  text("Cancel"), text("Don't Save")};
    ItemWindow::Hooks hooks;
    hooks.isEdited = [this] { return m_documentEdited; };
    hooks.closingUnedited = [this] { cancelEditing(); };
    hooks.save = [this] {
        if (!m_editing)
            editTask(nullptr);
        saveTask();
        return true;
    };
    hooks.discard = [this] {
        cancelEditing();
        setDocumentEdited(false);
    };
    hooks.keepOpen = [this] { emit closeCancelled(this); };
    hooks.willClose = [this] { emit windowWillClose(this); };
    m_window = new ItemWindow(std::move(question), std::move(hooks));
    m_window->setObjectName(QStringLiteral("QCLKTaskWindow"));
    auto *layout = new QVBoxLayout(m_window);

    auto *bar = new QHBoxLayout;
    m_originImage = new QLabel(m_window);
    m_originImage->setFixedSize(16, 16);
    m_originText = new QLabel(m_window);
    m_labelButton = new QToolButton(m_window);
    m_labelButton->setPopupMode(QToolButton::InstantPopup);
    m_labelButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_labelButton->setToolTip(text("Category"));
    m_labelButton->setAccessibleName(m_labelButton->toolTip());
    m_labelButton->setFocusPolicy(Qt::StrongFocus);
    m_labelMenuButton.emplace(m_labelButton, m_window);
    m_editButton = new QToolButton(m_window);
    m_editButton->setIcon(QIcon::fromTheme(QStringLiteral("document-edit")));
    m_editButton->setText(text("Edit"));
    m_editButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_editButton->setToolTip(text("Edit Task (Ctrl+E)"));
    m_editButton->setAccessibleName(text("Edit"));
    m_editButton->setFocusPolicy(Qt::StrongFocus);
    connect(m_editButton, &QToolButton::clicked, this, [this] { editTask(nullptr); });
    bar->addWidget(m_originImage);
    bar->addWidget(m_originText);
    bar->addStretch(1);
    bar->addWidget(m_labelButton);
    bar->addWidget(m_editButton);
    layout->addLayout(bar);

    m_pages = new QStackedWidget(m_window);
    m_webView = new HtmlView(m_pages);
    m_webView->setLinkHandler(QStringLiteral("http"), [](const QUrl &url) { (void)Desktop::openUrl(url); });
    m_webView->setLinkHandler(QStringLiteral("https"), [](const QUrl &url) { (void)Desktop::openUrl(url); });
    m_webView->setLinkHandler(QStringLiteral("mailto"), [](const QUrl &url) { (void)Desktop::openUrl(url); });
    m_pages->addWidget(m_webView);
    auto *scroll = new QScrollArea(m_pages);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(buildForm());
    m_pages->addWidget(scroll);
    layout->addWidget(m_pages, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelButton = new QPushButton(text("Cancel"), m_window);
    m_saveButton = new QPushButton(QIcon::fromTheme(QStringLiteral("document-save")), text("Save"), m_window);
    m_saveButton->setDefault(true);
    connect(m_cancelButton, &QPushButton::clicked, this, &QCLKTaskKeyNoteController::cancelEditing);
    connect(m_saveButton, &QPushButton::clicked, this, &QCLKTaskKeyNoteController::saveTask);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_saveButton);
    layout->addLayout(buttons);

    m_window->addEditingShortcuts([this] { editTask(nullptr); },
                                  [this] {
                                      if (m_editing)
                                          saveTask();
                                  },
                                  [this] { cancelEditing(); });

    QWidget::setTabOrder(m_labelButton, m_editButton);
    QWidget::setTabOrder(m_editButton, m_title);
    QWidget::setTabOrder(m_title, m_start);
    QWidget::setTabOrder(m_start, m_due);
    QWidget::setTabOrder(m_due, m_duration);
    QWidget::setTabOrder(m_duration, m_stars);
    QWidget::setTabOrder(m_stars, m_percentText);
    QWidget::setTabOrder(m_percentText, m_percentSlider);
    QWidget::setTabOrder(m_percentSlider, m_url);
    QWidget::setTabOrder(m_url, m_urlButton);
    QWidget::setTabOrder(m_urlButton, m_completed);
    QWidget::setTabOrder(m_completed, m_description);
    QWidget::setTabOrder(m_description, m_reminderOn);
    QWidget::setTabOrder(m_reminderOn, m_reminderDay);
    QWidget::setTabOrder(m_reminderDay, m_reminderTime);
    QWidget::setTabOrder(m_reminderTime, m_message);
    QWidget::setTabOrder(m_message, m_playSound);
    QWidget::setTabOrder(m_playSound, m_sound);
    QWidget::setTabOrder(m_sound, m_mail);
    QWidget::setTabOrder(m_mail, m_email);
    QWidget::setTabOrder(m_email, m_file);
    QWidget::setTabOrder(m_file, m_fileChoose);
    QWidget::setTabOrder(m_fileChoose, m_cancelButton);
    QWidget::setTabOrder(m_cancelButton, m_saveButton);

    m_editButton->setVisible(!m_readOnly);
    m_window->resize(520, 560);
    updateTitle();
    updateMode();
}

QWidget *QCLKTaskKeyNoteController::buildForm()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);

    m_title = new QLineEdit(page);
    if (auto *titles = ClassRegistry::find<TaskTitleList>(ClassName::QABTaskComboBoxDelegate)) {
        auto *completer = new QCompleter(titles->taskTitleModel(), m_title);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
        m_title->setCompleter(completer);
    }
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString &value) {
        m_values.title = value;
        fieldEdited();
    });
    form->addRow(text("Title:"), m_title);

    m_start = new QLineEdit(page);
    m_due = new QLineEdit(page);
    m_start->setPlaceholderText(CalendarDateFormat::format(Clock::now(), m_dateFormat));
    for (QLineEdit *field : {m_start, m_due}) {
        connect(field, &QLineEdit::editingFinished, this, [this, field] { dateFieldFinished(field); });
        connect(field, &QLineEdit::textEdited, this, &QCLKTaskKeyNoteController::fieldEdited);
    }
    form->addRow(text("Start:"), m_start);
    m_duration = new QSpinBox(page);
    m_duration->setRange(-36500, 36500);
    m_duration->setSuffix(text(" days"));
    auto *dueRow = new QHBoxLayout;
    dueRow->addWidget(m_due, 1);
    dueRow->addWidget(new QLabel(text("Duration:"), page));
    dueRow->addWidget(m_duration);
    form->addRow(text("Due:"), dueRow);
    // A duration typed moves the due date; the due date's own rule does not run back.
    connect(m_duration, &QSpinBox::valueChanged, this, [this](int days) {
        if (m_loading || !m_values.start.isValid())
            return;
        m_values.due = QCLKTaskForm::dueForDuration(m_values.start, days);
        m_loading = true;
        m_due->setText(CalendarDateFormat::format(m_values.due, m_dateFormat));
        m_loading = false;
        fieldEdited();
    });

    m_stars = new QSpinBox(page);
    m_stars->setRange(0, 5);
    m_stars->setSuffix(text(" stars"));
    m_priorityName = new QLabel(page);
    auto *priorityRow = new QHBoxLayout;
    priorityRow->addWidget(m_stars);
    priorityRow->addWidget(m_priorityName, 1);
    form->addRow(text("Priority:"), priorityRow);
    connect(m_stars, &QSpinBox::valueChanged, this, [this](int stars) {
        m_priorityName->setText(QVKCalendarTodo::number2priority(QVKCalendarTodo::stars2number(stars)));
        if (m_loading)
            return;
        m_values.stars = stars;
        fieldEdited();
    });

    m_percentText = new QLineEdit(page);
    m_percentText->setMaximumWidth(60);
    m_percentSlider = new QSlider(Qt::Horizontal, page);
    m_percentSlider->setRange(0, 100);
    auto *percentRow = new QHBoxLayout;
    percentRow->addWidget(m_percentText);
    percentRow->addWidget(m_percentSlider, 1);
    form->addRow(text("Percent complete:"), percentRow);
    connect(m_percentSlider, &QSlider::valueChanged, this, [this](int value) {
        if (m_loading)
            return;
        m_values.percent = value;
        m_percentText->setText(QString::number(value));
        fieldEdited();
    });
    connect(m_percentText, &QLineEdit::editingFinished, this, [this] {
        const int accepted = QCLKTaskForm::acceptedPercent(m_percentText->text(), m_values.percent);
        const bool changed = accepted != m_values.percent;
        m_values.percent = accepted;
        m_loading = true;
        m_percentText->setText(QString::number(accepted));
        m_percentSlider->setValue(accepted);
        m_loading = false;
        if (changed)
            fieldEdited();
    });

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
        m_values.url = value;
        fieldEdited();
    });
    auto *urlRow = new QHBoxLayout;
    urlRow->addWidget(m_urlButton);
    urlRow->addWidget(m_url, 1);
    form->addRow(text("Web page:"), urlRow);

    m_completed = new QCheckBox(text("Completed"), page);
    connect(m_completed, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        m_values.completed = on;
        fieldEdited();
    });
    form->addRow(QString(), m_completed);

    m_description = new QPlainTextEdit(page);
    m_description->setTabChangesFocus(true);
    m_description->setMinimumHeight(80);
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loading)
            return;
        m_values.description = m_description->toPlainText();
        fieldEdited();
    });
    form->addRow(text("Description:"), m_description);

    auto *reminder = new QGroupBox(text("Reminder"), page);
    auto *reminderForm = new QFormLayout(reminder);
    m_reminderOn = new QCheckBox(text("Remind me"), reminder);
    m_reminderDay = new QLineEdit(reminder);
    m_reminderTime = new QLineEdit(reminder);
    m_reminderTime->setMaximumWidth(70);
    m_reminderTime->setPlaceholderText(QStringLiteral("HH:MM"));
    auto *whenRow = new QHBoxLayout;
    whenRow->addWidget(m_reminderDay, 1);
    whenRow->addWidget(m_reminderTime);
    reminderForm->addRow(m_reminderOn);
    reminderForm->addRow(text("On:"), whenRow);
    m_message = new QCheckBox(text("Message"), reminder);
    m_playSound = new QCheckBox(text("with sound"), reminder);
    m_sound = new QComboBox(reminder);
    m_sound->addItems(QCLKTaskForm::soundNames());
    m_sound->insertSeparator(m_sound->count());
    m_sound->addItem(Strings::localized("CW7Strings", Voice), Voice);
    auto *messageRow = new QHBoxLayout;
    messageRow->addWidget(m_message);
    messageRow->addWidget(m_playSound);
    messageRow->addWidget(m_sound, 1);
    reminderForm->addRow(messageRow);
    m_mail = new QCheckBox(text("E-mail"), reminder);
    m_email = new QComboBox(reminder);
    m_email->setEditable(true);
    m_email->addItems(QCLKTaskForm::ownEmailAddresses());
    auto *mailRow = new QHBoxLayout;
    mailRow->addWidget(m_mail);
    mailRow->addWidget(m_email, 1);
    reminderForm->addRow(mailRow);
    m_file = new QCheckBox(text("Open file"), reminder);
    m_fileName = new QLabel(reminder);
    m_fileChoose = new QToolButton(reminder);
    m_fileChoose->setText(text("Choose..."));
    m_fileChoose->setFocusPolicy(Qt::StrongFocus);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file);
    fileRow->addWidget(m_fileName, 1);
    fileRow->addWidget(m_fileChoose);
    reminderForm->addRow(fileRow);
    form->addRow(reminder);

    connect(m_reminderOn, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        m_values.reminderOn = on;
        updateReminderControls();
        fieldEdited();
    });
    connect(m_reminderDay, &QLineEdit::editingFinished, this, [this] {
        const std::optional<QDateTime> day = QCLKTaskForm::parseDate(m_reminderDay->text() + QStringLiteral(" 00:00"), m_dateFormat);
        if (day && day->isValid() && day->date() != m_values.reminderDay) {
            m_values.reminderDay = day->date();
            fieldEdited();
        }
        m_reminderDay->setText(CalendarDateFormat::format(QDateTime(m_values.reminderDay, QTime(0, 0)),
                                                          m_dateFormat.left(m_dateFormat.size() - 6)));
    });
    connect(m_reminderTime, &QLineEdit::editingFinished, this, [this] {
        const std::optional<QTime> time = QCLKTaskForm::parseTime(m_reminderTime->text());
        if (time && *time != m_values.reminderTime) {
            m_values.reminderTime = *time;
            fieldEdited();
        }
        m_reminderTime->setText(m_values.reminderTime.toString(QStringLiteral("HH:mm")));
    });
    connect(m_message, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        m_values.messageMode = on;
        reminderKindToggled(QCLKTaskForm::ReminderKind::Message);
    });
    connect(m_mail, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        m_values.mailMode = on;
        reminderKindToggled(QCLKTaskForm::ReminderKind::Mail);
    });
    connect(m_file, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        m_values.fileMode = on;
        reminderKindToggled(QCLKTaskForm::ReminderKind::File);
    });
    connect(m_playSound, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        m_values.playSound = on;
        m_values.soundName = m_sound->currentData().isValid() ? Voice : m_sound->currentText();
        updateReminderControls();
        fieldEdited();
    });
    connect(m_sound, &QComboBox::currentIndexChanged, this, [this] {
        if (m_loading)
            return;
        m_values.soundName = m_sound->currentData().isValid() ? Voice : m_sound->currentText();
        fieldEdited();
    });
    connect(m_email, &QComboBox::currentTextChanged, this, [this](const QString &value) {
        if (m_loading)
            return;
        m_values.email = value;
        fieldEdited();
    });
    connect(m_fileChoose, &QToolButton::clicked, this, [this] {
        auto *dialog = new QFileDialog(m_window, text("Choose a file"), QDir::homePath());
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
            m_values.filePath = path;
            m_fileName->setText(QFileInfo(path).fileName());
            fieldEdited();
        });
        dialog->open();
    });
    return page;
}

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

void QCLKTaskKeyNoteController::setFormValues(const QCLKTaskFormValues &values)
{
    m_values = values;
    showValues();
}

void QCLKTaskKeyNoteController::showValues()
{
    m_loading = true;
    const auto dateText = [this](const QDateTime &date) {
        return date.isValid() ? CalendarDateFormat::format(date.toLocalTime(), m_dateFormat) : QString();
    };
    m_title->setText(m_values.title);
    m_start->setText(dateText(m_values.start));
    m_due->setText(dateText(m_values.due));
    m_duration->setValue(QCLKTaskForm::durationDays(m_values.start, m_values.due));
    m_stars->setValue(m_values.stars);
    m_priorityName->setText(QVKCalendarTodo::number2priority(QVKCalendarTodo::stars2number(m_values.stars)));
    m_percentText->setText(QString::number(m_values.percent));
    m_percentSlider->setValue(m_values.percent);
    m_url->setText(m_values.url);
    m_completed->setChecked(m_values.completed);
    m_description->setPlainText(m_values.description);
    m_reminderOn->setChecked(m_values.reminderOn);
    m_reminderDay->setText(CalendarDateFormat::format(QDateTime(m_values.reminderDay, QTime(0, 0)),
                                                      m_dateFormat.left(m_dateFormat.size() - 6)));
    m_reminderTime->setText(m_values.reminderTime.toString(QStringLiteral("HH:mm")));
    m_message->setChecked(m_values.messageMode);
    m_playSound->setChecked(m_values.playSound);
    const int sound = m_values.soundName == Voice ? m_sound->count() - 1 : m_sound->findText(m_values.soundName);
    m_sound->setCurrentIndex(sound >= 0 ? sound : 0);
    m_mail->setChecked(m_values.mailMode);
    if (!m_values.email.isEmpty())
        m_email->setCurrentText(m_values.email);
    m_file->setChecked(m_values.fileMode);
    m_fileName->setText(QFileInfo(m_values.filePath).fileName());
    m_loading = false;
    updateReminderControls();
}

QCLKTaskForm::ReminderControls QCLKTaskKeyNoteController::reminderControls() const
{
    return {m_reminderDay, m_reminderTime, m_message, m_mail, m_file, m_playSound, m_sound, m_email, m_fileChoose};
}

void QCLKTaskKeyNoteController::updateReminderControls()
{
    QCLKTaskForm::enableReminderControls(m_values, reminderControls());
}

void QCLKTaskKeyNoteController::reminderKindToggled(QCLKTaskForm::ReminderKind kind)
{
    QCLKTaskForm::keepOneKind(m_values, kind);
    m_loading = true;
    QCLKTaskForm::showReminderKinds(m_values, reminderControls());
    m_loading = false;
    updateReminderControls();
    fieldEdited();
}

void QCLKTaskKeyNoteController::dateFieldFinished(QLineEdit *field)
{
    const std::optional<QDateTime> date = QCLKTaskForm::parseDate(field->text(), m_dateFormat);
    QDateTime &kept = field == m_start ? m_values.start : m_values.due;
    if (date)
        kept = *date;
    // A text that does not read gives the field back its last valid date.
    m_loading = true;
    field->setText(kept.isValid() ? CalendarDateFormat::format(kept.toLocalTime(), m_dateFormat) : QString());
    m_duration->setValue(QCLKTaskForm::durationDays(m_values.start, m_values.due));
    m_loading = false;
}

void QCLKTaskKeyNoteController::openUrl()
{
    const QUrl url = QCLKTaskForm::urlToOpen(m_url->text());
    if (!url.isValid())
        return;
    if (const Status opened = Desktop::openUrl(url); !opened)
        Log::line(QStringLiteral("QCLKTaskKeyNoteController: cannot open %1: %2").arg(url.toDisplayString(), opened.error()));
}

void QCLKTaskKeyNoteController::editTask(QObject *)
{
    if (m_readOnly || !m_task || m_editing)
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
    dateFieldFinished(m_start);
    dateFieldFinished(m_due);
    const QDateTime now = Clock::now();
    QCLKTaskForm::writeToTask(m_values, *m_task, now);
    if (!m_values.title.isEmpty()) {
        // The completer's model follows the list.
        if (auto *titles = ClassRegistry::find<TaskTitleList>(ClassName::QABTaskComboBoxDelegate))
            titles->addTitleToCombo(m_values.title);
    }
    m_editing = false;
    setDocumentEdited(false);
    if (m_delegate)
        m_delegate->saveDocument(this);
    loadForm();
    reloadWebView();
    updateTitle();
    updateMode();
}

void QCLKTaskKeyNoteController::cancelEditing()
{
    if (!m_editing)
        return;
    m_editing = false;
    setDocumentEdited(false);
    loadForm();
    updateMode();
}

void QCLKTaskKeyNoteController::setDocumentEdited(bool edited)
{
    m_documentEdited = edited;
    m_window->setWindowModified(edited);
}

void QCLKTaskKeyNoteController::reloadWebView()
{
    if (!m_task)
        return;
    if (!QDir(QVKTodoPageCache::cacheFolder()).exists())
        QVKTodoPageCache::createHtmlCache();
    const auto variant = m_readOnly ? QVKTodoDisplayPage::ReadOnly : QVKTodoDisplayPage::Ordinary;
    QVKTodoDisplayPage::creationOfHtmlDisplay(*m_task, variant);
    m_webView->showFile(QVKTodoPageCache::displayPagePath(*m_task, variant));
    updateTitle();
}

void QCLKTaskKeyNoteController::setOriginWithStringWithPicture(const QString &, const QString &value, const QImage &picture)
{
    m_originText->setText(value);
    ItemWindow::showOriginPicture(m_originImage, picture);
}

QString QCLKTaskKeyNoteController::originString() const
{
    return m_originText->text();
}

void QCLKTaskKeyNoteController::setMenuForLabelButton(QMenu *menu)
{
    m_labelMenuButton->setMenu(menu);
}

void QCLKTaskKeyNoteController::labelDidChange(const QString &name)
{
    m_labelButton->setText(name);
}

void QCLKTaskKeyNoteController::updateMode()
{
    m_pages->setCurrentIndex(m_editing ? 1 : 0);
    m_editButton->setEnabled(!m_editing && m_task);
    m_saveButton->setVisible(m_editing);
    m_cancelButton->setVisible(m_editing);
}

void QCLKTaskKeyNoteController::updateTitle()
{
    QString title = m_task ? m_task->objectForKey(kQVKSummaryProperty).toString() : QString();
    if (title.isEmpty())
        title = text("New Task");
    m_window->setWindowTitle(title + QStringLiteral("[*]"));
}

void QCLKTaskKeyNoteController::fieldEdited()
{
    if (!m_loading && m_editing)
        setDocumentEdited(true);
}

/*
 * Creates the widgets of a task's edit form and keeps them in step with one set of values,
 * m_values. User input goes from a widget's signal into m_values, through the rules in
 * QCLKTaskForm, and then to the owner's callback by way of changed(). In the other direction,
 * setValues stores new values and showValues fills the widgets. While code fills widgets,
 * m_loading is raised so that their signals are not taken for edits. Typed dates, times and
 * percentages are taken over when editing of a field finishes, so finishFields has to run before
 * the values are used with a field still being edited.
 */
#include "Kits/QuillCalendarKit/QCLKTaskFormFields.h"

#include "Kits/QuillToolKit/QTKStarView.h"
#include "Platform/CalendarDateFormat.h"
#include "Platform/Clock.h"
#include "Platform/Strings.h"
#include "Platform/StringTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

// The date format is read once here, so a later change of the user's setting does not reach this
// form. The sounds and addresses are filled last because their lists must exist first.
QCLKTaskFormFields::QCLKTaskFormFields(QWidget *page, std::function<void()> edited, QObject *parent)
    : QObject(parent), m_edited(std::move(edited)), m_dateFormat(QCLKTaskForm::dateFieldFormat())
{
    makeTaskFields(page);
    makeReminderFields(page);
    fillSoundsAndAddresses();
}

// The one gate to the owner's callback: silent while widgets are being filled, and harmless when
// no callback was given.
void QCLKTaskFormFields::changed()
{
    if (!m_loading && m_edited)
        m_edited();
}

QString QCLKTaskFormFields::dayFormat() const
{
    // Six is the length of the " %H:%M" that dateFieldFormat puts at the end: "%Y-%m-%d %H:%M"
    // becomes "%Y-%m-%d".
    return m_dateFormat.left(m_dateFormat.size() - 6);
}

void QCLKTaskFormFields::makeTaskFields(QWidget *page)
{
    m_start = new QLineEdit(page);
    m_due = new QLineEdit(page);
    // An empty start field shows the current time as an example of the expected format.
    m_start->setPlaceholderText(CalendarDateFormat::format(Clock::now(), m_dateFormat));
    for (QLineEdit *field : {m_start, m_due}) {
        connect(field, &QLineEdit::editingFinished, this, [this, field] { dateFieldFinished(field); });
        // textEdited comes from typing, not from setText. It reports an edit at once, although the
        // date reaches m_values only when the field is finished.
        connect(field, &QLineEdit::textEdited, this, &QCLKTaskFormFields::changed);
    }
    m_duration = new QSpinBox(page);
    // About a hundred years either way; negative numbers allow a due date before the start.
    m_duration->setRange(-36500, 36500);
    m_duration->setSuffix(tasksText(" days"));
    m_duration->setAccessibleName(tasksText("Duration"));
    // A duration typed moves the due date; the due date's own rule does not run back.
    connect(m_duration, &QSpinBox::valueChanged, this, [this](int days) {
        // Without a start there is nothing to count from, so the due date stays as it is.
        if (m_loading || !m_values.start.isValid())
            return;
        // The due date takes the start's time of day: a start on 3 March at 14:00 and 5 days give
        // 8 March at 14:00, whatever time was due before.
        m_values.due = QCLKTaskForm::dueForDuration(m_values.start, days);
        m_loading = true;
        m_due->setText(CalendarDateFormat::format(m_values.due.toLocalTime(), m_dateFormat));
        m_loading = false;
        changed();
    });

    m_stars = new QTKStarView(page);
    m_stars->setAccessibleName(tasksText("Priority"));
    m_priorityName = new QLabel(QVKCalendarTodo::number2priority(QVKCalendarTodo::stars2number(0)), page);
    connect(m_stars, &QTKStarView::valueChanged, this, [this](int stars) {
        // The name follows the stars even during loading; only the value and the report are held
        // back.
        m_priorityName->setText(QVKCalendarTodo::number2priority(QVKCalendarTodo::stars2number(stars)));
        if (m_loading)
            return;
        m_values.stars = stars;
        changed();
    });

    m_percentText = new QLineEdit(page);
    m_percentText->setMaximumWidth(60);
    m_percentText->setAccessibleName(tasksText("Percent complete"));
    m_percentSlider = new QSlider(Qt::Horizontal, page);
    m_percentSlider->setRange(0, 100);
    m_percentSlider->setAccessibleName(tasksText("Percent complete"));
    connect(m_percentSlider, &QSlider::valueChanged, this, [this](int value) {
        if (m_loading)
            return;
        m_values.percent = value;
        // setText does not emit editingFinished, so this does not come back through
        // percentFinished.
        m_percentText->setText(QString::number(value));
        changed();
    });
    connect(m_percentText, &QLineEdit::editingFinished, this, &QCLKTaskFormFields::percentFinished);

    m_completed = new QCheckBox(tasksText("Completed"), page);
    connect(m_completed, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        m_values.completed = on;
        changed();
    });

    m_description = new QPlainTextEdit(page);
    // Tab moves on to the next field instead of typing a tab into the text.
    m_description->setTabChangesFocus(true);
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loading)
            return;
        m_values.description = m_description->toPlainText();
        changed();
    });
}

void QCLKTaskFormFields::makeReminderFields(QWidget *page)
{
    m_reminderOn = new QCheckBox(tasksText("Remind me"), page);
    m_reminderDay = new QLineEdit(page);
    m_reminderDay->setAccessibleName(tasksText("Reminder day"));
    m_reminderTime = new QLineEdit(page);
    m_reminderTime->setAccessibleName(tasksText("Reminder time"));
    m_message = new QCheckBox(tasksText("Message"), page);
    m_playSound = new QCheckBox(tasksText("with sound"), page);
    m_sound = new QComboBox(page);
    m_sound->setAccessibleName(tasksText("Sound"));
    m_mail = new QCheckBox(tasksText("E-mail"), page);
    m_email = new QComboBox(page);
    m_email->setEditable(true);
    m_email->setAccessibleName(tasksText("E-mail address"));
    m_file = new QCheckBox(tasksText("Open file"), page);
    m_fileName = new QLabel(page);
    m_fileChoose = new QToolButton(page);
    m_fileChoose->setText(tasksText("Choose..."));
    // A tool button normally takes the focus by Tab only. Taking it on a click as well makes the
    // text field being edited finish first.
    m_fileChoose->setFocusPolicy(Qt::StrongFocus);

    connect(m_reminderOn, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        m_values.reminderOn = on;
        updateReminderControls();
        changed();
    });
    connect(m_reminderDay, &QLineEdit::editingFinished, this, &QCLKTaskFormFields::reminderDayFinished);
    connect(m_reminderTime, &QLineEdit::editingFinished, this, &QCLKTaskFormFields::reminderTimeFinished);
    // The three kind switches differ only in the flag they write, passed as a pointer to member.
    // reminderKindToggled then applies the shared rule and reports the edit.
    const auto kindSwitch = [this](QCheckBox *box, bool QCLKTaskFormValues::*mode, QCLKTaskForm::ReminderKind kind) {
        connect(box, &QCheckBox::toggled, this, [this, mode, kind](bool on) {
            if (m_loading)
                return;
            m_values.*mode = on;
            reminderKindToggled(kind);
        });
    };
    kindSwitch(m_message, &QCLKTaskFormValues::messageMode, QCLKTaskForm::ReminderKind::Message);
    kindSwitch(m_mail, &QCLKTaskFormValues::mailMode, QCLKTaskForm::ReminderKind::Mail);
    kindSwitch(m_file, &QCLKTaskFormValues::fileMode, QCLKTaskForm::ReminderKind::File);
    connect(m_playSound, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        m_values.playSound = on;
        // The sound is taken along with the tick, because the user may accept the one already
        // shown without touching the list.
        m_values.soundName = soundNameShown();
        updateReminderControls();
        changed();
    });
    const auto takeSound = [this] {
        if (m_loading)
            return;
        m_values.soundName = soundNameShown();
        changed();
    };
    connect(m_sound, &QComboBox::currentIndexChanged, this, takeSound);
    // Over a saved sound that is not installed the list shows another one: choosing it takes
    // it, though the list's choice does not change.
    connect(m_sound, &QComboBox::activated, this, takeSound);
    // Covers both picking an address from the list and typing one, since the box is editable.
    connect(m_email, &QComboBox::currentTextChanged, this, [this](const QString &value) {
        if (m_loading)
            return;
        m_values.email = value;
        changed();
    });
}

void QCLKTaskFormFields::fillSoundsAndAddresses()
{
    // Clearing and filling the lists changes their current entry, which would otherwise overwrite
    // the sound and address in m_values.
    m_loading = true;
    m_sound->clear();
    m_sound->addItems(QCLKTaskForm::soundNames());
    m_sound->insertSeparator(m_sound->count());
    // The spoken entry is the only one with data, and it must stay last: soundNameShown recognises
    // it by the data, showValues by its position.
    m_sound->addItem(Strings::localized("CW7Strings", QCLKTaskForm::VoiceSound), QCLKTaskForm::VoiceSound);
    m_email->clear();
    m_email->addItems(QCLKTaskForm::ownEmailAddresses());
    m_loading = false;
}

QString QCLKTaskFormFields::soundNameShown() const
{
    // The spoken entry shows translated text, so its fixed name is returned instead; for a sound
    // the text is the name.
    return m_sound->currentData().isValid() ? QCLKTaskForm::VoiceSound : m_sound->currentText();
}

// This and addReminderRows only arrange widgets that already exist. The completed box and the
// description are in neither, so the owner of the page places them.
void QCLKTaskFormFields::addDateRows(QFormLayout *form)
{
    form->addRow(tasksText("Start:"), m_start);
    auto *dueRow = new QHBoxLayout;
    dueRow->addWidget(m_due, 1);
    // The label gets the page as its parent, the same as the fields beside it.
    dueRow->addWidget(new QLabel(tasksText("Duration:"), m_due->parentWidget()));
    dueRow->addWidget(m_duration);
    form->addRow(tasksText("Due:"), dueRow);
    auto *priorityRow = new QHBoxLayout;
    priorityRow->addWidget(m_stars);
    priorityRow->addWidget(m_priorityName, 1);
    form->addRow(tasksText("Priority:"), priorityRow);
    auto *percentRow = new QHBoxLayout;
    percentRow->addWidget(m_percentText);
    percentRow->addWidget(m_percentSlider, 1);
    form->addRow(tasksText("Percent complete:"), percentRow);
}

void QCLKTaskFormFields::addReminderRows(QFormLayout *form)
{
    auto *whenRow = new QHBoxLayout;
    whenRow->addWidget(m_reminderDay, 1);
    whenRow->addWidget(m_reminderTime);
    // The switch spans the form's full width, as do the three kind rows below, because each
    // carries its own label.
    form->addRow(m_reminderOn);
    form->addRow(tasksText("On:"), whenRow);
    auto *messageRow = new QHBoxLayout;
    messageRow->addWidget(m_message);
    messageRow->addWidget(m_playSound);
    messageRow->addWidget(m_sound, 1);
    form->addRow(messageRow);
    auto *mailRow = new QHBoxLayout;
    mailRow->addWidget(m_mail);
    mailRow->addWidget(m_email, 1);
    form->addRow(mailRow);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file);
    fileRow->addWidget(m_fileName, 1);
    fileRow->addWidget(m_fileChoose);
    form->addRow(fileRow);
}

QFileDialog *QCLKTaskFormFields::chooseFile(QWidget *window)
{
    auto *panel = new QFileDialog(window, tasksText("Choose a file"), QDir::homePath());
    panel->setFileMode(QFileDialog::ExistingFile);
    // The panel deletes itself on closing, so the returned pointer must not be used after that.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // Runs only when a file is accepted; cancelling leaves the path alone. The form shows the bare
    // file name while the full path is kept.
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString &path) {
        m_values.filePath = path;
        m_fileName->setText(QFileInfo(path).fileName());
        changed();
    });
    // open() returns at once, so the choice arrives later through the signal above.
    panel->open();
    return panel;
}

void QCLKTaskFormFields::setValues(const QCLKTaskFormValues &values)
{
    // Stored before anything is shown, since showValues reads from m_values alone.
    m_values = values;
    showValues();
}

void QCLKTaskFormFields::showValues()
{
    // Raised for the whole fill: otherwise the first widgets set would write back and report edits
    // while the rest still showed old values.
    m_loading = true;
    const auto dateText = [this](const QDateTime &date) {
        return date.isValid() ? CalendarDateFormat::format(date.toLocalTime(), m_dateFormat) : QString();
    };
    m_start->setText(dateText(m_values.start));
    m_due->setText(dateText(m_values.due));
    // Shows 0 when either date is missing. Under m_loading this does not move the due date.
    m_duration->setValue(QCLKTaskForm::durationDays(m_values.start, m_values.due));
    m_stars->setValue(m_values.stars);
    m_priorityName->setText(QVKCalendarTodo::number2priority(QVKCalendarTodo::stars2number(m_values.stars)));
    m_percentText->setText(QString::number(m_values.percent));
    m_percentSlider->setValue(m_values.percent);
    m_completed->setChecked(m_values.completed);
    m_description->setPlainText(m_values.description);
    m_reminderOn->setChecked(m_values.reminderOn);
    m_reminderDay->setText(CalendarDateFormat::format(QDateTime(m_values.reminderDay, QTime(0, 0)), dayFormat()));
    m_reminderTime->setText(QCLKTaskForm::timeText(m_values.reminderTime, m_twelveHour));
    m_message->setChecked(m_values.messageMode);
    m_playSound->setChecked(m_values.playSound);
    // The spoken entry is found by its place at the end, because its visible text is translated.
    const int sound = m_values.soundName == QCLKTaskForm::VoiceSound ? m_sound->count() - 1
                                                                     : m_sound->findText(m_values.soundName);
    // An unknown sound shows the first entry, but m_values keeps the saved name until the user
    // chooses one.
    m_sound->setCurrentIndex(sound >= 0 ? sound : 0);
    m_mail->setChecked(m_values.mailMode);
    if (!m_values.email.isEmpty())
        m_email->setCurrentText(m_values.email);
    m_file->setChecked(m_values.fileMode);
    m_fileName->setText(QFileInfo(m_values.filePath).fileName());
    m_loading = false;
    // Needed after every load because the toggle handlers, which normally enable and disable these
    // controls, returned early.
    updateReminderControls();
}

void QCLKTaskFormFields::dateFieldFinished(QLineEdit *field)
{
    if (m_loading)
        return;
    const std::optional<QDateTime> date = QCLKTaskForm::parseDate(field->text(), m_dateFormat);
    // A reference, so the assignment below writes straight into the start or the due date.
    QDateTime &kept = field == m_start ? m_values.start : m_values.due;
    // An emptied field reads as an invalid date and does clear the kept one; only unreadable text
    // leaves it.
    if (date)
        kept = *date;
    // A text that does not read gives the field back its last valid date.
    m_loading = true;
    field->setText(kept.isValid() ? CalendarDateFormat::format(kept.toLocalTime(), m_dateFormat) : QString());
    // Changing either date recomputes the duration and leaves the other date alone. Without
    // m_loading, the spin box would answer by resetting the due date to the start's time of day.
    m_duration->setValue(QCLKTaskForm::durationDays(m_values.start, m_values.due));
    m_loading = false;
}

void QCLKTaskFormFields::reminderDayFinished()
{
    // parseDate expects the full format, so midnight is added to the day typed: "2024-03-05" is
    // read as "2024-03-05 00:00".
    const std::optional<QDateTime> day = QCLKTaskForm::parseDate(m_reminderDay->text() + QStringLiteral(" 00:00"), m_dateFormat);
    if (day && day->isValid() && day->date() != m_values.reminderDay) {
        m_values.reminderDay = day->date();
        changed();
    }
    // Rewritten in every case: a valid day appears in the standard form, and an unreadable one
    // gives way to the last day kept.
    m_reminderDay->setText(CalendarDateFormat::format(QDateTime(m_values.reminderDay, QTime(0, 0)), dayFormat()));
}

void QCLKTaskFormFields::reminderTimeFinished()
{
    const std::optional<QTime> time = QCLKTaskForm::parseTime(m_reminderTime->text());
    // An unchanged time reports nothing, so merely passing through the field does not mark the
    // task as edited.
    if (time && *time != m_values.reminderTime) {
        m_values.reminderTime = *time;
        changed();
    }
    // Brings the text into the form's own style: "2:05 pm" becomes "14:05" in a 24-hour form.
    m_reminderTime->setText(QCLKTaskForm::timeText(m_values.reminderTime, m_twelveHour));
}

void QCLKTaskFormFields::percentFinished()
{
    // With 40 kept, typing 150 or "abc" gives 40 again and reports no change.
    const int accepted = QCLKTaskForm::acceptedPercent(m_percentText->text(), m_values.percent);
    const bool differs = accepted != m_values.percent;
    m_values.percent = accepted;
    m_loading = true;
    m_percentText->setText(QString::number(accepted));
    // Moved under m_loading so that the slider's handler does not report the same edit a second
    // time.
    m_percentSlider->setValue(accepted);
    m_loading = false;
    if (differs)
        changed();
}

void QCLKTaskFormFields::finishDates()
{
    dateFieldFinished(m_start);
    dateFieldFinished(m_due);
}

// Takes over text still being typed, as if each field had lost the focus. Fields already finished
// keep their values, so calling it again does no harm.
void QCLKTaskFormFields::finishFields()
{
    finishDates();
    reminderDayFinished();
    reminderTimeFinished();
    percentFinished();
}

QCLKTaskForm::ReminderControls QCLKTaskFormFields::reminderControls() const
{
    // The order has to match the members of ReminderControls. Many share a type, so the compiler
    // would not notice two of them swapped.
    return {m_reminderDay, m_reminderTime, m_message, m_mail, m_file, m_playSound, m_sound, m_email, m_fileChoose};
}

void QCLKTaskFormFields::updateReminderControls()
{
    QCLKTaskForm::enableReminderControls(m_values, reminderControls());
}

void QCLKTaskFormFields::reminderKindToggled(QCLKTaskForm::ReminderKind kind)
{
    // May switch the kind straight back on: with only e-mail ticked, unticking it leaves all three
    // off, so e-mail returns.
    QCLKTaskForm::keepOneKind(m_values, kind);
    // Ticking a box again emits toggled, which without the flag would lead back into this method.
    m_loading = true;
    QCLKTaskForm::showReminderKinds(m_values, reminderControls());
    m_loading = false;
    updateReminderControls();
    changed();
}

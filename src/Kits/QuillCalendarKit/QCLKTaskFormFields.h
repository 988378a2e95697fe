#pragma once

#include "Kits/QuillCalendarKit/QCLKTaskForm.h"

#include <QObject>

#include <functional>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSlider;
class QSpinBox;
class QTKStarView;
class QToolButton;
class QWidget;

// The fields every editor of a task shares (the task window, the editing sheet): dates and
// duration, priority, percent, completion, description and the reminder with its three kinds.
// It makes the widgets, which each editor lays out, and holds the form's values (QCLKTaskForm)
// as last accepted field by field: a date, time or percent that does not read gives the field
// back its last valid value. The title, the web address and the editor's own extras stay with
// the editor.
class QCLKTaskFormFields : public QObject
{
    Q_OBJECT

public:
    // The widgets are made with `page` as parent; `edited` is told after each change the user
    // makes (it may be empty).
    QCLKTaskFormFields(QWidget *page, std::function<void()> edited, QObject *parent);

    const QCLKTaskFormValues &values() const { return m_values; }
    QCLKTaskFormValues &values() { return m_values; }
    // Takes the values and shows them.
    void setValues(const QCLKTaskFormValues &values);
    // Shows the values in the widgets.
    void showValues();
    // While loading, changes of the widgets are not taken as the user's.
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading) { m_loading = loading; }
    // Times shown in 12-hour form with AM and PM.
    void setTwelveHour(bool twelveHour) { m_twelveHour = twelveHour; }
    const QString &dateFormat() const { return m_dateFormat; }

    // The sounds and the user's addresses offered again, without taking them as the user's.
    void fillSoundsAndAddresses();
    // The sound the sound list shows ("Voice" for the spoken one).
    QString soundNameShown() const;

    // Fields still being typed in count as finished.
    void finishDates();
    void finishFields();

    // The rows of the start, due date with duration, priority and percent, added to `form`.
    void addDateRows(QFormLayout *form);
    // The reminder's rows: the switch, its day and time, then one row per kind.
    void addReminderRows(QFormLayout *form);

    // The panel choosing the file a file reminder opens, open on `window`.
    QFileDialog *chooseFile(QWidget *window);

    QLineEdit *start() const { return m_start; }
    QLineEdit *due() const { return m_due; }
    QSpinBox *duration() const { return m_duration; }
    QTKStarView *stars() const { return m_stars; }
    QLabel *priorityName() const { return m_priorityName; }
    QLineEdit *percentText() const { return m_percentText; }
    QSlider *percentSlider() const { return m_percentSlider; }
    QCheckBox *completed() const { return m_completed; }
    QPlainTextEdit *description() const { return m_description; }
    QCheckBox *reminderOn() const { return m_reminderOn; }
    QLineEdit *reminderDay() const { return m_reminderDay; }
    QLineEdit *reminderTime() const { return m_reminderTime; }
    QCheckBox *message() const { return m_message; }
    QCheckBox *playSound() const { return m_playSound; }
    QComboBox *sound() const { return m_sound; }
    QCheckBox *mail() const { return m_mail; }
    QComboBox *email() const { return m_email; }
    QCheckBox *file() const { return m_file; }
    QLabel *fileName() const { return m_fileName; }
    QToolButton *fileChoose() const { return m_fileChoose; }

private:
    void makeTaskFields(QWidget *page);
    void makeReminderFields(QWidget *page);
    void dateFieldFinished(QLineEdit *field);
    void reminderDayFinished();
    void reminderTimeFinished();
    void percentFinished();
    QCLKTaskForm::ReminderControls reminderControls() const;
    void updateReminderControls();
    void reminderKindToggled(QCLKTaskForm::ReminderKind kind);
    QString dayFormat() const;
    void changed();

    std::function<void()> m_edited;
    QCLKTaskFormValues m_values;
    QString m_dateFormat;
    bool m_loading = false;
    bool m_twelveHour = false;

    QLineEdit *m_start = nullptr;
    QLineEdit *m_due = nullptr;
    QSpinBox *m_duration = nullptr;
    QTKStarView *m_stars = nullptr;
    QLabel *m_priorityName = nullptr;
    QLineEdit *m_percentText = nullptr;
    QSlider *m_percentSlider = nullptr;
    QCheckBox *m_completed = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QCheckBox *m_reminderOn = nullptr;
    QLineEdit *m_reminderDay = nullptr;
    QLineEdit *m_reminderTime = nullptr;
    QCheckBox *m_message = nullptr;
    QCheckBox *m_playSound = nullptr;
    QComboBox *m_sound = nullptr;
    QCheckBox *m_mail = nullptr;
    QComboBox *m_email = nullptr;
    QCheckBox *m_file = nullptr;
    QLabel *m_fileName = nullptr;
    QToolButton *m_fileChoose = nullptr;
};

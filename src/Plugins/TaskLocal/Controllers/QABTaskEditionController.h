#pragma once

#include "Contracts/Categories.h"
#include "Contracts/TaskWindows.h"
#include "Kits/QuillCalendarKit/QCLKTaskForm.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <memory>

class QABTaskContactsPanel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QTreeView;
class QWidget;

// The "New Task" / "Edit Task" sheet on the main window: one form holding a whole task (the
// fields of the task windows' form, QCLKTaskForm), its category, its attached files and the
// contacts linked to it. Nothing is written while the user edits; Save writes the task, its
// reminders, category link and attachments, closes the sheet and hands the task to the
// delegate (saveCreatedTask or saveEditedTask). Cancel changes nothing. Only the local task
// list as delegate gets the contacts, the category and the attachments.
class QABTaskEditionController : public QObject, public TaskEditionSheet
{
    Q_OBJECT

public:
    static QABTaskEditionController *sharedInstance();
    ~QABTaskEditionController() override;

    // TaskEditionSheet
    void newTaskWithDelegate(TaskSaving *delegate) override;
    void newTaskWithDelegateWithContacts(TaskSaving *delegate, const QList<QCKPersonPtr> &persons) override;
    void editTaskWithDelegateAndTask(TaskSaving *delegate, const QVKCalendarTodoPtr &task) override;
    void reloadCombo() override;

    // The buttons of the sheet and of its warning panel.
    void panelValidActivated();
    void panelCancelActivated();
    void warningContinueActivated();
    void warningBackActivated();
    // The web address button: opens the field's text when the user edited it.
    void taskReminderLaunchURLActivated();
    void taskReminderFileChooseButtonActivated();
    void addFileButtonActivated();
    void removeFileButtonActivated();
    // A sound picked in the sound list is heard ("Voice": a spoken sentence).
    void taskReminderSoundPopupButtonActivated();

    // The state of the current opening.
    bool isEditing() const { return m_isEditing; }
    TaskSaving *delegate() const { return m_delegate; }
    QVKCalendarTodoPtr tmpTodo() const { return m_tmpTodo; }
    QString reminderFilenameString() const { return m_values.filePath; }
    // The form as last accepted field by field.
    const QCLKTaskFormValues &formValues() const { return m_values; }
    AttachmentList *attachementController() const { return m_attachments.get(); }
    QABTaskContactsPanel *contactsPanel() const { return m_contacts; }

    // The widgets, for tests.
    QDialog *taskPanel() const { return m_taskPanel; }
    QTabWidget *taskTabView() const { return m_taskTabView; }
    QWidget *fileTabViewItem() const { return m_fileTab; }
    QLabel *taskTitleTextField() const { return m_heading; }
    QComboBox *taskTitleComboBox() const { return m_title; }
    QLineEdit *taskStartCalendarComboBox() const { return m_start; }
    QLineEdit *taskDueCalendarComboBox() const { return m_due; }
    QSpinBox *taskDurationStepper() const { return m_duration; }
    QSpinBox *taskStarView() const { return m_stars; }
    QLabel *taskPriorityTextField() const { return m_priorityName; }
    QLineEdit *taskPercentTextField() const { return m_percentText; }
    QSlider *taskPercentSlider() const { return m_percentSlider; }
    QLineEdit *taskURLTextField() const { return m_url; }
    QToolButton *taskURLButton() const { return m_urlButton; }
    QCheckBox *taskCompletedButton() const { return m_completed; }
    QPlainTextEdit *descriptionTextView() const { return m_description; }
    QComboBox *taskLabelPopupButton() const { return m_category; }
    QCheckBox *taskReminderSwitchButton() const { return m_reminderOn; }
    QLineEdit *taskReminderCalendarComboBox() const { return m_reminderDay; }
    QLineEdit *taskReminderTimeTextField() const { return m_reminderTime; }
    QCheckBox *taskReminderMessageSwitchButton() const { return m_message; }
    QCheckBox *taskReminderPlaySoundSwitchButton() const { return m_playSound; }
    QComboBox *taskReminderSoundPopupButton() const { return m_sound; }
    QCheckBox *taskReminderMailSwitchButton() const { return m_mail; }
    QComboBox *taskReminderEmailComboBox() const { return m_email; }
    QCheckBox *taskReminderFileSwitchButton() const { return m_file; }
    QLabel *taskReminderFileTextField() const { return m_fileName; }
    QToolButton *taskReminderFileChooseButton() const { return m_fileChoose; }
    QTreeView *fileOutlineView() const { return m_fileOutline; }
    QToolButton *addFileButton() const { return m_addFile; }
    QToolButton *removeFileButton() const { return m_removeFile; }
    QDialog *warningPanel() const { return m_warningPanel; }
    QLabel *warningTitleTextField() const { return m_warningTitle; }
    QLabel *warningDescriptionTextField() const { return m_warningDescription; }
    QCheckBox *warningSwitchButton() const { return m_warningSwitch; }
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    // The open panels of the choose and add buttons while they are open.
    QDialog *openPanel() const { return m_openPanel; }

private:
    QABTaskEditionController();
    void buildPanel();
    QWidget *buildTaskTab();
    QWidget *buildReminderTab();
    QWidget *buildFileTab();
    void buildWarningPanel();
    void setupTaskPanel(TaskSaving *delegate);
    void fillCategories();
    void showValues();
    void updateReminderControls();
    QCLKTaskForm::ReminderControls reminderControls() const;
    void reminderKindToggled(QCLKTaskForm::ReminderKind kind);
    void dateFieldFinished(QLineEdit *field);
    void reminderDayFinished();
    void reminderTimeFinished();
    void percentFinished();
    void finishFields();
    void showSheet();
    void closeSheet();
    QString soundNameShown() const;
    QString dayFormat() const;

    TaskSaving *m_delegate = nullptr;
    QVKCalendarTodoPtr m_tmpTodo;
    bool m_isEditing = false;
    bool m_urlEdited = false;
    bool m_loading = false;
    bool m_twelveHour = false;
    QCLKTaskFormValues m_values;
    QString m_dateFormat;
    std::unique_ptr<AttachmentList> m_attachments;

    QDialog *m_taskPanel = nullptr;
    QLabel *m_headingImage = nullptr;
    QLabel *m_heading = nullptr;
    QTabWidget *m_taskTabView = nullptr;
    QWidget *m_fileTab = nullptr;
    QComboBox *m_title = nullptr;
    QLineEdit *m_start = nullptr;
    QLineEdit *m_due = nullptr;
    QSpinBox *m_duration = nullptr;
    QSpinBox *m_stars = nullptr;
    QLabel *m_priorityName = nullptr;
    QLineEdit *m_percentText = nullptr;
    QSlider *m_percentSlider = nullptr;
    QLineEdit *m_url = nullptr;
    QToolButton *m_urlButton = nullptr;
    QCheckBox *m_completed = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QComboBox *m_category = nullptr;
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
    QTreeView *m_fileOutline = nullptr;
    QToolButton *m_addFile = nullptr;
    QToolButton *m_removeFile = nullptr;
    QABTaskContactsPanel *m_contacts = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QDialog *m_warningPanel = nullptr;
    QLabel *m_warningTitle = nullptr;
    QLabel *m_warningDescription = nullptr;
    QCheckBox *m_warningSwitch = nullptr;
    QPointer<QDialog> m_openPanel;
};

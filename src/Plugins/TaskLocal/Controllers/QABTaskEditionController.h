#pragma once

#include "Contracts/Categories.h"
#include "Contracts/TaskWindows.h"
#include "Kits/QuillCalendarKit/QCLKTaskFormFields.h"
#include "Kits/QuillToolKit/QTKStarView.h"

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
    QString reminderFilenameString() const { return m_fields->values().filePath; }
    // The form as last accepted field by field.
    const QCLKTaskFormValues &formValues() const { return m_fields->values(); }
    AttachmentList *attachementController() const { return m_attachments.get(); }
    QABTaskContactsPanel *contactsPanel() const { return m_contacts; }

    // The widgets, for tests.
    QDialog *taskPanel() const { return m_taskPanel; }
    QTabWidget *taskTabView() const { return m_taskTabView; }
    QWidget *fileTabViewItem() const { return m_fileTab; }
    QLabel *taskTitleTextField() const { return m_heading; }
    QComboBox *taskTitleComboBox() const { return m_title; }
    QLineEdit *taskStartCalendarComboBox() const { return m_fields->start(); }
    QLineEdit *taskDueCalendarComboBox() const { return m_fields->due(); }
    QSpinBox *taskDurationStepper() const { return m_fields->duration(); }
    QTKStarView *taskStarView() const { return m_fields->stars(); }
    QLabel *taskPriorityTextField() const { return m_fields->priorityName(); }
    QLineEdit *taskPercentTextField() const { return m_fields->percentText(); }
    QSlider *taskPercentSlider() const { return m_fields->percentSlider(); }
    QLineEdit *taskURLTextField() const { return m_url; }
    QToolButton *taskURLButton() const { return m_urlButton; }
    QCheckBox *taskCompletedButton() const { return m_fields->completed(); }
    QPlainTextEdit *descriptionTextView() const { return m_fields->description(); }
    QComboBox *taskLabelPopupButton() const { return m_category; }
    QCheckBox *taskReminderSwitchButton() const { return m_fields->reminderOn(); }
    QLineEdit *taskReminderCalendarComboBox() const { return m_fields->reminderDay(); }
    QLineEdit *taskReminderTimeTextField() const { return m_fields->reminderTime(); }
    QCheckBox *taskReminderMessageSwitchButton() const { return m_fields->message(); }
    QCheckBox *taskReminderPlaySoundSwitchButton() const { return m_fields->playSound(); }
    QComboBox *taskReminderSoundPopupButton() const { return m_fields->sound(); }
    QCheckBox *taskReminderMailSwitchButton() const { return m_fields->mail(); }
    QComboBox *taskReminderEmailComboBox() const { return m_fields->email(); }
    QCheckBox *taskReminderFileSwitchButton() const { return m_fields->file(); }
    QLabel *taskReminderFileTextField() const { return m_fields->fileName(); }
    QToolButton *taskReminderFileChooseButton() const { return m_fields->fileChoose(); }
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
    void showValues(const QCLKTaskFormValues &values);
    void finishFields();
    void showSheet();
    void closeSheet();

    TaskSaving *m_delegate = nullptr;
    QVKCalendarTodoPtr m_tmpTodo;
    bool m_isEditing = false;
    bool m_urlEdited = false;
    QCLKTaskFormFields *m_fields = nullptr;
    std::unique_ptr<AttachmentList> m_attachments;

    QDialog *m_taskPanel = nullptr;
    QLabel *m_headingImage = nullptr;
    QLabel *m_heading = nullptr;
    QTabWidget *m_taskTabView = nullptr;
    QWidget *m_fileTab = nullptr;
    QComboBox *m_title = nullptr;
    QLineEdit *m_url = nullptr;
    QToolButton *m_urlButton = nullptr;
    QComboBox *m_category = nullptr;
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

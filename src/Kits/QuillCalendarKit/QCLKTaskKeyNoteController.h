#pragma once

#include "Kits/QuillCalendarKit/QCLKTaskForm.h"
#include "Kits/QuillCalendarKit/QCLKTaskFormFields.h"
#include "Kits/QuillToolKit/QTKItemWindowController.h"
#include "Kits/QuillToolKit/QTKStarView.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include <QObject>
#include <QString>

class HtmlView;
class QCheckBox;
class QCLKTaskDocumentProtocol;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QWidget;

// The window of one task. Display mode shows the task's page; edit mode is a form over the
// task's values (QCLKTaskForm), written into the task only at Save, which then disarms the old
// reminders, arms the new ones unless the task is completed, and hands the task to the document
// delegate (saveDocument). Cancel shows the task unchanged. A window closed with unsaved edits
// asks to save, discard or keep editing. A read-only window never edits.
class QCLKTaskKeyNoteController : public QTKItemWindowController
{
    Q_OBJECT

public:
    explicit QCLKTaskKeyNoteController(bool readOnly);
    ~QCLKTaskKeyNoteController() override;

    QWidget *taskWindow() const { return itemWindow(); }

    void setDisplayedTask(const QVKCalendarTodoPtr &task);
    QVKCalendarTodoPtr displayedTask() const { return m_task; }
    void setDocumentDelegate(QCLKTaskDocumentProtocol *delegate) { m_delegate = delegate; }

    // Enters edit mode (nothing for a read-only window or one editing already).
    void editTask(QObject *sender);
    // In edit mode.
    bool isEdited() const { return m_editing; }
    // Writes the form into the task, rebuilds its reminders, hands it to the delegate and leaves
    // edit mode.
    void saveTask();
    // Leaves edit mode showing the task as it is.
    void cancelEditing();
    // A task the store does not hold yet: Cancel closes its window, leaving nothing behind,
    // until it is saved.
    void setNewTask(bool isNew) { m_newTask = isNew; }

    // Shows the task's page again (it was rewritten).
    void reloadWebView();
    HtmlView *taskWebView() const { return m_webView; }

    // The form's values as the widgets hold them, and filling the widgets.
    QCLKTaskFormValues formValues() const;
    void setFormValues(const QCLKTaskFormValues &values);

    // For tests.
    QLineEdit *titleField() const { return m_title; }
    QLineEdit *startField() const { return m_fields->start(); }
    QLineEdit *dueField() const { return m_fields->due(); }
    QSpinBox *durationField() const { return m_fields->duration(); }
    QTKStarView *starsField() const { return m_fields->stars(); }
    QLabel *priorityNameField() const { return m_fields->priorityName(); }
    QLineEdit *percentField() const { return m_fields->percentText(); }
    QLineEdit *urlField() const { return m_url; }
    QToolButton *urlButton() const { return m_urlButton; }
    QCheckBox *completedField() const { return m_fields->completed(); }
    QPlainTextEdit *descriptionField() const { return m_fields->description(); }
    QCheckBox *reminderSwitch() const { return m_fields->reminderOn(); }
    QLineEdit *reminderDayField() const { return m_fields->reminderDay(); }
    QLineEdit *reminderTimeField() const { return m_fields->reminderTime(); }
    QCheckBox *messageSwitch() const { return m_fields->message(); }
    QCheckBox *playSoundSwitch() const { return m_fields->playSound(); }
    QComboBox *soundField() const { return m_fields->sound(); }
    QCheckBox *mailSwitch() const { return m_fields->mail(); }
    QCheckBox *fileSwitch() const { return m_fields->file(); }

protected:
    bool isEditingItem() const override { return m_editing; }
    void editItem() override { editTask(nullptr); }
    bool saveItem() override;
    void revertItem() override { cancelEditing(); }
    void cancelItem() override;
    bool canEditItem() const override { return !m_editing && m_task; }

private:
    void buildWindow();
    QWidget *buildForm();
    void loadForm();
    void updateMode();
    void updateTitle();
    void fieldEdited();
    void openUrl();

    QVKCalendarTodoPtr m_task;
    QCLKTaskDocumentProtocol *m_delegate = nullptr;
    QCLKTaskFormFields *m_fields = nullptr; // the form as last accepted field by field

    QStackedWidget *m_pages = nullptr;
    HtmlView *m_webView = nullptr;
    QLineEdit *m_title = nullptr;
    QLineEdit *m_url = nullptr;
    QToolButton *m_urlButton = nullptr;
    bool m_editing = false;
    bool m_newTask = false;
};

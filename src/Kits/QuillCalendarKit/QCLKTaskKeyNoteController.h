#pragma once

#include "Kits/QuillCalendarKit/QCLKTaskForm.h"
#include "Kits/QuillCalendarKit/QCLKTaskFormFields.h"
#include "Platform/Gui/ItemWindow.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class HtmlView;
class QAction;
class QCheckBox;
class QCLKTaskDocumentProtocol;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QWidget;

// The window of one task. Display mode shows the task's page; edit mode is a form over the
// task's values (QCLKTaskForm), written into the task only at Save, which then disarms the old
// reminders, arms the new ones unless the task is completed, and hands the task to the document
// delegate (saveDocument). Cancel shows the task unchanged. A window closed with unsaved edits
// asks to save, discard or keep editing. A read-only window never edits.
//
// The controller owns its window. It emits windowWillClose when the window closes; whoever owns
// the controller deletes it later (deleteLater), not from that signal.
class QCLKTaskKeyNoteController : public QObject
{
    Q_OBJECT

public:
    explicit QCLKTaskKeyNoteController(bool readOnly);
    ~QCLKTaskKeyNoteController() override;

    QWidget *taskWindow() const;
    bool isReadOnly() const { return m_readOnly; }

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

    // The window's unsaved-edits mark.
    bool isDocumentEdited() const { return m_documentEdited; }
    void setDocumentEdited(bool edited);

    // Shows the task's page again (it was rewritten).
    void reloadWebView();
    HtmlView *taskWebView() const { return m_webView; }

    void setOriginWithStringWithPicture(const QString &origin, const QString &text, const QImage &picture);
    QString originString() const;

    // The category button: its menu (one without a parent becomes the window's), the text it
    // shows, what runs when an item is chosen (while `target` lives) and who is told just before
    // the menu opens.
    void setMenuForLabelButton(QMenu *menu);
    void setTargetForLabelButton(QObject *target) { m_labelMenuButton->setTarget(target); }
    void setActionForLabelButton(std::function<void(QAction *chosen)> action) { m_labelMenuButton->setAction(std::move(action)); }
    void setObserverForLabelButton(std::function<void(QToolButton *button)> observer) { m_labelMenuButton->setObserver(std::move(observer)); }
    void labelDidChange(const QString &name);
    QToolButton *labelButton() const { return m_labelButton; }
    QMenu *labelMenu() const { return m_labelMenuButton->menu(); }

    // The form's values as the widgets hold them, and filling the widgets.
    QCLKTaskFormValues formValues() const;
    void setFormValues(const QCLKTaskFormValues &values);

    // For tests.
    QLineEdit *titleField() const { return m_title; }
    QLineEdit *startField() const { return m_fields->start(); }
    QLineEdit *dueField() const { return m_fields->due(); }
    QSpinBox *durationField() const { return m_fields->duration(); }
    QSpinBox *starsField() const { return m_fields->stars(); }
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
    QToolButton *editButton() const { return m_editButton; }
    QPushButton *saveButton() const { return m_saveButton; }

signals:
    void windowWillClose(QCLKTaskKeyNoteController *controller);
    // The user chose to keep editing when asked about unsaved edits at closing.
    void closeCancelled(QCLKTaskKeyNoteController *controller);

private:
    void buildWindow();
    QWidget *buildForm();
    void loadForm();
    void updateMode();
    void updateTitle();
    void fieldEdited();
    void openUrl();

    const bool m_readOnly;
    QVKCalendarTodoPtr m_task;
    QCLKTaskDocumentProtocol *m_delegate = nullptr;
    QCLKTaskFormFields *m_fields = nullptr; // the form as last accepted field by field

    ItemWindow *m_window = nullptr;
    QLabel *m_originImage = nullptr;
    QLabel *m_originText = nullptr;
    QToolButton *m_labelButton = nullptr;
    QToolButton *m_editButton = nullptr;
    QStackedWidget *m_pages = nullptr;
    HtmlView *m_webView = nullptr;
    QLineEdit *m_title = nullptr;
    QLineEdit *m_url = nullptr;
    QToolButton *m_urlButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    std::optional<ItemMenuButton> m_labelMenuButton;
    bool m_editing = false;
    bool m_documentEdited = false;
};

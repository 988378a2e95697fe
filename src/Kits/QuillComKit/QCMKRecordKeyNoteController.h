#pragma once

#include "Contracts/ContractTypes.h"
#include "Platform/Expected.h"
#include "Platform/Gui/ItemWindow.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QWidget;

// The window of one communication record: its origin line, category button and Edit button,
// then the record's own fields (subject, direction, date, duration for calls, chats and
// meetings, the linked contacts by name, the comment and the files it names). The fields are
// read-only until edit mode; a read-only window never edits.
//
// Save writes the changed fields into the record, stores it through its kind's manager and posts
// "AsynchronousNewRecords"; Cancel shows the record unchanged. A window closed with unsaved
// edits asks to save, discard or keep editing.
//
// The controller owns its window. It emits windowWillClose when the window closes; whoever owns
// the controller deletes it later (deleteLater), not from that signal.
class QCMKRecordKeyNoteController : public QObject
{
    Q_OBJECT

public:
    explicit QCMKRecordKeyNoteController(bool readOnly);
    ~QCMKRecordKeyNoteController() override;

    QWidget *recordWindow() const;
    bool isReadOnly() const { return m_readOnly; }

    void setDisplayedRecord(const QCMKRecordPtr &record);
    QCMKRecordPtr displayedRecord() const { return m_record; }

    // Enters edit mode (nothing for a read-only window, an editable-less record or one already
    // editing).
    void editRecord(QObject *sender);
    bool isEditing() const { return m_editing; }
    // Writes the changed fields, stores the record and leaves edit mode. A store that refuses
    // the record is shown to the user; the window stays in edit mode.
    Status saveRecord();
    // Leaves edit mode showing the record as stored.
    void cancelEditing();

    // The window's unsaved-edits mark.
    bool isEdited() const { return m_edited; }
    void setDocumentEdited(bool edited);

    // Shows the record's values again (edits in progress are dropped).
    void reload();

    void setOriginWithStringWithPicture(const QString &origin, const QString &text, const QImage &picture);
    QString originString() const;

    // The category button: its menu (one without a parent becomes the window's), the text it
    // shows, what runs when an item is chosen (while `target` lives) and who is told just
    // before the menu opens.
    void setMenuForLabelButton(QMenu *menu);
    void setTargetForLabelButton(QObject *target) { m_labelMenuButton->setTarget(target); }
    void setActionForLabelButton(std::function<void(QAction *chosen)> action) { m_labelMenuButton->setAction(std::move(action)); }
    void setObserverForLabelButton(std::function<void(QToolButton *button)> observer) { m_labelMenuButton->setObserver(std::move(observer)); }
    void changeLabelWithValue(const QString &name);
    QToolButton *labelButton() const { return m_labelButton; }
    QMenu *labelMenu() const { return m_labelMenuButton->menu(); }

    // For tests.
    QLineEdit *subjectField() const { return m_subject; }
    QComboBox *directionField() const { return m_direction; }
    QDateTimeEdit *dateField() const { return m_date; }
    QSpinBox *durationField() const { return m_duration; }
    QLabel *contactsField() const { return m_contacts; }
    QPlainTextEdit *commentField() const { return m_comment; }
    QListWidget *filesField() const { return m_files; }
    QToolButton *editButton() const { return m_editButton; }

signals:
    void windowWillClose(QCMKRecordKeyNoteController *controller);
    // The user chose to keep editing when asked about unsaved edits at closing.
    void closeCancelled(QCMKRecordKeyNoteController *controller);

private:
    void buildWindow();
    void loadFields();
    void updateMode();
    void updateTitle();
    void fieldEdited();
    QString dateKey() const;
    bool hasDuration() const;
    void showError(const QString &message);

    const bool m_readOnly;
    QCMKRecordPtr m_record;
    ItemWindow *m_window = nullptr;
    QLabel *m_originImage = nullptr;
    QLabel *m_originText = nullptr;
    QToolButton *m_labelButton = nullptr;
    QToolButton *m_editButton = nullptr;
    QLineEdit *m_subject = nullptr;
    QComboBox *m_direction = nullptr;
    QDateTimeEdit *m_date = nullptr;
    QLabel *m_durationLabel = nullptr;
    QSpinBox *m_duration = nullptr;
    QLabel *m_contacts = nullptr;
    QPlainTextEdit *m_comment = nullptr;
    QListWidget *m_files = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    std::optional<ItemMenuButton> m_labelMenuButton;
    bool m_editing = false;
    bool m_edited = false;
    bool m_loading = false;
};

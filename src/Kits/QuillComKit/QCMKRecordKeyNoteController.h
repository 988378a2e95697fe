#pragma once

#include "Contracts/ContractTypes.h"
#include "Platform/Expected.h"
#include "Kits/QuillToolKit/QTKItemWindowController.h"

#include <QObject>
#include <QString>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QWidget;

// The window of one communication record, titled with its summary as one plain line (the list
// marker never shows): its origin line, category button and Edit button, then the record's own
// fields (subject, direction, date, duration for calls, chats and meetings, the linked contacts
// by name, the comment and the files it names). The fields are read-only until edit mode; a
// read-only window never edits.
//
// Save writes the changed fields into the record, stores it through its kind's manager and posts
// "AsynchronousNewRecords"; Cancel shows the record unchanged. A window closed with unsaved
// edits asks to save, discard or keep editing.
class QCMKRecordKeyNoteController : public QTKItemWindowController
{
    Q_OBJECT

public:
    explicit QCMKRecordKeyNoteController(bool readOnly);
    ~QCMKRecordKeyNoteController() override;

    QWidget *recordWindow() const { return itemWindow(); }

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
    bool isEdited() const { return isDocumentEdited(); }

    // Shows the record's values again (edits in progress are dropped).
    void reload();

    // For tests.
    QLineEdit *subjectField() const { return m_subject; }
    QComboBox *directionField() const { return m_direction; }
    QDateTimeEdit *dateField() const { return m_date; }
    QSpinBox *durationField() const { return m_duration; }
    QLabel *contactsField() const { return m_contacts; }
    QPlainTextEdit *commentField() const { return m_comment; }
    QListWidget *filesField() const { return m_files; }

protected:
    bool isEditingItem() const override { return m_editing; }
    void editItem() override { editRecord(nullptr); }
    bool saveItem() override { return bool(saveRecord()); }
    void revertItem() override { cancelEditing(); }
    bool canEditItem() const override;

private:
    void buildWindow();
    void loadFields();
    void updateMode();
    void updateTitle();
    void fieldEdited();
    QString dateKey() const;
    bool hasDuration() const;
    void showError(const QString &message);

    QCMKRecordPtr m_record;
    QLineEdit *m_subject = nullptr;
    QComboBox *m_direction = nullptr;
    QDateTimeEdit *m_date = nullptr;
    QLabel *m_durationLabel = nullptr;
    QSpinBox *m_duration = nullptr;
    QLabel *m_contacts = nullptr;
    QPlainTextEdit *m_comment = nullptr;
    QListWidget *m_files = nullptr;
    bool m_editing = false;
    bool m_loading = false;
};

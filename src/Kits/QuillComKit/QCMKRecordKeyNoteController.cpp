/*
 * Shows one communication record in a form window and, once editing is switched on, writes the
 * changed fields back. Values go from the record into the widgets through loadFields; what the
 * user types stays in the widgets until saveRecord compares it with the record, sets what differs
 * and hands the record to the manager of its kind. m_editing decides whether the fields take input
 * and whether a save does anything, while m_loading keeps the filling of the fields from counting
 * as an edit. The constructor builds the window, so the other methods can rely on the widgets.
 */
#include "Kits/QuillComKit/QCMKRecordKeyNoteController.h"

#include "Kits/QuillComKit/QCMKKindManager.h"
#include "Kits/QuillComKit/QCMKRecordManager.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Strings.h"
#include "QuillComKit/Classes/QCMKRecord.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString text(const char *key)
{
    return Strings::localized(kQCMKStringsTable, QString::fromUtf8(key));
}

// The files a record names: a document's files, a chat's transcript, a call's recording.
QStringList filesOf(const QCMKRecord &record)
{
    QStringList files;
    for (const QVariant &path : record.valueForProperty(kQCMKDocumentFilePathesProperty).toList())
        files.append(path.toString());
    // These two hold a single path each, and an empty one adds no row. A record with two document
    // paths and a transcript gives three rows, the documents first.
    for (const QString &key : {QString(kQCMKChatLogFilesProperty), QString(kQCMKRepresentedFilePathProperty)}) {
        const QString path = record.valueForProperty(key).toString();
        if (!path.isEmpty())
            files.append(path);
    }
    return files;
}

// The names of the linked contacts that the address book knows, in link order.
QString contactNamesOf(const QCMKRecord &record)
{
    QStringList names;
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    for (const QVariant &id : record.valueForProperty(kQCMKRelatedPeopleProperty).toList()) {
        // The cast gives null for an id the book does not find as well as for an entry that is not
        // a person; both are left out of the names, as are all of them when there is no address
        // book.
        const auto person = book ? std::dynamic_pointer_cast<QCKPerson>(book->recordForUniqueId(id.toString())) : nullptr;
        if (person)
            names.append(person->displayName());
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

QCMKRecordKeyNoteController::QCMKRecordKeyNoteController(bool readOnly) : QTKItemWindowController(readOnly)
{
    buildWindow();
}

QCMKRecordKeyNoteController::~QCMKRecordKeyNoteController() = default;

void QCMKRecordKeyNoteController::buildWindow()
{
    buildFrame({.question = {text("Do you want to save the changes you made to this communication?"),
                             text("Your changes will be lost if you don't save them."), text("Save"), text("Cancel"),
                             text("Don't Save")},
                .objectName = QStringLiteral("QCMKRecordWindow"),
                .categoryToolTip = text("Category"),
                .editText = text("Edit"),
                .editToolTip = text("Edit Communication (Ctrl+E)"),
                .editAccessibleName = text("Edit"),
                .editFallbackIcon = QIcon(),
                .editToggles = true,
                .escapeKeepsEdits = false});
    QWidget *window = itemWindow();
    auto *layout = new QVBoxLayout(window);
    layout->addLayout(originBar({}, {labelButton()}));

    auto *form = new QFormLayout;
    m_subject = new QLineEdit(window);
    m_direction = new QComboBox(window);
    m_direction->addItems({text("Incoming"), text("Outgoing")});
    m_date = new QDateTimeEdit(window);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m_duration = new QSpinBox(window);
    // In seconds, up to 3,600,000 (1000 hours); the spin box clamps a value outside the range when
    // it is set.
    m_duration->setRange(0, 1000 * 3600);
    m_duration->setSuffix(text(" s"));
    m_contacts = new QLabel(window);
    m_contacts->setWordWrap(true);
    // Names come from the address book, so characters such as "<" must show as typed and not be
    // read as markup.
    m_contacts->setTextFormat(Qt::PlainText);
    m_contacts->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_comment = new QPlainTextEdit(window);
    // Tab moves on to the next field instead of being inserted in the comment.
    m_comment->setTabChangesFocus(true);
    m_files = new QListWidget(window);
    m_files->setMaximumHeight(80);
    form->addRow(text("Subject:"), m_subject);
    form->addRow(text("Direction:"), m_direction);
    form->addRow(text("Date:"), m_date);
    form->addRow(text("Duration:"), m_duration);
    // The form makes this label itself when the row is added, so it can be fetched only
    // afterwards. It is kept so that loadFields can hide it along with the spin box.
    m_durationLabel = qobject_cast<QLabel *>(form->labelForField(m_duration));
    form->addRow(text("Contacts:"), m_contacts);
    form->addRow(text("Comment:"), m_comment);
    form->addRow(text("Files:"), m_files);
    layout->addLayout(form, 1);

    // textEdited reports only what the user types, but the other four signals also fire when code
    // sets a value, which is why fieldEdited has to check m_loading.
    connect(m_subject, &QLineEdit::textEdited, this, &QCMKRecordKeyNoteController::fieldEdited);
    connect(m_direction, &QComboBox::currentIndexChanged, this, &QCMKRecordKeyNoteController::fieldEdited);
    connect(m_date, &QDateTimeEdit::dateTimeChanged, this, &QCMKRecordKeyNoteController::fieldEdited);
    connect(m_duration, &QSpinBox::valueChanged, this, &QCMKRecordKeyNoteController::fieldEdited);
    connect(m_comment, &QPlainTextEdit::textChanged, this, &QCMKRecordKeyNoteController::fieldEdited);

    layout->addLayout(saveBar(text("Cancel"), text("Save")));

    window->resize(480, 420);
    updateMode();
}

void QCMKRecordKeyNoteController::setDisplayedRecord(const QCMKRecordPtr &record)
{
    m_record = record;
    loadFields();
    updateTitle();
    updateMode();
}

void QCMKRecordKeyNoteController::editRecord(QObject *)
{
    // Calling this while already editing changes nothing, so values typed so far are kept.
    if (isReadOnly() || !m_record || !m_record->isEditable() || m_editing)
        return;
    m_editing = true;
    updateMode();
    m_subject->setFocus(Qt::OtherFocusReason);
}

// Outside editing this succeeds without doing anything. On a failure the error is shown and
// returned and m_editing stays set, so the typed values remain in the fields for another try.
Status QCMKRecordKeyNoteController::saveRecord()
{
    if (!m_editing || !m_record)
        return Status::success();
    QCMKKindManager *manager = QCMKRecordManager::manager(*m_record);
    if (!manager) {
        const Status refused = Status::failure(Strings::format("no store keeps records of the kind %@", m_record->className()));
        showError(refused.error());
        return refused;
    }

    // Differences are gathered before any is applied, so each comparison, and the choice made by
    // dateKey(), sees the record as it was loaded into the fields.
    QList<std::pair<QString, QVariant>> changes;
    if (m_subject->text() != m_record->valueForProperty(kQCMKSubjectProperty).toString())
        changes.append({kQCMKSubjectProperty, m_subject->text()});
    const qint64 direction = m_direction->currentIndex();
    // Any direction but 0 counts as outgoing, so only the sense is compared: a stored 2 shown as
    // "Outgoing" (index 1) is no change and stays 2.
    if ((direction != 0) != (m_record->valueForProperty(kQCMKDirectionProperty).toLongLong() != 0))
        changes.append({kQCMKDirectionProperty, direction});
    const QDateTime date = m_date->dateTime().toUTC();
    // Compared in whole seconds because the field shows no fractions; a difference of milliseconds
    // alone does not rewrite the date.
    if (date.toSecsSinceEpoch() != m_record->valueForProperty(dateKey()).toDateTime().toSecsSinceEpoch())
        changes.append({dateKey(), date});
    // Kinds without a duration have the spin box hidden, and its value must not be added to them.
    if (hasDuration() && m_duration->value() != m_record->valueForProperty(kQCMKDurationProperty).toLongLong())
        changes.append({kQCMKDurationProperty, qint64(m_duration->value())});
    if (m_comment->toPlainText() != m_record->valueForProperty(kQCMKCommentProperty).toString())
        changes.append({kQCMKCommentProperty, m_comment->toPlainText()});

    if (!changes.isEmpty()) {
        // When no transaction could be begun the values are still set one by one; only a
        // transaction begun here is ended here, on the failing path too.
        const bool transaction = bool(m_record->beginTransaction());
        for (const auto &[key, value] : changes) {
            if (const Status set = m_record->setValueForProperty(value, key); !set) {
                if (transaction)
                    m_record->endTransaction();
                showError(set.error());
                return set;
            }
        }
        if (transaction)
            m_record->endTransaction();
    }
    // Reached even without changes: the record is then stored as it stands.
    if (const Status stored = manager->storeRecord(m_record); !stored) {
        showError(stored.error());
        return stored;
    }
    NotificationCenter::defaultCenter()->postNotification(QStringLiteral("AsynchronousNewRecords"), manager);
    // Editing ends only once the record is stored. The fields are then filled again from the
    // record, and the title too, as its summary may have changed.
    m_editing = false;
    setDocumentEdited(false);
    loadFields();
    updateTitle();
    updateMode();
    return Status::success();
}

void QCMKRecordKeyNoteController::cancelEditing()
{
    if (!m_editing)
        return;
    m_editing = false;
    setDocumentEdited(false);
    // The edits were only in the widgets, so filling these from the record is enough to drop them.
    loadFields();
    updateMode();
}

void QCMKRecordKeyNoteController::reload()
{
    loadFields();
    updateTitle();
}

// Fills every field from the record, or empties them when there is none. m_loading is set
// throughout, since setting the widgets fires the signals connected to fieldEdited.
void QCMKRecordKeyNoteController::loadFields()
{
    m_loading = true;
    const bool present = bool(m_record);
    m_subject->setText(present ? m_record->valueForProperty(kQCMKSubjectProperty).toString() : QString());
    m_direction->setCurrentIndex(present && m_record->valueForProperty(kQCMKDirectionProperty).toLongLong() != 0 ? 1 : 0);
    // Shown in local time; saveRecord turns it back into UTC.
    m_date->setDateTime(present ? m_record->valueForProperty(dateKey()).toDateTime().toLocalTime() : QDateTime());
    m_duration->setValue(present ? int(m_record->valueForProperty(kQCMKDurationProperty).toLongLong()) : 0);
    m_duration->setVisible(hasDuration());
    if (m_durationLabel)
        m_durationLabel->setVisible(hasDuration());
    m_contacts->setText(present ? contactNamesOf(*m_record) : QString());
    m_comment->setPlainText(present ? m_record->valueForProperty(kQCMKCommentProperty).toString() : QString());
    m_files->clear();
    if (present)
        m_files->addItems(filesOf(*m_record));
    m_loading = false;
}

void QCMKRecordKeyNoteController::updateMode()
{
    const bool editable = m_editing;
    updateEditButtons();
    m_subject->setReadOnly(!editable);
    // A combo box has no read-only state, so it is disabled, while the other fields stay readable
    // and their text can be selected.
    m_direction->setEnabled(editable);
    m_date->setReadOnly(!editable);
    m_duration->setReadOnly(!editable);
    m_comment->setReadOnly(!editable);
}

bool QCMKRecordKeyNoteController::canEditItem() const
{
    return m_record && m_record->isEditable();
}

void QCMKRecordKeyNoteController::updateTitle()
{
    // A record without a summary, or no record, gets the general title.
    QString title = m_record ? m_record->plainSummary() : QString();
    if (title.isEmpty())
        title = text("Communication");
    setWindowTitleText(title);
}

void QCMKRecordKeyNoteController::fieldEdited()
{
    // Marks the window as edited only for changes made during editing, not for those loadFields
    // makes.
    if (!m_loading && m_editing)
        setDocumentEdited(true);
}

// Documents show their sending or reception date as their main date.
QString QCMKRecordKeyNoteController::dateKey() const
{
    if (m_record && m_record->isKindOfClass(u"QCMKDocument")) {
        // Taken from the record, not from the combo box, so choosing another direction while
        // editing does not switch which date the field stands for.
        const bool outgoing = m_record->valueForProperty(kQCMKDirectionProperty).toLongLong() != 0;
        const QString key = outgoing ? QString(kQCMKDocumentSendingDateProperty) : QString(kQCMKDocumentReceptionDateProperty);
        // An outgoing document with a sending date uses that one; without it, the main date is
        // both shown and written by a save.
        if (m_record->valueForProperty(key).isValid())
            return key;
    }
    return kQCMKDateProperty;
}

bool QCMKRecordKeyNoteController::hasDuration() const
{
    // Decides both whether the duration is shown and whether a save may write it.
    return m_record && (m_record->isKindOfClass(u"QCMKCall") || m_record->isKindOfClass(u"QCMKChat")
                        || m_record->isKindOfClass(u"QCMKMeeting"));
}

void QCMKRecordKeyNoteController::showError(const QString &message)
{
    tellProblem(text("The communication cannot be saved."), message);
}

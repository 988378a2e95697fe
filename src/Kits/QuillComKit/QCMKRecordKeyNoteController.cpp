#include "Kits/QuillComKit/QCMKRecordKeyNoteController.h"

#include "Kits/QuillComKit/QCMKKindManager.h"
#include "Kits/QuillComKit/QCMKRecordManager.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/ItemWindow.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Strings.h"
#include "QuillComKit/Classes/QCMKRecord.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString text(const char *key)
{
    return Strings::localized(kQCMKStringsTable, QString::fromUtf8(key));
}

// The buttons carry their text, so an icon the theme lacks is simply left out.
QIcon themeIcon(const QString &name)
{
    return QIcon::fromTheme(name);
}

// The files a record names: a document's files, a chat's transcript, a call's recording.
QStringList filesOf(const QCMKRecord &record)
{
    QStringList files;
    for (const QVariant &path : record.valueForProperty(kQCMKDocumentFilePathesProperty).toList())
        files.append(path.toString());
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
        const auto person = book ? std::dynamic_pointer_cast<QCKPerson>(book->recordForUniqueId(id.toString())) : nullptr;
        if (person)
            names.append(person->displayName());
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

QCMKRecordKeyNoteController::QCMKRecordKeyNoteController(bool readOnly) : m_readOnly(readOnly)
{
    buildWindow();
}

QCMKRecordKeyNoteController::~QCMKRecordKeyNoteController()
{
    delete m_window;
}

QWidget *QCMKRecordKeyNoteController::recordWindow() const
{
    return m_window;
}

void QCMKRecordKeyNoteController::buildWindow()
{
    ItemWindow::Question question{text("Do you want to save the changes you made to this communication?"),
                                  text("Your changes will be lost if you don't save them."), text("Save"),
                                  text("Cancel"), text("Don't Save")};
    ItemWindow::Hooks hooks;
    hooks.isEdited = [this] { return isEdited(); };
    hooks.closingUnedited = [this] { cancelEditing(); };
    hooks.save = [this] { return bool(saveRecord()); };
    hooks.discard = [this] { cancelEditing(); };
    hooks.keepOpen = [this] { emit closeCancelled(this); };
    hooks.willClose = [this] { emit windowWillClose(this); };
    m_window = new ItemWindow(std::move(question), std::move(hooks));
    m_window->setObjectName(QStringLiteral("QCMKRecordWindow"));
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
    m_editButton->setIcon(themeIcon(QStringLiteral("document-edit")));
    m_editButton->setText(text("Edit"));
    m_editButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_editButton->setToolTip(text("Edit Communication (Ctrl+E)"));
    m_editButton->setAccessibleName(text("Edit"));
    m_editButton->setCheckable(true);
    m_editButton->setFocusPolicy(Qt::StrongFocus);
    connect(m_editButton, &QToolButton::clicked, this, [this] {
        if (m_editing)
            (void)saveRecord();
        else
            editRecord(nullptr);
        updateMode();
    });
    bar->addWidget(m_originImage);
    bar->addWidget(m_originText);
    bar->addStretch(1);
    bar->addWidget(m_labelButton);
    bar->addWidget(m_editButton);
    layout->addLayout(bar);

    auto *form = new QFormLayout;
    m_subject = new QLineEdit(m_window);
    m_direction = new QComboBox(m_window);
    m_direction->addItems({text("Incoming"), text("Outgoing")});
    m_date = new QDateTimeEdit(m_window);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m_duration = new QSpinBox(m_window);
    m_duration->setRange(0, 1000 * 3600);
    m_duration->setSuffix(text(" s"));
    m_contacts = new QLabel(m_window);
    m_contacts->setWordWrap(true);
    m_contacts->setTextFormat(Qt::PlainText);
    m_contacts->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_comment = new QPlainTextEdit(m_window);
    m_comment->setTabChangesFocus(true);
    m_files = new QListWidget(m_window);
    m_files->setMaximumHeight(80);
    form->addRow(text("Subject:"), m_subject);
    form->addRow(text("Direction:"), m_direction);
    form->addRow(text("Date:"), m_date);
    form->addRow(text("Duration:"), m_duration);
    m_durationLabel = qobject_cast<QLabel *>(form->labelForField(m_duration));
    form->addRow(text("Contacts:"), m_contacts);
    form->addRow(text("Comment:"), m_comment);
    form->addRow(text("Files:"), m_files);
    layout->addLayout(form, 1);

    connect(m_subject, &QLineEdit::textEdited, this, &QCMKRecordKeyNoteController::fieldEdited);
    connect(m_direction, &QComboBox::currentIndexChanged, this, &QCMKRecordKeyNoteController::fieldEdited);
    connect(m_date, &QDateTimeEdit::dateTimeChanged, this, &QCMKRecordKeyNoteController::fieldEdited);
    connect(m_duration, &QSpinBox::valueChanged, this, &QCMKRecordKeyNoteController::fieldEdited);
    connect(m_comment, &QPlainTextEdit::textChanged, this, &QCMKRecordKeyNoteController::fieldEdited);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelButton = new QPushButton(text("Cancel"), m_window);
    m_saveButton = new QPushButton(themeIcon(QStringLiteral("document-save")), text("Save"), m_window);
    m_saveButton->setDefault(true);
    connect(m_cancelButton, &QPushButton::clicked, this, &QCMKRecordKeyNoteController::cancelEditing);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { (void)saveRecord(); });
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_saveButton);
    layout->addLayout(buttons);

    m_window->addEditingShortcuts([this] { editRecord(nullptr); },
                                  [this] {
                                      if (m_editing)
                                          (void)saveRecord();
                                  },
                                  [this] { cancelEditing(); });

    m_editButton->setVisible(!m_readOnly);
    m_window->resize(480, 420);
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
    if (m_readOnly || !m_record || !m_record->isEditable() || m_editing)
        return;
    m_editing = true;
    updateMode();
    m_subject->setFocus(Qt::OtherFocusReason);
}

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

    QList<std::pair<QString, QVariant>> changes;
    if (m_subject->text() != m_record->valueForProperty(kQCMKSubjectProperty).toString())
        changes.append({kQCMKSubjectProperty, m_subject->text()});
    const qint64 direction = m_direction->currentIndex();
    if ((direction != 0) != (m_record->valueForProperty(kQCMKDirectionProperty).toLongLong() != 0))
        changes.append({kQCMKDirectionProperty, direction});
    const QDateTime date = m_date->dateTime().toUTC();
    if (date.toSecsSinceEpoch() != m_record->valueForProperty(dateKey()).toDateTime().toSecsSinceEpoch())
        changes.append({dateKey(), date});
    if (hasDuration() && m_duration->value() != m_record->valueForProperty(kQCMKDurationProperty).toLongLong())
        changes.append({kQCMKDurationProperty, qint64(m_duration->value())});
    if (m_comment->toPlainText() != m_record->valueForProperty(kQCMKCommentProperty).toString())
        changes.append({kQCMKCommentProperty, m_comment->toPlainText()});

    if (!changes.isEmpty()) {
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
    if (const Status stored = manager->storeRecord(m_record); !stored) {
        showError(stored.error());
        return stored;
    }
    NotificationCenter::defaultCenter()->postNotification(QStringLiteral("AsynchronousNewRecords"), manager);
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
    loadFields();
    updateMode();
}

void QCMKRecordKeyNoteController::setDocumentEdited(bool edited)
{
    m_edited = edited;
    m_window->setWindowModified(edited);
}

void QCMKRecordKeyNoteController::reload()
{
    loadFields();
    updateTitle();
}

void QCMKRecordKeyNoteController::setOriginWithStringWithPicture(const QString &, const QString &text, const QImage &picture)
{
    m_originText->setText(text);
    ItemWindow::showOriginPicture(m_originImage, picture);
}

QString QCMKRecordKeyNoteController::originString() const
{
    return m_originText->text();
}

void QCMKRecordKeyNoteController::setMenuForLabelButton(QMenu *menu)
{
    m_labelMenuButton->setMenu(menu);
}

void QCMKRecordKeyNoteController::changeLabelWithValue(const QString &name)
{
    m_labelButton->setText(name);
}

void QCMKRecordKeyNoteController::loadFields()
{
    m_loading = true;
    const bool present = bool(m_record);
    m_subject->setText(present ? m_record->valueForProperty(kQCMKSubjectProperty).toString() : QString());
    m_direction->setCurrentIndex(present && m_record->valueForProperty(kQCMKDirectionProperty).toLongLong() != 0 ? 1 : 0);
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
    m_editButton->setChecked(m_editing);
    m_editButton->setEnabled(m_record && m_record->isEditable());
    m_subject->setReadOnly(!editable);
    m_direction->setEnabled(editable);
    m_date->setReadOnly(!editable);
    m_duration->setReadOnly(!editable);
    m_comment->setReadOnly(!editable);
    m_saveButton->setVisible(m_editing);
    m_cancelButton->setVisible(m_editing);
}

void QCMKRecordKeyNoteController::updateTitle()
{
    QString title = m_record ? m_record->valueForProperty(kQCMKSummaryProperty).toString() : QString();
    if (title.isEmpty())
        title = text("Communication");
    m_window->setWindowTitle(title + QStringLiteral("[*]"));
}

void QCMKRecordKeyNoteController::fieldEdited()
{
    if (!m_loading && m_editing)
        setDocumentEdited(true);
}

// Documents show their sending or reception date as their main date.
QString QCMKRecordKeyNoteController::dateKey() const
{
    if (m_record && m_record->isKindOfClass(u"QCMKDocument")) {
        const bool outgoing = m_record->valueForProperty(kQCMKDirectionProperty).toLongLong() != 0;
        const QString key = outgoing ? QString(kQCMKDocumentSendingDateProperty) : QString(kQCMKDocumentReceptionDateProperty);
        if (m_record->valueForProperty(key).isValid())
            return key;
    }
    return kQCMKDateProperty;
}

bool QCMKRecordKeyNoteController::hasDuration() const
{
    return m_record && (m_record->isKindOfClass(u"QCMKCall") || m_record->isKindOfClass(u"QCMKChat")
                        || m_record->isKindOfClass(u"QCMKMeeting"));
}

void QCMKRecordKeyNoteController::showError(const QString &message)
{
    Alert alert;
    alert.title = text("The communication cannot be saved.");
    alert.message = message;
    alert.begin(m_window);
}

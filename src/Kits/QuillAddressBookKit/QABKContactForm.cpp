/*
 * Edits one contact in a scrolling form of picture, single-line fields, company box, multi-value
 * lists and note. loadFromContact fills the widgets and remembers the loaded texts, company state
 * and note; saveToContact compares the widgets with these to find what was edited. The widgets'
 * change signals lead to changed, which marks the form edited and tells the owner, except while a
 * contact is being loaded. New pictures pass through the shared image picker, which gets this form
 * as its delegate.
 */
#include "Kits/QuillAddressBookKit/QABKContactForm.h"

#include "Kits/QuillAddressBookKit/QABKContactMultiAddress.h"
#include "Kits/QuillAddressBookKit/QABKContactMultiPhone.h"
#include "Kits/QuillAddressBookKit/QABKContactWeb.h"
#include "Kits/QuillAddressBookKit/QABKImagePickerController.h"
#include "Kits/QuillAddressBookKit/QABKLabels.h"
#include "Kits/QuillAddressBookKit/QABKText.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillContactKit/QCKVCardFormat.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Strings.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Points at the property's global string instead of copying it. The constructor compares these
// addresses to find the rows below which it adds extra ones.
struct FieldName
{
    const QString *property;
    const char *title;
};

// The order here is the order of the rows in the form and of textProperties. The birthday is left
// out, since it is a date and needs its own conversion; the constructor adds its row.
const QList<FieldName> &textFields()
{
    static const QList<FieldName> fields = {
        {&kABTitleProperty, "Title"},
        {&kABFirstNameProperty, "First"},
        {&kABMiddleNameProperty, "Middle"},
        {&kABLastNameProperty, "Last"},
        {&kABSuffixProperty, "Suffix"},
        {&kABNicknameProperty, "Nickname"},
        {&kABMaidenNameProperty, "Maiden Name"},
        {&kABFirstNamePhoneticProperty, "Phonetic First"},
        {&kABMiddleNamePhoneticProperty, "Phonetic Middle"},
        {&kABLastNamePhoneticProperty, "Phonetic Last"},
        {&kABOrganizationProperty, "Organization"},
        {&kABDepartmentProperty, "Department"},
        {&kQCKUnitTwoProperty, "Second Unit"},
        {&kQCKUnitThreeProperty, "Third Unit"},
        {&kABJobTitleProperty, "Job Title"},
        {&kABHomePageProperty, "Home Page"},
        {&kQCKHomepageWorkProperty, "Work Home Page"},
        // What a company card keeps besides (the enterprise group editor edits them too).
        {&kQCKCategoryProperty, "Company Category"},
        {&kQCKIndustryProperty, "Industry"},
        {&kQCKDivisionProperty, "Division"},
        {&kQCKEmployeesProperty, "Employees"},
        {&kQCKStockProperty, "Stock Symbol"},
        {&kQCKTerritoryProperty, "Territory"},
        {&kQCKRegionProperty, "Region"},
        {&kQCKSicProperty, "SIC"},
        {&kQCKAPEProperty, "APE"},
        {&kQCKBankNumberProperty, "Bank Account"},
        {&kQCKVATNumberProperty, "VAT Number"},
        {&kQCKCustomerNumberProperty, "Customer Number"},
    };
    return fields;
}

QPixmap pictureOf(const QByteArray &data)
{
    QPixmap pixmap;
    // Missing data and data that cannot be read as a picture both give the placeholder.
    if (data.isEmpty() || !pixmap.loadFromData(data))
        pixmap = QPixmap(QStringLiteral(":/QuillAddressBookKit/NoPicture.png"));
    // The picture keeps its proportions inside the 68 pixel label: 640 by 320 becomes 64 by 32.
    return pixmap.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// Creates the widgets from top to bottom as they are shown. Line edits are entered in m_fields and
// list editors in m_lists; loading, saving and the lookups by property work through these two, so
// a widget missing from them would be neither filled nor saved.
QABKContactForm::QABKContactForm(QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);

    // The picture, with its buttons; a picture file dropped on it opens the picker.
    auto *pictureLine = new QHBoxLayout;
    m_pictureView = new QLabel(content);
    m_pictureView->setFixedSize(68, 68);
    m_pictureView->setAlignment(Qt::AlignCenter);
    m_pictureView->setFrameShape(QFrame::StyledPanel);
    m_pictureView->setAcceptDrops(true);
    // A plain label does nothing with drops, so its drag and drop events are taken in eventFilter.
    m_pictureView->installEventFilter(this);
    m_pictureView->setToolTip(QABKLabels::text("Drop a picture here"));
    pictureLine->addWidget(m_pictureView);
    m_choosePicture = new QToolButton(content);
    m_choosePicture->setText(QABKLabels::text("Choose Picture…"));
    m_choosePicture->setFocusPolicy(Qt::StrongFocus);
    connect(m_choosePicture, &QToolButton::clicked, this, &QABKContactForm::choosePicture);
    m_removePicture = new QToolButton(content);
    m_removePicture->setText(QABKLabels::text("Remove Picture"));
    m_removePicture->setFocusPolicy(Qt::StrongFocus);
    connect(m_removePicture, &QToolButton::clicked, this, &QABKContactForm::removePicture);
    pictureLine->addWidget(m_choosePicture, 0, Qt::AlignTop);
    pictureLine->addWidget(m_removePicture, 0, Qt::AlignTop);
    pictureLine->addStretch(1);
    layout->addLayout(pictureLine);

    auto *form = new QFormLayout;
    const auto addField = [&](const QString &property, const char *title) {
        auto *field = new QLineEdit(content);
        field->setAccessibleName(QABKLabels::text(title));
        // textEdited is emitted for typing and not for setText. The check box and the note below
        // use signals that also follow changes made by code, which is why changed needs m_loading.
        connect(field, &QLineEdit::textEdited, this, &QABKContactForm::changed);
        form->addRow(QABKLabels::text(title), field);
        m_fields.insert(property, field);
    };
    for (const FieldName &name : textFields()) {
        addField(*name.property, name.title);
        // Addresses are compared, not texts: the company box goes right below the phonetic last
        // name, and the birthday right below the work home page.
        if (name.property == &kABLastNamePhoneticProperty) {
            m_company = new QCheckBox(QABKLabels::text("Company"), content);
            m_company->setToolTip(QABKLabels::text("The card stands for a company"));
            connect(m_company, &QCheckBox::toggled, this, &QABKContactForm::changed);
            form->addRow(QString(), m_company);
        } else if (name.property == &kQCKHomepageWorkProperty) {
            // The birthday goes into m_fields like the other fields; loading and saving recognise
            // it by its key.
            addField(kABBirthdayProperty, "Birthday");
            m_fields.value(kABBirthdayProperty)->setPlaceholderText(QABKLabels::text("YYYY-MM-DD or --MM-DD"));
        }
    }
    layout->addLayout(form);

    const auto addList = [&](QABKContactMultiValueEditor *editor) {
        connect(editor, &QABKContactMultiValueEditor::edited, this, &QABKContactForm::changed);
        layout->addWidget(editor);
        m_lists.append(editor);
    };
    addList(new QABKContactMultiPhone(content));
    addList(new QABKContactMultiValueEditor(kABEmailProperty, QABKLabels::Kind::Email, QABKLabels::text("Email Addresses"), content));
    addList(new QABKContactMultiAddress(content));
    for (const QCKVCard::InstantService &service : QCKVCard::instantServices())
        addList(new QABKContactMultiValueEditor(*service.property, QABKLabels::Kind::Instant,
                                                QCKLocalizedPropertyOrLabel(*service.property), content));
    addList(new QABKContactWeb(content));
    addList(new QABKContactMultiValueEditor(kABOtherDatesProperty, QABKLabels::Kind::Date, QABKLabels::text("Dates"), content));
    addList(new QABKContactMultiValueEditor(kABRelatedNamesProperty, QABKLabels::Kind::RelatedName,
                                            QABKLabels::text("Related Names"), content));

    auto *noteTitle = new QLabel(QABKLabels::text("Note"), content);
    layout->addWidget(noteTitle);
    m_note = new QPlainTextEdit(content);
    // Tab moves on to the next widget instead of typing a tab into the note.
    m_note->setTabChangesFocus(true);
    m_note->setAccessibleName(noteTitle->text());
    m_note->setMinimumHeight(80);
    connect(m_note, &QPlainTextEdit::textChanged, this, &QABKContactForm::changed);
    layout->addWidget(m_note);
    layout->addStretch(1);
    setWidget(content);
    // Without a picture yet, this shows the placeholder and disables the remove button.
    showPicture();
}

QABKContactForm::~QABKContactForm()
{
    // The picker is shared and can outlive this form. It is closed if it still works for this
    // form, or it would be left with a deleted delegate; a picker opened by another form stays
    // open.
    QABKImagePickerController *picker = QABKImagePickerController::sharedInstance();
    if (picker->delegate() == this)
        picker->closePicker();
}

QList<QString> QABKContactForm::textProperties()
{
    // Built from the table alone, so the birthday, which has a field but no entry there, is not
    // among them.
    QList<QString> properties;
    for (const FieldName &name : textFields())
        properties.append(*name.property);
    return properties;
}

QList<QString> QABKContactForm::listProperties()
{
    // This list is written out apart from m_lists, so an editor added in the constructor has to be
    // named here too.
    QList<QString> properties = {kABPhoneProperty, kABEmailProperty, kABAddressProperty};
    for (const QCKVCard::InstantService &service : QCKVCard::instantServices())
        properties.append(*service.property);
    properties.append({kABURLsProperty, kABOtherDatesProperty, kABRelatedNamesProperty});
    return properties;
}

void QABKContactForm::loadFromContact(const QCKPerson &person)
{
    // Setting the check box and the note emits their change signals. While this is true changed
    // ignores them, so a contact just loaded does not count as edited.
    m_loading = true;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        const QVariant value = person.valueForProperty(it.key());
        QString text;
        // The birthday is stored as a date and shown as text; a missing one must give an empty
        // field, not the text of an invalid date.
        if (it.key() == kABBirthdayProperty)
            text = value.isValid() ? QCKVCard::textForDate(value.toDateTime()) : QString();
        else
            text = value.toString();
        it.value()->setText(text);
        // setText leaves the cursor at the end; at the start, a long value shows its beginning.
        it.value()->setCursorPosition(0);
        // Read back from the field, because saveToContact compares with the field's text: a change
        // made by the field itself, such as a cut at its maximum length, is then not taken for an
        // edit.
        m_loadedTexts.insert(it.key(), it.value()->text());
    }
    m_loadedCompany = person.isCompany();
    m_company->setChecked(m_loadedCompany);
    for (QABKContactMultiValueEditor *editor : std::as_const(m_lists))
        editor->loadFromContact(person);
    m_loadedNote = person.valueForProperty(kABNoteProperty).toString();
    m_note->setPlainText(m_loadedNote);
    m_picture = person.imageData();
    m_pictureChanged = false;
    showPicture();
    m_loading = false;
    m_edited = false;
}

// The loaded values and the edited mark are left as they are by a save; loadFromContact is what
// sets them anew.
Status QABKContactForm::saveToContact(QCKPerson &person) const
{
    // Everything is read first, so that a value that cannot be read changes nothing.
    QHash<QString, QVariant> texts; // invalid: remove
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        // An untouched field is skipped before its text is cleaned or parsed, so a stored value
        // that would not survive the way through text stays exactly as it is.
        if (it.value()->text() == m_loadedTexts.value(it.key()))
            continue;
        const QString text = QABKText::oneLine(it.value()->text());
        // A field whose cleaned text is empty removes its property instead of storing an empty
        // string.
        if (text.isEmpty()) {
            texts.insert(it.key(), QVariant());
        } else if (it.key() == kABBirthdayProperty) {
            const std::optional<QDateTime> date = QCKVCard::dateFromText(text);
            if (!date)
                return Status::failure(Strings::format(
                    QABKLabels::text("The date “%@” cannot be read: write it as 1980-03-22, or as --03-22 without a year."), text));
            texts.insert(it.key(), *date);
        } else {
            texts.insert(it.key(), text);
        }
    }
    for (QABKContactMultiValueEditor *editor : m_lists) {
        // This pass only checks: the value is dropped, and the editors write their lists in the
        // last loop.
        const Expected<QCKMultiValue> list = editor->editedMultiValue();
        if (!list)
            return Status::failure(list.error());
    }

    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        // An edited text can equal the stored value again once it is cleaned; it is then not
        // written a second time.
        if (!it.value().isValid())
            person.removeValueForProperty(it.key());
        else if (person.valueForProperty(it.key()) != it.value())
            person.setValueForProperty(it.value(), it.key());
    }
    if (m_company->isChecked() != m_loadedCompany) {
        // Only the bits under kABShowAsMask are replaced, so the person's other flags survive a
        // change between person and company.
        const qint64 flags = person.valueForProperty(kABPersonFlags).toLongLong();
        person.setValueForProperty((flags & ~kABShowAsMask) | (m_company->isChecked() ? kABShowAsCompany : kABShowAsPerson),
                                   kABPersonFlags);
    }
    if (m_note->toPlainText() != m_loadedNote) {
        // The untrimmed text decided whether the note was edited, but the trimmed one is stored; a
        // note of nothing but blanks is removed.
        const QString note = m_note->toPlainText().trimmed();
        if (note.isEmpty())
            person.removeValueForProperty(kABNoteProperty);
        else
            person.setValueForProperty(note, kABNoteProperty);
    }
    // After removePicture the data is empty, and it is passed on as well, since the flag and not
    // the data tells that there was a change.
    if (m_pictureChanged)
        person.setImageData(m_picture);
    for (QABKContactMultiValueEditor *editor : m_lists) {
        const Status saved = editor->saveToContact(person);
        if (!saved)
            return saved;
    }
    return Status::success();
}

void QABKContactForm::setCroppedImage(const QImage &image)
{
    // m_picture holds encoded bytes, whether they come from the person or from here, so the image
    // is encoded before it is kept.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A null image or a failed encoding leaves the picture and the edited mark as they were.
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return;
    m_picture = png;
    m_pictureChanged = true;
    showPicture();
    changed();
}

void QABKContactForm::choosePicture()
{
    // The picker starts from the picture now in the form, saved or not; without one it gets a null
    // image.
    QImage original;
    if (!m_picture.isEmpty())
        original.loadFromData(m_picture);
    QABKImagePickerController::sharedInstance()->displayWithOriginalImageDelegate(original, this);
}

void QABKContactForm::choosePictureFromFile(const QString &path)
{
    const Expected<QImage> image = QABKImagePickerController::imageFromFile(path);
    // A file that gives no image is told over the form's window with the reason, and the picker is
    // not opened.
    if (!image) {
        Alert alert;
        alert.title = QABKLabels::text("This picture cannot be used.");
        alert.message = image.error();
        alert.begin(window());
        return;
    }
    QABKImagePickerController::sharedInstance()->displayWithOriginalImageDelegate(image.value(), this);
}

void QABKContactForm::removePicture()
{
    // Removing nothing must not mark the form edited.
    if (m_picture.isEmpty())
        return;
    m_picture.clear();
    m_pictureChanged = true;
    showPicture();
    changed();
}

void QABKContactForm::showPicture()
{
    // Called after each change of m_picture, so that the preview and the remove button stay in
    // step with it.
    m_pictureView->setPixmap(pictureOf(m_picture));
    m_removePicture->setEnabled(!m_picture.isEmpty());
}

QLineEdit *QABKContactForm::fieldForProperty(const QString &property) const
{
    // Null for a property without a line edit, such as the note or a list.
    return m_fields.value(property);
}

QABKContactMultiValueEditor *QABKContactForm::editorForProperty(const QString &property) const
{
    for (QABKContactMultiValueEditor *editor : m_lists) {
        if (editor->property() == property)
            return editor;
    }
    return nullptr;
}

QLineEdit *QABKContactForm::firstField() const
{
    // The first name, although the title's field stands above it.
    return m_fields.value(kABFirstNameProperty);
}

void QABKContactForm::changed()
{
    if (m_loading)
        return;
    // Set before the signal, so that a slot which looks at the form already finds it edited.
    m_edited = true;
    emit edited();
}

bool QABKContactForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pictureView) {
        if (event->type() == QEvent::DragEnter) {
            auto *drag = static_cast<QDragEnterEvent *>(event);
            // A drag with neither URLs nor an image is consumed without being accepted, so it
            // cannot be dropped here.
            if (drag->mimeData()->hasUrls() || drag->mimeData()->hasImage())
                drag->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            const QMimeData *data = drop->mimeData();
            // A drag may carry both an image and URLs. The image goes first, since it can be
            // handed to the picker without reading a file.
            if (data->hasImage()) {
                QABKImagePickerController::sharedInstance()->displayWithOriginalImageDelegate(
                    qvariant_cast<QImage>(data->imageData()), this);
            } else if (data->hasUrls() && data->urls().constFirst().isLocalFile()) {
                // Only the first URL counts: with three files dropped, the other two are ignored.
                choosePictureFromFile(data->urls().constFirst().toLocalFile());
            }
            drop->acceptProposedAction();
            return true;
        }
    }
    // QScrollArea watches its content widget through this same filter, so everything not handled
    // above must reach it, or it would miss the content's changes of size.
    return QScrollArea::eventFilter(watched, event);
}

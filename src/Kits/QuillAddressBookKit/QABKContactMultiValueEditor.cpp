/*
 * Shows one multi-value list of a contact as editable rows and turns the rows back into a list.
 * Loading keeps a copy of the list in m_loaded and builds one Row per entry, each remembering the
 * texts it first showed. Saving goes from saveToContact through editedMultiValue, which applies
 * the rows to a copy of m_loaded, reading each row through valueOfRow and labelOfRow. Edits in the
 * widgets end in changed(), which is muted by m_loading while a list is being shown.
 */
#include "Kits/QuillAddressBookKit/QABKContactMultiValueEditor.h"

#include "Kits/QuillAddressBookKit/QABKText.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillContactKit/QCKVCardFormat.h"
#include "Platform/Strings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

// One entry's widgets together with what they were loaded with, so that an untouched entry can be
// told from an edited one. The widgets are children of the editor and are not owned by the Row:
// whoever drops a Row must delete them too.
struct QABKContactMultiValueEditor::Row
{
    QString identifier; // empty for a new row
    // The label as stored, while loadedLabelText is the localized text the box showed for it.
    QString loadedLabel;
    QString loadedLabelText;
    // Read back from the fields after they were filled, in the order of fields, so the comparison
    // is between what was shown and what is shown now.
    QStringList loadedTexts;
    // Returned as it is for an untouched entry, and the starting map of an edited address.
    QVariant loadedValue;
    QComboBox *label = nullptr;
    // One field for most kinds; for an address one per key of addressKeys(), the last being the
    // line edit inside the country box.
    QList<QLineEdit *> fields;
    QComboBox *country = nullptr; // addresses only
    // The widget placed in the grid: a box around the address fields, or else the single line edit
    // itself. Deleting it therefore deletes the fields as well.
    QWidget *value = nullptr;
    QRadioButton *primary = nullptr;
    QToolButton *remove = nullptr;

    QStringList texts() const
    {
        QStringList list;
        for (QLineEdit *field : fields)
            list.append(field->text());
        return list;
    }
};

namespace {

// The index of the country key in addressKeys(); the two must change together.
constexpr int CountryPart = 6;

QString placeholderForKey(const QString &key)
{
    static const QHash<QString, const char *> names = {
        {kABAddressStreetKey, "Street"},         {kQCKAddressExtensionKey, "Extended address"},
        {kQCKAddressPostalBoxKey, "PO Box"},     {kABAddressCityKey, "City"},
        {kABAddressStateKey, "State"},           {kABAddressZIPKey, "ZIP"},
        {kABAddressCountryKey, "Country"},
    };
    return QABKLabels::text(names.value(key));
}

QString placeholderForKind(QABKLabels::Kind kind)
{
    switch (kind) {
    case QABKLabels::Kind::Phone:
        return QABKLabels::text("Phone");
    case QABKLabels::Kind::Email:
        return QABKLabels::text("Email");
    case QABKLabels::Kind::Instant:
        return QABKLabels::text("Account");
    case QABKLabels::Kind::Url:
        return QABKLabels::text("Web address");
    case QABKLabels::Kind::Date:
        return QABKLabels::text("YYYY-MM-DD or --MM-DD");
    case QABKLabels::Kind::RelatedName:
        return QABKLabels::text("Name");
    // Address fields are named one by one through placeholderForKey instead.
    case QABKLabels::Kind::Address:
        break;
    }
    return {};
}

} // namespace

QABKContactMultiValueEditor::QABKContactMultiValueEditor(const QString &property, QABKLabels::Kind kind,
                                                         const QString &title, QWidget *parent)
    : QWidget(parent), m_property(property), m_kind(kind)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QLabel(title, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    m_grid = new QGridLayout;
    m_grid->setColumnStretch(1, 1);
    layout->addLayout(m_grid);
    m_primaryGroup = new QButtonGroup(this);
    // Checking one row's button unchecks the previous one, so at most one row is primary.
    m_primaryGroup->setExclusive(true);

    m_addButton = new QToolButton(this);
    m_addButton->setIcon(QABKLabels::icon(QStringLiteral("list-add")));
    m_addButton->setToolTip(Strings::format(QABKLabels::text("Add to %@"), title));
    m_addButton->setAccessibleName(m_addButton->toolTip());
    // Tool buttons take focus by Tab alone by default; this adds focus by click.
    m_addButton->setFocusPolicy(Qt::StrongFocus);
    connect(m_addButton, &QToolButton::clicked, this, &QABKContactMultiValueEditor::addRow);
    auto *addLine = new QHBoxLayout;
    addLine->addWidget(m_addButton);
    addLine->addStretch(1);
    layout->addLayout(addLine);
}

QABKContactMultiValueEditor::~QABKContactMultiValueEditor() = default;

QList<QString> QABKContactMultiValueEditor::addressKeys()
{
    // The order is relied on elsewhere: appendRow places the fields by fixed index, and
    // CountryPart points at the last key.
    return {kABAddressStreetKey, kQCKAddressExtensionKey, kQCKAddressPostalBoxKey, kABAddressCityKey,
            kABAddressStateKey,  kABAddressZIPKey,        kABAddressCountryKey};
}

void QABKContactMultiValueEditor::loadFromContact(const QCKPerson &person)
{
    // A variant that holds no list converts to a default-constructed one.
    loadFromMultiValue(person.valueForProperty(m_property).value<QCKMultiValue>());
}

void QABKContactMultiValueEditor::loadFromMultiValue(const QCKMultiValue &list)
{
    // The widgets are deleted at once, not later as in removeRow. Loading must therefore not be
    // started from a signal of a row's own widget, nor directly from a handler of edited(), which
    // may be running inside one.
    for (const auto &row : std::as_const(m_rows)) {
        m_primaryGroup->removeButton(row->primary);
        delete row->label;
        delete row->value;
        delete row->primary;
        delete row->remove;
    }
    m_rows.clear();
    m_loaded = list;
    // Checking the primary button below fires its toggled signal, which is already connected;
    // without this flag a mere load would count as an edit.
    m_loading = true;
    const QString primary = list.primaryIdentifier();
    for (int i = 0; i < list.count(); ++i) {
        appendRow(list.identifierAtIndex(i), list.labelAtIndex(i), list.valueAtIndex(i));
        // When no entry matches the primary identifier, no button is checked.
        m_rows.last()->primary->setChecked(list.identifierAtIndex(i) == primary);
    }
    layoutRows();
    m_loading = false;
    m_edited = false;
}

void QABKContactMultiValueEditor::appendRow(const QString &identifier, const QString &label, const QVariant &value)
{
    // Builds the widgets and connects them but does not place them: callers run layoutRows()
    // afterwards. Signals of the label and country boxes are connected only after their first text
    // is set, so filling them reports no change.
    auto row = std::make_shared<Row>();
    row->identifier = identifier;
    row->loadedLabel = label;
    row->loadedValue = value;

    row->label = new QComboBox(this);
    row->label->setEditable(true);
    // Pressing Enter after typing a custom label must not add it to the choices.
    row->label->setInsertPolicy(QComboBox::NoInsert);
    row->label->setAccessibleName(QABKLabels::text("Label"));
    // Each item shows the localized text and carries the stored label as its data, which
    // labelOfRow reads back.
    for (const QString &known : QABKLabels::labelsForKind(m_kind))
        row->label->addItem(QCKLocalizedPropertyOrLabel(known), known);
    int index = row->label->findData(label);
    // A label outside the known ones, such as a custom one, gets an item of its own so that it can
    // be selected and shown.
    if (index < 0) {
        row->label->addItem(QCKLocalizedPropertyOrLabel(label), label);
        index = row->label->count() - 1;
    }
    row->label->setCurrentIndex(index);
    row->loadedLabelText = row->label->currentText();
    connect(row->label, &QComboBox::currentTextChanged, this, &QABKContactMultiValueEditor::changed);

    if (m_kind == QABKLabels::Kind::Address) {
        auto *box = new QWidget(this);
        auto *grid = new QGridLayout(box);
        grid->setContentsMargins(0, 0, 0, 0);
        const QVariantMap address = value.toMap();
        const QList<QString> keys = addressKeys();
        for (int part = 0; part < keys.size(); ++part) {
            QLineEdit *field = nullptr;
            if (part == CountryPart) {
                row->country = new QComboBox(box);
                row->country->setEditable(true);
                row->country->setInsertPolicy(QComboBox::NoInsert);
                // A blank first choice lets the user clear the country from the list.
                row->country->addItem(QString());
                for (auto it = QABKLabels::countryCodes().cbegin(); it != QABKLabels::countryCodes().cend(); ++it)
                    row->country->addItem(it.value(), it.key());
                field = row->country->lineEdit();
                QString country = address.value(kABAddressCountryKey).toString();
                // An address may carry only a country code: DE, for instance, is looked up as de
                // and the name found is shown. With no match the field stays empty.
                if (country.isEmpty())
                    country = QABKLabels::countryCodes().value(address.value(kABAddressCountryCodeKey).toString().toLower());
                field->setText(country);
                // Picking from the list does not emit the line edit's textEdited, so the box is
                // connected as well.
                connect(row->country, &QComboBox::currentTextChanged, this, &QABKContactMultiValueEditor::changed);
            } else {
                field = new QLineEdit(address.value(keys[part]).toString(), box);
            }
            field->setPlaceholderText(placeholderForKey(keys[part]));
            field->setAccessibleName(field->placeholderText());
            // textEdited reports typing but not setText, so filling a field from code does not
            // mark the editor as edited.
            connect(field, &QLineEdit::textEdited, this, &QABKContactMultiValueEditor::changed);
            row->fields.append(field);
        }
        // Street, extension and PO box on lines of their own; city, state; ZIP, country.
        grid->addWidget(row->fields[0], 0, 0, 1, 2);
        grid->addWidget(row->fields[1], 1, 0, 1, 2);
        grid->addWidget(row->fields[2], 2, 0, 1, 2);
        grid->addWidget(row->fields[3], 3, 0);
        grid->addWidget(row->fields[4], 3, 1);
        grid->addWidget(row->fields[5], 4, 0);
        // The box goes into the grid, not fields[CountryPart], which is only the line edit inside
        // it.
        grid->addWidget(row->country, 4, 1);
        row->value = box;
    } else {
        QString text;
        // A new row has an invalid value and starts with an empty date text.
        if (m_kind == QABKLabels::Kind::Date)
            text = value.isValid() ? QCKVCard::textForDate(value.toDateTime()) : QString();
        else
            text = value.toString();
        auto *field = new QLineEdit(text, this);
        field->setPlaceholderText(placeholderForKind(m_kind));
        field->setAccessibleName(field->placeholderText());
        connect(field, &QLineEdit::textEdited, this, &QABKContactMultiValueEditor::changed);
        row->fields.append(field);
        row->value = field;
    }
    // Must come after every field is filled; valueOfRow takes a loaded row whose texts still equal
    // these as untouched.
    row->loadedTexts = row->texts();

    row->primary = new QRadioButton(this);
    row->primary->setToolTip(QABKLabels::text("Primary"));
    row->primary->setAccessibleName(row->primary->toolTip());
    m_primaryGroup->addButton(row->primary);
    // Moving the choice toggles two buttons, the old and the new, so changed() runs twice.
    connect(row->primary, &QRadioButton::toggled, this, &QABKContactMultiValueEditor::changed);

    row->remove = new QToolButton(this);
    row->remove->setIcon(QABKLabels::icon(QStringLiteral("list-remove")));
    row->remove->setToolTip(QABKLabels::text("Remove"));
    row->remove->setAccessibleName(row->remove->toolTip());
    row->remove->setFocusPolicy(Qt::StrongFocus);
    // The row is found by its address at click time, because its index shifts when rows above it
    // are removed. The pointer is only compared, never followed.
    Row *raw = row.get();
    connect(row->remove, &QToolButton::clicked, this, [this, raw] {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].get() == raw) {
                removeRow(i);
                return;
            }
        }
    });
    m_rows.append(row);
}

void QABKContactMultiValueEditor::layoutRows()
{
    QWidget *previous = nullptr;
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &row = *m_rows[i];
        m_grid->addWidget(row.label, i, 0, Qt::AlignTop);
        m_grid->addWidget(row.value, i, 1);
        m_grid->addWidget(row.primary, i, 2, Qt::AlignTop);
        m_grid->addWidget(row.remove, i, 3, Qt::AlignTop);
        QList<QWidget *> chain = {row.label};
        // Tab goes to the country box as a whole rather than to its inner line edit.
        for (int part = 0; part < row.fields.size(); ++part)
            chain.append(part == CountryPart && row.country ? static_cast<QWidget *>(row.country) : row.fields[part]);
        chain.append({row.primary, row.remove});
        for (QWidget *widget : chain) {
            if (previous)
                QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
    }
    // The add button comes last, after the remove button of the final row.
    if (previous)
        QWidget::setTabOrder(previous, m_addButton);
}

void QABKContactMultiValueEditor::addRow()
{
    // Needs at least one known label for the kind; the first one is the default.
    appendRow(QString(), QABKLabels::labelsForKind(m_kind).constFirst(), QVariant());
    // A first row becomes primary, and so does a new row when the loaded list had no primary entry
    // to check.
    if (m_rows.size() == 1 || !m_primaryGroup->checkedButton())
        m_rows.last()->primary->setChecked(true);
    layoutRows();
    // Widgets created under an already visible parent stay hidden until shown, and a hidden one
    // cannot take the focus below.
    for (QWidget *widget : {static_cast<QWidget *>(m_rows.last()->label), m_rows.last()->value, static_cast<QWidget *>(m_rows.last()->primary),
                            static_cast<QWidget *>(m_rows.last()->remove)})
        widget->show();
    m_rows.last()->fields.constFirst()->setFocus(Qt::TabFocusReason);
    changed();
}

void QABKContactMultiValueEditor::removeRow(int index)
{
    if (index < 0 || index >= m_rows.size())
        return;
    // This copy keeps the Row alive after it leaves m_rows, as its widgets are still needed.
    const std::shared_ptr<Row> row = m_rows.takeAt(index);
    const bool wasPrimary = row->primary->isChecked();
    m_primaryGroup->removeButton(row->primary);
    // The call usually comes from the click of this row's own remove button, so the widgets are
    // hidden now and deleted once control is back in the event loop.
    for (QWidget *widget : {static_cast<QWidget *>(row->label), row->value, static_cast<QWidget *>(row->primary),
                            static_cast<QWidget *>(row->remove)}) {
        m_grid->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    // The primary mark passes to the first remaining row, so removing the primary row does not
    // leave the others without one.
    if (wasPrimary && !m_rows.isEmpty())
        m_rows.constFirst()->primary->setChecked(true);
    layoutRows();
    // The button that had the focus is going away, so the focus moves to one that stays.
    m_addButton->setFocus(Qt::TabFocusReason);
    changed();
}

QString QABKContactMultiValueEditor::labelOfRow(const Row &row) const
{
    // Unchanged text gives back the stored label itself, with no detour through its localized
    // form.
    if (row.label->currentText() == row.loadedLabelText)
        return row.loadedLabel;
    const QString text = QABKText::oneLine(row.label->currentText());
    // A label that was cleared falls back to the general one instead of being stored empty.
    if (text.isEmpty())
        return kABOtherLabel;
    // Typing the text of a listed label by hand stores that label, not its localized text;
    // anything else is kept as a custom label.
    for (int i = 0; i < row.label->count(); ++i) {
        if (row.label->itemText(i) == text)
            return row.label->itemData(i).toString();
    }
    return text;
}

// The row's value; invalid for a row left empty.
Expected<QVariant> QABKContactMultiValueEditor::valueOfRow(const Row &row) const
{
    const QStringList texts = row.texts();
    // Skips parsing and cleaning for an entry nobody touched. New rows have no identifier and go
    // on to the code below, even when still empty.
    if (row.identifier.size() && texts == row.loadedTexts)
        return row.loadedValue;
    if (m_kind == QABKLabels::Kind::Address) {
        // Starting from the loaded map keeps keys that have no field in the editor.
        QVariantMap address = row.loadedValue.toMap();
        const QList<QString> keys = addressKeys();
        for (int part = 0; part < keys.size(); ++part) {
            const QString text = QABKText::oneLine(texts[part]);
            // The code is dropped only when the country text itself changed, and set again when
            // the new text is exactly a listed name. If only the city of an address that had just
            // a code is edited, the code stays and the displayed country name is stored beside it.
            if (part == CountryPart && texts[part] != row.loadedTexts.value(part)) {
                address.remove(kABAddressCountryCodeKey);
                const QString code = QABKLabels::countryCodes().key(text);
                if (!text.isEmpty() && !code.isEmpty())
                    address.insert(kABAddressCountryCodeKey, code);
            }
            if (text.isEmpty())
                address.remove(keys[part]);
            else
                address.insert(keys[part], text);
        }
        // Only the seven keys with a field count: an address left with nothing but a code or other
        // unshown keys is treated as empty.
        bool any = false;
        for (const QString &key : keys)
            any = any || address.contains(key);
        return any ? QVariant(address) : QVariant();
    }
    const QString text = QABKText::oneLine(texts.constFirst());
    if (text.isEmpty())
        return QVariant();
    if (m_kind == QABKLabels::Kind::Date) {
        // Only edited or new dates are parsed; text that cannot be read fails the whole edit
        // through editedMultiValue.
        const std::optional<QDateTime> date = QCKVCard::dateFromText(text);
        if (!date)
            return Expected<QVariant>::failure(
                Strings::format(QABKLabels::text("The date “%@” cannot be read: write it as 1980-03-22, or as --03-22 without a year."),
                                text));
        return QVariant(*date);
    }
    return QVariant(text);
}

Expected<QCKMultiValue> QABKContactMultiValueEditor::editedMultiValue() const
{
    // All rows are read before the list is touched, so one unreadable value ends the call with its
    // error and no partial result.
    QList<QVariant> values;
    for (const auto &row : m_rows) {
        Expected<QVariant> value = valueOfRow(*row);
        if (!value)
            return Expected<QCKMultiValue>::failure(value.error());
        values.append(value.value());
    }
    // Working on a copy of the loaded list keeps the identifiers of surviving entries. With
    // entries A, B and C loaded, B emptied and one row added, kept is A and C, B is removed and
    // the new entry is appended under an identifier of its own.
    QCKMultiValue result = m_loaded;
    QSet<QString> kept;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (!m_rows[i]->identifier.isEmpty() && values[i].isValid())
            kept.insert(m_rows[i]->identifier);
    }
    // Runs from the end, because removing an entry shifts the indexes after it.
    for (int i = result.count() - 1; i >= 0; --i) {
        if (!kept.contains(result.identifierAtIndex(i)))
            result.removeValueAndLabelAtIndex(i);
    }
    QString primary;
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &row = *m_rows[i];
        // An emptied row is skipped here, so its primary mark is not carried over either.
        if (!values[i].isValid())
            continue;
        QString identifier = row.identifier;
        if (identifier.isEmpty()) {
            identifier = result.addValue(values[i], labelOfRow(row));
        } else {
            // Looked up by identifier because the removals above may have moved the entry away
            // from its row's index.
            const int index = result.indexForIdentifier(identifier);
            if (result.valueAtIndex(index) != values[i])
                result.replaceValueAtIndex(index, values[i]);
            if (result.labelAtIndex(index) != labelOfRow(row))
                result.replaceLabelAtIndex(index, labelOfRow(row));
        }
        if (row.primary->isChecked())
            primary = identifier;
    }
    if (!primary.isEmpty() && primary != result.primaryIdentifier())
        result.setPrimaryIdentifier(primary);
    return result;
}

Status QABKContactMultiValueEditor::saveToContact(QCKPerson &person) const
{
    // Read first, so that a failure returns before the person is touched.
    const Expected<QCKMultiValue> edited = editedMultiValue();
    if (!edited)
        return Status::failure(edited.error());
    const QVariant current = person.valueForProperty(m_property);
    // An empty list is not stored: the property is removed if the person has it, and otherwise
    // nothing happens.
    if (edited.value().isEmpty()) {
        if (current.isValid())
            person.removeValueForProperty(m_property);
        return Status::success();
    }
    // A list equal to the stored one is not written again.
    if (current.isValid() && current.value<QCKMultiValue>() == edited.value())
        return Status::success();
    if (!person.setValueForProperty(QVariant::fromValue(edited.value()), m_property))
        return Status::failure(Strings::format(QABKLabels::text("The list “%@” cannot be stored."),
                                               QCKLocalizedPropertyOrLabel(m_property)));
    return Status::success();
}

bool QABKContactMultiValueEditor::isEdited() const
{
    return m_edited;
}

void QABKContactMultiValueEditor::changed()
{
    // Once set, m_edited stays true until the next load: typing the old text back does not clear
    // it, nor does saving.
    if (m_loading)
        return;
    m_edited = true;
    emit edited();
}

QComboBox *QABKContactMultiValueEditor::labelBoxAtRow(int row) const
{
    // A row outside the range gives null, as in the other accessors below.
    return row >= 0 && row < m_rows.size() ? m_rows[row]->label : nullptr;
}

QLineEdit *QABKContactMultiValueEditor::valueFieldAtRow(int row, int part) const
{
    // Parts above 0 exist for addresses only; part 6 is the line edit inside the country box.
    if (row < 0 || row >= m_rows.size() || part < 0 || part >= m_rows[row]->fields.size())
        return nullptr;
    return m_rows[row]->fields[part];
}

QRadioButton *QABKContactMultiValueEditor::primaryButtonAtRow(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row]->primary : nullptr;
}

QToolButton *QABKContactMultiValueEditor::removeButtonAtRow(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row]->remove : nullptr;
}

/*
 * Runs the editor sheet for a smart group's name and rules, and converts between the rows on
 * screen and a search element. setEditionData() turns a group's element into rows through
 * rulesForElement(); showModalOnWindow() shows the sheet, and finish() hands the result of
 * searchElement() to the delegate. Rules hold positions in properties() and comparisons(), which
 * are also the positions in the combo boxes. An element the rows cannot express is held in
 * m_keptElement and returned unchanged, with the rule controls disabled.
 */
#include "Kits/QuillAddressBookKit/QABSmartListDatasource.h"

#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/Gui/Sheet.h"
#include "Platform/Strings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

QString text(const char *key)
{
    return Strings::localized("QABKStrings", QString::fromLatin1(key));
}

QString comparisonTitle(QCKSearchComparison comparison)
{
    switch (comparison) {
    case QCKSearchComparison::ContainsSubStringCaseInsensitive:
        return text("contains");
    case QCKSearchComparison::EqualCaseInsensitive:
        return text("is");
    case QCKSearchComparison::PrefixMatchCaseInsensitive:
        return text("begins with");
    case QCKSearchComparison::NotEqual:
        return text("is not");
    // The entries of comparisons() do not get here; one added there needs a title above, or its
    // choice shows blank.
    default:
        return {};
    }
}

} // namespace

const QList<QABSmartListDatasource::Property> &QABSmartListDatasource::properties()
{
    // This is also the order in each row's combo box, and a Rule stores the position: 6 is the
    // address's city, 7 its country. The key is filled only where a property is offered by its
    // parts.
    static const QList<Property> list{{kABFirstNameProperty, {}},   {kABLastNameProperty, {}},
                                      {kABOrganizationProperty, {}}, {kABJobTitleProperty, {}},
                                      {kABEmailProperty, {}},        {kABPhoneProperty, {}},
                                      {kABAddressProperty, kABAddressCityKey}, {kABAddressProperty, kABAddressCountryKey},
                                      {kABNoteProperty, {}}};
    return list;
}

const QList<QCKSearchComparison> &QABSmartListDatasource::comparisons()
{
    static const QList<QCKSearchComparison> list{QCKSearchComparison::ContainsSubStringCaseInsensitive,
                                                 QCKSearchComparison::EqualCaseInsensitive,
                                                 QCKSearchComparison::PrefixMatchCaseInsensitive,
                                                 QCKSearchComparison::NotEqual};
    return list;
}

QABSmartListDatasource::QABSmartListDatasource()
{
    setObjectName(QStringLiteral("smartList"));
    setWindowTitle(text("Smart Group"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_nameField = new QLineEdit(this);
    m_nameField->setText(text("Smart Group"));
    form->addRow(text("Smart Group Name:"), m_nameField);
    m_conjunction = new QComboBox(this);
    // setRules() picks these by position, 0 for all and 1 for any, while searchElement() reads the
    // stored conjunction value, so the order must stay.
    m_conjunction->addItem(text("all"), int(QCKSearchConjunction::And));
    m_conjunction->addItem(text("any"), int(QCKSearchConjunction::Or));
    form->addRow(text("Contains contacts which match:"), m_conjunction);
    layout->addLayout(form);
    m_keptNotice = new QLabel(text("The rules of this smart group cannot be shown here. They are kept as they are; "
                                   "only its name can be changed."),
                              this);
    m_keptNotice->setWordWrap(true);
    m_keptNotice->hide();
    layout->addWidget(m_keptNotice);
    m_ruleBox = new QWidget(this);
    m_ruleLayout = new QVBoxLayout(m_ruleBox);
    m_ruleLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_ruleBox);
    m_addButton = new QPushButton(text("Add Rule"), this);
    connect(m_addButton, &QPushButton::clicked, this, &QABSmartListDatasource::addRule);
    layout->addWidget(m_addButton, 0, Qt::AlignLeft);
    auto *buttons = new QDialogButtonBox(this);
    m_okButton = buttons->addButton(text("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(text("Cancel"), QDialogButtonBox::RejectRole);
    m_okButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A name of blanks counts as empty, as smartTitle() trims it.
    connect(m_nameField, &QLineEdit::textChanged, this,
            [this](const QString &name) { m_okButton->setEnabled(!name.trimmed().isEmpty()); });
    layout->addWidget(buttons);
    setMinimumWidth(520);
    appendRow({});
}

QABSmartListDatasource::~QABSmartListDatasource() = default;

void QABSmartListDatasource::appendRow(const Rule &rule)
{
    auto *row = new QWidget(m_ruleBox);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *property = new QComboBox(row);
    for (const Property &p : properties())
        property->addItem(p.key.isEmpty() ? QCKLocalizedPropertyOrLabel(p.property) : QCKLocalizedPropertyOrLabel(p.key));
    property->setCurrentIndex(rule.property);
    auto *comparison = new QComboBox(row);
    for (QCKSearchComparison c : comparisons())
        comparison->addItem(comparisonTitle(c));
    comparison->setCurrentIndex(rule.comparison);
    auto *value = new QLineEdit(rule.value, row);
    auto *remove = new QToolButton(row);
    remove->setText(QStringLiteral("−"));
    remove->setToolTip(text("Remove Rule"));
    line->addWidget(property);
    line->addWidget(comparison);
    line->addWidget(value, 1);
    line->addWidget(remove);
    // The row itself is captured, not its position, which shifts as other rows are removed.
    connect(remove, &QToolButton::clicked, this, [this, row] { removeRow(row); });
    m_ruleLayout->addWidget(row);
    row->setVisible(true); // at once, also while the editor is on screen
    m_rows.append({row, property, comparison, value});
}

void QABSmartListDatasource::removeRow(QWidget *row)
{
    if (m_rows.size() <= 1)
        return; // one rule is always shown
    // Taken out of m_rows at once so that rules() no longer reads it, but deleted later: this runs
    // inside the click of a button that belongs to the row.
    m_rows.removeIf([row](const RuleRow &r) { return r.row == row; });
    row->deleteLater();
}

void QABSmartListDatasource::addRule()
{
    appendRow({});
}

QList<QABSmartListDatasource::Rule> QABSmartListDatasource::rules() const
{
    QList<Rule> list;
    for (const RuleRow &row : m_rows)
        list.append({row.property->currentIndex(), row.comparison->currentIndex(), row.value->text()});
    return list;
}

void QABSmartListDatasource::setRules(const QList<Rule> &rules, bool matchAll)
{
    // Deleting a row widget also takes it out of the layout; m_rows is cleared right after, as its
    // pointers are no longer valid.
    for (const RuleRow &row : std::as_const(m_rows))
        delete row.row;
    m_rows.clear();
    for (const Rule &rule : rules)
        appendRow(rule);
    // An empty list still leaves one row, the same minimum that removeRow() keeps.
    if (m_rows.isEmpty())
        appendRow({});
    m_conjunction->setCurrentIndex(matchAll ? 0 : 1);
}

QCKSearchElementPtr QABSmartListDatasource::searchElement() const
{
    // Returned before the rows are looked at, since they do not describe this element.
    if (m_keptElement)
        return m_keptElement;
    QList<QCKSearchElementPtr> children;
    for (const Rule &rule : rules()) {
        const QString value = rule.value.trimmed();
        // Unfilled rules are skipped, so a row with "Ann" and a row of blanks give a conjunction
        // with one child. An index is -1 when a combo box has no choice.
        if (value.isEmpty() || rule.property < 0 || rule.comparison < 0)
            continue;
        const Property &p = properties().at(rule.property);
        children.append(QCKPerson::searchElementForProperty(p.property, QString(), p.key, value,
                                                            comparisons().at(rule.comparison)));
    }
    if (children.isEmpty())
        return nullptr;
    return QCKSearchElement::searchElementForConjunction(
        QCKSearchConjunction(m_conjunction->currentData().toInt()), children);
}

// Reads an element back into rules, or gives nothing if one part does not fit, so a group is never
// shown with some rules left out. Only a single leaf or one flat conjunction qualifies: an "and"
// holding a nested "or" is turned down.
std::optional<QPair<QList<QABSmartListDatasource::Rule>, bool>>
QABSmartListDatasource::rulesForElement(const QCKSearchElementPtr &element)
{
    if (!element)
        return std::nullopt;
    const QList<QCKSearchElementPtr> leaves = element->isConjunction() ? element->children() : QList{element};
    QList<Rule> list;
    for (const QCKSearchElementPtr &leaf : leaves) {
        // searchElement() writes an empty label and a text value, so a leaf with a label or a
        // number could not be written back the same.
        if (!leaf || leaf->isConjunction() || !leaf->label().isEmpty() || leaf->value().typeId() != QMetaType::QString)
            return std::nullopt;
        int property = -1;
        for (int i = 0; i < properties().size(); ++i) {
            // Both parts are compared because city and country share the address property and
            // differ only in the key.
            if (properties().at(i).property == leaf->property() && properties().at(i).key == leaf->key())
                property = i;
        }
        const int comparison = int(comparisons().indexOf(leaf->comparison()));
        if (property < 0 || comparison < 0)
            return std::nullopt;
        list.append({property, comparison, leaf->value().toString()});
    }
    if (list.isEmpty())
        return std::nullopt;
    // A single leaf counts as "all"; searchElement() later wraps it in a conjunction with one
    // child.
    return std::make_pair(list, !element->isConjunction() || element->conjunction() == QCKSearchConjunction::And);
}

void QABSmartListDatasource::setEditionData(const QCKSmartGroupPtr &group)
{
    // Cleared first, or a group shown earlier would have its element returned for this one.
    m_keptElement.reset();
    if (!group)
        return;
    setSmartTitle(group->valueForProperty(kABGroupNameProperty).toString());
    const QCKSearchElementPtr element = group->searchElement();
    if (const auto shown = rulesForElement(element)) {
        setRules(shown->first, shown->second);
    } else if (element) {
        m_keptElement = element; // shown as it cannot be: kept whole
    }
    // Set both ways, so an editor used again for a group with plain rules gets its controls back.
    const bool kept = bool(m_keptElement);
    m_keptNotice->setVisible(kept);
    m_ruleBox->setEnabled(!kept);
    m_conjunction->setEnabled(!kept);
    m_addButton->setEnabled(!kept);
}

void QABSmartListDatasource::setSmartTitle(const QString &title)
{
    m_nameField->setText(title);
}

QString QABSmartListDatasource::smartTitle() const
{
    return m_nameField->text().trimmed();
}

void QABSmartListDatasource::showModalOnWindow(QWidget *window)
{
    // Opens a new round for finish(), which tells the delegate at most once per showing.
    m_told = false;
    m_nameField->setFocus();
    m_nameField->selectAll();
    Sheet::begin(this, window, [this](int code) { finish(code); });
}

void QABSmartListDatasource::finish(int result)
{
    if (m_told)
        return;
    // Set before the call, so a second finish() caused by the delegate is ignored.
    m_told = true;
    // Any result but Accepted passes null, without building an element.
    if (m_delegate)
        m_delegate->smartPanelClosedWithData(result == QDialog::Accepted ? searchElement() : nullptr);
}

/*
 * Builds the widgets of the contact group dialogs: naming a group and choosing its category,
 * editing many contacts at once, and confirming such an edit. The constructors create and lay out
 * the controls and leave them in public pointers, through which a caller can set texts, fill lists
 * and read what was entered. No button is connected to accept() or reject() here, so whoever opens
 * a panel must connect them for a click to close it. Pop-ups start empty; the name panel's
 * categories come from fillCategories(), which must run before chosenCategory() can answer
 * anything but an empty string.
 */
#include "Plugins/AddressBook/Controllers/AddressBookGroup.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Strings.h"
#include "Platform/StringTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Answers a label owned by `parent`. The desktop theme's icon is preferred; the bundled image
// serves when the theme has none of that name.
QLabel *titleImage(QWidget *parent)
{
    auto *image = new QLabel(parent);
    image->setPixmap(QIcon::fromTheme(QStringLiteral("x-office-address-book"),
                                      QIcon(QStringLiteral(":/QuillAddressBookKit/smallAB.png")))
                         .pixmap(32, 32));
    return image;
}

} // namespace

// The object name and title are passed in so that one class can serve several sheets. The message
// label is left empty for the caller.
QABGroupNamePanel::QABGroupNamePanel(const QString &objectName, const QString &title, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(titleImage(this), 0, Qt::AlignTop);
    titleField = new QLabel(this);
    titleField->setWordWrap(true);
    // Shows the message literally; the default automatic format would render a text that looks
    // like HTML as markup.
    titleField->setTextFormat(Qt::PlainText);
    top->addWidget(titleField, 1);
    layout->addLayout(top);
    auto *form = new QFormLayout;
    nameTextField = new QLineEdit(this);
    form->addRow(abText("Name:"), nameTextField);
    labelPopupButton = new QComboBox(this);
    QFont font = labelPopupButton->font();
    font.setPointSize(12);
    labelPopupButton->setFont(font);
    form->addRow(abText("Category:"), labelPopupButton);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    okButton = buttons->addButton(abText("OK"), QDialogButtonBox::AcceptRole);
    cancelButton = buttons->addButton(abText("Cancel"), QDialogButtonBox::RejectRole);
    okButton->setDefault(true);
    layout->addWidget(buttons);
    // Unlike textEdited, textChanged also fires when code changes the text with setText(), so a
    // name filled in by the caller updates OK too.
    connect(nameTextField, &QLineEdit::textChanged, this, [this](const QString &text) { okButton->setEnabled(!text.isEmpty()); });
    setMinimumWidth(380);
}

// Clears the pop-up first, so repeated calls do not double the items; an earlier choice is lost.
void QABGroupNamePanel::fillCategories()
{
    labelPopupButton->clear();
    labelPopupButton->addItem(QIcon(QStringLiteral(":/AddressBook/None.png")), abText("No Category"));
    // Without a registered category service the pop-up keeps its single "No Category" item.
    if (auto *categories = ClassRegistry::find<CategoryService>(ClassName::QABLabelController)) {
        // The key travels as item data, so the choice does not depend on the displayed name, and
        // two categories of the same name stay distinct.
        for (const QString &key : categories->getGroupKeys())
            labelPopupButton->addItem(QIcon(QPixmap::fromImage(categories->imageForKey(key))), categories->nameForKey(key), key);
    }
    labelPopupButton->setCurrentIndex(0);
}

// The "No Category" item carries no data and an empty pop-up has no current item; both give an
// invalid QVariant, which toString() turns into an empty string.
QString QABGroupNamePanel::chosenCategory() const
{
    return labelPopupButton->currentData().toString();
}

// Rows are laid out from top to bottom with the shared counter `row`: names, job and organization
// take 0 to 3, the address 4 to 7, phone, email and web page 8 to 10, the category 11. A row
// inserted between them shifts the later ones by itself.
QABEditGroupPanel::QABEditGroupPanel(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("editGroupPanel"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    editGroupPanelImageTitle = titleImage(this);
    top->addWidget(editGroupPanelImageTitle);
    editGroupPanelTitle = new QLabel(abText("Multiple Edition Of Contacts"), this);
    setWindowTitle(editGroupPanelTitle->text());
    QFont bold = editGroupPanelTitle->font();
    bold.setBold(true);
    editGroupPanelTitle->setFont(bold);
    top->addWidget(editGroupPanelTitle, 1);
    layout->addLayout(top);

    auto *grid = new QGridLayout;
    // Makes a box for free text with a list of suggestions. setEditable() must come first: before
    // it lineEdit() is null, and setCompleter() needs the line edit.
    const auto field = [this](const QString &example) {
        auto *combo = new QComboBox(this);
        combo->setEditable(true);
        // Return does not add the typed text to the list, so the suggestions stay those put in by
        // code.
        combo->setInsertPolicy(QComboBox::NoInsert);
        QFont small = combo->font();
        small.setPointSize(11);
        combo->setFont(small);
        combo->lineEdit()->setPlaceholderText(example);
        // The completer reads the combo's own model, so items added later become suggestions too.
        combo->setCompleter(new QCompleter(combo->model(), combo));
        combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
        // Allows a binary search, which works only while the items are in case-insensitive order,
        // such as "adam", "Bob", "carl". A list filled in another order can miss matches.
        combo->completer()->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
        combo->setMinimumContentsLength(18);
        return combo;
    };
    const auto popup = [this] { return new QComboBox(this); };
    int row = 0;
    // The check box goes in column 0, the widgets in 1 and 2; without `b` column 2 stays empty.
    // `box` refers to the member pointer itself, so the call also sets the member.
    const auto addRow = [&](QCheckBox *&box, const QString &title, QWidget *a, QWidget *b = nullptr) {
        box = new QCheckBox(title, this);
        grid->addWidget(box, row, 0);
        grid->addWidget(a, row, 1);
        if (b)
            grid->addWidget(b, row, 2);
        ++row;
    };
    editGroupLastNameTextField = field(QCKLocalizedPropertyOrLabel(kABLastNameProperty));
    addRow(editGroupLastNameButton, QCKLocalizedPropertyOrLabel(kABLastNameProperty), editGroupLastNameTextField);
    editGroupFirstNameTextField = field(QCKLocalizedPropertyOrLabel(kABFirstNameProperty));
    addRow(editGroupFirstNameButton, QCKLocalizedPropertyOrLabel(kABFirstNameProperty), editGroupFirstNameTextField);
    editGroupJobTextField = field(QCKLocalizedPropertyOrLabel(kABJobTitleProperty));
    addRow(editGroupJobButton, QCKLocalizedPropertyOrLabel(kABJobTitleProperty), editGroupJobTextField);
    editGroupOrgTextField = field(QCKLocalizedPropertyOrLabel(kABOrganizationProperty));
    addRow(editGroupOrgButton, QCKLocalizedPropertyOrLabel(kABOrganizationProperty), editGroupOrgTextField);

    editGroupAddressPopupButton = popup();
    editGroupAddressStreetTextField = field(abText("Street"));
    addRow(editGroupAddressButton, QCKLocalizedPropertyOrLabel(kABAddressProperty), editGroupAddressPopupButton,
           editGroupAddressStreetTextField);
    editGroupAddressCityTextField = field(abText("City"));
    editGroupAddressZIPTextField = field(abText("ZIP Code"));
    // The address rows below the street have no check box of their own. Only the second call of a
    // pair advances `row`, so ZIP code and city share row 5, province and country row 6.
    grid->addWidget(editGroupAddressZIPTextField, row, 1);
    grid->addWidget(editGroupAddressCityTextField, row++, 2);
    editGroupAddressProvinceTextField = field(abText("Province/State"));
    editGroupAddressCountryTextField = field(abText("Country"));
    grid->addWidget(editGroupAddressProvinceTextField, row, 1);
    grid->addWidget(editGroupAddressCountryTextField, row++, 2);
    editGroupAddressCountryPopupButton = popup();
    grid->addWidget(editGroupAddressCountryPopupButton, row++, 1, 1, 2);

    editGroupPhonePopupButton = popup();
    editGroupPhoneTextField = field(QString());
    addRow(editGroupPhoneButton, QCKLocalizedPropertyOrLabel(kABPhoneProperty), editGroupPhonePopupButton,
           editGroupPhoneTextField);
    editGroupEmailPopupButton = popup();
    editGroupEmailTextField = field(QString());
    addRow(editGroupEmailButton, QCKLocalizedPropertyOrLabel(kABEmailProperty), editGroupEmailPopupButton,
           editGroupEmailTextField);
    editGroupWebPopupButton = popup();
    editGroupWebTextField = field(QString());
    addRow(editGroupWebButton, QCKLocalizedPropertyOrLabel(kABHomePageProperty), editGroupWebPopupButton,
           editGroupWebTextField);
    editGroupLabelPopupButton = popup();
    addRow(editGroupLabelButton, abText("Category"), editGroupLabelPopupButton);
    layout->addLayout(grid);

    auto *buttons = new QDialogButtonBox(this);
    editGroupOKButton = buttons->addButton(abText("OK"), QDialogButtonBox::AcceptRole);
    editGroupCancelButton = buttons->addButton(abText("Cancel"), QDialogButtonBox::RejectRole);
    editGroupOKButton->setDefault(true);
    layout->addWidget(buttons);
}

// The 12 boxes made by field(). The pop-ups and check boxes are left out, so a reset through this
// list does not touch them.
QList<QComboBox *> QABEditGroupPanel::textFields() const
{
    return {editGroupLastNameTextField,       editGroupFirstNameTextField,     editGroupJobTextField,
            editGroupOrgTextField,            editGroupAddressStreetTextField, editGroupAddressCityTextField,
            editGroupAddressCountryTextField, editGroupAddressZIPTextField,    editGroupAddressProvinceTextField,
            editGroupPhoneTextField,          editGroupEmailTextField,         editGroupWebTextField};
}

// The state of the check box is not stored here: a caller that is to skip the dialog next time
// must read and keep it.
QABMultipleDialogPanel::QABMultipleDialogPanel(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("multipleDialogPanel"));
    setWindowTitle(abText("Multiple Edition Of Contacts"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(abText("You are about to edit several contacts at once. The fields you tick will be "
                                     "set on every selected contact."),
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);
    dontAskAgainButton = new QCheckBox(abText("Do not ask again"), this);
    layout->addWidget(dontAskAgainButton);
    auto *buttons = new QDialogButtonBox(this);
    openButton = buttons->addButton(abText("Continue"), QDialogButtonBox::AcceptRole);
    closeButton = buttons->addButton(abText("Cancel"), QDialogButtonBox::RejectRole);
    openButton->setDefault(true);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

/*
 * Edits one enterprise group in memory and writes it back on request. loadFromGroup splits the
 * address book into related and available people and fills the fields, pop-ups and logo; the
 * handlers then work on that state, and saveToGroup copies it to the group's card and record.
 * Handlers report changes through anyActionThatNeedsToBeSaved, which m_loading silences while a
 * group is read in. The category and industry lists live apart from the group: their array
 * controllers share them by pointer, and they go to their own files when a list panel closes or a
 * custom entry is confirmed.
 */
#include "Modules/Enterprise/QABEGroupEditionController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Kits/QuillAddressBookKit/QABKContactMultiAddress.h"
#include "Kits/QuillAddressBookKit/QABKContactMultiPhone.h"
#include "Kits/QuillAddressBookKit/QABKContactWeb.h"
#include "Kits/QuillAddressBookKit/QABKImagePickerController.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKOrganizationGroup.h"
#include "Kits/QuillContactKit/QCKPersonCompare.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Modules/Enterprise/EGroupLogoView.h"
#include "Modules/Enterprise/EGroupPeopleTables.h"
#include "Modules/Enterprise/EGroupTemplateFile.h"
#include "Modules/Enterprise/QABEGroupCategoryArrayController.h"
#include "Modules/Enterprise/QABEGroupIndustryArrayController.h"
#include "Modules/Enterprise/QABeGroupCompareLocalizedRoleLabels.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/Sheet.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Platform/StringTables.h"

#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

// Marks drags between the two people tables. tableViewWriteRows sets this format and
// tableViewValidateDrop looks for it, so both must use the same string.
const QString QABEGroupEditionController::InternalDragType = QStringLiteral("QABEnterpriseGroupeKeynoteControllerInternal");

namespace {

const QString CategoryFile = QStringLiteral("categoryTemplates.plist");
const QString IndustryFile = QStringLiteral("industryTemplates.plist");
// The key under which an entry map keeps its name. entriesOf, titlesOf and each addObject call
// here must agree on it.
const QString TitleKey = QStringLiteral("title");
// The pop-up items that are not names.
const QString EditItem = QStringLiteral("edit");
// Stored as item data, so popUpActivated can tell these two items from names whatever their
// translated text is.
const QString CustomItem = QStringLiteral("custom");

// Serves both as display text and as the value saveToGroup stores when the name field is blank.
QString noOrganizationName()
{
    return Strings::localized("QCKStrings", QStringLiteral("No Organization Name"));
}

// Wraps each title in a map, the form the array controllers work on: "Bank" becomes {title:
// "Bank"}. titlesOf is the way back.
QList<QVariantMap> entriesOf(const QStringList &titles)
{
    QList<QVariantMap> entries;
    for (const QString &title : titles)
        entries.append({{TitleKey, title}});
    return entries;
}

// Keeps the order of the entries; one without a title gives an empty string, so the result is as
// long as the input.
QStringList titlesOf(const QList<QVariantMap> &entries)
{
    QStringList titles;
    for (const QVariantMap &entry : entries)
        titles.append(entry.value(TitleKey).toString());
    return titles;
}

void sortByFullName(QList<QCKPersonPtr> &persons)
{
    // The comparison must be a strict "less than", hence < 0 and not <= 0. Being stable, the sort
    // leaves people with equal names in the order they came in.
    std::stable_sort(persons.begin(), persons.end(), [](const QCKPersonPtr &a, const QCKPersonPtr &b) {
        return QCKPersonCompareFullName(*a, *b) < 0;
    });
}

// The number fields, each with its property, in the order they are saved.
const QStringList &numberProperties()
{
    // These are also the keys of m_fields. Loading and saving use the looked-up field without a
    // null check, so a property added here needs its field there too.
    static const QStringList properties = {kQCKDivisionProperty,      kQCKRegionProperty,     kQCKStockProperty,
                                           kQCKTerritoryProperty,     kQCKSicProperty,        kQCKAPEProperty,
                                           kQCKBankNumberProperty,    kQCKCustomerNumberProperty,
                                           kQCKVATNumberProperty,     kQCKEmployeesProperty};
    return properties;
}

// The labels are kept untranslated, as stored in the group; updateEnterpriseRoleMenu translates
// them for display.
const QStringList &kitRoleLabels()
{
    static const QStringList labels = {kQCKAdministrationRoleLabel, kQCKCompetitorRoleLabel, kQCKCreativeRoleLabel,
                                       kQCKEngineeringRoleLabel,    kQCKExecutiveRoleLabel,  kQCKITRoleLabel,
                                       kQCKMarketingRoleLabel,      kQCKParticipantRoleLabel, kQCKProductionRoleLabel,
                                       kQCKSalesRoleLabel,          kQCKVendorRoleLabel};
    return labels;
}

} // namespace

QABEGroupEditionController::QABEGroupEditionController()
{
    // The order matters: the lists are filled before the controllers get pointers to them, and the
    // steps after buildEnterpriseGroup use the tables, pop-ups, logo view and role menu, so they
    // have to follow it.
    m_categoryTemplateArray = entriesOf(EGroupTemplateFile::read(CategoryFile));
    m_industryTemplateArray = entriesOf(EGroupTemplateFile::read(IndustryFile));
    m_categoryArrayController = new QABEGroupCategoryArrayController(&m_categoryTemplateArray, this);
    m_industryArrayController = new QABEGroupIndustryArrayController(&m_industryTemplateArray, this);
    buildEnterpriseGroup();
    m_categoryArrayController->tableView = categoryTableView_;
    m_industryArrayController->tableView = industryTableView_;
    refreshPopUp(groupCategoryPopUpButton_, m_categoryTemplateArray);
    refreshPopUp(groupIndustryPopUpButton_, m_industryTemplateArray);
    groupLogoImageView_->setImage(QImage());
    updateEnterpriseRoleMenu();
    tableViewSelectionDidChange();
}

QABEGroupEditionController::~QABEGroupEditionController()
{
    // The picker must not answer an editor that is gone.
    if (auto *picker = ClassRegistry::find<ContactImagePicker>(ClassName::QABKImagePickerController)) {
        // A false m_imageViewState means this editor asked for the picker and still waits for
        // setCroppedImage. In any other state the picker is left alone, as another editor may be
        // using it.
        if (!m_imageViewState && picker->isUsed())
            picker->closePicker();
    }
    delete editionView_;
}

void QABEGroupEditionController::windowWillClose()
{
    // The controllers hold pointers to lists that are members of this object, so they are detached
    // when the window goes.
    m_categoryArrayController->setContent(nullptr);
    m_industryArrayController->setContent(nullptr);
}

QString QABEGroupEditionController::windowTitle() const
{
    return mainTextField_->text();
}

// True means that a new picture may be asked for. The flag and the add button change together
// here, so set the state through this method and not through the member.
void QABEGroupEditionController::setImageViewState(bool state)
{
    m_imageViewState = state;
    groupLogoImageView_->addButton()->setEnabled(state);
}

void QABEGroupEditionController::setCategoryTemplateArray(const QList<QVariantMap> &array)
{
    // The controller is detached while its list is replaced, then given the same address again, so
    // it does not work on the list halfway through the change.
    m_categoryArrayController->setContent(nullptr);
    m_categoryTemplateArray = array;
    m_categoryArrayController->setContent(&m_categoryTemplateArray);
}

void QABEGroupEditionController::anyActionThatNeedsToBeSaved()
{
    // Loading calls some of the same methods as the user's actions, such as removePhotoActivated;
    // without this test, opening a group would mark it as edited.
    if (!m_loading)
        emit edited();
}

// Heading and title.

void QABEGroupEditionController::updateMainTextFieldAndTitle()
{
    // Blank name and division fields show placeholders in the heading only; the fields themselves
    // stay empty. The window title follows the heading, because windowTitle returns the same text.
    const QString name = groupNameTextField_->text();
    mainTextField_->setText(name.isEmpty() ? noOrganizationName() : name);
    const QString division = m_fields.value(kQCKDivisionProperty)->text();
    subTextField_->setText(division.isEmpty() ? abText("No Department") : division);
    emit titleChanged(mainTextField_->text());
}

// Loading and saving.

void QABEGroupEditionController::loadFromGroup(const QCKOrganizationGroupPtr &group)
{
    if (!group)
        return;
    // Set before the first field is touched and cleared as the last step, so that nothing in
    // between emits edited().
    m_loading = true;
    m_editedEGroup = group;
    const QCKPersonPtr card = group->orgContact();
    m_addressController->loadFromContact(*card);
    m_phoneController->loadFromContact(*card);
    m_webController->loadFromContact(*card);

    const QCKGroupPtr record = group->groupRef();
    // The name is looked for in the group record first, then in the organization of the card; when
    // both are empty the placeholder goes into the field.
    QString name = record ? record->valueForProperty(kABGroupNameProperty).toString() : QString();
    if (name.isEmpty())
        name = card->valueForProperty(kABOrganizationProperty).toString();
    groupNameTextField_->setText(name.isEmpty() ? noOrganizationName() : name);
    for (const QString &property : numberProperties())
        m_fields.value(property)->setText(card->valueForProperty(property).toString());
    // Has to come after the name and division fields are filled, as the heading is built from
    // their text.
    updateMainTextFieldAndTitle();

    const QString category = card->valueForProperty(kQCKCategoryProperty).toString();
    if (!category.isEmpty()) {
        // A category the controller accepts as new joins the list in memory, so the pop-up can
        // show it. The file is not written here; the name reaches it with the next saveList for
        // categories.
        if (m_categoryArrayController->controlIsValidObject(category))
            m_categoryArrayController->addObject({{TitleKey, category}});
        refreshPopUp(groupCategoryPopUpButton_, m_categoryTemplateArray);
        selectInPopUp(groupCategoryPopUpButton_, category);
        m_lastCategoryString = category;
    } else {
        // With no category on the card, the name the pop-up already shows is remembered, so
        // popUpActivated has something to go back to. Industry works the same way below.
        m_lastCategoryString = groupCategoryPopUpButton_->currentText();
    }
    const QString industry = card->valueForProperty(kQCKIndustryProperty).toString();
    if (!industry.isEmpty()) {
        if (m_industryArrayController->controlIsValidObject(industry))
            m_industryArrayController->addObject({{TitleKey, industry}});
        refreshPopUp(groupIndustryPopUpButton_, m_industryTemplateArray);
        selectInPopUp(groupIndustryPopUpButton_, industry);
        m_lastIndustryString = industry;
    } else {
        m_lastIndustryString = groupIndustryPopUpButton_->currentText();
    }

    // Missing data and data that cannot be decoded both end as a null image, and so both take the
    // branch that clears the logo.
    const QImage logo = group->imageData().isEmpty() ? QImage() : QImage::fromData(group->imageData());
    if (!logo.isNull()) {
        groupLogoImageView_->setImage(logo);
        groupLogoImageView_->removeButton()->setEnabled(true);
    } else {
        removePhotoActivated();
    }
    // Must follow the logo code: removePhotoActivated sets the flag, and a group without a logo
    // would otherwise count as having a changed picture.
    m_pictureHasChanged = false;

    m_relatedContacts.clear();
    m_relatedContactRoles.clear();
    m_groupRoleLabels.clear();
    if (record) {
        // The labels of all related names are collected, so that roles already used in this group
        // are offered in the menu beside the built-in ones.
        const QCKMultiValue roles = record->valueForProperty(kABRelatedNamesProperty).value<QCKMultiValue>();
        for (int i = 0; i < roles.count(); ++i)
            m_groupRoleLabels.append(roles.labelAtIndex(i));
    }
    // Sorting once before the split is enough: people are appended in order, so both lists come
    // out sorted by full name.
    QList<QCKPersonPtr> all = QCKAddressBook::sharedAddressBook()->people();
    sortByFullName(all);
    const QList<QCKPersonPtr> members = record ? record->members() : QList<QCKPersonPtr>();
    m_availableContacts.clear();
    for (const QCKPersonPtr &person : std::as_const(all)) {
        if (members.contains(person)) {
            m_relatedContacts.append(person);
            const QString role = group->roleLabelForMember(person);
            if (!role.isEmpty())
                m_relatedContactRoles.insert(person->uniqueId(), role);
        } else {
            m_availableContacts.append(person);
        }
    }
    // The available list now holds everyone outside the group, so the search field and the
    // remembered search text start empty to match it.
    m_oldPanelSearchFieldValue.clear();
    eGroupPeopleSearchTextField_->clear();
    updateEnterpriseRoleMenu();
    reloadTables();
    m_loading = false;
}

Status QABEGroupEditionController::saveToGroup(const QCKOrganizationGroupPtr &group)
{
    if (!group)
        return Status::failure(QStringLiteral("no enterprise group"));
    // Every list is read first, so that nothing is written when one entry cannot be.
    const QCKPersonPtr card = group->orgContact();
    // A trial run: each list is only converted, and the first error ends the save before the card
    // is touched. The casts give the braced list the single element type that the loop needs.
    for (QABKContactMultiValueEditor *editor :
         {static_cast<QABKContactMultiValueEditor *>(m_addressController), static_cast<QABKContactMultiValueEditor *>(m_phoneController),
          static_cast<QABKContactMultiValueEditor *>(m_webController)}) {
        if (const Expected<QCKMultiValue> list = editor->editedMultiValue(); !list)
            return Status::failure(list.error());
    }
    for (QABKContactMultiValueEditor *editor :
         {static_cast<QABKContactMultiValueEditor *>(m_addressController), static_cast<QABKContactMultiValueEditor *>(m_phoneController),
          static_cast<QABKContactMultiValueEditor *>(m_webController)}) {
        if (const Status saved = editor->saveToContact(*card); !saved)
            return saved;
    }

    // An untouched logo is skipped, so its stored data is kept as it is and not encoded again as
    // PNG. A removed logo leaves png empty, and the empty data stored is what loadFromGroup reads
    // as no logo.
    if (m_pictureHasChanged) {
        const QImage logo = groupLogoImageView_->image();
        QByteArray png;
        if (!logo.isNull()) {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            logo.save(&buffer, "PNG");
        }
        group->setImageData(png.isEmpty() ? QByteArray() : png);
    }

    // Spaces around the name are dropped, so "  North " is stored as "North" and a name of spaces
    // alone becomes the placeholder. The record and the card get the same text, since
    // loadFromGroup may read either.
    const QString name = groupNameTextField_->text().trimmed();
    const QString stored = name.isEmpty() ? noOrganizationName() : name;
    if (const QCKGroupPtr record = group->groupRef())
        record->setValueForProperty(stored, kABGroupNameProperty);
    card->setValueForProperty(stored, kABOrganizationProperty);
    for (const QString &property : numberProperties()) {
        const QString value = m_fields.value(property)->text().trimmed();
        // A cleared field removes its property from the card instead of leaving an empty value
        // there.
        if (value.isEmpty())
            card->removeValueForProperty(property);
        else
            card->setValueForProperty(value, property);
    }
    card->setValueForProperty(groupCategoryPopUpButton_->currentText(), kQCKCategoryProperty);
    card->setValueForProperty(groupIndustryPopUpButton_->currentText(), kQCKIndustryProperty);

    const QCKGroupPtr record = group->groupRef();
    // Without a record there is nowhere to keep members or roles. The card is already written by
    // now, so this counts as success.
    if (!record)
        return Status::success();
    // Membership is rebuilt from m_relatedContacts, not compared with the old one: with the record
    // emptied first, people taken off the list in the editor drop out without any further step.
    record->removeAllMembers();
    record->removeValueForProperty(kABRelatedNamesProperty);
    (void)group->updateContactsIfNecessary(m_relatedContacts);
    const bool refreshMembers = UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("AddEnterpriseValues"));
    auto *mode = ClassRegistry::find<ContactModeController>(ClassName::QABAddressBookController);
    auto *windows = ClassRegistry::find<ContactWindowRefresh>(ClassName::QABContactWindowController);
    // Each person is made a member before the role is set. Someone without an entry in
    // m_relatedContactRoles gets an empty role label.
    for (const QCKPersonPtr &person : std::as_const(m_relatedContacts)) {
        record->addMember(person);
        group->setRoleLabelForMember(m_relatedContactRoles.value(person->uniqueId()), person);
        if (!refreshMembers)
            continue;
        // Reached only when the AddEnterpriseValues default is on. The two controllers come from
        // the class registry and may be absent, in which case their refresh is skipped.
        person->removeURLs();
        if (ContactWebViewController *web = mode ? mode->webViewController() : nullptr)
            web->displayOwnerIfNecessary(person);
        if (windows)
            windows->reloadWebViewForContact(person);
    }
    return Status::success();
}

// Category and industry pop-ups and their lists.

void QABEGroupEditionController::refreshPopUp(QComboBox *popUp, const QList<QVariantMap> &list)
{
    // Clearing and refilling moves the current index; the blocker keeps those moves from being
    // announced as changes.
    const QSignalBlocker blocker(popUp);
    popUp->clear();
    QStringList titles = titlesOf(list);
    // Only the copied titles are sorted, without regard to case; the order of the list itself
    // stays. With three names the pop-up has names at 0 to 2, a separator at 3, Edit List at 4, a
    // separator at 5 and Custom at 6.
    std::sort(titles.begin(), titles.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    popUp->addItems(titles);
    popUp->insertSeparator(popUp->count());
    popUp->addItem(abText("Edit List..."), EditItem);
    popUp->insertSeparator(popUp->count());
    popUp->addItem(abText("Custom..."), CustomItem);
}

void QABEGroupEditionController::selectInPopUp(QComboBox *popUp, const QString &title)
{
    const QSignalBlocker blocker(popUp);
    for (int i = 0; i < popUp->count(); ++i) {
        // Names carry no item data, so an entry that happens to be called like one of the two
        // command items is still found, and the command is never taken for it.
        if (!popUp->itemData(i).isValid() && popUp->itemText(i) == title) {
            popUp->setCurrentIndex(i);
            return;
        }
    }
    popUp->setCurrentIndex(0);
}

void QABEGroupEditionController::popUpActivated(QComboBox *popUp, int index)
{
    // The item data decides between command and name; for a name it is empty and the text of the
    // item is used. The index must come from this same pop-up, as the pointer also chooses between
    // category and industry.
    const QString item = popUp->itemData(index).toString();
    const bool category = popUp == groupCategoryPopUpButton_;
    const QString last = category ? m_lastCategoryString : m_lastIndustryString;
    if (item == EditItem || item == CustomItem) {
        // The pop-up goes on showing the name while the panel is open.
        selectInPopUp(popUp, last);
        if (item == EditItem)
            category ? openCategoryListPanel() : openIndustryListPanel();
        else
            category ? addCustomCategoryActivated() : addCustomIndustryActivated();
        return;
    }
    category ? categoryActivated(popUp->itemText(index)) : industryActivated(popUp->itemText(index));
}

void QABEGroupEditionController::categoryActivated(const QString &title)
{
    // The remembered name is what popUpActivated puts back when a command item is picked later, so
    // it has to follow each choice.
    m_lastCategoryString = title;
    selectInPopUp(groupCategoryPopUpButton_, title);
    anyActionThatNeedsToBeSaved();
}

void QABEGroupEditionController::industryActivated(const QString &title)
{
    m_lastIndustryString = title;
    selectInPopUp(groupIndustryPopUpButton_, title);
    anyActionThatNeedsToBeSaved();
}

void QABEGroupEditionController::openCategoryListPanel()
{
    Sheet::begin(editListCategoryPanel_, editionView_->window());
}

void QABEGroupEditionController::openIndustryListPanel()
{
    Sheet::begin(editListIndustryPanel_, editionView_->window());
}

void QABEGroupEditionController::closeCategoryListPanel()
{
    closeListPanel(editListCategoryPanel_, groupCategoryPopUpButton_, m_categoryTemplateArray, m_lastCategoryString,
                   CategoryFile);
}

void QABEGroupEditionController::closeIndustryListPanel()
{
    closeListPanel(editListIndustryPanel_, groupIndustryPopUpButton_, m_industryTemplateArray, m_lastIndustryString,
                   IndustryFile);
}

void QABEGroupEditionController::closeListPanel(QDialog *panel, QComboBox *popUp, const QList<QVariantMap> &list,
                                                const QString &last, const QString &fileName)
{
    // The panel is closed first, then the pop-up is rebuilt from the edited list, since its items
    // are copies. Saving comes last, so a failed write is reported with the panel already gone.
    Sheet::end(panel, QDialog::Accepted);
    refreshPopUp(popUp, list);
    selectInPopUp(popUp, titlesOf(list).contains(last) ? last : QString());
    saveList(list, fileName);
}

void QABEGroupEditionController::saveList(const QList<QVariantMap> &list, const QString &fileName)
{
    // A failed write is only reported; the list in memory keeps its entries and is written whole
    // again at the next save.
    if (const Status written = EGroupTemplateFile::write(fileName, titlesOf(list)); !written)
        showProblem(abText("The list could not be saved."), written.error());
}

void QABEGroupEditionController::showCustomPanel(QDialog *panel, QLineEdit *field, QPushButton *ok)
{
    field->clear();
    // The field has just been emptied, and an empty entry must not be confirmed, so OK starts
    // disabled.
    ok->setEnabled(false);
    Sheet::begin(panel, editionView_->window());
    field->setFocus(Qt::OtherFocusReason);
}

void QABEGroupEditionController::addCustomCategoryActivated()
{
    showCustomPanel(categoryPanel_, categoryTextField_, categoryValidButton_);
}

void QABEGroupEditionController::addCustomIndustryActivated()
{
    showCustomPanel(industryPanel_, industryTextField_, industryValidButton_);
}

// Exactly one of category and industry is given, the other being null. The list passed in must be
// the one that controller is attached to, because addObject fills it and the pop-up and file are
// then made from it.
void QABEGroupEditionController::addCustomEntry(QDialog *panel, QLineEdit *field, QComboBox *popUp,
                                                QList<QVariantMap> &list, QABEGroupCategoryArrayController *category,
                                                QABEGroupIndustryArrayController *industry, const QString &fileName)
{
    const QString title = field->text().trimmed();
    // A blank title leaves the panel open and changes nothing.
    if (title.isEmpty())
        return;
    QABEGroupTemplateArrayController *controller = category ? static_cast<QABEGroupTemplateArrayController *>(category)
                                                            : static_cast<QABEGroupTemplateArrayController *>(industry);
    // A title the controller refuses is not added again, but the steps below still run, so an
    // entry of that name already in the list gets selected.
    if (controller->controlIsValidObject(title))
        controller->addObject({{TitleKey, title}});
    refreshPopUp(popUp, list);
    saveList(list, fileName);
    selectInPopUp(popUp, title);
    Sheet::end(panel, QDialog::Accepted);
}

void QABEGroupEditionController::customCategoryValidButtonActivated()
{
    addCustomEntry(categoryPanel_, categoryTextField_, groupCategoryPopUpButton_, m_categoryTemplateArray,
                   m_categoryArrayController, nullptr, CategoryFile);
}

void QABEGroupEditionController::customIndustryValidButtonActivated()
{
    addCustomEntry(industryPanel_, industryTextField_, groupIndustryPopUpButton_, m_industryTemplateArray, nullptr,
                   m_industryArrayController, IndustryFile);
}

void QABEGroupEditionController::customCategoryCancelButtonActivated()
{
    Sheet::end(categoryPanel_, QDialog::Rejected);
}

void QABEGroupEditionController::customIndustryCancelButtonActivated()
{
    Sheet::end(industryPanel_, QDialog::Rejected);
}

// Logo.

void QABEGroupEditionController::addPhotoActivated()
{
    m_pictureHasChanged = true;
    if (!m_imageViewState)
        return;
    auto *picker = ClassRegistry::find<ContactImagePicker>(ClassName::QABKImagePickerController);
    if (!picker)
        return;
    // Bars a second request while the picker is open, and tells the destructor that this editor
    // has to close it. setCroppedImage ends the wait.
    setImageViewState(false);
    picker->displayWithOriginalImageDelegate(groupLogoImageView_->image(), this);
}

// The picker's answer to addPhotoActivated. A null image is allowed and leaves the remove button
// disabled; in either case the add button becomes usable again.
void QABEGroupEditionController::setCroppedImage(const QImage &image)
{
    m_pictureHasChanged = true;
    groupLogoImageView_->setImage(image);
    groupLogoImageView_->removeButton()->setEnabled(!image.isNull());
    anyActionThatNeedsToBeSaved();
    setImageViewState(true);
}

void QABEGroupEditionController::removePhotoActivated()
{
    // saveToGroup looks at this flag, so the removal must set it or the old logo would stay
    // stored.
    m_pictureHasChanged = true;
    groupLogoImageView_->setImage(QImage());
    groupLogoImageView_->removeButton()->setEnabled(false);
    anyActionThatNeedsToBeSaved();
}

void QABEGroupEditionController::photoActivated()
{
    groupLogoImageView_->removeButton()->setEnabled(!groupLogoImageView_->image().isNull());
}

bool QABEGroupEditionController::takeLogoData(const QByteArray &data)
{
    // PDF data is caught by its leading "%PDF" before decoding, so the user gets a message of its
    // own. On either refusal the present logo and the changed flag stay as they were.
    if (data.startsWith("%PDF")) {
        showProblem(abText("This logo cannot be used."), abText("A PDF document cannot be a logo: use a picture."));
        return false;
    }
    const Expected<QImage> image = QABKImagePickerController::imageFromData(data);
    if (!image) {
        showProblem(abText("This logo cannot be used."), image.error());
        return false;
    }
    m_pictureHasChanged = true;
    groupLogoImageView_->setImage(image.value());
    anyActionThatNeedsToBeSaved();
    return true;
}

// People.

QList<QCKPersonPtr> QABEGroupEditionController::allContactsExceptRelated() const
{
    QList<QCKPersonPtr> all;
    for (const QCKPersonPtr &person : QCKAddressBook::sharedAddressBook()->people()) {
        if (!m_relatedContacts.contains(person))
            all.append(person);
    }
    sortByFullName(all);
    return all;
}

void QABEGroupEditionController::searchInPanelActivated(const QString &text)
{
    // An empty search rebuilds the list from the address book, which also brings back people that
    // earlier searches had filtered out.
    if (text.isEmpty()) {
        m_availableContacts = allContactsExceptRelated();
    } else {
        // When the new text extends the old one, the former matches are enough: whoever contains
        // "ann" also contains "an". Going from "ann" to "bo" or back to "an" has to start again
        // from everybody.
        if (m_oldPanelSearchFieldValue.isEmpty() || !text.startsWith(m_oldPanelSearchFieldValue, Qt::CaseInsensitive))
            m_availableContacts = allContactsExceptRelated();
        QList<QCKPersonPtr> matches;
        for (const QCKPersonPtr &person : std::as_const(m_availableContacts)) {
            if (person->flatStringRepresentation().contains(text, Qt::CaseInsensitive))
                matches.append(person);
        }
        m_availableContacts = matches;
    }
    m_availableModel->reload();
    // Kept for the next call, which compares its text with it to decide whether it may narrow the
    // list.
    m_oldPanelSearchFieldValue = text;
    tableViewSelectionDidChange();
}

QList<QCKPersonPtr> QABEGroupEditionController::peopleAtRows(const QList<QCKPersonPtr> &list, const QList<int> &rows) const
{
    // Turns row numbers into people while both still refer to the same list. Rows outside the list
    // are skipped.
    QList<QCKPersonPtr> people;
    for (const int row : rows) {
        if (row >= 0 && row < list.size())
            people.append(list.at(row));
    }
    return people;
}

void QABEGroupEditionController::selectPeople(EGroupPeopleTableView *table, const QList<QCKPersonPtr> &list,
                                              const QList<QCKPersonPtr> &people)
{
    QItemSelectionModel *selection = table->selectionModel();
    int highest = -1;
    for (const QCKPersonPtr &person : people) {
        // Rows are looked up in the list, so the table must already show it in its present order.
        // People no longer listed are passed over.
        const int row = int(list.indexOf(person));
        if (row < 0)
            continue;
        selection->select(table->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Finds the smallest row number, the one nearest the top: rows 7, 3 and 5 give 3. The
        // table scrolls there; with no match it stays put.
        if (highest < 0 || row < highest)
            highest = row;
    }
    if (highest >= 0)
        table->scrollTo(table->model()->index(highest, 0));
}

void QABEGroupEditionController::addContactsToRelatedPeople(const QList<QCKPersonPtr> &persons)
{
    if (persons.isEmpty())
        return;
    for (const QCKPersonPtr &person : persons) {
        // Someone already related is not added twice, but still leaves the available list, so
        // nobody stands on both sides.
        if (!m_relatedContacts.contains(person))
            m_relatedContacts.append(person);
        m_availableContacts.removeAll(person);
    }
    // Sort, reload, select: the rows to select are positions in the sorted list, so the selection
    // would hit other people if it came earlier.
    sortByFullName(m_relatedContacts);
    reloadTables();
    selectPeople(eGroupPeopleRelatedPeopleTableView_, m_relatedContacts, persons);
    eGroupPeopleAllContactsTableView_->clearSelection();
    tableViewSelectionDidChange();
    anyActionThatNeedsToBeSaved();
}

void QABEGroupEditionController::removeContactsFromRelatedPeople(const QList<QCKPersonPtr> &persons)
{
    if (persons.isEmpty())
        return;
    for (const QCKPersonPtr &person : persons) {
        // People return to the available list whatever the search field says; the next search
        // filters them like the rest.
        if (!m_availableContacts.contains(person))
            m_availableContacts.append(person);
        m_relatedContacts.removeAll(person);
        // The role goes with the membership, so someone added again later starts without one.
        m_relatedContactRoles.remove(person->uniqueId());
    }
    sortByFullName(m_availableContacts);
    reloadTables();
    selectPeople(eGroupPeopleAllContactsTableView_, m_availableContacts, persons);
    eGroupPeopleRelatedPeopleTableView_->clearSelection();
    tableViewSelectionDidChange();
    anyActionThatNeedsToBeSaved();
}

void QABEGroupEditionController::panelAddContactActivated()
{
    // The rows are turned into people before either list changes, because each move shifts the
    // rows behind it.
    addContactsToRelatedPeople(peopleAtRows(m_availableContacts, eGroupPeopleAllContactsTableView_->selectedRows()));
}

void QABEGroupEditionController::panelRemoveContactActivated()
{
    removeContactsFromRelatedPeople(peopleAtRows(m_relatedContacts, eGroupPeopleRelatedPeopleTableView_->selectedRows()));
}

void QABEGroupEditionController::deleteItemsForTableView(QTableView *)
{
    // The table argument is not used: deleting always means taking the selected people out of the
    // related list.
    panelRemoveContactActivated();
}

void QABEGroupEditionController::reloadTables()
{
    m_availableModel->reload();
    m_relatedModel->reload();
}

void QABEGroupEditionController::tableViewSelectionDidChange()
{
    eGroupPeopleAddContactButton_->setEnabled(!eGroupPeopleAllContactsTableView_->selectedRows().isEmpty());
    eGroupPeopleRemoveContactButton_->setEnabled(!eGroupPeopleRelatedPeopleTableView_->selectedRows().isEmpty());
    // The role button needs both a typed role and a selected person. It is tested for null, unlike
    // the table buttons, which must exist whenever this runs.
    if (roleValidButton_)
        roleValidButton_->setEnabled(!roleTextField_->text().trimmed().isEmpty()
                                     && !eGroupPeopleRelatedPeopleTableView_->selectedRows().isEmpty());
}

QMimeData *QABEGroupEditionController::tableViewWriteRows(QTableView *table, const QList<int> &rows)
{
    const bool left = table == eGroupPeopleAllContactsTableView_;
    // The people are noted when the drag starts, so the drop does not depend on row numbers. With
    // nobody to drag the result is null; otherwise the new object has no parent and belongs to the
    // caller.
    m_draggedContacts = peopleAtRows(left ? m_availableContacts : m_relatedContacts, rows);
    if (m_draggedContacts.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    // Only the format matters: the people travel in draggedContacts.
    data->setData(InternalDragType, QByteArray());
    return data;
}

bool QABEGroupEditionController::tableViewValidateDrop(QTableView *table, const QMimeData *data, QObject *source) const
{
    // The format alone is not enough, as another editor uses the same one. Comparing the source
    // with this editor's own tables admits only drags from the opposite table.
    if (!data || !data->hasFormat(InternalDragType))
        return false;
    if (table == eGroupPeopleAllContactsTableView_)
        return source == eGroupPeopleRelatedPeopleTableView_;
    if (table == eGroupPeopleRelatedPeopleTableView_)
        return source == eGroupPeopleAllContactsTableView_;
    return false;
}

bool QABEGroupEditionController::tableViewAcceptDrop(QTableView *table, const QMimeData *data, QObject *source)
{
    if (!tableViewValidateDrop(table, data, source))
        return false;
    // Copied before the member is emptied, so the drop still has its people and a finished drag
    // leaves nothing behind for a later one.
    const QList<QCKPersonPtr> dragged = m_draggedContacts;
    m_draggedContacts.clear();
    if (table == eGroupPeopleRelatedPeopleTableView_)
        addContactsToRelatedPeople(dragged);
    else
        removeContactsFromRelatedPeople(dragged);
    return true;
}

// Roles.

void QABEGroupEditionController::updateEnterpriseRoleMenu()
{
    QStringList labels = kitRoleLabels();
    // Adds the labels found in the group and those typed into the role panel to the built-in ones,
    // leaving out empty and repeated ones.
    for (const QString &label : std::as_const(m_groupRoleLabels) + m_customRoles.values()) {
        if (!label.isEmpty() && !labels.contains(label))
            labels.append(label);
    }
    std::sort(labels.begin(), labels.end(), [](const QString &a, const QString &b) {
        return QABeGroupCompareLocalizedRoleLabels(a, b) < 0;
    });
    eGroupPeopleRoleMenu_->clear();
    // This item carries no data, so choosing it yields an empty role, which
    // tableViewSetRoleIndexForRow treats as removal.
    eGroupPeopleRoleMenu_->addAction(abText("None"));
    for (const QString &label : std::as_const(labels))
        eGroupPeopleRoleMenu_->addAction(QCKLocalizedPropertyOrLabel(label))->setData(label);
    eGroupPeopleRoleMenu_->addSeparator();
    QAction *custom = eGroupPeopleRoleMenu_->addAction(abText("Custom..."));
    connect(custom, &QAction::triggered, this, &QABEGroupEditionController::changeContactRole);
    for (QAction *action : eGroupPeopleRoleMenu_->actions()) {
        // Custom has its own connection above. With this one as well, the panel would be opened
        // again for each selected row.
        if (action == custom || action->isSeparator())
            continue;
        connect(action, &QAction::triggered, this, [this, action] {
            const QList<int> rows = eGroupPeopleRelatedPeopleTableView_->selectedRows();
            // The position counts without separators, which is the numbering
            // tableViewSetRoleIndexForRow expects. The selection is read when the item is chosen,
            // not when the menu is built.
            const int index = int(roleMenuTitles().indexOf(action->text()));
            for (const int row : rows)
                tableViewSetRoleIndexForRow(index, row);
        });
    }
    // A new label can shift the positions that roleMenuIndexForRow returns, so the related rows
    // are read again.
    m_relatedModel->reload();
}

QStringList QABEGroupEditionController::roleMenuTitles() const
{
    QStringList titles;
    for (const QAction *action : eGroupPeopleRoleMenu_->actions()) {
        if (!action->isSeparator())
            titles.append(action->text());
    }
    return titles;
}

int QABEGroupEditionController::roleMenuIndexForRow(int row) const
{
    if (row < 0 || row >= m_relatedContacts.size())
        return 0;
    const QString role = m_relatedContactRoles.value(m_relatedContacts.at(row)->uniqueId());
    int index = 0;
    for (const QAction *action : eGroupPeopleRoleMenu_->actions()) {
        if (action->isSeparator())
            continue;
        // Index 0 is None, and it is also the answer for a person without a role, a role not in
        // the menu and a row out of range.
        if (!role.isEmpty() && action->data().toString() == role)
            return index;
        ++index;
    }
    return 0;
}

void QABEGroupEditionController::tableViewSetRoleIndexForRow(int menuIndex, int row)
{
    if (row < 0 || row >= m_relatedContacts.size())
        return;
    QList<QAction *> items;
    for (QAction *action : eGroupPeopleRoleMenu_->actions()) {
        if (!action->isSeparator())
            items.append(action);
    }
    if (menuIndex < 0 || menuIndex >= items.size())
        return;
    // Custom must stay the last item, as it is known by position. With just the 11 built-in
    // labels, None is 0, the labels are 1 to 11 and Custom is 12 of 13 items.
    if (menuIndex == items.size() - 1) {
        changeContactRole();
        return;
    }
    const QString id = m_relatedContacts.at(row)->uniqueId();
    const QString chosen = items.at(menuIndex)->data().toString();
    // Choosing the present role again does not mark the group as edited. A person without an entry
    // reads as empty, so None is no change for them either.
    if (chosen == m_relatedContactRoles.value(id))
        return;
    if (chosen.isEmpty())
        m_relatedContactRoles.remove(id);
    else
        m_relatedContactRoles.insert(id, chosen);
    m_relatedModel->rowChanged(row);
    anyActionThatNeedsToBeSaved();
}

void QABEGroupEditionController::changeContactRole()
{
    showCustomPanel(rolePanel_, roleTextField_, roleValidButton_);
}

void QABEGroupEditionController::eGroupRoleCustomizationOK()
{
    const QString role = roleTextField_->text().trimmed();
    const QList<int> rows = eGroupPeopleRelatedPeopleTableView_->selectedRows();
    // A role needs at least one selected person; otherwise the panel stays open and nothing is
    // stored.
    if (role.isEmpty() || rows.isEmpty())
        return;
    for (const int row : rows) {
        if (row >= 0 && row < m_relatedContacts.size())
            m_relatedContactRoles.insert(m_relatedContacts.at(row)->uniqueId(), role);
    }
    // Added before the menu is rebuilt, so the menu contains the new role; if it were missing
    // there, roleMenuIndexForRow would give 0 for these people, as if they had none.
    m_customRoles.insert(role);
    updateEnterpriseRoleMenu();
    anyActionThatNeedsToBeSaved();
    Sheet::end(rolePanel_, QDialog::Accepted);
}

void QABEGroupEditionController::eGroupRoleCustomizationCancel()
{
    Sheet::end(rolePanel_, QDialog::Rejected);
}

// For failures met while handling an action here, such as an unusable logo or an unsaved list.
// saveToGroup shows nothing itself and hands its error back as a Status.
void QABEGroupEditionController::showProblem(const QString &title, const QString &message)
{
    Alert alert;
    alert.title = title;
    alert.message = message;
    alert.begin(editionView_->window());
}

QString QABEGroupEditionController::roleOf(const QCKPersonPtr &person) const
{
    // A null person and a person without a role both give an empty string, so callers cannot tell
    // them apart.
    return person ? m_relatedContactRoles.value(person->uniqueId()) : QString();
}

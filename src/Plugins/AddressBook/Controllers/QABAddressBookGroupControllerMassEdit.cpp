// The mass edit sheet of the group pane.
#include "Plugins/AddressBook/Controllers/QABAddressBookGroupController.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Kits/QuillAddressBookKit/QABKLabels.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Platform/Gui/BusyCursor.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Log.h"
#include "Platform/Gui/Sheet.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/AddressBookGroup.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookWebViewController.h"
#include "Platform/StringTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>

namespace {

// The user sees the localized title while the raw label travels as item data. Clearing first makes
// a repeated call replace the entries instead of appending to them.
void fillLabels(QComboBox *popUp, const QStringList &labels)
{
    popUp->clear();
    for (const QString &label : labels)
        popUp->addItem(QCKLocalizedPropertyOrLabel(label), label);
}

// Adding items to an empty combo box selects the first one, so the index and the text are reset
// afterwards to leave the field blank with the values only on offer. These changes emit
// editTextChanged, which switches on the row of the field; the caller has to switch it off again.
void setCompletions(QComboBox *field, const QStringList &values)
{
    field->clear();
    field->addItems(values);
    field->setCurrentIndex(-1);
    field->clearEditText();
}

} // namespace

QABEditGroupPanel *QABAddressBookGroupController::editGroupPanel()
{
    // The panel is built on the first call and reused, so the connections below are made once per
    // panel and one click on OK runs its handler once.
    if (m_editGroupPanel)
        return m_editGroupPanel;
    m_editGroupPanel = new QABEditGroupPanel;
    QABEditGroupPanel *panel = m_editGroupPanel;
    // The member has to be assigned before this call, because fillMassEditPopUps reads
    // m_editGroupPanel and not the local pointer.
    fillMassEditPopUps();
    connect(panel->editGroupOKButton, &QPushButton::clicked, this, [this] { editGroupPanelOKActivated(); });
    connect(panel->editGroupCancelButton, &QPushButton::clicked, this, [this] { editGroupPanelCancelActivated(); });
    // Choosing a label or typing in a field switches its row on.
    const auto switchOn = [this](QComboBox *control, QCheckBox *box, bool typed) {
        // The two signals differ in more than their source: editTextChanged also fires when code
        // changes the text, while activated fires only on a choice by the user. Code can therefore
        // set the index of a popup without switching on its row, but cannot fill a text field that
        // way. The box is the context object, so the connection ends with it.
        if (typed)
            connect(control, &QComboBox::editTextChanged, box, [box] { box->setChecked(true); });
        else
            connect(control, &QComboBox::activated, box, [box] { box->setChecked(true); });
    };
    switchOn(panel->editGroupLastNameTextField, panel->editGroupLastNameButton, true);
    switchOn(panel->editGroupFirstNameTextField, panel->editGroupFirstNameButton, true);
    switchOn(panel->editGroupJobTextField, panel->editGroupJobButton, true);
    switchOn(panel->editGroupOrgTextField, panel->editGroupOrgButton, true);
    // The five address fields and the two address popups share one check box, since an address is
    // switched on as a whole: typing just a city also turns on street, ZIP, province and country.
    for (QComboBox *field : {panel->editGroupAddressStreetTextField, panel->editGroupAddressCityTextField,
                             panel->editGroupAddressCountryTextField, panel->editGroupAddressZIPTextField,
                             panel->editGroupAddressProvinceTextField})
        switchOn(field, panel->editGroupAddressButton, true);
    switchOn(panel->editGroupAddressPopupButton, panel->editGroupAddressButton, false);
    switchOn(panel->editGroupAddressCountryPopupButton, panel->editGroupAddressButton, false);
    switchOn(panel->editGroupPhoneTextField, panel->editGroupPhoneButton, true);
    switchOn(panel->editGroupPhonePopupButton, panel->editGroupPhoneButton, false);
    switchOn(panel->editGroupEmailTextField, panel->editGroupEmailButton, true);
    switchOn(panel->editGroupEmailPopupButton, panel->editGroupEmailButton, false);
    switchOn(panel->editGroupWebTextField, panel->editGroupWebButton, true);
    switchOn(panel->editGroupWebPopupButton, panel->editGroupWebButton, false);
    switchOn(panel->editGroupLabelPopupButton, panel->editGroupLabelButton, false);
    return panel;
}

// Needs m_editGroupPanel to be set; editGroupPanel calls it right after creating the panel.
void QABAddressBookGroupController::fillMassEditPopUps()
{
    QABEditGroupPanel *panel = m_editGroupPanel;
    fillLabels(panel->editGroupAddressPopupButton, {kABHomeLabel, kABWorkLabel, kABOtherLabel});
    fillLabels(panel->editGroupPhonePopupButton,
               {kABPhoneHomeLabel, kABPhoneHomeFAXLabel, kABPhoneMainLabel, kABPhoneMobileLabel, kABPhonePagerLabel,
                kABPhoneWorkLabel, kABPhoneWorkFAXLabel, kQCKPhoneMainWorkLabel, kQCKPhoneMobileWorkLabel,
                kQCKPhonePagerWorkLabel, kABOtherLabel});
    fillLabels(panel->editGroupEmailPopupButton, {kABHomeLabel, kABWorkLabel, kABOtherLabel});
    // The order counts here: massEditFromPanel reads index 0 as home and any other index as work,
    // so an entry put in front would change the meaning of both.
    fillLabels(panel->editGroupWebPopupButton, {kABHomeLabel, kABWorkLabel});
    panel->editGroupAddressCountryPopupButton->clear();
    const QMap<QString, QString> &countries = QABKLabels::countryCodes();
    // The map is walked in key order, so the entries are sorted by country code and not by the
    // name shown. The code is kept as item data, where startEditManyContacts searches for the
    // default country and massEditFromPanel reads the choice.
    for (auto it = countries.cbegin(); it != countries.cend(); ++it)
        panel->editGroupAddressCountryPopupButton->addItem(it.value(), it.key());
}

// Puts the reused panel back to a neutral state, offers the values found in the given persons as
// suggestions and opens the sheet. The persons serve for the suggestions alone:
// editGroupPanelOKActivated asks the controller for its selection again when OK is clicked.
void QABAddressBookGroupController::startEditManyContacts(const QList<QCKPersonPtr> &persons)
{
    QABEditGroupPanel *panel = editGroupPanel();
    // All nine rows go off here, the category row included. The second pass after the filling
    // leaves that one out, because its popup reacts to activated alone and filling it from code
    // does not switch it on.
    for (QCheckBox *box : {panel->editGroupLastNameButton, panel->editGroupFirstNameButton, panel->editGroupJobButton,
                           panel->editGroupOrgButton, panel->editGroupAddressButton, panel->editGroupPhoneButton,
                           panel->editGroupEmailButton, panel->editGroupWebButton, panel->editGroupLabelButton})
        box->setChecked(false);
    const ContactMassEdit::Completions lists = ContactMassEdit::completionsFor(persons);
    setCompletions(panel->editGroupLastNameTextField, lists.lastNames);
    setCompletions(panel->editGroupFirstNameTextField, lists.firstNames);
    setCompletions(panel->editGroupJobTextField, lists.jobTitles);
    setCompletions(panel->editGroupOrgTextField, lists.organizations);
    setCompletions(panel->editGroupAddressStreetTextField, lists.streets);
    setCompletions(panel->editGroupAddressCityTextField, lists.cities);
    setCompletions(panel->editGroupAddressCountryTextField, lists.countries);
    setCompletions(panel->editGroupAddressZIPTextField, lists.zips);
    setCompletions(panel->editGroupAddressProvinceTextField, lists.states);
    setCompletions(panel->editGroupPhoneTextField, lists.phones);
    setCompletions(panel->editGroupEmailTextField, lists.emails);
    setCompletions(panel->editGroupWebTextField, lists.homePages);
    // Filling the fields typed into them: the rows start off again.
    for (QCheckBox *box : {panel->editGroupLastNameButton, panel->editGroupFirstNameButton, panel->editGroupJobButton,
                           panel->editGroupOrgButton, panel->editGroupAddressButton, panel->editGroupPhoneButton,
                           panel->editGroupEmailButton, panel->editGroupWebButton})
        box->setChecked(false);
    // Setting an index from code does not emit activated, so these resets can follow the second
    // switching off without turning a row on again.
    panel->editGroupAddressPopupButton->setCurrentIndex(0);
    panel->editGroupPhonePopupButton->setCurrentIndex(0);
    panel->editGroupEmailPopupButton->setCurrentIndex(0);

    QComboBox *category = panel->editGroupLabelPopupButton;
    category->clear();
    QFont font = category->font();
    font.setPointSize(12);
    category->setFont(font);
    // This entry carries no item data, so its key reads back as an empty string, which
    // applyMassEdit takes as the wish to remove the category links.
    category->addItem(QIcon(QStringLiteral(":/AddressBook/None.png")), abText("No Category"));
    // Without a category service the popup offers the entry above and nothing else.
    if (auto *service = ClassRegistry::find<CategoryService>(ClassName::QABLabelController)) {
        for (const QString &key : service->getContactKeys())
            category->addItem(QIcon(QPixmap::fromImage(service->imageForKey(key))), service->nameForKey(key), key);
    }
    const QString code = UserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("DefaultAddressCountryCode"));
    // The stored code is lowered before the lookup, so DE is searched as de. A code that is not in
    // the list gives -1, and the popup then keeps the entry it has.
    const int country = panel->editGroupAddressCountryPopupButton->findData(code.toLower());
    if (country >= 0)
        panel->editGroupAddressCountryPopupButton->setCurrentIndex(country);
    // Without an outline view the sheet is begun with a null window.
    Sheet::begin(panel, m_groupOutlineView ? m_groupOutlineView->window() : nullptr);
    panel->editGroupLastNameTextField->setFocus();
}

// Turns the state of the panel into a value that no longer depends on the widgets, so it can be
// recorded and applied at a later start. With no panel built yet the result is a default
// ContactMassEdit.
ContactMassEdit QABAddressBookGroupController::massEditFromPanel() const
{
    ContactMassEdit edit;
    const QABEditGroupPanel *panel = m_editGroupPanel;
    if (!panel)
        return edit;
    const auto field = [](QCheckBox *box, QComboBox *text) {
        // The text is taken along even when the row is off; the flag beside it tells the two cases
        // apart. Trimming drops spaces around the value, so a field holding only blanks yields an
        // empty text.
        return ContactMassEdit::Field{box->isChecked(), text->currentText().trimmed()};
    };
    edit.lastName = field(panel->editGroupLastNameButton, panel->editGroupLastNameTextField);
    edit.firstName = field(panel->editGroupFirstNameButton, panel->editGroupFirstNameTextField);
    edit.jobTitle = field(panel->editGroupJobButton, panel->editGroupJobTextField);
    edit.organization = field(panel->editGroupOrgButton, panel->editGroupOrgTextField);
    edit.homePage = field(panel->editGroupWebButton, panel->editGroupWebTextField);
    // Index 0 is the home label and index 1 the work label, in the order fillMassEditPopUps adds
    // them.
    edit.workHomePage = panel->editGroupWebPopupButton->currentIndex() != 0;
    edit.phone = field(panel->editGroupPhoneButton, panel->editGroupPhoneTextField);
    // The label is found from the localized title on show, not from the item data, so the titles
    // in the popup have to be ones that labelForTitle can match.
    edit.phoneLabel = ContactMassEdit::labelForTitle(panel->editGroupPhonePopupButton->currentText(),
                                                     ContactMassEdit::phoneLabelOrder());
    edit.email = field(panel->editGroupEmailButton, panel->editGroupEmailTextField);
    edit.emailLabel = ContactMassEdit::labelForTitle(panel->editGroupEmailPopupButton->currentText(),
                                                     ContactMassEdit::emailLabelOrder());
    // One flag covers the whole address, so the parts below are plain texts without flags of their
    // own.
    edit.addressOn = panel->editGroupAddressButton->isChecked();
    edit.addressLabel = ContactMassEdit::labelForTitle(panel->editGroupAddressPopupButton->currentText(),
                                                       ContactMassEdit::addressLabelOrder());
    edit.street = panel->editGroupAddressStreetTextField->currentText().trimmed();
    edit.city = panel->editGroupAddressCityTextField->currentText().trimmed();
    edit.country = panel->editGroupAddressCountryTextField->currentText().trimmed();
    edit.state = panel->editGroupAddressProvinceTextField->currentText().trimmed();
    edit.zip = panel->editGroupAddressZIPTextField->currentText().trimmed();
    // The code comes from the item data of the country popup and is independent of the country
    // name typed into the text field: choosing one does not fill in the other here.
    edit.countryCode = panel->editGroupAddressCountryPopupButton->currentData().toString();
    return edit;
}

// Serves both a fresh edit and one taken up again after a stop. The work has two halves, the
// persons in the book and their category links, and each is skipped when the entry says it is
// written. An entry with bookWritten set and linksWritten unset, for example, leaves the persons
// alone and sets only the links.
void QABAddressBookGroupController::applyMassEdit(const UnfinishedMassEdits::Entry &entry, const QList<QCKPersonPtr> &persons)
{
    if (!entry.bookWritten) {
        for (const QCKPersonPtr &person : persons) {
            entry.edit.applyTo(*person);
            person->removeURLs();
        }
    }
    // With the category row off there are no links to set, whatever key the entry carries.
    if (!entry.categoryOn || entry.linksWritten)
        return;
    if (auto *service = ClassRegistry::find<CategoryService>(ClassName::QABLabelController)) {
        QStringList ids;
        ids.reserve(persons.size());
        for (const QCKPersonPtr &person : persons)
            ids.append(person->uniqueId());
        // An empty key comes from the entry without a category: the persons lose their links
        // instead of gaining one.
        if (entry.categoryKey.isEmpty())
            service->removeLinks(ids);
        else
            service->addLinkForKeys(entry.categoryKey, ids);
    }
}

// The order of steps matters: the selection and the panel are read into an entry, the entry is
// recorded, and only then are the contacts changed, the views refreshed and the book saved. A
// record that fails to be written is logged and does not hold the edit back.
void QABAddressBookGroupController::editGroupPanelOKActivated()
{
    QABEditGroupPanel *panel = editGroupPanel();
    QABAddressBookController *mode = QABAddressBookController::sharedInstance();
    const QList<QCKPersonPtr> persons = mode->selectedObjects();
    UnfinishedMassEdits::Entry entry;
    entry.edit = massEditFromPanel();
    entry.personIds.reserve(persons.size());
    // Ids are kept instead of pointers because the entry can be read at a later start, when
    // finishUnfinishedMassEdits looks the persons up again by id.
    for (const QCKPersonPtr &person : persons)
        entry.personIds.append(person->uniqueId());
    entry.categoryOn = panel->editGroupLabelButton->isChecked();
    entry.categoryKey = panel->editGroupLabelPopupButton->currentData().toString();
    const BusyCursor busy; // thousands of contacts take a while
    // On the disk before anything changes: from here on, a stop leaves the edit to the next start.
    if (const Status recorded = m_unfinishedMassEdits.add(entry); !recorded)
        Log::line(QStringLiteral("QABAddressBookGroupController: the mass edit is not recorded: %@"), recorded.error());
    applyMassEdit(entry, persons);
    // The value returned for this edit is handed to the record so that the notedUpTo given to
    // addressBookSaved or addressBookJournaled can be matched with it. It has to be noted before
    // the save below is begun, as the end of that save drops the record.
    m_unfinishedMassEdits.applied(mode->noteAddressBookEdit());
    ContactWebViewController *card = mode->webViewController();
    auto *windows = ClassRegistry::find<ContactWindowRefresh>(ClassName::QABContactWindowController);
    for (const QCKPersonPtr &person : persons) {
        // Both the card and the window service may be absent, so each is tested before use.
        if (card)
            card->displayOwnerIfNecessary(person);
        if (windows)
            windows->reloadWebViewForContact(person);
    }
    // The sheet ends with 1 for OK; editGroupPanelCancelActivated ends it with 0.
    Sheet::end(panel, 1);
    if (auto *server = ClassRegistry::find<SharedNodesServer>(ClassName::QABRDVServer))
        server->updateSharedNodes();
    if (auto *ipod = ClassRegistry::find<ContactMirror>(ClassName::QABIpodContactController))
        ipod->updateContacts();
    // Its end drops the record (addressBookSaved).
    mode->saveAddressBook();
    mode->reloadContactTableViewKeepingSelection(true);
}

// Takes up the edits that were recorded but not finished. Unreadable records end in an alert with
// nothing applied, and an empty list ends quietly without a save. Otherwise the entries are
// applied again, adopted as the current unfinished edits and saved, so they leave the record the
// same way as a fresh edit.
void QABAddressBookGroupController::finishUnfinishedMassEdits()
{
    Expected<QList<UnfinishedMassEdits::Entry>> read = UnfinishedMassEdits::read();
    if (!read) {
        // Written whole by this program: what cannot be used was set aside, not guessed at.
        Log::line(QStringLiteral("QABAddressBookGroupController: %@"), read.error());
        Alert alert;
        alert.title = abText("Some changes could not be applied.");
        alert.message = Strings::format(abText("The mass edits a stop left unfinished were not applied: %@."), read.error());
        const auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
        alert.begin(shell ? shell->mainWindow() : nullptr);
        return;
    }
    if (read.value().isEmpty())
        return;
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    // An edit whose book changes the book's journal kept, applied at open or saved since, owes
    // its links alone: applied again, it would land over what the user changed after it.
    for (UnfinishedMassEdits::Entry &entry : read.value()) {
        // This pass has to come before applyMassEdit, which reads the flag to decide whether to
        // touch the persons. The loop works on references, so the flag is also in the entries
        // adopted below.
        if (!entry.bookWritten && book->holdsJournal(entry.bookJournal))
            entry.bookWritten = true;
    }
    for (const UnfinishedMassEdits::Entry &entry : read.value()) {
        QList<QCKPersonPtr> persons;
        for (const QString &id : entry.personIds) {
            // An id whose record is gone, or is not a person, is passed over: with three ids and
            // one deleted contact, the edit reaches the other two.
            if (QCKPersonPtr person = std::dynamic_pointer_cast<QCKPerson>(book->recordForUniqueId(id)))
                persons.append(std::move(person));
        }
        applyMassEdit(entry, persons);
    }
    Log::line(QStringLiteral("QABAddressBookGroupController: mass edits a stop left unfinished, applied again: %@"),
              QString::number(read.value().size()));
    // Adopting moves the list out of read, which is why the count is logged before. It also has to
    // precede the call to applied, so that the entries are held when this edit is noted for them.
    m_unfinishedMassEdits.adopt(std::move(read).value());
    QABAddressBookController *mode = QABAddressBookController::sharedInstance();
    m_unfinishedMassEdits.applied(mode->noteAddressBookEdit());
    mode->saveAddressBook();
}

// Reports a finished save of the book, together with whether the category links are saved too.
// With no category service there are no links to wait for, so they count as saved. If the service
// still has unsaved changes, categoryLinksWritten reports the links later.
void QABAddressBookGroupController::addressBookSaved(quint64 notedUpTo)
{
    if (m_unfinishedMassEdits.isEmpty())
        return;
    auto *service = ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
    const bool linksSaved = !service || !service->hasUnsavedChanges();
    if (const Status written = m_unfinishedMassEdits.bookSaved(notedUpTo, linksSaved); !written)
        Log::line(QStringLiteral("QABAddressBookGroupController: %@"), written.error());
}

// Passes on the journal that holds the book changes up to notedUpTo. At a later start
// finishUnfinishedMassEdits asks the book about the journal of each entry, so that changes already
// kept are not applied twice. An empty journal could not be asked for and is ignored.
void QABAddressBookGroupController::addressBookJournaled(quint64 notedUpTo, const QString &journal)
{
    if (m_unfinishedMassEdits.isEmpty() || journal.isEmpty())
        return;
    if (const Status written = m_unfinishedMassEdits.bookJournaled(notedUpTo, journal); !written)
        Log::line(QStringLiteral("QABAddressBookGroupController: %@"), written.error());
}

// The counterpart of addressBookSaved for the links: they can reach the disk after the book, and
// the record has to learn of both.
void QABAddressBookGroupController::categoryLinksWritten()
{
    if (m_unfinishedMassEdits.isEmpty())
        return;
    if (const Status written = m_unfinishedMassEdits.linksSaved(); !written)
        Log::line(QStringLiteral("QABAddressBookGroupController: %@"), written.error());
}

// Runs without the isEmpty test of the methods above, so forget is called even when no entries are
// held in memory.
void QABAddressBookGroupController::forgetUnfinishedMassEdits()
{
    if (const Status forgotten = m_unfinishedMassEdits.forget(); !forgotten)
        Log::line(QStringLiteral("QABAddressBookGroupController: %@"), forgotten.error());
}

// Nothing is read from the panel and no entry is recorded. What was typed stays in the hidden
// panel until startEditManyContacts resets the fields.
void QABAddressBookGroupController::editGroupPanelCancelActivated()
{
    Sheet::end(editGroupPanel(), 0);
}

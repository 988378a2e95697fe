// The contacts mode's actions on the selected contacts: new and saved contacts, opening them,
// the company flag, categories, e-mail, printing, the print tray and the optional plug-ins, and
// the map tab.
#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Import.h"
#include "Contracts/PrintTray.h"
#include "Contracts/Shell.h"
#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillAddressBookKit/QABKContactKeyNoteController.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillEmailKit/QEMKSendEmail.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillMapKit/MapController.h"
#include "Kits/QuillMessageKit/QMEKDocDelegateProtocol.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Log.h"
#include "Platform/MailMessage.h"
#include "Platform/PropertyList.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookWebViewController.h"
#include "Plugins/AddressBook/Controllers/QABContactLocalKeyNoteController.h"
#include "Plugins/AddressBook/Controllers/QABContactWindowController.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "QuillComKit/Classes/QCMKRecordKeys.h"
#include "Widgets/QABMainWindow.h"
#include "Platform/StringTables.h"
#include "Plugins/AddressBook/Controllers/ContactModeServices.h"

#include <QHash>
#include <QMenu>
#include <QToolButton>

namespace {

// Title and message are shown as given. Only the button label goes through abText here, so a
// caller has to look up its own texts first.
void showAlert(QWidget *window, const QString &title, const QString &message)
{
    Alert alert;
    alert.title = title;
    alert.message = message;
    alert.defaultButton = abText("OK");
    alert.begin(window);
}

// Works for properties whose values are texts, such as e-mail and phone. A missing property, or
// one of another type, gives a default-built QCKMultiValue, and a value that is a map turns into
// an empty string, so callers test the result for emptiness before they use it. Addresses are
// maps, which is why displayMap reads them without this helper.
QString primaryValue(const QCKPerson &person, const QString &property)
{
    return person.valueForProperty(property).value<QCKMultiValue>().primaryValue().toString();
}

// One identifier for each contact, in the order given. Nothing is filtered, so a contact listed
// twice gives its identifier twice.
QStringList uniqueIds(const QList<QCKPersonPtr> &persons)
{
    QStringList ids;
    for (const QCKPersonPtr &person : persons)
        ids.append(person->uniqueId());
    return ids;
}

} // namespace

// New and saved contacts ------------------------------------------------------------------------

bool QABAddressBookController::saveDocument(QABKContactKeyNoteController *controller)
{
    // No controller or no displayed contact counts as success: there is nothing to store, and
    // false is kept for a refusal by the address book.
    const QCKPersonPtr person = controller ? controller->displayedContact() : nullptr;
    if (!person)
        return true;
    // The search is cleared so that the person shows; in the field only while it is the mode's.
    if (auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController); shell && ownsSearchField())
        shell->resetSearch();
    else
        searchWithTextInNode(QString(), selectedNode());
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    // Read once, after the search is cleared and before buildNodes rebuilds the groups, so that
    // adding the contact to the group and the enterprise lookup further down work with the same
    // group.
    const QString groupUid = m_groupController->selectedGroupUID();
    // Only a contact the address book does not know yet is added, put in the lists and joined to
    // the group. A contact that is already stored skips this block and goes on to the sorting, the
    // redisplay and the save.
    if (!book->recordForUniqueId(person->uniqueId())) {
        // The refusal is handled before any list, group or node is touched, so returning false
        // leaves them as they were. By then the search has already been cleared.
        if (!book->addRecord(person)) {
            Log::line(QStringLiteral("QABAddressBookController: the new contact %@ was refused by the address book"),
                      person->uniqueId());
            showAlert(controller->contactWindow(), abText("The contact could not be added."),
                      abText("The address book refused it. Your edits are kept in its window."));
            return false;
        }
        // Added to both lists by hand because the address book has just grown by this one contact.
        // They are appended unsorted; sortContactsByProperty puts them in order below.
        m_allSortedContacts.append(person);
        m_displayedContacts.append(person);
        if (!groupUid.isEmpty()) {
            // The cast yields null when the identifier belongs to a record that is not a QCKGroup.
            // The contact is then still in the address book but joins no group.
            if (const auto group = std::dynamic_pointer_cast<QCKGroup>(book->recordForUniqueId(groupUid))) {
                group->addMember(person);
                if (const QFKNodePtr node = selectedNode())
                    node->nodeData()[QStringLiteral("Number")] = QString::number(group->members().size());
            }
        }
        m_groupController->buildNodes();
    }
    if (auto *store = ClassRegistry::find<EnterpriseGroupStore>(ClassName::QABEnterpriseGroupController)) {
        if (const QCKOrganizationGroupPtr enterprise = store->entGroupWithGroupUid(groupUid))
            updateEnterpriseRoleMenuForGroup(enterprise);
    }
    // Sorting comes before updateContacts and reloadTable, so the table is reloaded from lists
    // that already hold the new contact in its place.
    sortContactsByProperty(m_sortingProperty, m_sortingOrder);
    updateContacts();
    reloadTable();
    // The contact may be missing from the displayed list after updateContacts, for instance when
    // the selected node does not include it. The selection is then left alone.
    if (m_displayedContacts.contains(person))
        selectContacts({person});
    if (m_webViewController)
        m_webViewController->displayOwnerIfNecessary(person);
    if (auto *sharing = ClassRegistry::find<SharedNodesServer>(ClassName::QABRDVServer))
        sharing->updateSharedNodes();
    if (auto *ipod = ClassRegistry::find<ContactMirror>(ClassName::QABIpodContactController))
        ipod->updateContacts();
    // Saving comes last, once the contact and its group membership are both in place, so one save
    // covers them.
    saveAddressBook();
    return true;
}

void QABAddressBookController::unsaveDocument(QABKContactKeyNoteController *controller)
{
    // Counterpart of saveDocument for edits that are given up: it drops the contact's URLs and
    // lets the web view show the contact again. The address book is not saved and the lists are
    // not touched.
    const QCKPersonPtr person = controller ? controller->displayedContact() : nullptr;
    if (!person)
        return;
    person->removeURLs();
    if (m_webViewController)
        m_webViewController->displayOwnerIfNecessary(person);
}

void QABAddressBookController::addContact(QObject *)
{
    // The action can arrive by another way than the button, so the button's state is checked here
    // too. Without a button nothing blocks the action.
    if (m_addContactButton && !m_addContactButton->isEnabled())
        return;
    addContactWithContact(nullptr);
}

// Opens the edit window for the given contact, or for a newly created one when null is passed. A
// new contact is not added to the address book here; that happens in saveDocument.
void QABAddressBookController::addContactWithContact(const QCKPersonPtr &person)
{
    const QCKPersonPtr contact = person ? person : QCKPerson::create();
    auto *windows = ClassRegistry::find<ContactWindowRefresh>(ClassName::QABContactWindowController);
    if (!windows)
        return;
    windows->editInSeparateWindowWithContact(contact);
    // The window of a new contact is kept, so that closeAllEditionWindows can close it.
    if (auto *manager = dynamic_cast<QABContactWindowController *>(windows)) {
        // The lookup comes after the window was asked for, since the controller is found by the
        // contact's identifier. If there is none, nothing is appended, so the list gets no null
        // entry from here.
        if (QABKContactKeyNoteController *controller = manager->controllerForContact(contact->uniqueId()))
            m_editedContactControllers.append(controller);
    }
}

bool QABAddressBookController::closeAllEditionWindows()
{
    // Each round takes one controller off the front, so the loop ends even when windows delete
    // their controllers. With A unedited, B edited and C behind them, A is closed, B is asked to
    // close and the method returns false. C is not reached, and if B is still alive the list is
    // then B, C.
    while (!m_editedContactControllers.isEmpty()) {
        // A QPointer becomes null when its object is deleted. Controllers whose windows were
        // closed earlier are skipped this way, and the same pointer tells after close whether this
        // one survived.
        const QPointer<QABKContactKeyNoteController> controller = m_editedContactControllers.takeFirst();
        if (!controller)
            continue;
        // Read before close, because closing may delete the controller and the state could not be
        // asked for afterwards.
        const bool edited = controller->isEdited();
        controller->contactWindow()->close();
        if (edited) {
            // Still open: the user is asked; it is kept for the next call.
            if (controller)
                m_editedContactControllers.prepend(controller);
            return false;
        }
    }
    return true;
}

// Opening ------------------------------------------------------------------------------------------

void QABAddressBookController::edit(QObject *)
{
    if (auto *windows = ClassRegistry::find<ContactWindowOpener>(ClassName::QABContactWindowController))
        windows->editInSeparateWindow(selectedObjects());
}

void QABAddressBookController::openInSeparateWindow(QObject *)
{
    openInSeparateWindow();
}

// The company flag and categories ----------------------------------------------------------------

void QABAddressBookController::resortAfterChange(const QString &property, const QList<QCKPersonPtr> &selected)
{
    // Shared last step of the flag and category actions. The property names what was changed, and
    // the contacts are those that were selected before the change.
    if (m_webViewController)
        m_webViewController->displayOwners(selected);
    // Only a change to the property the table is sorted by can move rows. Sorted by name, for
    // example, a new company flag leaves the order as it is and a redraw is enough; sorted by the
    // flag, the rows are sorted and reloaded, and the selection is put back on the same contacts.
    if (m_sortingProperty == property) {
        sortContactsByProperty(m_sortingProperty, m_sortingOrder);
        reloadTable();
        restoreSelection(selected);
    } else {
        m_tableModel->redisplay();
    }
}

void QABAddressBookController::showAsPerson(QObject *)
{
    // The list is taken once and handed on to resortAfterChange, which needs the same contacts to
    // restore the selection after rows have moved.
    const QList<QCKPersonPtr> selected = selectedObjects();
    auto *windows = ClassRegistry::find<ContactWindowRefresh>(ClassName::QABContactWindowController);
    for (const QCKPersonPtr &person : selected) {
        // Stored as a 64-bit integer, the same type showAsEnterprise writes, so both actions leave
        // a value of one kind.
        person->setValueForProperty(QVariant(qlonglong(0)), kABPersonFlags);
        person->removeURLs();
        if (windows)
            windows->reloadWebViewForContact(person);
    }
    // One save after the loop covers all the changed contacts.
    saveAddressBook();
    resortAfterChange(kABPersonFlags, selected);
}

void QABAddressBookController::showAsEnterprise(QObject *)
{
    const QList<QCKPersonPtr> selected = selectedObjects();
    auto *windows = ClassRegistry::find<ContactWindowRefresh>(ClassName::QABContactWindowController);
    for (const QCKPersonPtr &person : selected) {
        // The counterpart of showAsPerson: the same steps in the same order, with kABShowAsCompany
        // as the stored value.
        person->setValueForProperty(QVariant(qlonglong(kABShowAsCompany)), kABPersonFlags);
        person->removeURLs();
        if (windows)
            windows->reloadWebViewForContact(person);
    }
    saveAddressBook();
    resortAfterChange(kABPersonFlags, selected);
}

void QABAddressBookController::markContactWithLabelActivated(QObject *sender)
{
    auto *categories = ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
    // The category is carried in the data of the menu action, so a call from a sender that is not
    // a QAction has nothing to apply and is dropped.
    const auto *item = qobject_cast<const QAction *>(sender);
    const QList<QCKPersonPtr> selected = selectedObjects();
    if (!categories || !item || selected.isEmpty())
        return;
    const QStringList ids = uniqueIds(selected);
    const QString key = item->data().toString();
    // An action without a key stands for no category: the links of the selected contacts are
    // removed. Any other key is linked to all of them in one call.
    if (key.isEmpty())
        categories->removeLinks(ids);
    else
        categories->addLinkForKeys(key, ids);
    // The open windows need only their label refreshed. The links are made through the category
    // service by identifier, so the address book is not saved here.
    if (auto *windows = ClassRegistry::find<ContactWindowRefresh>(ClassName::QABContactWindowController)) {
        for (const QCKPersonPtr &person : selected)
            windows->reloadContactLabel(person);
    }
    resortAfterChange(QStringLiteral("Category"), selected);
}

// E-mail --------------------------------------------------------------------------------------------

void QABAddressBookController::sendMailTo(QObject *sender)
{
    // The menu calls this overload with the sender. Any other kind of object casts to null, which
    // the overload below ignores.
    sendMailTo(qobject_cast<QFKMenuItem *>(sender));
}

void QABAddressBookController::sendMailTo(QFKMenuItem *item)
{
    // An item with the same text as the submenu's title is taken for the submenu's own entry, not
    // for a choice inside it, and sends nothing.
    if (!item || (m_sendMailMenu && item->text() == m_sendMailMenu->title()))
        return;
    const QList<QCKPersonPtr> selected = selectedObjects();
    // The item's data decides the route: a template item carries the path of its file, while "New
    // Message" is built without data and leads to the plain mail.
    if (item->data().isValid())
        sendTemplateMail(item->data().toString(), selected);
    else
        sendPlainMail(selected);
}

void QABAddressBookController::sendPlainMail(const QList<QCKPersonPtr> &selected)
{
    QStringList recipients;
    // Counts only addresses that are present but not valid. Contacts without an address are passed
    // over silently. Of four contacts, one without an address and one with a malformed one, two
    // become recipients and the count is 1.
    int refused = 0;
    for (const QCKPersonPtr &person : selected) {
        // Only the primary address of a contact is used. It is trimmed first, so that surrounding
        // blanks neither fail the check nor end up in the recipient list.
        const QString address = primaryValue(*person, kABEmailProperty).trimmed();
        if (address.isEmpty())
            continue;
        if (MailAddress::isValidAddress(address))
            recipients.append(address);
        else
            ++refused;
    }
    auto email = std::make_shared<QCMKEmail>();
    if (!recipients.isEmpty())
        (void)email->setValueForProperty(recipients, kQCMKEmailRecipientsProperty); // a list of texts is always taken
    QWidget *window = m_contactTableView ? m_contactTableView->window() : mainWindow();
    // The count is captured by value, so this has to stand after the loop. The lambda is called on
    // both routes below, and does nothing when no address was refused.
    const auto tellRefused = [window, refused] {
        if (refused > 0)
            showAlert(window, abText("Some recipients were left out"),
                      refused == 1 ? abText("1 e-mail address is not valid and was left out.")
                                   : Strings::format(abText("%d e-mail addresses are not valid and were left out."), refused));
    };
    auto *delegate = ClassRegistry::find<QMEKDocDelegateProtocol>(ClassName::QABAddressBookMailTemplates);
    // The value 1 opens the mail as an editable document. Every other value, including an unset
    // preference read as 0, goes on to the sending below.
    if (UserDefaults::standardUserDefaults()->integerForKey(QStringLiteral("MailActionIndex")) == 1) {
        auto *documents = ClassRegistry::find<MessageDocumentController>(ClassName::QMEKDocumentController);
        MessageDocument *document = documents ? documents->openUntitledDocumentOfTypeDisplayEmail(
                                                    QStringLiteral("CW7Email"), true, *email)
                                              : nullptr;
        // The document may be null when the service is absent or opens nothing, and the delegate
        // is optional as well, so both are checked before they are joined.
        if (document && delegate)
            document->setDocDelegate(delegate);
        tellRefused();
        return;
    }
    // The sender is filled in only on the sending route, from the user's own card. Without such a
    // card, or without an address on it, neither sender property is set; the name is never set
    // alone.
    if (const QCKPersonPtr me = QCKAddressBook::sharedAddressBook()->me()) {
        const QString from = primaryValue(*me, kABEmailProperty).trimmed();
        if (!from.isEmpty()) {
            (void)email->setValueForProperty(from, kQCMKEmailSenderProperty);
            (void)email->setValueForProperty(me->displayFullName(), kQCMKEmailSenderNameProperty);
        }
    }
    tellRefused();
    // The callback may run after the window is gone. The guarded pointer is then null, where the
    // plain one would point to a deleted widget.
    QPointer<QWidget> guarded(window);
    QEMKSendEmail::sendEmail(*email, delegate ? delegate->createSendEmailController() : nullptr,
                             [guarded](const QEMKSendEmailController::Result &result) {
                                 // Only a failure is reported. A mail that was sent ends without a
                                 // message.
                                 if (!result.ok())
                                     showAlert(guarded, abText("The e-mail was not sent."), result.reason);
                             });
}

void QABAddressBookController::sendTemplateMail(const QString &path, const QList<QCKPersonPtr> &selected)
{
    QWidget *window = m_contactTableView ? m_contactTableView->window() : mainWindow();
    const QString title = abText("Problem with template file");
    // Read through the record reader's own checks: a size cap and a dictionary at the root.
    const Expected<QVariantMap> dictionary = PropertyList::readDictionary(path, QCMKRecord::MaxFileSize);
    // An unreadable file and a file with unsuitable contents give different alerts. The detailed
    // reason goes to the log, while the user is told which file it was.
    if (!dictionary) {
        Log::line(QStringLiteral("QABAddressBookController: template %@ cannot be read: %@"), path, dictionary.error());
        showAlert(window, title, Strings::format(abText("Cardwell can not open file\n\n%@"), path));
        return;
    }
    // The values are checked before QCMKEmail is built from them, so the e-mail below is never
    // made from a dictionary that failed the check.
    if (const Status checked = QCMKRecord::checkValues(dictionary.value()); !checked) {
        Log::line(QStringLiteral("QABAddressBookController: template %@ is no e-mail: %@"), path, checked.error());
        showAlert(window, title, abText("Cardwell can not create an email template from file."));
        return;
    }
    const QCMKEmail email(dictionary.value());
    auto *documents = ClassRegistry::find<MessageDocumentController>(ClassName::QMEKDocumentController);
    // The contacts themselves are handed over, not their addresses. Unlike sendPlainMail, nothing
    // is filtered or counted here.
    MessageDocument *document = documents ? documents->openUntitledDocumentOfTypeDisplayEmailRecipients(
                                                QStringLiteral("CW7Emailing"), true, email, selected)
                                          : nullptr;
    if (!document)
        return;
    // The delegate and the path are set before reloadData, so that they are in place when the
    // document loads its contents.
    if (auto *delegate = ClassRegistry::find<QMEKDocDelegateProtocol>(ClassName::QABAddressBookMailTemplates))
        document->setDocDelegate(delegate);
    document->setLastTemplatePath(path);
    document->reloadData();
}

// Printing, the print tray and the optional plug-ins ----------------------------------------------

void QABAddressBookController::print(QObject *)
{
    printElements();
}

void QABAddressBookController::printElements()
{
    // Each call creates a new print controller, so several print windows can exist side by side.
    // Without the printing class the result is null and the action does nothing.
    std::unique_ptr<ContactPrinting> printing = ClassRegistry::create<ContactPrinting>(ClassName::QABKContactPrintController);
    if (!printing)
        return;
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    // The contacts and the two defaults are handed over before the window is shown, so it opens
    // with them. An unset property list reads as an empty list.
    printing->initWithContacts(selectedObjects());
    printing->setDefaultProperties(defaults->objectForKey(QStringLiteral("PDDefaultContactProperties")).toStringList());
    printing->setDefaultWithPhoto(defaults->boolForKey(QStringLiteral("PDDefaultWithPhoto")));
    printing->showWindow();
    // The window owns itself from here on.
    (void)printing.release();
}

void QABAddressBookController::sendContactToPrintTray(QObject *)
{
    // The class is looked up by name at each call, so a missing print tray plug-in makes the
    // action do nothing. The iPod, merge and phone actions below follow the same pattern.
    if (auto *tray = ClassRegistry::find<ContactPrintTray>(ClassName::QABPDController))
        tray->addContacts(selectedObjects());
}

void QABAddressBookController::addContactsIntoIpodActivated(QObject *sender)
{
    const auto *item = qobject_cast<const QAction *>(sender);
    // The data of the menu item is passed on unread. A sender that is not an action gives an
    // invalid variant, and the contacts are still handed over.
    if (auto *ipod = ClassRegistry::find<IpodContactExport>(ClassName::QABIpodContactController))
        ipod->addContactsForIpod(selectedObjects(), item ? item->data() : QVariant());
}

void QABAddressBookController::mergeDocument(QObject *)
{
    if (auto *merge = ClassRegistry::find<DocumentMerge>(ClassName::QABDocumentMergeController))
        merge->activateMergeForContactsWindow(selectedObjects(), mainWindow());
}

void QABAddressBookController::dial(QObject *)
{
    const QList<QCKPersonPtr> selected = selectedObjects();
    auto *phone = ClassRegistry::find<ContactPhoneDialer>(ClassName::QABPhoneController);
    // A call needs exactly one contact. With none or several selected nothing is dialled, rather
    // than picking one of them.
    if (phone && selected.size() == 1)
        phone->dial(selected.first());
}

void QABAddressBookController::largeTypeActivated(QObject *)
{
    const QList<QCKPersonPtr> selected = selectedObjects();
    auto *phone = ClassRegistry::find<ContactPhoneDialer>(ClassName::QABPhoneController);
    if (!phone || selected.size() != 1)
        return;
    // Shows the primary phone number. A contact without one is left out, so that no empty display
    // appears.
    const QString number = primaryValue(*selected.first(), kABPhoneProperty);
    if (!number.isEmpty())
        phone->displayPhoneNumber(number);
}

// The actions menu -------------------------------------------------------------------------------

bool QABAddressBookController::actionClassIsPresent(const QByteArray &action)
{
    // Ties an action name to the class that has to be registered for it. The names must match
    // those given to the items in buildPopContactMenu. Two actions share the phone class, so they
    // are present or absent together.
    static const QHash<QByteArray, const char *> classes{
        {"print", ClassName::QABKContactPrintController},
        {"sendContactToPrintTray", ClassName::QABPDController},
        {"addContactsIntoIpodActivated", ClassName::QABIpodContactController},
        {"mergeDocument", ClassName::QABDocumentMergeController},
        {"dial", ClassName::QABPhoneController},
        {"largeTypeActivated", ClassName::QABPhoneController},
    };
    // An action that is not listed gives a null pointer and counts as present. So "edit" is always
    // true, while "dial" depends on whether the phone class is registered.
    const char *name = classes.value(action);
    return !name || ClassRegistry::hasClass(QString::fromLatin1(name));
}

void QABAddressBookController::buildPopContactMenu()
{
    // Returns the item so that the caller can go on setting it up, as the two "Show as" entries do
    // to become checkable. The title is looked up here, so plain keys are passed in.
    const auto add = [this](const char *title, const QByteArray &action) {
        QFKMenuItem *item = QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(abText(title), action, this,
                                                                                  QString(), m_popContactMenu);
        item->setAutoenables(true);
        m_popContactMenu->addAction(item);
        return item;
    };
    add("Edit", "edit");
    add("Open in Separate Window", "openInSeparateWindow");
    m_popContactMenu->addSeparator();
    add("Show as Person", "showAsPerson")->setCheckable(true);
    add("Show as Company", "showAsEnterprise")->setCheckable(true);
    m_categoryMenu = m_popContactMenu->addMenu(abText("Category"));
    m_popContactMenu->addSeparator();
    m_sendMailMenu = m_popContactMenu->addMenu(abText("Send Email"));
    // The first two items stay when the template service fills the menu; the template items
    // take the first item's target.
    QFKMenuItem *plain = QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(abText("New Message"), "sendMailTo",
                                                                               this, QString(), m_sendMailMenu);
    plain->setAutoenables(true);
    m_sendMailMenu->addAction(plain);
    m_sendMailMenu->addSeparator();
    // Runs each time the submenu opens. menuNeedsUpdate comes first because it may put in new
    // template items, and the loop then has to reach those too: each is switched to automatic
    // enabling and validated before the user sees it.
    connect(m_sendMailMenu, &QMenu::aboutToShow, this, [this] {
        menuNeedsUpdate(m_sendMailMenu);
        for (QAction *action : m_sendMailMenu->actions()) {
            if (auto *item = qobject_cast<QFKMenuItem *>(action)) {
                item->setAutoenables(true);
                item->validate();
            }
        }
    });
    add("Merge Document...", "mergeDocument");
    add("Dial", "dial");
    add("Large Type", "largeTypeActivated");
    m_popContactMenu->addSeparator();
    add("Print...", "print");
    add("Send to Print Tray", "sendContactToPrintTray");
    add("Copy to iPod", "addContactsIntoIpodActivated");
    m_popContactMenu->addSeparator();
    add("Export...", "export");
    add("Delete", "delete");
    // Validation is repeated at every opening, since what is allowed depends on the selection at
    // that moment.
    connect(m_popContactMenu, &QMenu::aboutToShow, this, [this] { validatePopContactMenu(); });
}

void QABAddressBookController::validatePopContactMenu()
{
    if (!m_popContactMenu)
        return;
    // Separators and the entries of the submenus are not QFKMenuItem objects. The cast leaves them
    // out, and the submenu entries get their state in the loop below.
    for (QAction *action : m_popContactMenu->actions()) {
        if (auto *item = qobject_cast<QFKMenuItem *>(action))
            item->validate();
    }
    // An entry that leads to a submenu is enabled only if at least one item inside can be used. A
    // submenu without such items, or an empty one, is greyed out.
    for (QMenu *submenu : {m_categoryMenu, m_sendMailMenu}) {
        if (!submenu)
            continue;
        bool any = false;
        for (QAction *action : submenu->actions()) {
            if (auto *item = qobject_cast<QFKMenuItem *>(action)) {
                item->setAutoenables(true);
                // validate stands on the left on purpose: it has to run for every item because it
                // also sets that item's state. With the operands swapped, the first enabled item
                // would stop the others from being validated.
                any = item->validate() || any;
            }
        }
        submenu->menuAction()->setEnabled(any);
    }
}

// The map tab ------------------------------------------------------------------------------------

void QABAddressBookController::displayMap()
{
    if (!m_contactMapController)
        return;
    // Cleared before the checks that follow, so that no selection, or a contact without addresses,
    // leaves an empty map and not the one of the previous contact.
    m_contactMapController->clear(nullptr);
    const QList<QCKPersonPtr> selected = selectedObjects();
    if (selected.isEmpty())
        return;
    // With several contacts selected only the first is mapped. The reference points into the local
    // list, which lives until the method ends.
    const QCKPersonPtr &person = selected.first();
    const QCKMultiValue addresses = person->valueForProperty(kABAddressProperty).value<QCKMultiValue>();
    if (addresses.count() == 0)
        return;
    for (int i = 0; i < addresses.count(); ++i)
        m_contactMapController->setMapData(std::make_shared<const MapData>(addresses.valueAtIndex(i).toMap()));
    // All addresses are handed over before one is highlighted. A contact with a home and a work
    // address gets both on the map, and the primary one is picked out by its formatted text.
    m_contactMapController->highlightMapWithAddress(
        QCKPerson::prettyPrintFormattedAddress(addresses.primaryValue().toMap()));
}

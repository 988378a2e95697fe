/*
 * Runs the contacts mode: it holds the sorted list of everyone, derives from it the rows of the
 * selected group or search, and keeps table, tabs and status line in step with them. Group choice,
 * search, sorting and changes of the book replace the rows, reload the table and, in most paths,
 * put the selection back by person, since row numbers mean something else afterwards. The search
 * text lives in the selected group's node, so each group remembers its own. Edits are written
 * through a saver whose callbacks inform the group controller. At start the views must exist
 * before the lists are shown, and at quit the outcome of the save is kept for later questions.
 */
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/Shell.h"
#include "Contracts/Tasks.h"
#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillABPluginBaseKit/QABExportPanel.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillMapKit/MapController.h"
#include "Kits/QuillToolKit/QTKSplitView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/RowHeight.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/ContactSearch.h"
#include "Plugins/AddressBook/Controllers/ContactSort.h"
#include "Plugins/AddressBook/Controllers/ContactStatusText.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookGroupController.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookWebViewController.h"
#include "Plugins/AddressBook/Controllers/QABSmartGroup.h"
#include "Plugins/AddressBook/Controllers/SampleCompany.h"
#include "Plugins/AddressBook/Views/QABContactTableModel.h"
#include "Widgets/QABMainWindow.h"
#include "Platform/StringTables.h"
#include "Plugins/AddressBook/Controllers/GroupNodeKeys.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QMimeData>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <pwd.h>
#include <unistd.h>

#include <vector>

CW_REGISTER_SHARED_CLASS(QABAddressBookController, ContactModeController, QABPluginProtocol, SourceDropTarget,
                         GroupCommandsOwner, MenuValidation, ContactTableAppearance, ApplicationLifecycle,
                         QABPreferencesProtocol, RestoredContacts, QABKContactDocumentProtocol, SourceDragSource,
                         AddressBookCommit, UnsavedAtQuit);

namespace {

// These strings name settings already stored for the user, so changing one makes its stored value
// unreachable.
const QString ColumnsKey = QStringLiteral("2.0_ContactTableViewColumns");
const QString ColumnsSizeKey = QStringLiteral("2.0_ContactTableViewColumnsSize");
const QString HighlightedColumnKey = QStringLiteral("2.0_ContactTableViewHighlightedColumn");
const QString OrderKey = QStringLiteral("ContactTableViewOrder");
const QString DoubleActionIndexKey = QStringLiteral("ContactDoubleActionIndex");
const QString SplitterPositionKey = QStringLiteral("ContactHorizontalSplitterPosition");
const QString TabIdentifierKey = QStringLiteral("ContactTabIdentifier");
const QString AssistantKey = QStringLiteral("QABAssistantShouldLaunchAssistant");
// Not a stored preference but a key in the node dictionaries: it holds the search text last
// applied to that node, and lastResearch and the group change read it back.
const QString SearchKey = QStringLiteral("Search");

// A property that is missing or of another type converts to a default-made multi-value, so callers
// need no check of their own before counting.
int entryCount(const QCKPerson &person, const QString &property)
{
    return person.valueForProperty(property).value<QCKMultiValue>().count();
}

// Persons, groups and records of kinds this version does not know whose rows could not be read
// are not in the lists and stay as they are in the file: the user hears how many as the mode
// starts, every one of them.
void tellUnreadableRecords(qsizetype persons, qsizetype groups, qsizetype others)
{
    // With nothing unreadable no alert is begun, so the start can call this unconditionally.
    if (persons <= 0 && groups <= 0 && others <= 0)
        return;
    Alert alert;
    // One text for one record, another with the count for several.
    const auto counted = [](qsizetype count, const QString &one, const QString &several) {
        return count == 1 ? one : Strings::format(several, int(count));
    };
    // Records of unknown kinds come first because their presence changes the title and the
    // sentence, whatever the other two counts are.
    if (others > 0) {
        alert.title = abText("Some records could not be read.");
        if (persons <= 0 && groups <= 0) {
            alert.message = counted(others,
                                    abText("One record of the address book could not be read and is not shown. It is kept as it "
                                           "is in the address book's file."),
                                    abText("%d records of the address book could not be read and are not shown. They are kept "
                                           "as they are in the address book's file."));
        } else {
            // Builds the first half of the sentence. With 3 persons, 1 group and 2 others it
            // becomes "3 contacts, one group", and the message begins "3 contacts, one group and 2
            // other records of the address book". With no persons and 2 groups it is just "2
            // groups".
            QString known;
            if (groups <= 0)
                known = counted(persons, abText("One contact"), abText("%d contacts"));
            else if (persons <= 0)
                known = counted(groups, abText("One group"), abText("%d groups"));
            else
                known = Strings::format(abText("%@, %@"), counted(persons, abText("One contact"), abText("%d contacts")),
                                        counted(groups, abText("one group"), abText("%d groups")));
            alert.message = Strings::format(abText("%@ and %@ of the address book could not be read and are not shown. They are kept as "
                                                   "they are in the address book's file."),
                                            known, counted(others, abText("one other record"), abText("%d other records")));
        }
    } else if (groups <= 0) {
        // Others and groups are both zero here, so the guard at the top leaves at least one person
        // to report.
        alert.title = abText("Some contacts could not be read.");
        alert.message = counted(persons,
                                abText("One contact of the address book could not be read and is not shown. It is kept as it "
                                       "is in the address book's file."),
                                abText("%d contacts of the address book could not be read and are not shown. They are kept as "
                                       "they are in the address book's file."));
    } else if (persons <= 0) {
        alert.title = abText("Some groups could not be read.");
        alert.message = counted(groups,
                                abText("One group of the address book could not be read and is not shown. It is kept as it is "
                                       "in the address book's file."),
                                abText("%d groups of the address book could not be read and are not shown. They are kept as "
                                       "they are in the address book's file."));
    } else {
        alert.title = abText("Some contacts and groups could not be read.");
        // The group part stands in mid-sentence and so uses the lower-case singular: one of each
        // reads "One contact and one group of the address book".
        const QString contacts = counted(persons, abText("One contact"), abText("%d contacts"));
        const QString groupsText = counted(groups, abText("one group"), abText("%d groups"));
        alert.message = Strings::format(abText("%@ and %@ of the address book could not be read and are not shown. They are kept as "
                                               "they are in the address book's file."),
                                        contacts, groupsText);
    }
    const auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
    // The alert is begun without a parent window when the main window controller is not
    // registered.
    alert.begin(shell ? shell->mainWindow() : nullptr);
}

// Changes an earlier run kept because the book could not be written, and that this start could
// not apply: the user hears why, and where the file is kept.
void tellUnappliedJournal(const QString &reason, const QString &keptAt)
{
    Alert alert;
    alert.title = abText("Some changes could not be applied.");
    // The placeholders are filled in order, the reason first and the file's place second; a
    // translation has to keep that order.
    alert.message = Strings::format(abText("The address book changes kept when they could not be saved were not applied: %@. "
                                           "They are kept in \"%@\"."),
                                    reason, keptAt);
    const auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
    alert.begin(shell ? shell->mainWindow() : nullptr);
}

// The first of the selected rows as the selection model lists them (its ranges in order), -1
// for none. Only the rows up to it are asked about: asking the model for all its selected rows
// asks each range about every row, the square of thousands of rows selected apart.
int firstSelectedRow(const QItemSelectionModel &selection)
{
    for (const QItemSelectionRange &range : selection.selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            // A range may cover only some columns, while isRowSelected asks for the whole row, so
            // a partly selected row is passed over.
            if (selection.isRowSelected(row, range.parent()))
                return row;
        }
    }
    return -1;
}

} // namespace

QABAddressBookController *QABAddressBookController::sharedInstance()
{
    // Made on the first call and once only. The defaults are registered before the constructor
    // runs because it reads the sorting column from them.
    static QABAddressBookController *instance = [] {
        registerDefaults();
        return new QABAddressBookController;
    }();
    return instance;
}

void QABAddressBookController::registerDefaults()
{
    // The columns a user without a stored layout gets, and sorting by first name. No fallback is
    // registered for the sorting order, so sortingOrderForIndicator has to cope with an absent
    // value.
    const QStringList columns{kABPersonFlags,         QStringLiteral("CONTACT_STATUS"), kABFirstNameProperty,
                              kABLastNameProperty,    kABJobTitleProperty,              kABOrganizationProperty,
                              kABEmailProperty,       kABPhoneProperty};
    UserDefaults::standardUserDefaults()->registerDefaults(
        {{ColumnsKey, QVariant(columns)}, {HighlightedColumnKey, kABFirstNameProperty}});
}

QABAddressBookController::QABAddressBookController()
    : m_groupController(std::make_unique<QABAddressBookGroupController>())
    , m_saver([] { return QCKAddressBook::sharedAddressBook()->save(); },
              [] { return QCKAddressBook::sharedAddressBook()->unsavedChangesAreJournaled(); })
{
    // This handler captures nothing of the controller, so unlike the three that follow it needs no
    // guard pointer.
    m_saver.setFailureHandler([](const QString &reason) {
        Alert alert;
        alert.title = abText("The address book could not be saved.");
        alert.message = Strings::format(abText("Your changes are kept and saved with the next change or at quit. %@"),
                                        reason);
        const auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
        alert.begin(shell ? shell->mainWindow() : nullptr);
    });
    // The guard pointer turns null when the controller is destroyed, so a save finishing after
    // that calls nothing. The number is passed on to tell the group controller how far its noted
    // edits are covered by this save.
    m_saver.setSavedHandler([mode = QPointer<QABAddressBookController>(this)](quint64 notedUpTo) {
        if (mode)
            mode->m_groupController->addressBookSaved(notedUpTo);
    });
    // Kept means written to the journal, not to the book itself, so the group controller is told
    // separately and gets the journal's name as it is at that moment.
    m_saver.setKeptHandler([mode = QPointer<QABAddressBookController>(this)](quint64 notedUpTo) {
        if (mode)
            mode->m_groupController->addressBookJournaled(notedUpTo, QCKAddressBook::sharedAddressBook()->journalName());
    });
    m_saver.setIdleHandler([guard = QPointer(this)] {
        if (guard)
            emit guard->addressBookSaved();
    });

    // The observers hold a bare pointer to this controller, which is why the destructor must
    // remove them. Only the external-change observer names a sender, the shared book.
    NotificationCenter *center = NotificationCenter::defaultCenter();
    center->addObserver(this, QLatin1String(QABWarningRefDateChanged), nullptr,
                        [this](const Notification &) { warningChanged(); });
    center->addObserver(this, kQCKDatabaseChangedExternallyNotification, QCKAddressBook::sharedAddressBook(),
                        [this](const Notification &n) { databaseChangedExternally(n); });
    center->addObserver(this, QStringLiteral("QABLabelLinkAddedNotification"), nullptr,
                        [this](const Notification &n) { labelLinkAdded(n); });
    center->addObserver(this, QStringLiteral("QABLabelLinkRemovedNotification"), nullptr,
                        [this](const Notification &n) { labelLinkRemoved(n); });
    center->addObserver(this, QStringLiteral("QABPhoneFormattersChangedNotification"), nullptr,
                        [this](const Notification &) { phoneFormattersChanged(); });
    center->addObserver(this, QStringLiteral("QABLabelChangedNotification"), nullptr,
                        [this](const Notification &) { labelChanged(); });

    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    // Read before any list is sorted: applicationIsStarting sorts with these two values, and later
    // header clicks replace them.
    m_sortingProperty = defaults->stringForKey(HighlightedColumnKey);
    m_sortingOrder = ContactModeLayout::sortingOrderForIndicator(defaults->stringForKey(OrderKey));
    makePluginNode();
    m_tableModel = new QABContactTableModel(m_displayedContacts, this);
    connect(m_tableModel, &QABContactTableModel::ratingEdited, this,
            [this](const QCKPersonPtr &person) { contactRatingEdited(person); });
    connect(m_tableModel, &QABContactTableModel::roleChosen, this,
            [this](const QCKPersonPtr &person, const QString &label) { contactRoleChosen(person, label); });
    // Created by class name and may be null when that class is absent; the selection handler tests
    // it before use.
    m_attachmentController = ClassRegistry::create<AttachmentPane>(ClassName::QABContactAttachmentController);
}

QABAddressBookController::~QABAddressBookController()
{
    // Must come before the members go, since a notification arriving later would call into a
    // destroyed object.
    NotificationCenter::defaultCenter()->removeObserver(this);
    delete m_newRolePanel;
}

QString QABAddressBookController::fullUserName()
{
    // getpwuid_r stores the entry's strings in this buffer and the entry only points at them, so
    // the buffer must live until both names have been converted.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    // A missing entry is not an error to getpwuid_r: it returns 0 and leaves the result null, so
    // both are tested.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    // The full name is the first comma-separated part of the field: "Ann Example,Room 4,555" gives
    // "Ann Example". When that part is blank or the field absent, the login name is used.
    const QString name = found->pw_gecos ? QString::fromLocal8Bit(found->pw_gecos).section(u',', 0, 0).trimmed()
                                         : QString();
    return name.isEmpty() ? QString::fromLocal8Bit(found->pw_name) : name;
}

void QABAddressBookController::makePluginNode()
{
    // The number is only the count at construction; applicationIsStarting and updateContacts bring
    // it up to date later.
    m_pluginNode = std::make_shared<QFKNode>(QVariantMap{
        {QStringLiteral("Name"), abText("AddressBook")},
        {QStringLiteral("Number"), QString::number(QCKAddressBook::sharedAddressBook()->people().size())},
        {QStringLiteral("Image"), QImage(QStringLiteral(":/QuillAddressBookKit/smallAB.png"))},
        {QStringLiteral("Tooltip"), Strings::format(abText("%@'s AddressBook"), fullUserName())},
        {QStringLiteral("Controller"), QStringLiteral("QABAddressBookController")},
        {SearchKey, QString()},
    });
}

QABAddressBookGroupController *QABAddressBookController::groupController()
{
    return m_groupController.get();
}

QString QABAddressBookController::searchTextFieldPlaceHolderString()
{
    return abText("Search Contacts");
}

QString QABAddressBookController::statusContactString() const
{
    QString name;
    // The user's own card gives the name, the organization's name if the card is a company.
    // Without such a card, or with an empty name on it, the account's name stands in.
    if (const QCKPersonPtr me = QCKAddressBook::sharedAddressBook()->me())
        name = me->isCompany() ? me->displayOrganizationName() : me->displayFullName();
    if (name.isEmpty())
        name = fullUserName();
    return Strings::format(abText("%@'s AddressBook"), name);
}

QFKNodePtr QABAddressBookController::selectedNode() const
{
    return m_groupController->selectedGroupNode();
}

QString QABAddressBookController::lastResearch()
{
    // This is the text of the last completed search, stored by showSearchResult, and not what the
    // field holds at the moment. Without a selected node it is empty.
    const QFKNodePtr node = selectedNode();
    return node ? node->nodeData().value(SearchKey).toString() : QString();
}

void QABAddressBookController::openInSeparateWindow()
{
    if (auto *windows = ClassRegistry::find<ContactWindowOpener>(ClassName::QABContactWindowController))
        windows->openInSeparateWindow(selectedObjects());
}

void QABAddressBookController::runDoubleAction()
{
    // Both the opener and at least one selected person are needed; otherwise a double click does
    // nothing. The action chosen was read from the preferences at start.
    auto *windows = ClassRegistry::find<ContactWindowOpener>(ClassName::QABContactWindowController);
    const QList<QCKPersonPtr> selected = selectedObjects();
    if (!windows || selected.isEmpty())
        return;
    if (m_doubleAction == DoubleAction::OpenInSeparateWindow)
        windows->openInSeparateWindow(selected);
    else
        windows->editInSeparateWindow(selected);
}

// The lists --------------------------------------------------------------------------------

void QABAddressBookController::sortContactsByProperty(const QString &property, int order)
{
    // Rows that are the whole list are sorted once, also when a group of everyone made its own
    // copy of it.
    const bool same = m_displayedContacts == m_allSortedContacts;
    // The comparison with the rows has to be made before this assignment, which puts the full list
    // in a new order and would make two equal lists look different.
    m_allSortedContacts = ContactSort::sortedForColumn(m_allSortedContacts, property, order);
    // Assigning the sorted list spares a second sort. Callers that load a new full list clear the
    // rows beforehand, so that only the full list costs a sort there.
    m_displayedContacts = same ? m_allSortedContacts
                               : ContactSort::sortedForColumn(m_displayedContacts, property, order);
}

// The new state is worked out by ContactSort. A click on the present column reverses both lists,
// one on another column sorts them anew; then indicator, stored preference, table and selection
// follow.
void QABAddressBookController::tableViewDidClickTableColumn(const QString &identifier)
{
    const ContactSort::State current{m_sortingProperty, m_sortingOrder};
    const ContactSort::State next = ContactSort::afterHeaderClick(current, identifier);
    if (next == current)
        return;
    // The mark is taken off the old column while m_sortingProperty still names it.
    if (m_contactTableView)
        m_contactTableView->setIndicatorImageInTableColumn(QString(), m_sortingProperty);
    m_sortingProperty = next.property;
    m_sortingOrder = next.order;
    // Read before the lists are reordered, because selectedObjects turns row numbers into persons
    // through m_displayedContacts.
    const QList<QCKPersonPtr> selected = selectedObjects();
    if (next.property == current.property) {
        // Every comparison orders distinct persons (ties go by unique id), so the inverted
        // order is the present one reversed.
        std::reverse(m_allSortedContacts.begin(), m_allSortedContacts.end());
        // Both lists are reversed separately, so rows that are a part of the full list keep
        // following its order: A, C out of A, B, C becomes C, A out of C, B, A.
        std::reverse(m_displayedContacts.begin(), m_displayedContacts.end());
    } else {
        sortContactsByProperty(m_sortingProperty, m_sortingOrder);
    }
    if (m_contactTableView) {
        m_contactTableView->setHighlightedTableColumn(m_sortingProperty);
        m_contactTableView->setIndicatorImageInTableColumn(
            ContactModeLayout::indicatorForSortingOrder(m_sortingOrder), m_sortingProperty);
    }
    // The column is stored at once, whereas the order is stored in applicationIsTerminating.
    UserDefaults::standardUserDefaults()->setObjectForKey(m_sortingProperty, HighlightedColumnKey);
    reloadTable();
    // A new list is read from its top; a kept selection then scrolls into view.
    if (m_contactTableView)
        m_contactTableView->scrollToTop();
    // Told as a change even where the same rows stay selected: the search emptied the status.
    restoreSelection(selected);
}

QList<QCKPersonPtr> QABAddressBookController::sortedMembersForGroupUID(const QString &uid) const
{
    // A null identifier stands for everyone. An empty one that is not null goes on to the record
    // lookup below.
    if (uid.isNull())
        return m_allSortedContacts;
    if (uid == QLatin1String("IMPORT_GROUP")) {
        // Imported persons are held in a list of their own, so they are sorted here instead of
        // being picked out of the sorted full list.
        return ContactSort::sortedForColumn(m_importArray, m_sortingProperty, m_sortingOrder);
    }
    // An identifier that is unknown, or belongs to a record that is no group, ends in a null
    // pointer and gives no persons.
    const auto group = std::dynamic_pointer_cast<QCKGroup>(QCKAddressBook::sharedAddressBook()->recordForUniqueId(uid));
    if (!group)
        return {};
    // Members are matched by address, not by identifier. This works as long as the group hands out
    // the same person objects that the full list holds.
    QSet<const QCKPerson *> members;
    for (const QCKPersonPtr &member : group->members())
        members.insert(member.get());
    // The members are taken out of the already sorted full list, so the group needs no sort of its
    // own.
    return ContactSort::membersInOrder(m_allSortedContacts, members);
}

QList<QCKPersonPtr> QABAddressBookController::personsOfNode(const QFKNodePtr &node) const
{
    // Resolves a node in three steps: no node means everyone, a smart group runs its query over
    // the full list, and any other node goes by its identifier.
    if (!node)
        return m_allSortedContacts;
    if (const auto *query = dynamic_cast<const QABSmartGroup *>(node.get()))
        return query->queryWithObject(m_allSortedContacts);
    // A node without a UID entry gives a null string here, which sortedMembersForGroupUID answers
    // with everyone.
    return sortedMembersForGroupUID(node->nodeData().value(UIDKey).toString());
}

void QABAddressBookController::updateDisplayViewWithItem(const QFKNodePtr &node)
{
    // Has to come first: the selection update below asks lastResearch, which reads the node
    // selected now.
    m_groupController->setSelectedGroupNode(node);
    m_displayedContacts = personsOfNode(node);
    reloadTable();
    delayedTableViewSelectionDidChange();
    clearStatusTextField();
    // Taken from the node before it is emptied below, as both the field and the repeated search
    // need it.
    const QString search = node ? node->nodeData().value(SearchKey).toString() : QString();
    auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
    // Another mode may be using the shared field, so it is written only while this mode owns it.
    if (QLineEdit *field = shell && ownsSearchField() ? shell->searchTextField() : nullptr) {
        field->setText(search);
        field->repaint();
    }
    if (!search.isEmpty()) {
        // The stored text is searched anew over the node's persons.
        node->nodeData()[SearchKey] = QString();
        // When this search completes, showSearchResult stores the text in the node again, so the
        // emptying above does not last.
        searchWithTextInNode(search, node);
    }
    showEnterpriseGroupOfNode(node);
}

void QABAddressBookController::showEnterpriseGroupOfNode(const QFKNodePtr &node)
{
    if (!m_webViewController)
        return;
    const QString uid = node ? node->nodeData().value(UIDKey).toString() : QString();
    auto *companies = ClassRegistry::find<EnterpriseGroups>(ClassName::QABEnterpriseGroupController);
    // The view is hidden unless the node is a known enterprise group. The service is tested first
    // because the last condition calls it.
    if (!companies || uid.isEmpty() || uid == QLatin1String("IMPORT_GROUP") || !companies->containsGroupUID(uid)) {
        m_webViewController->groupWebViewSetHidden(true);
        return;
    }
    m_webViewController->groupWebViewSetHidden(false);
    const auto group = std::dynamic_pointer_cast<QCKGroup>(QCKAddressBook::sharedAddressBook()->recordForUniqueId(uid));
    m_webViewController->displayEnterpriseGroup(companies->entGroupWithGroup(group));
}

// The search --------------------------------------------------------------------------------

bool QABAddressBookController::ownsSearchField() const
{
    const auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
    const QWidget *main = shell ? shell->mainWindow() : nullptr;
    // Without a main window no other mode can be competing for the field, so this mode counts as
    // its owner.
    if (!main)
        return true;
    // isVisibleTo answers as if the main window were shown, so the result is already right while
    // that window is still hidden. A contact view placed outside it does not own the field.
    return m_contactView && main->isAncestorOf(m_contactView) && m_contactView->isVisibleTo(main);
}

QString QABAddressBookController::searchFieldText() const
{
    auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
    QLineEdit *field = shell ? shell->searchTextField() : nullptr;
    return field ? field->text() : QString();
}

void QABAddressBookController::searchActivated(QObject *sender)
{
    // A sender that is null or no line edit falls back to the text of the main window's field.
    const auto *field = qobject_cast<const QLineEdit *>(sender);
    searchWithTextInNode(field ? field->text() : searchFieldText(), selectedNode());
}

// A search in progress: a long one goes on in slices, a turn of the event loop apart.
struct QABAddressBookController::SearchRun
{
    SearchRun(quint64 generation, const QString &text, const QFKNodePtr &node, const QList<QCKPersonPtr> &displayed)
        : generation(generation), text(text), node(node), displayedAtStart(displayed), search(text)
    {
    }
    // The value of m_searchGeneration when this run began; once the two differ, a newer search has
    // started and this one must not go on.
    const quint64 generation;
    const QString text;
    const QFKNodePtr node;
    // The rows shown when the run began. They are compared with the rows at the end to learn
    // whether anything changed between the slices.
    const QList<QCKPersonPtr> displayedAtStart;
    const ContactSearch search;
    // The progress and findings so far, carried from slice to slice, so that each continues where
    // the last one stopped.
    ContactSearchTexts::Walk walk;
};

void QABAddressBookController::searchWithTextInNode(const QString &text, const QFKNodePtr &node)
{
    // Counted up before the test for empty text, so that emptying the field also stops a run still
    // waiting for its next slice.
    const quint64 generation = ++m_searchGeneration;
    clearStatusTextField();
    // Empty text shows all of the node's persons at once. It still goes through showSearchResult,
    // which clears the stored text, restores the selection and emits searchEnded.
    if (text.isEmpty()) {
        showSearchResult(text, node, personsOfNode(node));
        return;
    }
    // Typing on searches the rows shown; the import list is searched like any group, also when
    // the text does not extend the last one.
    const QString previous = node ? node->nodeData().value(SearchKey).toString() : QString();
    auto run = std::make_shared<SearchRun>(generation, text, node, m_displayedContacts);
    // Searching only the rows shown is enough when the text extends the last one, since they are
    // what that text left over; otherwise the candidates are collected from the node again.
    run->walk.candidates = ContactSearch::extendsPreviousSearch(text, previous) ? m_displayedContacts : personsOfNode(node);
    continueSearch(run);
}

void QABAddressBookController::continueSearch(const std::shared_ptr<SearchRun> &run)
{
    QElapsedTimer slice;
    slice.start();
    // The callback tells the walk whether it may continue: it does so until m_searchSliceMsecs
    // have passed in this slice. A false result means that candidates remain, and the next slice
    // is queued.
    if (!m_searchTexts.advance(run->walk, run->search, [this, &slice] { return slice.elapsed() < m_searchSliceMsecs; })) {
        // Newer keystrokes come in meanwhile; a newer search replaces this one.
        QTimer::singleShot(0, this, [this, run] {
            // The captured pointer keeps the run alive until the timer fires, and naming this
            // object as the timer's context drops the call if the controller is gone.
            if (run->generation == m_searchGeneration)
                continueSearch(run);
        });
        return;
    }
    if (m_displayedContacts != run->displayedAtStart) {
        // The rows changed under the search (persons deleted or imported): what it found may
        // name persons gone, so the node is searched again as it now is.
        if (run->node == selectedNode())
            searchWithTextInNode(run->text, run->node);
        // If another node is selected by now, the run ends here without a result and without
        // emitting searchEnded.
        return;
    }
    QList<QCKPersonPtr> shown = ContactSearchTexts::found(run->walk);
    // The number found is written before the result is shown. With more than two rows it stays
    // until the delayed selection handler replaces it with the selection's text.
    m_statusText = ContactStatusText::found(int(shown.size()));
    if (m_searchFoundTextField)
        m_searchFoundTextField->setText(m_statusText);
    showSearchResult(run->text, run->node, std::move(shown));
}

void QABAddressBookController::showSearchResult(const QString &text, const QFKNodePtr &node, QList<QCKPersonPtr> shown)
{
    // Must be read while the old rows are still in place, because the selection is known to the
    // table only as row numbers.
    const QList<QCKPersonPtr> selected = selectedObjects();
    m_displayedContacts = std::move(shown);
    // Kept before the selection is restored, so that the status text it writes knows the search.
    if (node)
        node->nodeData()[SearchKey] = text;
    reloadTable();
    // A new list is read from its top; a kept selection then scrolls into view.
    if (m_contactTableView)
        m_contactTableView->scrollToTop();
    // Told as a change even where the same rows stay selected: the search emptied the status.
    restoreSelection(selected);
    // Emitted for emptied searches too, as soon as the rows are in place; the delayed update of
    // the tabs may still be to come.
    emit searchEnded();
}

void QABAddressBookController::clearStatusTextField()
{
    m_statusText.clear();
    if (m_searchFoundTextField)
        m_searchFoundTextField->clear();
}

// Selection ---------------------------------------------------------------------------------

QList<QCKPersonPtr> QABAddressBookController::selectedObjects()
{
    QList<QCKPersonPtr> selected;
    if (!m_contactTableView || !m_contactTableView->selectionModel())
        return selected;
    for (int row : m_contactTableView->selectedRowNumbers()) {
        // The table can still report rows of a longer list that has just been replaced: when ten
        // rows have shrunk to three, row 7 has no person and is skipped.
        if (row < m_displayedContacts.size())
            selected.append(m_displayedContacts.at(row));
    }
    return selected;
}

void QABAddressBookController::selectRows(const QList<int> &rows)
{
    if (!m_contactTableView)
        return;
    // tableViewSelectionDidChange counts this number up. If it is unchanged after the call below,
    // the table saw no difference and the handler is called by hand.
    const quint64 changesBefore = m_selectionChanges;
    m_contactTableView->selectRows(rows, QItemSelectionModel::ClearAndSelect);
    // The same row numbers may hold other persons after a reload (a new one sorted in above):
    // the card, the tabs and the status follow the persons, told or not.
    if (m_selectionChanges == changesBefore)
        tableViewSelectionDidChange();
    // An empty list of rows only clears the selection; neither the current row nor the scroll
    // position is touched.
    if (!rows.isEmpty()) {
        // NoUpdate moves the current row without altering the selection just made. For rows 4 and
        // 7, both stay selected and 7 becomes current and is scrolled to.
        m_contactTableView->selectionModel()->setCurrentIndex(m_tableModel->index(rows.last(), 0),
                                                              QItemSelectionModel::NoUpdate);
        m_contactTableView->scrollTo(m_tableModel->index(rows.last(), 0));
    }
}

void QABAddressBookController::restoreSelection(const QList<QCKPersonPtr> &selected)
{
    if (!m_contactTableView)
        return;
    // A single remaining row is selected in any case, even when nobody was selected before, so a
    // search with one hit opens that card.
    if (m_displayedContacts.size() == 1) {
        // A change is seen even when the one row left stands where another person stood.
        if (selected.size() == 1 && selected.first() != m_displayedContacts.first())
            m_contactTableView->clearSelection();
        selectRows({0});
        return;
    }
    // Persons are compared by address, so objects from an earlier reading of the book match
    // nothing here; suicideReload therefore looks up the new ones by identifier first.
    QSet<const QCKPerson *> wanted;
    for (const QCKPersonPtr &person : selected)
        wanted.insert(person.get());
    QList<int> rows;
    // Stops as soon as every wanted person has been found. Those no longer among the rows drop out
    // of the selection, and with nobody wanted the selection is cleared.
    for (int row = 0; row < m_displayedContacts.size() && rows.size() < wanted.size(); ++row) {
        if (wanted.contains(m_displayedContacts.at(row).get()))
            rows.append(row);
    }
    selectRows(rows);
}

void QABAddressBookController::selectContacts(const QList<QCKPersonPtr> &persons)
{
    // The first row of each person.
    QHash<const QCKPerson *, int> shown;
    // Walks from the bottom because a later insert replaces an earlier one: a person on rows 2 and
    // 5 is entered with 5, then with 2, and keeps 2.
    for (int row = int(m_displayedContacts.size()) - 1; row >= 0; --row)
        shown.insert(m_displayedContacts.at(row).get(), row);
    QList<int> rows;
    rows.reserve(persons.size());
    // Rows are gathered in the order of the persons given, so the last one shown becomes the
    // current row. Persons outside the rows are passed over.
    for (const QCKPersonPtr &person : persons) {
        const auto found = shown.constFind(person.get());
        if (found != shown.constEnd())
            rows.append(*found);
    }
    selectRows(rows);
}

void QABAddressBookController::selectNextCard()
{
    if (!m_contactTableView)
        return;
    const int first = firstSelectedRow(*m_contactTableView->selectionModel());
    // Without a selection the first card is taken. With rows 3 to 5 selected the next is row 4,
    // counted from the first selected row and not from the last. At the end of the list nothing
    // happens.
    const int row = first < 0 ? 0 : first + 1;
    if (row < m_displayedContacts.size())
        selectRows({row});
}

void QABAddressBookController::selectPreviousCard()
{
    if (!m_contactTableView)
        return;
    const int first = firstSelectedRow(*m_contactTableView->selectionModel());
    // Covers both no selection (-1) and the first row (0), where there is no card before.
    if (first > 0)
        selectRows({first - 1});
}

void QABAddressBookController::tableViewSelectionDidChange()
{
    // Counted before the delay, so that selectRows sees at once that the change was reported.
    ++m_selectionChanges;
    // In longer lists the update waits for a moment, which spares the work for rows merely passed
    // over. With one or two rows it runs right away, and a pending one is cancelled so that it
    // does not follow a second time.
    if (m_displayedContacts.size() > 2) {
        m_selectionHandler.schedule(SelectionDelayMsecs, [this] { delayedTableViewSelectionDidChange(); });
    } else {
        m_selectionHandler.cancel();
        delayedTableViewSelectionDidChange();
    }
}

void QABAddressBookController::delayedTableViewSelectionDidChange()
{
    using ContactModeLayout::LowerTab;
    const QList<QCKPersonPtr> selected = selectedObjects();
    const qsizetype n = selected.size();
    // The stored text, not the field, decides; showSearchResult therefore stores it before it
    // restores the selection.
    const bool searchOn = !lastResearch().isEmpty();
    const LowerTab tab = lowerTab();
    auto *tasks = ClassRegistry::find<ContactTaskTable>(ClassName::QABTaskForContactController);
    auto *picker = ClassRegistry::find<ContactImagePicker>(ClassName::QABKImagePickerController);

    setRemoveContactButtonEnabled(n > 0);
    // An empty selection empties the task list whichever tab is open, while selected persons are
    // passed on only when the task tab is showing.
    if (n == 0 || tab == LowerTab::Tasks) {
        if (tasks) {
            tasks->updateTasksWithContacts(selected);
            tasks->reloadTaskTableView();
            if (n == 0)
                tasks->addTaskButtonDisabled();
            else
                tasks->addTaskButtonEnabled();
        }
    }
    // Attachments belong to exactly one person. For none or several the owner is taken away at
    // once, even behind another tab; a single person is set only while the tab is open.
    if (m_attachmentController && (n != 1 || tab == LowerTab::Attachments))
        m_attachmentController->setOwner(n == 1 ? AttachmentOwner(selected.first()) : AttachmentOwner());
    if (tab == LowerTab::Communications)
        showCommunicationsLater(selected);
    // Several persons disable the map on whatever tab. One person is displayed only with the map
    // tab open, and an empty selection clears the map there.
    if (m_contactMapController) {
        if (n > 1)
            m_contactMapController->disableMap();
        else if (tab == LowerTab::Map && n == 1)
            displayMap();
        else if (tab == LowerTab::Map)
            m_contactMapController->clear(nullptr);
    }
    // Unlike the tabs, the card follows every selection, including an empty one and several
    // persons.
    if (m_webViewController)
        m_webViewController->displayOwners(selected);
    // The picture picker follows one person only through the card view, which the mode lacks yet.
    if (picker && n != 1 && picker->isUsed())
        picker->closePicker();

    m_statusText = ContactStatusText::forSelection(int(n), int(m_displayedContacts.size()), searchOn);
    if (m_searchFoundTextField)
        m_searchFoundTextField->setText(m_statusText);
}

void QABAddressBookController::showCommunicationsLater(const QList<QCKPersonPtr> &persons)
{
    // Identifiers are kept instead of persons, so the deferred call does not depend on objects
    // that a reload may replace in between.
    QStringList ids;
    for (const QCKPersonPtr &person : persons)
        ids.append(person->uniqueId());
    m_communicationsRefresh.schedule(0, [this, ids] {
        // Tested when the call runs, not when it is scheduled, as the controller may come or go
        // meanwhile.
        if (m_com4ContactController)
            m_com4ContactController->displayRecordsForContactUIDs(ids);
    });
}

// Menus ---------------------------------------------------------------------------------------

bool QABAddressBookController::validateMenuItem(QFKMenuItem *item)
{
    // Answers whether the item is enabled and sets its check mark on the way. The rules depend on
    // the number selected, so they are tried in turn for none, several and one.
    if (!item)
        return false;
    const QByteArray action = item->action();
    const QList<QCKPersonPtr> selected = selectedObjects();
    const qsizetype n = selected.size();
    static const QSet<QByteArray> categoryActions{"markContactWithLabelActivated", "markCardWithLabelActivated",
                                                   "markCardWithLabelMenuItemActivated"};
    const bool isCategory = categoryActions.contains(action);
    // An action whose class is not present stays disabled whatever is selected.
    if (!actionClassIsPresent(action))
        return false;
    const auto hasEmail = [](const QCKPersonPtr &p) { return entryCount(*p, kABEmailProperty) > 0; };

    if (n == 0) {
        // Only the actions named here are refused without a selection, so a new action that needs
        // a person has to be added to the list.
        static const QSet<QByteArray> needSelection{
            "edit", "editManyContact", "showAsEnterprise", "showAsPerson", "myCard", "delete", "export", "copy",
            "largeTypeActivated", "dial", "print", "sendContactToPrintTray", "newTaskMenuItemActivated",
            "sendMailTo", "mergeDocument"};
        if (isCategory) {
            item->setChecked(false);
            return false;
        }
        return !needSelection.contains(action);
    }
    if (n > 1) {
        // These three actions work on one person only.
        if (action == "myCard" || action == "largeTypeActivated" || action == "dial")
            return false;
        if (isCategory || action == "showAsPerson" || action == "showAsEnterprise") {
            // Several persons may differ in kind or category, so no item is checked, but the
            // command stays available for all of them.
            item->setChecked(false);
            return true;
        }
        // One address among the selected persons is enough; "export", by contrast, falls through
        // to the plain true below.
        if (action == "sendMailTo")
            return std::any_of(selected.cbegin(), selected.cend(), hasEmail);
        return true;
    }
    const QCKPersonPtr &person = selected.first();
    // Exactly one person is selected from here on, and this command is for several.
    if (action == "editManyContact")
        return false;
    if (isCategory) {
        item->setChecked(false);
        auto *sources = ClassRegistry::find<SourceList>(ClassName::QABContactPluginController);
        // Categories can be set only while this mode's own node is the one selected in the source
        // list.
        if (!sources || sources->selectedNode() != m_pluginNode)
            return false;
        auto *categories = ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
        const QString key = categories ? categories->linkForKey(person->uniqueId()) : QString();
        const QString itemKey = item->data().toString();
        // A person without a category gives an empty key, which checks the item that carries no
        // data.
        item->setChecked(itemKey == key || (key.isEmpty() && !item->data().isValid()));
        return true;
    }
    // The two kinds exclude each other, so exactly one of the two items is checked. Any other
    // action with this prefix is enabled but left unchecked.
    if (action.startsWith("showAs")) {
        item->setChecked(false);
        if (action == "showAsPerson")
            item->setChecked(!person->isCompany());
        else if (action == "showAsEnterprise")
            item->setChecked(person->isCompany());
        return true;
    }
    if (action == "largeTypeActivated" || action == "dial")
        return entryCount(*person, kABPhoneProperty) > 0;
    if (action == "sendMailTo")
        return hasEmail(person);
    return true;
}

void QABAddressBookController::menuNeedsUpdate(QMenu *menu)
{
    // Only the send-mail menu is filled on opening; other menus are left as they are.
    if (!menu || menu != m_sendMailMenu)
        return;
    if (auto *templates = ClassRegistry::find<MailTemplateService>(ClassName::QABAddressBookMailTemplates))
        templates->menuNeedsUpdate(menu);
}

// Start and stop ------------------------------------------------------------------------------

void QABAddressBookController::addFirstLaunchCompany()
{
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    const QString name = SampleCompany::name();
    // An earlier start whose assistant did not finish already added it.
    for (const QCKGroupPtr &group : book->groups()) {
        // The name alone decides, so a group the user gave the same name also keeps the sample
        // from being added.
        if (group->valueForProperty(kABGroupNameProperty).toString() == name)
            return;
    }
    const QCKGroupPtr group = SampleCompany::makeGroup();
    book->addRecord(group);
    const QCKPersonPtr company = SampleCompany::makeCompany();
    book->addRecord(company);
    // Linked after both records have been added to the book; the one save requested afterwards
    // covers all three steps.
    group->addMember(company);
    saveAddressBook();
}

void QABAddressBookController::applicationIsStarting()
{
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    // Done before the people are read below, so that the sample company is in the first list.
    if (defaults->boolForKey(AssistantKey))
        addFirstLaunchCompany();
    // Before the contacts are listed: they show the edits a stop left unfinished, applied again.
    m_groupController->finishUnfinishedMassEdits();
    // Changes a run could not write are in the book as read: they go to the disk now.
    if (QCKAddressBook::sharedAddressBook()->openedWithJournaledChanges())
        m_saver.requestSave();
    if (const auto unapplied = QCKAddressBook::sharedAddressBook()->unappliedJournal())
        tellUnappliedJournal(unapplied->reason, unapplied->keptAt);

    // Must come before the code below, which uses the contact view and the split view without
    // testing them.
    displayView();
    m_allSortedContacts = QCKAddressBook::sharedAddressBook()->people();
    // Emptied so that the sort handles only the full list; the rows then share its result.
    m_displayedContacts.clear();
    sortContactsByProperty(m_sortingProperty, m_sortingOrder);
    m_displayedContacts = m_allSortedContacts;
    m_pluginNode->nodeData()[QStringLiteral("Number")] = QString::number(m_allSortedContacts.size());
    reloadTable();

    // A stored index of 0, or none at all, means editing; any other number means opening.
    m_doubleAction = defaults->integerForKey(DoubleActionIndexKey) != 0 ? DoubleAction::OpenInSeparateWindow
                                                                          : DoubleAction::Edit;
    setRemoveContactButtonEnabled(false);
    clearStatusTextField();
    m_groupController->applicationIsStarting();

    m_contactView->adjustTwoSubviewsWithFirstAndSecond(-1, ContactModeLayout::CardViewWidth);
    m_contactView->lockSplitter();

    // The tasks tab is activated for the start, and the stored tab is put back afterwards, so that
    // startTabViews still finds the one the user left.
    const QVariant keptTab = defaults->objectForKey(TabIdentifierKey);
    tasksButtonActivated(nullptr);
    defaults->setObjectForKey(keptTab, TabIdentifierKey);

    // Against the window's height as the desktop shows it (restored, maximised), not as it
    // stands before it is shown.
    const qint64 stored = defaults->integerForKey(SplitterPositionKey);
    // The height is worked out by the callback with the window as it is when called, while the
    // stored position is read beforehand. Without a main window the split view's own window is
    // measured.
    m_horizSplitView->adjustFirstSubviewWith([this, stored] {
        const auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
        const QWidget *window = shell && shell->mainWindow() ? static_cast<const QWidget *>(shell->mainWindow())
                                                             : m_horizSplitView->window();
        return ContactModeLayout::startTablePaneHeight(stored, window->height(),
                                                       RowHeight::pixelsPerPoint(m_contactTableView));
    });
    // Told last, when the lists and views are already set up.
    const QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    tellUnreadableRecords(book->unreadablePersons(), book->unreadableGroups(), book->unreadableOthers());
}

void QABAddressBookController::startTabViews()
{
    // Takes effect once; later calls return here and leave the tab the user has chosen.
    if (m_hasBeenStarted)
        return;
    displayView();
    showTab(ContactModeLayout::tabForIdentifier(UserDefaults::standardUserDefaults()->stringForKey(TabIdentifierKey)));
    // Set before the next call, which does nothing while this is false.
    m_hasBeenStarted = true;
    prepareSearchTexts();
}

// The search texts of a large book take tens of megabytes: they are made once the mode is shown
// (at start when it opens on contacts), while the user has not typed yet, so that the first
// keystroke finds them made, and not at all while the user stays in another mode.
void QABAddressBookController::prepareSearchTexts()
{
    // Also called by suicideReload, possibly before the mode was ever shown; then there is nothing
    // to prepare yet.
    if (m_hasBeenStarted)
        m_searchTexts.prepareInBackground(m_allSortedContacts);
}

void QABAddressBookController::saveAddressBook()
{
    // Gives the caller no result: a failure is reported later by the failure handler. Callers that
    // need the outcome use commitAddressBook.
    m_saver.requestSave();
}

Status QABAddressBookController::commitAddressBook()
{
    return m_saver.commit();
}

void QABAddressBookController::applicationIsTerminating()
{
    QCKPerson::cleanHtmlCache();
    m_searchTexts.stopPreparation();
    if (m_com4ContactController)
        m_com4ContactController->saveColumns();
    // The book is tried once: a save under way is waited for and not repeated when its changes
    // are kept in the journal. Those still owe the book, as changesNotSavedAtQuit tells.
    m_savedAtQuit = m_saver.isSaving() ? m_saver.commit() : m_saver.saveNow();
    // Success here may mean only that the journal holds the changes. It is turned into a failure
    // so that changesNotSavedAtQuit tells the user the book itself is still behind.
    if (m_savedAtQuit && QCKAddressBook::sharedAddressBook()->unsavedChangesAreJournaled())
        m_savedAtQuit = Status::failure(QStringLiteral("the changes are kept in the journal"));
    if (m_enterpriseRolesUnsaved) {
        auto *store = ClassRegistry::find<EnterpriseGroupStore>(ClassName::QABEnterpriseGroupController);
        // A failure is logged by the store.
        m_enterpriseRolesUnsaved = store && !store->save();
    }

    // Stored whatever became of the save, since the view settings do not depend on the book.
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    defaults->setObjectForKey(m_sortingProperty, HighlightedColumnKey);
    defaults->setObjectForKey(ContactModeLayout::indicatorForSortingOrder(m_sortingOrder), OrderKey);
    // Kept until the user moves the divider: a start that could not show it loses nothing.
    if (m_horizSplitView && m_horizSplitView->movedByUser())
        defaults->setDoubleForKey(m_horizSplitView->sizeOfSubviewAt(0), SplitterPositionKey);
    if (m_contactTableView) {
        // The role column is taken out before the layout is stored, so that it does not become one
        // of the user's columns at the next start.
        removeEnterpriseGroupRoleColumn();
        m_contactTableView->saveColumnLayout({ColumnsKey, ColumnsSizeKey, QString(), QString()});
    }
}

QString QABAddressBookController::changesNotSavedAtQuit()
{
    // An empty text means there is nothing to tell. Otherwise the journal decides between changes
    // that wait for the next start and changes that quitting would lose.
    if (m_savedAtQuit)
        return {};
    return QCKAddressBook::sharedAddressBook()->unsavedChangesAreJournaled()
               ? abText("The address book could not be saved: your changes are kept and saved at the next start.")
               : abText("The address book could not be saved: your last changes to it are lost if you quit now.");
}

bool QABAddressBookController::changesLostAtQuit()
{
    // A failed save alone is no loss: changes held in the journal survive the quit.
    return !m_savedAtQuit && !QCKAddressBook::sharedAddressBook()->unsavedChangesAreJournaled();
}

void QABAddressBookController::saveAgainAtQuit()
{
    // Repeats only a save that failed, and its result replaces the one the two questions above are
    // answered from.
    if (!m_savedAtQuit)
        m_savedAtQuit = m_saver.saveNow();
}

void QABAddressBookController::suicideReload()
{
    // The book read again holds other persons: those selected are found again by identifier.
    QSet<QString> selectedIds;
    // Must happen before the lists are replaced, since the selection is resolved through the old
    // rows.
    for (const QCKPersonPtr &person : selectedObjects())
        selectedIds.insert(person->uniqueId());
    // These lists hold persons of the book before it was read again, as do the unfinished mass
    // edits forgotten next.
    m_importedContacts.clear();
    m_draggedContacts.clear();
    m_groupController->forgetUnfinishedMassEdits();
    // The search shown: the field's while the mode is on screen, else the group's own.
    const QFKNodePtr shown = selectedNode();
    const QString search = ownsSearchField() ? searchFieldText()
                                             : shown ? shown->nodeData().value(SearchKey).toString() : QString();
    if (shown)
        shown->nodeData()[SearchKey] = QString(); // the last search's rows are gone
    m_allSortedContacts = QCKAddressBook::sharedAddressBook()->people();
    m_displayedContacts.clear();
    sortContactsByProperty(m_sortingProperty, m_sortingOrder);
    // The groups as the restored book has them; a selected group it lacks gives way to All
    // contacts, as one deleted elsewhere does.
    m_groupController->reselect();
    // Asked again after the groups were reselected, because the node chosen earlier may no longer
    // exist.
    const QFKNodePtr node = selectedNode();
    m_displayedContacts = sortedMembersForGroupUID(m_groupController->selectedGroupUID());
    updateContacts();
    // The selected row numbers belong to the old rows and would point at other persons after the
    // reload.
    if (m_contactTableView)
        m_contactTableView->clearSelection();
    reloadTable();
    prepareSearchTexts();
    // The search in the field, the rows, the selection, the card and the status line all follow
    // the book as it now is.
    if (!search.isEmpty())
        searchWithTextInNode(search, node);
    // The main window is given the search only while this mode owns the field, so another mode's
    // text is left alone.
    if (auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController); shell && ownsSearchField())
        shell->tintin(search);
    QList<QCKPersonPtr> kept;
    // Finds the new objects of the persons selected before, among the rows now shown; those that
    // have vanished are left out.
    for (const QCKPersonPtr &person : std::as_const(m_displayedContacts)) {
        if (selectedIds.contains(person->uniqueId()))
            kept.append(person);
    }
    restoreSelection(kept);
    // With more than two rows restoreSelection has only scheduled the update. It is cancelled and
    // run at once, so the card does not show persons of the old book meanwhile.
    m_selectionHandler.cancel();
    delayedTableViewSelectionDidChange();
}

void QABAddressBookController::updateContacts()
{
    for (const QFKNodePtr &node : m_groupController->ABArray()) {
        // The node of all contacts gets the book's total below, and the import node's number is
        // left alone.
        if (node != m_groupController->ABNode() && node != m_groupController->importNode())
            m_groupController->updateNumberOfMembersOfNode(node);
    }
    // Taken from the book and not from the rows, so a search or a selected group does not change
    // it.
    const QString count = QString::number(QCKAddressBook::sharedAddressBook()->people().size());
    m_pluginNode->nodeData()[QStringLiteral("Number")] = count;
    if (const QFKNodePtr all = m_groupController->ABNode())
        all->nodeData()[QStringLiteral("Number")] = count;
    if (auto *sources = ClassRegistry::find<ContactSourceList>(ClassName::QABContactPluginController))
        sources->reloadContactPluginNode(m_pluginNode);
}

void QABAddressBookController::reloadTaskTableView()
{
    if (auto *tasks = ClassRegistry::find<ContactTaskTable>(ClassName::QABTaskForContactController))
        tasks->reloadTaskTableView();
}

void QABAddressBookController::selectMyCard()
{
    // Everyone is shown first, because the selected group may not contain the user's card.
    if (const QFKNodePtr all = m_groupController->ABNode())
        updateDisplayViewWithItem(all);
    m_needsDisplay = true;
    // A search could hide the card, so it is emptied: through the main window where there is one,
    // else directly.
    if (auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController)) {
        shell->tintin(QString());
        shell->resetSearch();
    } else {
        searchWithTextInNode(QString(), selectedNode());
    }
    const QCKPersonPtr me = QCKAddressBook::sharedAddressBook()->me();
    if (!me)
        return;
    for (int row = 0; row < m_displayedContacts.size(); ++row) {
        // Compared by identifier, so it does not matter whether both lists hold the same object.
        // If the card is not among the rows, the selection stays as it is.
        if (m_displayedContacts.at(row)->uniqueId() == me->uniqueId()) {
            selectRows({row});
            return;
        }
    }
}

// Change handlers ------------------------------------------------------------------------------

void QABAddressBookController::databaseChangedExternally(const Notification &notification)
{
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    bool personChanged = false;
    for (const QString &id : notification.userInfo.value(kABUpdatedRecords).toStringList()) {
        // The list of changed records names groups as well; only identifiers containing
        // ":ABPerson" are looked at.
        if (!id.contains(QLatin1String(":ABPerson")))
            continue;
        // A person that is no longer in the book gives null and is skipped.
        if (const auto person = std::dynamic_pointer_cast<QCKPerson>(book->recordForUniqueId(id))) {
            person->removeURLs();
            personChanged = true;
        }
    }
    // The open contact windows are reloaded once after the loop, and only if a person was really
    // found.
    if (auto *windows = ClassRegistry::find<ContactWindowManager>(ClassName::QABContactWindowController);
        windows && personChanged)
        windows->reloadWebViewForAllContacts();
    m_allSortedContacts = book->people();
    // The old rows may name persons that are gone, and emptying them spares sorting them.
    m_displayedContacts.clear();
    sortContactsByProperty(m_sortingProperty, m_sortingOrder);
    const QFKNodePtr node = selectedNode();
    m_displayedContacts = personsOfNode(node);
    // With a node, the whole display is rebuilt, which also repeats the search stored in it;
    // without one a reload of the table is enough.
    if (node)
        updateDisplayViewWithItem(node);
    else
        reloadTable();
    updateContacts();
}

void QABAddressBookController::phoneFormattersChanged()
{
    // Only the display of the numbers changes, so the rows are neither read nor sorted again.
    m_tableModel->redisplay();
}

void QABAddressBookController::warningChanged()
{
    reloadTaskTableView();
}

void QABAddressBookController::labelLinkAdded(const Notification &notification)
{
    const QFKNodePtr node = selectedNode();
    const auto *query = dynamic_cast<const QABSmartGroup *>(node.get());
    // A node that is null or no smart group gives a null query. A selected smart group is
    // refreshed only if its own identifier is among the changed labels.
    if (!query || !notification.userInfo.value(QStringLiteral("LabelUids"))
                        .toStringList()
                        .contains(node->nodeData().value(UIDKey).toString()))
        return;
    // Sorted before the query, which picks its persons out of the full list.
    sortContactsByProperty(m_sortingProperty, m_sortingOrder);
    m_displayedContacts = query->queryWithObject(m_allSortedContacts);
    reloadTable();
}

void QABAddressBookController::labelLinkRemoved(const Notification &notification)
{
    const QFKNodePtr node = selectedNode();
    const auto *query = dynamic_cast<const QABSmartGroup *>(node.get());
    if (!query || !notification.userInfo.value(QStringLiteral("LabelUids"))
                        .toStringList()
                        .contains(node->nodeData().value(UIDKey).toString()))
        return;
    // Read before the query replaces the rows: persons who have lost the label leave the list, and
    // the rows below them move up.
    const QList<QCKPersonPtr> selected = selectedObjects();
    m_displayedContacts = query->queryWithObject(m_allSortedContacts);
    reloadTable();
    // A new list is read from its top; a kept selection then scrolls into view.
    if (m_contactTableView)
        m_contactTableView->scrollToTop();
    // Told as a change even where the same rows stay selected: the search emptied the status.
    restoreSelection(selected);
}

double QABAddressBookController::splitViewConstrainSplitPositionOfSubviewAt(QTKSplitView *splitView,
                                                                             double proposedPosition, int)
{
    // Positions of any other split view pass through unchanged.
    if (!splitView || splitView != m_horizSplitView)
        return proposedPosition;
    // The extent along which the divider moves: the width when the view is vertical, the height
    // otherwise.
    const double height = splitView->isVertical() ? splitView->width() : splitView->height();
    return ContactModeLayout::constrainedTablePaneHeight(proposedPosition, height);
}

#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKSplitView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Widgets/QABMainWindow.h"
#include "Plugins/AddressBook/Controllers/ContactModeLayout.h"
#include "Plugins/AddressBook/Controllers/ContactSearch.h"
#include "Plugins/AddressBook/Controllers/ContactSort.h"
#include "Plugins/AddressBook/Controllers/ContactStatusText.h"

#include <QImage>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

const QString ColumnsKey = QStringLiteral("2.0_ContactTableViewColumns");
const QString HighlightedColumnKey = QStringLiteral("2.0_ContactTableViewHighlightedColumn");
const QString OrderKey = QStringLiteral("ContactTableViewOrder");
const QString DoubleActionIndexKey = QStringLiteral("ContactDoubleActionIndex");

QString abString(const char *key)
{
    return Strings::localized("ABStrings", QString::fromLatin1(key));
}

} // namespace

QABAddressBookController *QABAddressBookController::sharedInstance()
{
    static QABAddressBookController *instance = [] {
        registerDefaults();
        return new QABAddressBookController;
    }();
    return instance;
}

void QABAddressBookController::registerDefaults()
{
    const QStringList columns{kABPersonFlags,         QStringLiteral("CONTACT_STATUS"), kABFirstNameProperty,
                              kABLastNameProperty,    kABJobTitleProperty,              kABOrganizationProperty,
                              kABEmailProperty,       kABPhoneProperty};
    UserDefaults::standardUserDefaults()->registerDefaults(
        {{ColumnsKey, QVariant(columns)}, {HighlightedColumnKey, kABFirstNameProperty}});
}

QABAddressBookController::QABAddressBookController()
    : m_saver([] { return QCKAddressBook::sharedAddressBook()->save(); })
{
    m_saver.setFailureHandler([](const QString &reason) {
        Alert alert;
        alert.title = abString("The address book could not be saved.");
        alert.message = Strings::format(abString("Your changes are kept and saved with the next change or at quit. %@"),
                                        reason);
        const auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
        alert.begin(shell ? shell->mainWindow() : nullptr);
    });
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    m_sortingProperty = defaults->stringForKey(HighlightedColumnKey);
    m_sortingOrder = ContactModeLayout::sortingOrderForIndicator(defaults->stringForKey(OrderKey));
    makePluginNode();
}

QABAddressBookController::~QABAddressBookController() = default;

QString QABAddressBookController::fullUserName()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    const QString name = found->pw_gecos ? QString::fromLocal8Bit(found->pw_gecos).section(u',', 0, 0).trimmed()
                                         : QString();
    return name.isEmpty() ? QString::fromLocal8Bit(found->pw_name) : name;
}

void QABAddressBookController::makePluginNode()
{
    m_pluginNode = std::make_shared<QFKNode>(QVariantMap{
        {QStringLiteral("Name"), abString("AddressBook")},
        {QStringLiteral("Number"), QStringLiteral("0")},
        {QStringLiteral("Image"), QImage(QStringLiteral(":/QuillAddressBookKit/smallAB.png"))},
        {QStringLiteral("Tooltip"), Strings::format(abString("%@'s AddressBook"), fullUserName())},
        {QStringLiteral("Controller"), QStringLiteral("QABAddressBookController")},
        {QStringLiteral("Search"), QString()},
    });
}

QString QABAddressBookController::searchTextFieldPlaceHolderString() const
{
    return abString("Search Contacts");
}

QString QABAddressBookController::statusContactString() const
{
    QString name;
    if (const QCKPersonPtr me = QCKAddressBook::sharedAddressBook()->me())
        name = me->isCompany() ? me->displayOrganizationName() : me->displayFullName();
    if (name.isEmpty())
        name = fullUserName();
    return Strings::format(abString("%@'s AddressBook"), name);
}

void QABAddressBookController::loadPeople()
{
    m_allSortedContacts = QCKAddressBook::sharedAddressBook()->people();
    m_displayedContacts = m_allSortedContacts;
    m_pluginNode->nodeData()[QStringLiteral("Number")] = QString::number(m_allSortedContacts.size());
}

void QABAddressBookController::sortContactsByProperty(const QString &property, int order)
{
    const std::optional<ContactSort::Compare> compare = ContactSort::comparisonForColumn(property);
    if (!compare)
        return;
    m_displayedContacts = ContactSort::sorted(m_displayedContacts, *compare, order);
    m_allSortedContacts = ContactSort::sorted(m_allSortedContacts, *compare, order);
}

void QABAddressBookController::tableViewDidClickTableColumn(const QString &identifier)
{
    const ContactSort::State current{m_sortingProperty, m_sortingOrder};
    const ContactSort::State next = ContactSort::afterHeaderClick(current, identifier);
    if (next == current)
        return;
    m_sortingProperty = next.property;
    m_sortingOrder = next.order;
    sortContactsByProperty(m_sortingProperty, m_sortingOrder);
    UserDefaults::standardUserDefaults()->setObjectForKey(m_sortingProperty, HighlightedColumnKey);
}

QList<QCKPersonPtr> QABAddressBookController::sortedMembersForGroupUID(const QString &uid) const
{
    if (uid.isNull())
        return m_allSortedContacts;
    if (uid == QLatin1String("IMPORT_GROUP")) {
        const std::optional<ContactSort::Compare> compare = ContactSort::comparisonForColumn(m_sortingProperty);
        return compare ? ContactSort::sorted(m_importArray, *compare, m_sortingOrder) : m_importArray;
    }
    const auto group = std::dynamic_pointer_cast<QCKGroup>(QCKAddressBook::sharedAddressBook()->recordForUniqueId(uid));
    if (!group)
        return {};
    QSet<const QCKPerson *> members;
    for (const QCKPersonPtr &member : group->members())
        members.insert(member.get());
    return ContactSort::membersInOrder(m_allSortedContacts, members);
}

void QABAddressBookController::searchWithTextInNode(const QString &text, const QFKNodePtr &node)
{
    m_statusText.clear();
    QVariantMap &data = node->nodeData();
    const QString uid = data.value(QStringLiteral("UID")).toString();
    if (text.isEmpty()) {
        m_displayedContacts = sortedMembersForGroupUID(uid);
    } else {
        // The import list is searched like any group, also when the text does not extend the last one.
        const QList<QCKPersonPtr> candidates =
            ContactSearch::extendsPreviousSearch(text, data.value(QStringLiteral("Search")).toString())
                ? m_displayedContacts
                : sortedMembersForGroupUID(uid);
        const ContactSearch search(text);
        QList<QCKPersonPtr> found;
        for (const QCKPersonPtr &person : candidates) {
            if (search.matches(person->flatStringRepresentation()))
                found.append(person);
        }
        m_statusText = ContactStatusText::found(int(found.size()));
        m_displayedContacts = found;
    }
    data[QStringLiteral("Search")] = text;
}

void QABAddressBookController::applicationIsStarting()
{
    loadPeople();
    sortContactsByProperty(m_sortingProperty, m_sortingOrder);
    m_doubleAction = UserDefaults::standardUserDefaults()->integerForKey(DoubleActionIndexKey) != 0
                         ? DoubleAction::OpenInSeparateWindow
                         : DoubleAction::Edit;
}

void QABAddressBookController::saveAddressBook()
{
    m_saver.requestSave();
}

void QABAddressBookController::applicationIsTerminating()
{
    (void)m_saver.finishForQuit(); // a failure is logged by the saver

    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    defaults->setObjectForKey(m_sortingProperty, HighlightedColumnKey);
    defaults->setObjectForKey(ContactModeLayout::indicatorForSortingOrder(m_sortingOrder), OrderKey);
    if (m_horizSplitView)
        defaults->setDoubleForKey(m_horizSplitView->sizeOfSubviewAt(0),
                                  QStringLiteral("ContactHorizontalSplitterPosition"));
}

double QABAddressBookController::splitViewConstrainSplitPositionOfSubviewAt(QTKSplitView *splitView,
                                                                             double proposedPosition, int)
{
    if (!splitView || splitView != m_horizSplitView)
        return proposedPosition;
    const double height = splitView->isVertical() ? splitView->width() : splitView->height();
    return ContactModeLayout::constrainedTablePaneHeight(proposedPosition, height);
}

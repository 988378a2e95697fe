#include "Plugins/AddressBook/Controllers/QABAddressBookGroupController.h"

#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillFoundationKit/QFKNode.h"
#include "Plugins/AddressBook/Controllers/QABSmartGroup.h"
#include "Platform/Log.h"
#include "Platform/Strings.h"

#include <QImage>

namespace {

QString abString(const char *key)
{
    return Strings::localized("ABStrings", QString::fromLatin1(key));
}

} // namespace

QABAddressBookGroupController::QABAddressBookGroupController() = default;

void QABAddressBookGroupController::applicationIsStarting()
{
    m_ABNode = std::make_shared<QFKNode>(QVariantMap{
        {QStringLiteral("Name"), abString("All contacts")},
        {QStringLiteral("Number"), QString::number(QCKAddressBook::sharedAddressBook()->people().size())},
        {QStringLiteral("Image"), QImage(QStringLiteral(":/QuillAddressBookKit/smallAB.png"))},
        {QStringLiteral("Tooltip"), abString("All contacts")},
        {QStringLiteral("Controller"), QStringLiteral("QABAddressBookController")},
        {QStringLiteral("TabId"), QStringLiteral("QABAddressBookController")},
        {QStringLiteral("Search"), QString()},
    });
    m_ABArray = {m_ABNode};
    m_importNode.reset();
    m_selectedGroupNode = m_ABNode;
}

void QABAddressBookGroupController::makeImportNode(int count)
{
    if (m_importNode)
        m_ABArray.removeOne(m_importNode);
    m_importNode = std::make_shared<QFKNode>(QVariantMap{
        {QStringLiteral("Name"), abString("Last Import")},
        {QStringLiteral("Number"), QString::number(count)},
        {QStringLiteral("Tooltip"), abString("Last Imported Contacts")},
        {QStringLiteral("Controller"), QStringLiteral("QABAddressBookController")},
        {QStringLiteral("TabId"), QStringLiteral("QABAddressBookController")},
        {QStringLiteral("Search"), QString()},
        {QStringLiteral("UID"), QStringLiteral("IMPORT_GROUP")},
    });
    m_ABArray.insert(qMin(qsizetype(1), m_ABArray.size()), m_importNode);
}

QString QABAddressBookGroupController::selectedGroupUID() const
{
    return m_selectedGroupNode ? m_selectedGroupNode->nodeData().value(QStringLiteral("UID")).toString() : QString();
}

void QABAddressBookGroupController::updateNumberOfMembersOfNode(const QFKNodePtr &node)
{
    if (!node || dynamic_cast<const QABSmartGroup *>(node.get()))
        return;
    for (int i = 0; i < node->numberOfChildren(); ++i)
        updateNumberOfMembersOfNode(node->childAtIndex(i));
    const QString uid = node->nodeData().value(QStringLiteral("UID")).toString();
    const auto group = std::dynamic_pointer_cast<QCKGroup>(QCKAddressBook::sharedAddressBook()->recordForUniqueId(uid));
    node->nodeData()[QStringLiteral("Number")] = QString::number(group ? group->members().size() : 0);
}

void QABAddressBookGroupController::notAvailable(const char *operation)
{
    Log::line(QStringLiteral("QABAddressBookGroupController: %@ is not available in this version"),
              QString::fromLatin1(operation));
}

bool QABAddressBookGroupController::validateMenuItem(QFKMenuItem *)
{
    return false; // the group commands come with the group pane
}

void QABAddressBookGroupController::addGroup(QObject *)
{
    notAvailable("addGroup");
}

void QABAddressBookGroupController::addEnterpriseGroup(QObject *)
{
    notAvailable("addEnterpriseGroup");
}

void QABAddressBookGroupController::addSmartGroup(QObject *)
{
    notAvailable("addSmartGroup");
}

void QABAddressBookGroupController::editGroup(QObject *)
{
    notAvailable("editGroup");
}

void QABAddressBookGroupController::removeGroup(QObject *)
{
    notAvailable("removeGroup");
}

void QABAddressBookGroupController::addRecordToImportedGroup(const QList<QCKPersonPtr> &)
{
    notAvailable("addRecordToImportedGroup");
}

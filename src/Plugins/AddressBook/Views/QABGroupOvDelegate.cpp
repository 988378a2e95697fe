/*
 * Supplies the outline of contact groups with its tree, texts, icons and colours, and handles
 * selection, drags and drops in it. The tree starts at groupArray, and a null item stands for the
 * unseen root above those nodes. The view works with raw node pointers; sharedNode() finds the
 * owning pointer again where a node is handed on. A selection change sets the controllers'
 * buttons, then the search text and the shown contacts. Drags and drops on a row go to the object
 * named in that node's data, while a dragged group's vCard file is written only when a receiver
 * reads its URL.
 */
#include "Plugins/AddressBook/Views/QABGroupOvDelegate.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/Shell.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKImageTextCell.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Platform/AtomicFile.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookGroupController.h"
#include "Plugins/AddressBook/Controllers/QABSmartGroup.h"
#include "Plugins/AddressBook/Controllers/QABSmartTigerGroup.h"
#include "Plugins/AddressBook/Views/QABCategoryIconCache.h"
#include "Plugins/AddressBook/Controllers/ContactModeServices.h"
#include "Plugins/AddressBook/Controllers/GroupNodeKeys.h"

#include <QFileInfo>
#include <QUrl>

namespace {

// The entry of a node's data with the name under which ClassRegistry finds the drag source or drop
// target for that row.
const QString ControllerKey = QStringLiteral("Controller");
// A row with this text as its UIDKey is a dividing line: it shows no name and can be neither
// selected nor dropped on.
const QString SeparatorUID = QStringLiteral("<?$Separator$?>");
constexpr int IconSize = 16;

// The image of a row and the name the icon cache knows it by: images are shared, so one image
// object keeps its key.
std::pair<QString, QPixmap> keyedPixmap(const QVariant &image)
{
    // Qt gives copies of an image the same cacheKey() and an altered image a new one, so a changed
    // picture gets a fresh icon. The prefix keeps the three types apart, because their numbers may
    // coincide.
    switch (image.typeId()) {
    case QMetaType::QIcon: {
        const QIcon icon = image.value<QIcon>();
        return {QStringLiteral("icon-%1").arg(icon.cacheKey()), icon.pixmap(IconSize, IconSize)};
    }
    case QMetaType::QImage: {
        const QImage picture = image.value<QImage>();
        return {QStringLiteral("image-%1").arg(picture.cacheKey()), QPixmap::fromImage(picture)};
    }
    case QMetaType::QPixmap: {
        const QPixmap pixmap = image.value<QPixmap>();
        return {QStringLiteral("pixmap-%1").arg(pixmap.cacheKey()), pixmap};
    }
    default:
        // A row without an image ends here with an empty key and a null pixmap.
        return {};
    }
}

bool isSeparator(const QFKNode &node)
{
    return node.nodeData().value(UIDKey).toString() == SeparatorUID;
}

} // namespace

// The controller is called without a null test, so it must be given and must stay alive while the
// delegate is in use.
QABGroupOvDelegate::QABGroupOvDelegate(QABAddressBookGroupController *controller, QObject *parent)
    : QTKOutlineViewTreeDelegate(parent)
    , m_controller(controller)
{
}

// The tree ----------------------------------------------------------------------------------------

int QABGroupOvDelegate::outlineViewNumberOfChildrenOfItem(void *item) const
{
    return item ? node(item)->numberOfChildren() : int(groupArray.size());
}

void *QABGroupOvDelegate::outlineViewChildOfItem(int index, void *item) const
{
    // At the root level an index out of range gives null; below it, the node answers for its own
    // range.
    if (!item)
        return index >= 0 && index < groupArray.size() ? groupArray.at(index).get() : nullptr;
    return node(item)->childAtIndex(index).get();
}

void *QABGroupOvDelegate::outlineViewParentOfItem(void *item) const
{
    return item ? node(item)->nodeParent() : nullptr;
}

bool QABGroupOvDelegate::outlineViewIsItemExpandable(void *item) const
{
    return item ? node(item)->numberOfChildren() > 0 : !groupArray.isEmpty();
}

// Finds the owning pointer by comparing addresses among the parent's children, or among the roots
// when the node has no parent. A node no longer in that list gives null. The raw pointer must
// still point to a living node, because its parent is read first.
QFKNodePtr QABGroupOvDelegate::sharedNode(void *item) const
{
    if (!item)
        return nullptr;
    const QFKNode *parent = node(item)->nodeParent();
    if (!parent) {
        for (const QFKNodePtr &root : groupArray) {
            if (root.get() == item)
                return root;
        }
        return nullptr;
    }
    for (int i = 0; i < parent->numberOfChildren(); ++i) {
        if (QFKNodePtr child = parent->childAtIndex(i); child.get() == item)
            return child;
    }
    return nullptr;
}

// Rows ----------------------------------------------------------------------------------------

QVariant QABGroupOvDelegate::outlineViewObjectValueForTableColumnByItem(const QString &columnIdentifier,
                                                                       void *item) const
{
    if (!item || columnIdentifier != QLatin1String("GROUP_NAME") || isSeparator(*node(item)))
        return {};
    const QVariantMap &data = node(item)->nodeData();
    const QString name = data.value(NameKey).toString();
    const auto number = data.constFind(NumberKey);
    // With "ShowItems" on, a group "Friends" whose number is 12 gives "Friends", the marker and
    // "12" as one text; without a number or the setting, only the name.
    if (number != data.cend() && UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("ShowItems")))
        return name + QTKImageTextCell::Marker + number->toString();
    return name;
}

QFont QABGroupOvDelegate::outlineViewFontForItem(void *) const
{
    // The family comes from the view, or from the application's default font while no view is
    // attached; the size is 11 points in both cases.
    QFont font = outlineView() ? outlineView()->font() : QFont();
    font.setPointSize(11);
    return font;
}

bool QABGroupOvDelegate::isEnterpriseNode(const QFKNode &node) const
{
    const QString uid = node.nodeData().value(UIDKey).toString();
    // Rows without a uid, the import row and QABSmartGroup rows are ruled out before the store is
    // asked. While the store is absent, no row counts as an enterprise group.
    if (uid.isEmpty() || uid == ImportGroupUid || dynamic_cast<const QABSmartGroup *>(&node))
        return false;
    EnterpriseGroups *store = enterpriseStore();
    return store && store->containsGroupUID(uid);
}

QColor QABGroupOvDelegate::textColorForNode(const QFKNode &node) const
{
    CategoryService *labels = categories();
    if (!labels || !UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("QABLabelControllerColorText")))
        return Qt::black;
    const QString uid = node.nodeData().value(UIDKey).toString();
    // A QABSmartTigerGroup is treated like an ordinary row, even if it is a QABSmartGroup too: its
    // uid is not taken as a category key.
    const bool category = dynamic_cast<const QABSmartGroup *>(&node) && !dynamic_cast<const QABSmartTigerGroup *>(&node);
    // A category row takes its own colours; any other row those of the category linked to it.
    const QString key = category ? uid : labels->linkForKey(uid);
    return key.isEmpty() ? QColor(Qt::black) : labels->textColorForKey(key);
}

QPixmap QABGroupOvDelegate::iconForNode(const QFKNode &node) const
{
    const QString uid = node.nodeData().value(UIDKey).toString();
    const QVariant image = node.nodeData().value(ImageKey);
    CategoryService *labels = categories();
    // Tested before QABSmartGroup, so that a node which is both keeps its plain image without a
    // dot.
    if (dynamic_cast<const QABSmartTigerGroup *>(&node))
        return keyedPixmap(image).second;
    if (dynamic_cast<const QABSmartGroup *>(&node))
        return labelOnGroupWithImage(labels && !uid.isEmpty() ? labels->colorForKey(uid) : QColor(), image);
    const QColor dot = labels && !uid.isEmpty() ? labels->colorForKey(labels->linkForKey(uid)) : QColor();
    // An enterprise group gets the shared enterprise picture, and the image in its own data is not
    // used.
    if (isEnterpriseNode(node))
        return labelOnEntGroup(dot);
    return labelOnGroupWithImage(dot, image);
}

QIcon QABGroupOvDelegate::outlineViewImageForItem(void *item) const
{
    if (!item)
        return {};
    const QPixmap icon = iconForNode(*node(item));
    return icon.isNull() ? QIcon() : QIcon(icon);
}

QPixmap QABGroupOvDelegate::labelOnGroupWithImage(const QColor &color, const QVariant &image)
{
    // Without a valid colour the picture goes back as it is, a QImage or QPixmap in its own size.
    // Only the path through the cache scales it to IconSize.
    const auto [key, pixmap] = keyedPixmap(image);
    if (!color.isValid())
        return pixmap;
    return QABCategoryIconCache::shared().labelOnImage(key, pixmap, color, IconSize);
}

QPixmap QABGroupOvDelegate::labelOnEntGroup(const QColor &color)
{
    // Static so that cacheKey() stays the same from call to call. An icon built anew each time
    // would bring a new key and add another entry to the icon cache on every draw.
    static const QIcon enterprise = QIcon::fromTheme(QStringLiteral("x-office-address-book"),
                                                     QIcon(QStringLiteral(":/AddressBook/EnterGroup16.png")));
    return labelOnGroupWithImage(color, QVariant(enterprise));
}

QVariant QABGroupOvDelegate::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // The item is dereferenced at once, so the invalid index has to be turned away above.
    const QFKNode &row = *node(itemForIndex(index));
    switch (role) {
    case Qt::ToolTipRole:
        return row.nodeData().value(QStringLiteral("Tooltip"));
    case Qt::ForegroundRole:
        return textColorForNode(row);
    case QTKImageTextCell::NeedsLineRole:
        return isSeparator(row);
    case QTKImageTextCell::BezierBackgroundRole: {
        const QString uid = row.nodeData().value(UIDKey).toString();
        // A row is highlighted while the controller lists its uid; a row without a uid is not
        // looked up.
        return !uid.isEmpty() && m_controller->highlightedContactGroups().contains(uid);
    }
    default:
        return QTKOutlineViewTreeDelegate::data(index, role);
    }
}

bool QABGroupOvDelegate::outlineViewShouldSelectItem(void *item) const
{
    return item && !isSeparator(*node(item));
}

Qt::ItemFlags QABGroupOvDelegate::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QTKOutlineViewTreeDelegate::flags(index);
    // The invalid index stands for the root, where whatever the base class allows is left
    // untouched.
    if (!index.isValid())
        return flags;
    if (isSeparator(*node(itemForIndex(index))))
        return flags & ~(Qt::ItemIsSelectable | Qt::ItemIsDropEnabled);
    return flags | Qt::ItemIsDragEnabled;
}

// Selection and clicks ------------------------------------------------------------------------

QFKNodePtr QABGroupOvDelegate::nodeAtSelectedRow() const
{
    // Null when no view is attached, when nothing is selected or when the selected node is no
    // longer in the tree.
    return outlineView() ? sharedNode(outlineView()->selectedItem()) : nullptr;
}

void QABGroupOvDelegate::outlineViewSelectionDidChange()
{
    QABAddressBookController *contacts = QABAddressBookController::sharedInstance();
    const QFKNodePtr selected = nodeAtSelectedRow();
    const int row = outlineView() ? outlineView()->selectedRow() : -1;
    const QString uid = selected ? selected->nodeData().value(UIDKey).toString() : QString();

    const auto *query = dynamic_cast<const QABSmartGroup *>(selected.get());
    // The first matching case wins. Row 0 loses only removal, whatever node it holds. The import
    // row and a removable QABSmartGroup keep nothing but removal, and any other QABSmartGroup
    // keeps none of the three. An ordinary group keeps them all, as does an empty selection.
    bool addGroup = true, removeGroup = true, addContact = true;
    if (selected && row == 0) {
        removeGroup = false;
    } else if (selected && importedGroupFlag && uid == ImportGroupUid) {
        addGroup = addContact = false;
    } else if (query && query->isRemovable()) {
        addGroup = addContact = false;
    } else if (query) {
        addGroup = removeGroup = addContact = false;
    }
    addGroup ? m_controller->addGroupButtonEnabled() : m_controller->addGroupButtonDisabled();
    removeGroup ? m_controller->removeGroupButtonEnabled() : m_controller->removeGroupButtonDisabled();
    addContact ? contacts->addContactButtonEnabled() : contacts->addContactButtonDisabled();

    // The role column belongs to an enterprise group's rows only.
    contacts->removeEnterpriseGroupRoleColumn();

    if (!selected)
        return;
    // The search text is set only while the contacts mode owns the field. A node without a
    // "Search" entry passes an empty text.
    if (auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController); shell && contacts->ownsSearchField())
        shell->tintin(selected->nodeData().value(QStringLiteral("Search")).toString());
    contacts->updateDisplayViewWithItem(selected);
    // Only now is the node the contacts mode's selected one: the column is built for its group.
    auto *companies = ClassRegistry::find<EnterpriseGroupStore>(ClassName::QABEnterpriseGroupController);
    if (companies && !uid.isEmpty() && companies->entGroupWithGroupUid(uid))
        contacts->addEnterpriseGroupRoleColumn();
}

void QABGroupOvDelegate::doubleClick(const QFKNode *node)
{
    if (!node)
        return;
    const QString uid = node->nodeData().value(UIDKey).toString();
    // The node only decides whether editing may start and is not passed on: a row without a uid
    // and the import row are left alone.
    if (uid.isEmpty() || uid == ImportGroupUid)
        return;
    m_controller->editGroup(nullptr);
}

void QABGroupOvDelegate::outlineViewDeleteItems()
{
    m_controller->removeGroup(nullptr);
}

// Drags and drops ------------------------------------------------------------------------------

QMimeData *QABGroupOvDelegate::outlineViewWriteItems(const QList<QFKNodePtr> &items) const
{
    if (items.isEmpty() || !items.last())
        return nullptr;
    // The last item decides for the whole drag: its data names the source and its uid goes into
    // the drag data. The source itself receives the full list.
    const QString name = items.last()->nodeData().value(ControllerKey).toString();
    auto *source = ClassRegistry::find<SourceDragSource>(name);
    if (!source)
        return nullptr;
    // Held by a unique_ptr so that it is freed when the source refuses the drag. On success
    // release() gives it to the caller, as Qt expects of mimeData().
    auto data = std::make_unique<QABGroupDragData>(items.last()->nodeData().value(UIDKey).toString(),
                                                   Paths::temporaryFolder());
    if (!source->outlineViewWriteItemsToPasteboard(outlineView(), items, data.get()))
        return nullptr;
    return data.release();
}

QMimeData *QABGroupOvDelegate::mimeData(const QModelIndexList &indexes) const
{
    QList<QFKNodePtr> items;
    for (const QModelIndex &index : indexes) {
        // Nodes that are no longer in the tree are left out. If none remain, the null result keeps
        // Qt from starting a drag.
        if (QFKNodePtr item = sharedNode(itemForIndex(index)))
            items.append(item);
    }
    return outlineViewWriteItems(items);
}

Qt::DropActions QABGroupOvDelegate::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropAction QABGroupOvDelegate::outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *outlineView,
                                                                                         const QMimeData *info,
                                                                                         void *item, int index) const
{
    if (item) {
        const QFKNodePtr target = sharedNode(item);
        if (!target || !target->nodeData().contains(UIDKey))
            return Qt::MoveAction; // "All contacts"
        auto *controller = ClassRegistry::find<SourceDropTarget>(target->nodeData().value(ControllerKey).toString());
        return controller ? controller->outlineViewValidateDropProposedItemProposedChildIndex(outlineView, info, target,
                                                                                                index)
                          : Qt::IgnoreAction;
    }
    // Between root rows: a group moved out of its parent, never above "All contacts" or "Last
    // Import", nor into the category and smart group section, and only in the tree mode.
    if (index < (importedGroupFlag ? 2 : 1))
        return Qt::IgnoreAction;
    // The index names the row the group would land in front of, so the place just before the first
    // QABSmartGroup is refused as well. An index equal to the size, after the last row, passes
    // this test.
    if (index < groupArray.size() && dynamic_cast<const QABSmartGroup *>(groupArray.at(index).get()))
        return Qt::IgnoreAction;
    if (!info || !info->hasFormat(GroupDragType))
        return Qt::IgnoreAction;
    if (UserDefaults::standardUserDefaults()->integerForKey(QStringLiteral("QABGroupViewDisplayMode")) != 0)
        return Qt::IgnoreAction;
    return Qt::MoveAction;
}

bool QABGroupOvDelegate::outlineViewAcceptDropItemChildIndex(QTKOutlineView *outlineView, const QMimeData *info,
                                                            void *item, int index)
{
    // A drop between root rows has a null item and so no target node; it goes to the object
    // registered as "QABAddressBookController".
    const QFKNodePtr target = sharedNode(item);
    const QString name = target ? target->nodeData().value(ControllerKey).toString()
                                : QStringLiteral("QABAddressBookController");
    auto *controller = ClassRegistry::find<SourceDropTarget>(name);
    return controller && controller->outlineViewAcceptDropItemChildIndex(outlineView, info, target, index);
}

// The group's vCard file ------------------------------------------------------------------------

QString QABGroupOvDelegate::promisedFileName(const QDir &folder)
{
    // Only looks for a free name and creates nothing. If vcards.vcf and vcards_1.vcf exist, the
    // loop ends with vcards_2.vcf.
    QString name = QStringLiteral("vcards.vcf");
    for (int n = 1; QFileInfo::exists(folder.filePath(name)); ++n)
        name = QStringLiteral("vcards_%1.vcf").arg(n);
    return name;
}

QString QABGroupOvDelegate::writePromisedFile(const QString &uid, const QDir &folder)
{
    // The same test decides in formats() and retrieveData() whether a file is offered, so the
    // three have to agree.
    if (!uid.contains(QLatin1String(":ABGroup")))
        return {};
    // A uid that finds no record, or a record of another type, gives a null group and thus an
    // empty name.
    const auto group = std::dynamic_pointer_cast<QCKGroup>(QCKAddressBook::sharedAddressBook()->recordForUniqueId(uid));
    if (!group)
        return {};
    const bool notes = UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("ExportNotes"));
    QByteArray text;
    // The members' cards are appended one after another to a single text, which stays empty for a
    // group without members.
    for (const QCKPersonPtr &member : group->members())
        member->appendVCardRepresentation(text, notes);
    const QString name = promisedFileName(folder);
    // A failed write is logged and the name is returned all the same, which is why retrieveData()
    // also checks that the file exists.
    if (const Status written = AtomicFile::write(folder.filePath(name), text, AtomicFile::Access::Shared);
        !written)
        Log::line(QStringLiteral("QABGroupOvDelegate: %@"), written.error());
    return name;
}

QABGroupDragData::QABGroupDragData(const QString &uid, const QString &folder)
    : m_uid(uid)
    , m_folder(folder)
{
    // The uid is stored at once for drops inside the application, while the file waits for
    // retrieveData().
    setData(GroupDragType, uid.toUtf8());
}

QStringList QABGroupDragData::formats() const
{
    // The URL list is announced although no data is stored for it, so that receivers ask for it;
    // reading it is what gets the file written.
    QStringList list = QMimeData::formats();
    if (m_uid.contains(QLatin1String(":ABGroup")) && !list.contains(QStringLiteral("text/uri-list")))
        list.append(QStringLiteral("text/uri-list"));
    return list;
}

bool QABGroupDragData::hasFormat(const QString &mimeType) const
{
    return formats().contains(mimeType);
}

QVariant QABGroupDragData::retrieveData(const QString &mimeType, QMetaType type) const
{
    if (mimeType != QLatin1String("text/uri-list") || !m_uid.contains(QLatin1String(":ABGroup")))
        return QMimeData::retrieveData(mimeType, type);
    // The path is remembered, so a receiver that reads the data several times gets one file
    // instead of vcards.vcf, vcards_1.vcf and so on. After a failure it stays empty, and the next
    // read tries again.
    if (m_written.isEmpty()) {
        const QDir folder(m_folder);
        const QString name = QABGroupOvDelegate::writePromisedFile(m_uid, folder);
        if (name.isEmpty() || !QFileInfo::exists(folder.filePath(name)))
            return {};
        m_written = folder.filePath(name);
    }
    // QMimeData::urls() accepts a list of variants for this type, so the single URL is wrapped in
    // one.
    return QVariant(QList<QVariant>{QUrl::fromLocalFile(m_written)});
}

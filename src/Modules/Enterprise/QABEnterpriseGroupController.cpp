/*
 * Keeps the company cards in memory, keyed by group id, and moves them between an archive file and
 * the address book's groups. The constructor calls load(), which rebuilds the dictionary and the
 * order list; lookups then answer from memory, and save() writes the whole set again. Ids in the
 * order list and keys in the dictionary have to change together, since save() follows the list and
 * dereferences what it finds. A failed read sets a flag that makes save() refuse until a later
 * load() clears it.
 */
#include "Modules/Enterprise/QABEnterpriseGroupController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKOrganizationGroup.h"
#include "Modules/Enterprise/QABeGroupCompareLocalizedRoleLabels.h"
#include "Platform/Archive.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/Strings.h"
#include "Widgets/QABMainWindow.h"

#include <QDir>
#include <QFileInfo>

CW_REGISTER_SHARED_CLASS(QABEnterpriseGroupController, EnterpriseGroupStore, EnterpriseGroups);

namespace {

const QByteArray ArchiveKind = QByteArrayLiteral("EnterpriseGroup");
constexpr quint32 ArchiveVersion = 1;
const QString ImageSuffix = QStringLiteral("-Image");

// The user hears of an unreadable store once per run.
void tellUnreadableOnce(const QString &reason)
{
    // The flag is shared by all instances and is not reset by a later successful load, so repeated
    // reloads of a bad file show one alert. The log still gets a line for each failure.
    static bool told = false;
    if (told)
        return;
    told = true;
    Alert alert;
    alert.title = Strings::localized("ABStrings", QStringLiteral("The enterprise groups could not be read."));
    alert.message = Strings::format(
        Strings::localized("ABStrings", QStringLiteral("The file is kept as it is and nothing is saved over it. %@")),
        reason);
    const auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
    alert.begin(shell ? shell->mainWindow() : nullptr);
}

} // namespace

QABEnterpriseGroupController *QABEnterpriseGroupController::sharedInstance()
{
    // Created at the first call, which is also when the file is first read, and not deleted
    // afterwards.
    static QABEnterpriseGroupController *instance =
        new QABEnterpriseGroupController(Paths::dataFile(QStringLiteral("EnterpriseGroup.data")));
    return instance;
}

QABEnterpriseGroupController::QABEnterpriseGroupController(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path)
{
    // The older typed-stream file of another platform is never found in a profile here.
    const QString older = QFileInfo(path).dir().filePath(QStringLiteral("EnterpriseGroup.plist"));
    if (QFileInfo::exists(older))
        Log::line(QStringLiteral("QABEnterpriseGroupController: %@ is in an old format that is not read; it is left alone"),
                  older);
    load();
}

// Starts from an empty store each time, so cards changed in memory but not saved are lost. The
// groups are built as new objects; pointers that callers obtained earlier keep referring to the
// old ones.
void QABEnterpriseGroupController::load()
{
    groupsDictionary.clear();
    m_order.clear();
    m_unreadable = false;
    // A missing file is an ordinary empty store and not an unreadable one, so the first save() may
    // create it.
    if (!QFileInfo::exists(m_path))
        return;
    QVariantMap root;
    const Status read = Archive::read(m_path, ArchiveKind, ArchiveVersion, [&root](QDataStream &in, quint32) {
        return Archive::readValueMap(in, root);
    });
    if (!read) {
        // The dictionary is already empty at this point. The flag keeps save() from replacing the
        // file's contents with that empty set.
        m_unreadable = true;
        Log::line(QStringLiteral("QABEnterpriseGroupController: %@; the file is kept and not written over"),
                  read.error());
        tellUnreadableOnce(read.error());
        return;
    }
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    // The map iterates in key order, so after a load the order list is sorted by id: groups added
    // as "B", "A" come back as "A", "B". Entries skipped below stay in the file until the next
    // successful save(), which writes only what the store holds.
    for (auto it = root.cbegin(); it != root.cend(); ++it) {
        if (it.key().endsWith(ImageSuffix))
            continue; // a logo, read with its card
        const auto group = std::dynamic_pointer_cast<QCKGroup>(book->recordForUniqueId(it.key()));
        if (!group || group->kind() != QCKRecord::Kind::Group)
            continue; // a group deleted from the address book
        if (it.value().typeId() != QMetaType::QVariantMap) {
            Log::line(QStringLiteral("QABEnterpriseGroupController: the card of %@ is not a dictionary and is skipped"),
                      it.key());
            continue;
        }
        auto enterprise = std::make_shared<QCKOrganizationGroup>();
        enterprise->setGroupRef(group);
        (void)enterprise->orgContactFromDictionary(it.value().toMap()); // values left out are logged
        // The logo is stored beside the card under a derived key: for the id "G1" it is
        // "G1-Image". A logo of the wrong type is logged and left out, while the card itself is
        // still kept.
        const QVariant image = root.value(it.key() + ImageSuffix);
        if (image.isValid() && image.typeId() != QMetaType::QByteArray)
            Log::line(QStringLiteral("QABEnterpriseGroupController: the logo of %@ is not image data and is skipped"),
                      it.key());
        else if (image.isValid())
            enterprise->setImageData(image.toByteArray());
        if (!groupsDictionary.contains(it.key()))
            m_order.append(it.key());
        groupsDictionary.insert(it.key(), enterprise);
    }
}

// Adding an id that is already present replaces its card but keeps its place in the order. A null
// group or an empty id is refused before anything changes. When only the write fails, the result
// is also false, yet the group remains in the store in memory.
bool QABEnterpriseGroupController::addEnterpriseGroup(const QCKOrganizationGroupPtr &group)
{
    if (!group || group->uniqueId().isEmpty())
        return false;
    if (!groupsDictionary.contains(group->uniqueId()))
        m_order.append(group->uniqueId());
    groupsDictionary.insert(group->uniqueId(), group);
    return save();
}

// The new group is handed to the window opener and is not put in the store here. Without a
// registered opener nothing happens.
void QABEnterpriseGroupController::newEnterpriseGroup()
{
    auto group = std::make_shared<QCKOrganizationGroup>();
    group->setGroupRef(QCKGroup::create());
    if (auto *windows = ClassRegistry::find<EnterpriseGroupWindowOpener>(ClassName::QABGroupWindowController))
        windows->editInSeparateWindowIsEdited(group, false);
}

// Changes memory only; the file keeps the card until a later save(). An unknown id has no effect.
void QABEnterpriseGroupController::removeEnterpriseGroupWithUIDGroup(const QString &groupUid)
{
    groupsDictionary.remove(groupUid);
    m_order.removeOne(groupUid);
}

bool QABEnterpriseGroupController::containsGroup(const QCKGroupPtr &group)
{
    return group && containsGroupUID(group->uniqueId());
}

bool QABEnterpriseGroupController::containsGroupUID(const QString &groupUid)
{
    return !groupUid.isEmpty() && groupsDictionary.contains(groupUid);
}

QCKOrganizationGroupPtr QABEnterpriseGroupController::entGroupWithGroup(const QCKGroupPtr &group)
{
    return group ? entGroupWithGroupUid(group->uniqueId()) : nullptr;
}

// An empty or unknown id gives a null pointer, so callers have to check the result.
QCKOrganizationGroupPtr QABEnterpriseGroupController::entGroupWithGroupUid(const QString &groupUid)
{
    return groupUid.isEmpty() ? nullptr : groupsDictionary.value(groupUid);
}

QList<QCKOrganizationGroupPtr> QABEnterpriseGroupController::allEnterpriseGroups()
{
    QList<QCKOrganizationGroupPtr> groups;
    for (const QString &id : std::as_const(m_order))
        groups.append(groupsDictionary.value(id));
    return groups;
}

// Builds the complete dictionary first and writes it in one go. Each failure is logged and
// returned as false, with the groups in memory left unchanged, so a caller can try again.
bool QABEnterpriseGroupController::save()
{
    if (m_unreadable) {
        Log::line(QStringLiteral("QABEnterpriseGroupController: %@ was not saved: the file there could not be read and is kept"),
                  m_path);
        return false;
    }
    QVariantMap root;
    for (const QString &id : std::as_const(m_order)) {
        const QCKOrganizationGroupPtr &group = groupsDictionary[id];
        root.insert(id, group->orgContactAsDictionary());
        // A null logo gets no key at all, so a logo that was cleared to null disappears from the
        // file with this write.
        if (!group->imageData().isNull())
            root.insert(id + ImageSuffix, group->imageData());
    }
    // Checked before the file is touched: one value that cannot be stored stops the save for the
    // whole store, not just for its card.
    if (!Archive::canEncode(root)) {
        Log::line(QStringLiteral("QABEnterpriseGroupController: %@ was not saved: a card holds a value that cannot be stored"),
                  m_path);
        return false;
    }
    const Status written = Archive::write(m_path, ArchiveKind, ArchiveVersion, [&root](QDataStream &out) { out << root; });
    if (!written) {
        Log::line(QStringLiteral("QABEnterpriseGroupController: %@"), written.error());
        return false;
    }
    return true;
}

void QABEnterpriseGroupController::suicideReload()
{
    load();
}

EnterpriseGroupStore::RoleLabelComparison QABEnterpriseGroupController::roleLabelComparison()
{
    return &QABeGroupCompareLocalizedRoleLabels;
}

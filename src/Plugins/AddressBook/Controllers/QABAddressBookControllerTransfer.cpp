// The contacts mode's transfers: drags out of the contact table with their vCard files, drops on
// the table, on the group nodes and on the mode's source node, and the clipboard.
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"

#include "Contracts/ClassNames.h"
#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKOrganizationGroup.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/ContactTransfer.h"
#include "Plugins/AddressBook/Controllers/QABSmartGroup.h"
#include "Plugins/AddressBook/Controllers/ContactModeServices.h"
#include "Plugins/AddressBook/Controllers/GroupNodeKeys.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QSet>

#include <algorithm>

using namespace ContactTransfer;

namespace {

// Nodes take files with either suffix; the contact table takes .vcf alone.
const QString VcfSuffix = QStringLiteral(".vcf");
const QString VcardSuffix = QStringLiteral(".vcard");

// Read from the defaults on every call, so a changed setting counts from the next drag or copy.
bool exportsNotes()
{
    return UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("ExportNotes"));
}

// Category, smart group and separator nodes, and "Last Import": no address-book group has their id.
bool isQueryOrImportNode(const QFKNodePtr &node)
{
    return dynamic_cast<const QABSmartGroup *>(node.get()) ||
           node->nodeData().value(UIDKey).toString() == ImportGroupUid;
}

QCKGroupPtr groupOfNode(const QFKNodePtr &node)
{
    // Null when the id is not in the store or belongs to a record that is not a group. Callers go
    // on without a group in that case.
    return std::dynamic_pointer_cast<QCKGroup>(
        QCKAddressBook::sharedAddressBook()->recordForUniqueId(node->nodeData().value(UIDKey).toString()));
}

} // namespace

// Drags out of the table -------------------------------------------------------------------------

QString QABAddressBookController::dragFolder()
{
    return QDir(Paths::temporaryFolder()).filePath(QStringLiteral("Cardwell"));
}

// A null result means that no drag starts. Otherwise the dragged persons are kept in
// m_draggedContacts as well as in the returned data, which belongs to the caller.
QMimeData *QABAddressBookController::tableViewWriteRowsToPasteboard(QTableView *tableView, const QList<int> &rows,
                                                                    const QPoint &pointer)
{
    if (!tableView || tableView != m_contactTableView)
        return nullptr;
    // A press on the stars rates the contact; it drags nobody.
    if (m_contactTableView->identifierOfColumn(m_contactTableView->columnAt(pointer.x())) == QLatin1String("Rating"))
        return nullptr;

    m_draggedContacts.clear();
    m_draggedContacts.reserve(rows.size());
    QList<int> dragged;
    dragged.reserve(rows.size());
    for (int row : rows) {
        // Rows outside the displayed list are dropped: of rows 1 and 9 in a table of five
        // contacts, only row 1 is dragged.
        if (row >= 0 && row < m_displayedContacts.size()) {
            m_draggedContacts.append(m_displayedContacts.at(row));
            dragged.append(row);
        }
    }
    if (m_draggedContacts.isEmpty())
        return nullptr;
    const QList<int> selected = m_contactTableView->selectedRowNumbers();
    const QSet<int> isSelected(selected.cbegin(), selected.cend());
    // A drag within the selection leaves it alone; one that includes an unselected row makes the
    // dragged rows the selection. With rows 1 to 3 selected, dragging row 2 changes nothing, while
    // dragging row 5 selects row 5 alone.
    if (!std::all_of(dragged.cbegin(), dragged.cend(), [&isSelected](int row) { return isSelected.contains(row); }))
        selectRows(dragged);
    // 0 is the row of "One vCard file for all contacts" in the preference pane, so this test has
    // to follow the order of the buttons there.
    const bool singleFile =
        UserDefaults::standardUserDefaults()->integerForKey(QStringLiteral("DesktopSingleFile")) == 0;
    return new DragData(QString::fromLatin1(ClassName::QABAddressBookController), m_draggedContacts, dragFolder(),
                        singleFile, exportsNotes());
}

// Drops on the table -----------------------------------------------------------------------------

Qt::DropAction QABAddressBookController::tableViewValidateDropProposedRowProposedDropOperation(
    QTableView *tableView, const QMimeData *info, int, DropOperation operation)
{
    // The proposed row is not looked at, as dropped contacts are sorted in and not placed. Data
    // that carries PersonType is refused, and so is a drop onto a row instead of between rows.
    if (!info || info->hasFormat(PersonType) || !tableView || tableView != m_contactTableView ||
        operation != DropOperation::Above)
        return Qt::IgnoreAction;
    if (hasVCard(info))
        return Qt::CopyAction;
    return pathsEndingWith(localFiles(info), {VcfSuffix}).isEmpty() ? Qt::IgnoreAction : Qt::CopyAction;
}

bool QABAddressBookController::tableViewAcceptDropRowDropOperation(QTableView *, const QMimeData *info, int,
                                                                   DropOperation)
{
    // The tests of the drop check are made again in the same order, so vCard text is used before
    // files when the data offers both.
    if (!info || info->hasFormat(PersonType))
        return false;
    if (hasVCard(info)) {
        const QList<QCKPersonPtr> persons = QCKPerson::peopleFromVCardData(vCardData(info));
        // Having a vCard format does not mean that the text holds a contact. An empty result is
        // logged and the drop reported as refused.
        if (persons.isEmpty()) {
            Log::line(QStringLiteral("QABAddressBookController: the dropped vCard text holds no contact"));
            return false;
        }
        addContacts(persons);
        return true;
    }
    const QStringList paths = pathsEndingWith(localFiles(info), {VcfSuffix});
    if (paths.isEmpty())
        return false;
    importContactsWithFilenames(paths);
    return true;
}

// Drops on nodes ---------------------------------------------------------------------------------

Qt::DropAction QABAddressBookController::outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *,
                                                                                             const QMimeData *info,
                                                                                             const QFKNodePtr &item,
                                                                                             int index)
{
    // Group moves are the group controller's.
    if (info && info->hasFormat(GroupType))
        return m_groupController->validateGroupDrop(item, index);
    // An index other than -1 points between the children of a node; contacts and files are taken
    // only on the node itself.
    if (!info || !item || info->hasFormat(IpodAutomatismType) || index != -1)
        return Qt::IgnoreAction;
    const QString personType = offeredPersonType(info);
    if (item == m_pluginNode) {
        // The search starts at the second person type, so data offering just the first one is
        // refused on the mode's own node.
        const bool foreign = std::any_of(personTypes().cbegin() + 1, personTypes().cend(),
                                         [info](const QString &type) { return info->hasFormat(type); });
        return foreign ? Qt::CopyAction : Qt::IgnoreAction;
    }
    if (item == m_groupController->ABNode()) {
        // Contacts leave the group shown; a category, smart group or "Last Import" has none.
        const QFKNodePtr shown = selectedNode();
        // Dropping persons here takes them out of the group on show, hence a move and not a copy.
        // Dragged from an ordinary group they may be moved; with a smart group on show there is no
        // membership to end.
        return !personType.isEmpty() && shown && isQueryOrImportNode(shown) ? Qt::IgnoreAction : Qt::MoveAction;
    }
    if (isQueryOrImportNode(item))
        return Qt::IgnoreAction;
    if (!personType.isEmpty())
        return Qt::CopyAction;
    return pathsEndingWith(localFiles(info), {VcfSuffix, VcardSuffix}).isEmpty() ? Qt::IgnoreAction : Qt::CopyAction;
}

bool QABAddressBookController::outlineViewAcceptDropItemChildIndex(QTKOutlineView *outlineView, const QMimeData *info,
                                                                  const QFKNodePtr &item, int index)
{
    // Has to come before the drop check below, which answers for group moves with the group
    // controller's verdict but cannot carry them out.
    if (info && info->hasFormat(GroupType))
        return m_groupController->acceptGroupDrop(info, item, index);
    // Only what the drop check lets through.
    if (outlineViewValidateDropProposedItemProposedChildIndex(outlineView, info, item, index) == Qt::IgnoreAction)
        return false;
    const QString personType = offeredPersonType(info);
    // Persons win over files: the files are looked at only when the data offers no person type.
    if (personType.isEmpty())
        return dropFilesOnNode(outlineView, info, item);
    const QList<QCKPersonPtr> dropped = draggedPersons(info, personType);
    if (item == m_pluginNode) {
        // The import dialogs get copies, so that what happens to them there leaves the dragged
        // persons untouched.
        QList<QCKPersonPtr> copies;
        copies.reserve(dropped.size());
        for (const QCKPersonPtr &person : dropped)
            copies.append(QCKPerson::createWithQCKPerson(*person));
        buildImportDialogsWithContacts(copies);
        return true;
    }
    // The drop check has already turned away smart groups and "Last Import", so a node with an id
    // is handled as an address-book group here.
    if (item->nodeData().contains(UIDKey))
        return dropPersonsOnGroup(item, dropped);
    return item == m_groupController->ABNode() && dropPersonsOnAllContacts(dropped);
}

bool QABAddressBookController::dropPersonsOnGroup(const QFKNodePtr &item, const QList<QCKPersonPtr> &dropped)
{
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    const QCKGroupPtr group = groupOfNode(item);
    const QList<QCKPersonPtr> people = book->people();
    // Persons are compared by object and not by unique id, so one from another source counts as
    // foreign even if its id is known here. The set saves a walk through the whole store for each
    // dropped person.
    const QSet<const QCKPerson *> stored = [&people] {
        QSet<const QCKPerson *> set;
        set.reserve(people.size());
        for (const QCKPersonPtr &person : people)
            set.insert(person.get());
        return set;
    }();
    // Persons of another source join the store as copies of their own.
    QList<QCKPersonPtr> members;
    QList<QCKPersonPtr> added;
    for (const QCKPersonPtr &person : dropped) {
        QCKPersonPtr member = person;
        if (!stored.contains(person.get())) {
            member = QCKPerson::createWithQCKPerson(*person);
            // A copy the store refuses is left out of the group as well. Of three dropped persons
            // with one foreign, members holds three and added one; if that copy is refused,
            // members holds two and added none.
            if (!book->addRecord(member))
                continue;
            added.append(member);
        }
        members.append(member);
        if (group)
            group->addMember(member);
    }
    bool resort = !added.isEmpty();
    // Appended at the end, which breaks the sort order; the sort further down restores it.
    if (!added.isEmpty())
        m_allSortedContacts.append(added);
    auto *companies = ClassRegistry::find<EnterpriseGroups>(ClassName::QABEnterpriseGroupController);
    // The update stands on the left of the "or" so that it always runs. With the operands swapped,
    // a resort already due would skip it.
    if (const QCKOrganizationGroupPtr company = companies && group ? companies->entGroupWithGroup(group) : nullptr)
        resort = company->updateContactsIfNecessary(members) || resort;
    if (resort) {
        sortContactsByProperty(m_sortingProperty, m_sortingOrder);
        // New persons may belong to the node on show, so its list is fetched again, after the sort
        // and before the table reloads.
        if (!added.isEmpty())
            m_displayedContacts = personsOfNode(selectedNode());
        reloadTable();
    }
    updateContacts();
    saveAddressBook();
    if (group) {
        tellSharingAndIpod();
        // The node keeps its own copy of the name and count. Both are refreshed after the members
        // were added and before the outline reloads, which would otherwise show the old number.
        item->nodeData()[NameKey] = group->valueForProperty(kABGroupNameProperty).toString();
        item->nodeData()[NumberKey] = QString::number(group->members().size());
    }
    if (QTKOutlineView *outline = m_groupController->groupOutlineView())
        outline->reloadData();
    return true;
}

// Takes the persons out of the group on show. They stay in the address book, as no record is
// removed from it here.
bool QABAddressBookController::dropPersonsOnAllContacts(const QList<QCKPersonPtr> &dropped)
{
    const QFKNodePtr shown = selectedNode();
    QTKOutlineView *outline = m_groupController->groupOutlineView();
    // With all contacts already on show there is no group to leave, so the drop counts as done.
    if (!shown || shown == m_groupController->ABNode()) {
        if (outline)
            outline->reloadData();
        return true;
    }
    const QCKGroupPtr group = groupOfNode(shown);
    QSet<const QCKPerson *> removed;
    for (const QCKPersonPtr &person : dropped) {
        if (group)
            group->removeMember(person);
        removed.insert(person.get());
    }
    // Rows go by object identity, and the list is shortened before the table reloads from it. This
    // happens even when the node has no group in the store.
    m_displayedContacts.removeIf([&removed](const QCKPersonPtr &person) { return removed.contains(person.get()); });
    reloadTable();
    saveAddressBook();
    // Counted after the removal: a group of eight that loses two of its members shows "6". Without
    // a group the count is "0".
    shown->nodeData()[NumberKey] = QString::number(group ? group->members().size() : 0);
    if (outline)
        outline->reloadData();
    return true;
}

bool QABAddressBookController::dropFilesOnNode(QTKOutlineView *outlineView, const QMimeData *info,
                                               const QFKNodePtr &item)
{
    QTKOutlineView *outline = m_groupController->groupOutlineView();
    // Files are taken only from a drop on the group outline itself, because its selection is about
    // to change.
    if (!outlineView || outlineView != outline)
        return false;
    const QStringList paths = pathsEndingWith(localFiles(info), {VcfSuffix, VcardSuffix});
    if (paths.isEmpty())
        return false;
    // The import adds the new persons to the group selected, which the target becomes.
    const int row = outline->rowForItem(item.get());
    // A node without a row in the outline cannot be selected there; the group controller is still
    // told of it below, before the import starts.
    if (row >= 0)
        outline->selectRow(row);
    m_groupController->setSelectedGroupNode(item);
    importContactsWithFilenames(paths);
    return true;
}

// The clipboard ----------------------------------------------------------------------------------

void QABAddressBookController::copy(QObject *)
{
    // With nothing selected the clipboard keeps what it had.
    const QList<QCKPersonPtr> selected = selectedObjects();
    if (selected.isEmpty())
        return;
    auto *data = new QMimeData;
    data->setData(VCardType, vCardText(selected, exportsNotes()));
    data->setText(plainText(selected));
    // This form always includes the notes, whatever the setting says, so that copying and pasting
    // within the program does not lose them. The general vCard form above follows the setting.
    data->setData(CopiedPersonsType, vCardText(selected, true));
    data->setData(UniqueIdsType, uniqueIdList(selected));
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

void QABAddressBookController::paste(QObject *)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return;
    // Tried before the general vCard form, because copy() puts both on the clipboard and this one
    // carries the notes.
    if (data->hasFormat(CopiedPersonsType)) {
        const QList<QCKPersonPtr> persons = QCKPerson::peopleFromVCardData(data->data(CopiedPersonsType));
        if (persons.isEmpty()) {
            Log::line(QStringLiteral("QABAddressBookController: the pasted contacts hold no vCard"));
            return;
        }
        m_groupController->addRecordToImportedGroup(persons);
        // The added copies are the import list now; their rows become the selection.
        QSet<const QCKPerson *> added;
        for (const QCKPersonPtr &person : std::as_const(m_importArray))
            added.insert(person.get());
        QList<int> rows;
        // The rows are searched for after the import, by object, since the new persons may stand
        // anywhere in the displayed list.
        for (int row = 0; row < m_displayedContacts.size(); ++row) {
            if (added.contains(m_displayedContacts.at(row).get()))
                rows.append(row);
        }
        selectRows(rows);
        tellSharingAndIpod();
        return;
    }
    if (!hasVCard(data))
        return;
    Log::line(QStringLiteral("PasteBoard contains Apple VCard pasteboard type, we are not sure how it is formatted, "
                             "it may breaks here !!!"));
    const QList<QCKPersonPtr> persons = QCKPerson::peopleFromVCardData(vCardData(data));
    if (persons.isEmpty()) {
        Log::line(QStringLiteral("QABAddressBookController: the pasted vCard text holds no contact"));
        return;
    }
    addContacts(persons);
}

void QABAddressBookController::cut(QObject *sender)
{
    // Copying has to come first, as it reads the selection that the deletion works on.
    copy(sender);
    delete_(sender);
}

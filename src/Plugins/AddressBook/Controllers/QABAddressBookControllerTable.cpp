// The contact table's edits: ratings, the user's own card and the enterprise role column.
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKOrganizationGroup.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/Sheet.h"
#include "Platform/Strings.h"
#include "Plugins/AddressBook/Views/QABContactTableModel.h"
#include "Plugins/AddressBook/Views/QABRoleCell.h"
#include "Widgets/QABMainWindow.h"
#include "Platform/StringTables.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The store's own record of a shown person; null when it left the store.
QCKPersonPtr storedRecord(const QCKPersonPtr &person)
{
    // The cast also gives null when the id belongs to a record that is not a person, so callers
    // test the result.
    return std::dynamic_pointer_cast<QCKPerson>(QCKAddressBook::sharedAddressBook()->recordForUniqueId(person->uniqueId()));
}

const QString RoleColumn = QStringLiteral("EnterpriseGroupRole");

} // namespace

// Works in two independent parts: the cards are refreshed if the person is still in the store, and
// the table is put in order again if it is sorted by rating.
void QABAddressBookController::contactRatingEdited(const QCKPersonPtr &person)
{
    if (const QCKPersonPtr record = storedRecord(person)) {
        record->removeURLs();
        if (ContactWebViewController *web = webViewController())
            web->displayOwnerIfNecessary(record);
        if (auto *windows = ClassRegistry::find<ContactWindowManager>(ClassName::QABContactWindowController))
            windows->reloadWebViewForAllContacts();
    }
    // Under any other sort property the new rating moves no row, so order and selection can stay
    // as they are.
    if (m_sortingProperty != QLatin1String("Rating"))
        return;
    sortContactsByProperty(m_sortingProperty, m_sortingOrder);
    reloadTable();
    // Looked up after the sort, since the person may have moved: one who rises from row 5 to row 0
    // is selected at row 0. The search gives -1 for a person who is not displayed, and then no row
    // is selected.
    const int row = int(m_displayedContacts.indexOf(person));
    if (row >= 0)
        selectRows({row});
}

void QABAddressBookController::setRatingOfCurrentRow(int rating)
{
    const QModelIndex current = m_contactTableView ? m_contactTableView->currentIndex() : QModelIndex();
    if (!current.isValid())
        return;
    // The column is found by its identifier in the model's own order, so columns the user has
    // moved in the header make no difference. The rating goes in as text through the edit role.
    const int column = int(QABContactTableModel::columnIdentifiers().indexOf(QStringLiteral("Rating")));
    m_tableModel->setData(m_tableModel->index(current.row(), column), QString::number(rating), Qt::EditRole);
}

void QABAddressBookController::editMyCard()
{
    const QModelIndex current = m_contactTableView ? m_contactTableView->currentIndex() : QModelIndex();
    const QList<QCKPersonPtr> selected = selectedObjects();
    if (selected.isEmpty())
        return;
    // The selected row; of several, the current one when it is selected.
    QCKPersonPtr chosen = selected.first();
    // The current row need not be selected. With rows 2 and 5 selected, a current row 5 makes its
    // person the choice, while a current row 7 leaves the first of the selection chosen.
    if (current.isValid() && m_contactTableView->selectionModel()->isRowSelected(current.row()))
        chosen = m_tableModel->personAtRow(current.row());
    const QCKPersonPtr record = storedRecord(chosen);
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    // Read before setMe(), because afterwards the book would name the new person and the former
    // card could not be refreshed.
    const QCKPersonPtr former = book->me();
    // If the person has left the store or the book refuses the change, nothing is redrawn or
    // saved.
    if (!record || !book->setMe(record))
        return;
    // Two cards change, the one that stops being the user's own and the one that becomes it. The
    // former is null when no card was set before.
    for (const QCKPersonPtr &person : {former, record}) {
        if (!person)
            continue;
        person->removeURLs();
        if (ContactWebViewController *web = webViewController())
            web->displayOwnerIfNecessary(person);
    }
    m_tableModel->redisplay();
    saveAddressBook();
}

void QABAddressBookController::myCard(QObject *)
{
    editMyCard();
}

// Enterprise roles -----------------------------------------------------------------------------

QCKOrganizationGroupPtr QABAddressBookController::selectedEnterpriseGroup() const
{
    // Looked up on each call, so the role methods act on the group selected at that moment. The
    // result is null without a store or a selected group, and callers have to allow for that.
    auto *store = ClassRegistry::find<EnterpriseGroupStore>(ClassName::QABEnterpriseGroupController);
    const QString uid = m_groupController->selectedGroupUID();
    return store && !uid.isEmpty() ? store->entGroupWithGroupUid(uid) : nullptr;
}

// Reads the choices back from the menu, so that the role cells and the menu offer the same list in
// the same order.
QList<QABContactTableModel::RoleItem> QABAddressBookController::roleItems() const
{
    QList<QABContactTableModel::RoleItem> items;
    if (!m_eGroupRoleMenu)
        return items;
    for (const QAction *action : m_eGroupRoleMenu->actions()) {
        // The roles and "None" carry a label (empty for none); "Custom..." and the separator none.
        if (!action->isSeparator() && action->data().isValid())
            items.append({action->text(), action->data().toString()});
    }
    return items;
}

// Rebuilds the menu from the start: "None", the sorted role labels, a separator and "Custom...".
// The group may be null, in which case just the built-in labels are listed.
void QABAddressBookController::updateEnterpriseRoleMenuForGroup(const QCKOrganizationGroupPtr &group)
{
    if (!m_eGroupRoleMenu)
        m_eGroupRoleMenu = std::make_unique<QMenu>();
    m_eGroupRoleMenu->clear();
    // The empty string is set on purpose: it makes the data valid, which is how roleItems() tells
    // "None" from "Custom...", whose data is never set.
    m_eGroupRoleMenu->addAction(abText("None"))->setData(QString());

    QStringList labels{kQCKAdministrationRoleLabel, kQCKCompetitorRoleLabel, kQCKCreativeRoleLabel,
                       kQCKEngineeringRoleLabel,    kQCKExecutiveRoleLabel,  kQCKITRoleLabel,
                       kQCKMarketingRoleLabel,      kQCKParticipantRoleLabel, kQCKProductionRoleLabel,
                       kQCKSalesRoleLabel,          kQCKVendorRoleLabel};
    if (group && group->groupRef()) {
        // Labels found on the group's related names join the built-in ones. A custom label carried
        // by three entries is added once, because the list is searched before each append.
        const QCKMultiValue related = group->groupRef()->valueForProperty(kABRelatedNamesProperty).value<QCKMultiValue>();
        for (int i = 0; i < related.count(); ++i) {
            const QString label = related.labelAtIndex(i);
            if (!label.isEmpty() && !labels.contains(label))
                labels.append(label);
        }
    }
    auto *store = ClassRegistry::find<EnterpriseGroupStore>(ClassName::QABEnterpriseGroupController);
    // Without a store or a comparison the labels keep the order in which they were gathered,
    // built-in ones first. The sort is stable, so labels that compare as equal keep that order
    // too.
    if (EnterpriseGroupStore::RoleLabelComparison compare = store ? store->roleLabelComparison() : nullptr) {
        std::stable_sort(labels.begin(), labels.end(),
                         [compare](const QString &a, const QString &b) { return compare(a, b) < 0; });
    }
    // The visible text is localized but the data keeps the raw label, which is the form
    // roleItems() passes on.
    for (const QString &label : labels)
        m_eGroupRoleMenu->addAction(QCKLocalizedPropertyOrLabel(label))->setData(label);
    m_eGroupRoleMenu->addSeparator();
    QAction *custom = m_eGroupRoleMenu->addAction(abText("Custom..."));
    connect(custom, &QAction::triggered, this, [this] { changeContactRole(nullptr); });

    // A column already on show gets the new list at once. When addEnterpriseGroupRoleColumn()
    // calls this the column is not there yet, and that method shows it itself.
    if (m_tableModel->hasRoleColumn())
        m_tableModel->showRoleColumn(selectedEnterpriseGroup(), roleItems());
}

void QABAddressBookController::addEnterpriseGroupRoleColumn()
{
    if (!m_contactTableView || m_tableModel->hasRoleColumn())
        return;
    const QCKOrganizationGroupPtr group = selectedEnterpriseGroup();
    if (group)
        updateEnterpriseRoleMenuForGroup(group);
    // Without a group the column still appears, with no roles to choose from.
    m_tableModel->showRoleColumn(group, group ? roleItems() : QList<QABContactTableModel::RoleItem>());
    const int column = m_contactTableView->columnWithIdentifier(RoleColumn);
    m_contactTableView->setColumnWidthLimits(RoleColumn, 90, QWIDGETSIZE_MAX);
    // The view does not take ownership of a column delegate. As its parent it would delete the
    // delegate only at its own end, so removeEnterpriseGroupRoleColumn() deletes it earlier.
    m_contactTableView->setItemDelegateForColumn(column, new QABRoleCell([this] { changeContactRole(nullptr); },
                                                                         m_contactTableView));
    // Added last, whatever the order the user gave the others.
    QHeaderView *header = m_contactTableView->horizontalHeader();
    // moveSection() takes visual positions, hence the conversion of the logical column. In a
    // header of six sections, a role column standing at position 3 goes to position 5.
    header->moveSection(header->visualIndex(column), header->count() - 1);
    // Its pop-up opens on a click in the cell, or F2.
    m_contactTableView->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                                        QAbstractItemView::EditKeyPressed);
    m_contactTableView->resizeColumnToContents(column);
    // Fitting to the contents may give less than the minimum: a fitted width of 60 becomes 90, one
    // of 140 stays.
    m_contactTableView->setColumnWidth(column, std::max(90, m_contactTableView->columnWidth(column)));
}

void QABAddressBookController::removeEnterpriseGroupRoleColumn()
{
    if (!m_contactTableView || !m_tableModel->hasRoleColumn())
        return;
    // Everything that needs the column's number is done before the model hides the column.
    const int column = m_contactTableView->columnWithIdentifier(RoleColumn);
    delete m_contactTableView->itemDelegateForColumn(column);
    m_contactTableView->setItemDelegateForColumn(column, nullptr);
    m_contactTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableModel->hideRoleColumn();
}

void QABAddressBookController::contactRoleChosen(const QCKPersonPtr &person, const QString &label)
{
    const QCKOrganizationGroupPtr group = selectedEnterpriseGroup();
    auto *store = ClassRegistry::find<EnterpriseGroupStore>(ClassName::QABEnterpriseGroupController);
    // Only a member gets a role: a person who left the group meanwhile keeps none.
    if (!group || !store || !group->groupRef() || !group->groupRef()->members().contains(person))
        return;
    // A refused label ends here, so the file is written only after a change the group accepted.
    if (!group->setRoleLabelForMember(label, person))
        return;
    // The change stays in memory when the write fails. The flag records that, and the next
    // successful save here clears it.
    m_enterpriseRolesUnsaved = !store->save();
    if (!m_enterpriseRolesUnsaved)
        return;
    Alert alert;
    alert.title = abText("The role cannot be saved.");
    alert.message = abText("The enterprise groups file could not be written. Your change is kept and saved with the "
                             "next change or at quit.");
    const auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
    alert.begin(shell ? shell->mainWindow() : nullptr);
}

QDialog *QABAddressBookController::newRolePanel()
{
    // The panel is built once and then reused, so its connections are made a single time.
    if (m_newRolePanel)
        return m_newRolePanel;
    m_newRolePanel = new QDialog;
    m_newRolePanel->setObjectName(QStringLiteral("newRolePanel"));
    m_newRolePanel->setWindowTitle(abText("Custom..."));
    m_newRoleTF = new QLineEdit(m_newRolePanel);
    m_newRoleTF->setObjectName(QStringLiteral("newRoleTF"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, m_newRolePanel);
    m_newRoleOKButton = buttons->button(QDialogButtonBox::Ok);
    m_newRoleOKButton->setObjectName(QStringLiteral("newRoleOKButton"));
    // The field starts empty and textChanged comes only with an edit, so the button has to be
    // disabled by hand at first.
    m_newRoleOKButton->setEnabled(false);
    connect(m_newRoleTF, &QLineEdit::textChanged, m_newRoleOKButton,
            [this](const QString &text) { m_newRoleOKButton->setEnabled(!text.isEmpty()); });
    // Both buttons lead to the controller rather than to the dialog's own slots, because the panel
    // runs as a sheet and is closed through Sheet::end().
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { eGroupRoleCustomizationOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { eGroupRoleCustomizationCancel(); });
    auto *layout = new QVBoxLayout(m_newRolePanel);
    layout->addWidget(new QLabel(abText("Role in Enterprise"), m_newRolePanel));
    layout->addWidget(m_newRoleTF);
    layout->addWidget(buttons);
    return m_newRolePanel;
}

// Only opens the panel. The role is given in eGroupRoleCustomizationOK(), to the selection and
// group found when OK is pressed.
void QABAddressBookController::changeContactRole(QObject *)
{
    QDialog *panel = newRolePanel();
    auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
    Sheet::begin(panel, shell ? shell->mainWindow() : nullptr);
}

void QABAddressBookController::eGroupRoleCustomizationOK()
{
    const QList<QCKPersonPtr> selected = selectedObjects();
    const QCKOrganizationGroupPtr group = selectedEnterpriseGroup();
    // With no row selected there is nobody to give the role to.
    if (group && !selected.isEmpty() && !m_newRoleTF->text().isEmpty()) {
        // One person gets the role, the last of the selection. The menu is rebuilt after this, so
        // that it reads the group's labels with the change already made.
        contactRoleChosen(selected.last(), m_newRoleTF->text());
        updateEnterpriseRoleMenuForGroup(group);
    }
    // Reached whether or not a role was given, so OK always closes the sheet.
    Sheet::end(m_newRolePanel, QDialog::Accepted);
}

void QABAddressBookController::eGroupRoleCustomizationCancel()
{
    Sheet::end(m_newRolePanel, QDialog::Rejected);
}

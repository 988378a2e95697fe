// The group pane's part in saving an enterprise group from its window.
#include "Plugins/AddressBook/Controllers/QABAddressBookGroupController.h"

#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKGroup.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"

// False means a null group or one the address book refused; in both cases m_allGroupsSet is left
// untouched, so this method adds just accepted records to it.
bool QABAddressBookGroupController::addGroupFromEGroupToAddressBook(const QCKGroupPtr &group)
{
    if (!group || !QCKAddressBook::sharedAddressBook()->addRecord(group))
        return false;
    // Only the raw pointer goes in, which does not keep the group alive by itself.
    m_allGroupsSet.insert(group.get());
    return true;
}

void QABAddressBookGroupController::enterpriseGroupWasSaved(const QCKOrganizationGroupPtr &group)
{
    QABAddressBookController *contacts = QABAddressBookController::sharedInstance();
    reselect();
    contacts->saveAddressBook();
    contacts->updateEnterpriseRoleMenuForGroup(group);
}

/*
 * Answers what a contact is called by looking the id up in the shared address book on each call,
 * so no name is kept here. While the object lives it also passes the ids of people about to be
 * renamed to the task model.
 */
#include "Controllers/QABContactDirectory.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Tasks.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Platform/ClassRegistry.h"

namespace {

// A record that is not a person gives null, just as no record does; both name methods turn that
// null into nullopt.
QCKPersonPtr personWithId(const QString &uniqueId)
{
    return std::dynamic_pointer_cast<QCKPerson>(QCKAddressBook::sharedAddressBook()->recordForUniqueId(uniqueId));
}

} // namespace

QABContactDirectory::QABContactDirectory()
{
    // Edits are made on the book's thread, where this runs at once, before the change.
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    m_renames = QObject::connect(book, &QCKAddressBook::personNamesChanging, book, [](const QStringList &personIds) {
        if (auto *tasks = ClassRegistry::find<TaskModel>(ClassName::QABTaskLocalModel))
            tasks->contactNamesChanging(personIds);
    });
}

QABContactDirectory::~QABContactDirectory()
{
    // The connection's context is the book, not this object, so Qt would leave it standing after
    // this object is gone.
    QObject::disconnect(m_renames);
}

std::optional<QString> QABContactDirectory::displayName(const QString &uniqueId) const
{
    const QCKPersonPtr person = personWithId(uniqueId);
    if (!person)
        return std::nullopt;
    return person->displayName();
}

std::optional<QString> QABContactDirectory::nameWithOrganization(const QString &uniqueId) const
{
    const QCKPersonPtr person = personWithId(uniqueId);
    if (!person)
        return std::nullopt;
    return person->isCompany() ? person->displayOrgNameWithFullName() : person->displayFullNameWithOrgName();
}

#pragma once

#include "Platform/Expected.h"
#include "QuillComKit/Importer/AddressBookPerson.h"

#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// Read-only look-ups of persons in the address-book database
// ("AddressBook/AddressBook.sqlite" of the data folder), through its view
// "person_names". Without a database there are no persons; a database that cannot be read makes
// every look-up fail with the reason. One object serves one thread.
class AddressBookPeople
{
public:
    static constexpr int BusyTimeoutMs = 2000;

    AddressBookPeople();
    ~AddressBookPeople();
    AddressBookPeople(const AddressBookPeople &) = delete;
    AddressBookPeople &operator=(const AddressBookPeople &) = delete;

    static QString databasePath();

    // The person with this unique id (a full id ending in ":ABPerson"); none when absent.
    Expected<std::optional<AddressBookPerson>> personWithUniqueId(const QString &uniqueId);

private:
    QString sqliteError() const;

    sqlite3 *m_database = nullptr;
    sqlite3_stmt *m_lookup = nullptr;
    QString m_openError;
};

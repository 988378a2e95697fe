/*
 * Looks persons up by unique id with one SQL statement, prepared in the constructor and reused for
 * each call. The constructor leaves one of three states: a ready statement, an error text, or
 * neither when the database file does not exist, and personWithUniqueId answers accordingly.
 */
#include "QuillComKit/Importer/AddressBookPeople.h"

#include "Platform/Paths.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

QString columnText(sqlite3_stmt *statement, int column)
{
    // The text is fetched before its length, since sqlite3_column_bytes then counts the UTF-8
    // form. An SQL NULL becomes a null string.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

} // namespace

AddressBookPeople::AddressBookPeople()
{
    const QString path = databasePath();
    if (!QFileInfo::exists(path))
        return;
    // Read-only mode never creates a database. NOMUTEX drops SQLite's own locking of the
    // connection, hence one thread per object.
    const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_database,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened == SQLITE_OK) {
        sqlite3_busy_timeout(m_database, BusyTimeoutMs);
        if (sqlite3_prepare_v2(m_database,
                               "SELECT first_name, middle_name, last_name, organization, person_flags "
                               "FROM person_names WHERE unique_id = ?1 LIMIT 1",
                               -1, &m_lookup, nullptr)
            == SQLITE_OK)
            return;
    }
    // The message is taken at once, before another SQLite call can replace it.
    m_openError = QStringLiteral("cannot read the address book %1: %2").arg(path, sqliteError());
}

AddressBookPeople::~AddressBookPeople()
{
    // The statement goes first, as sqlite3_close refuses a connection with open statements; both
    // calls accept null.
    sqlite3_finalize(m_lookup);
    sqlite3_close(m_database);
}

QString AddressBookPeople::databasePath()
{
    return Paths::addressBookFolder() + QStringLiteral("/AddressBook.sqlite");
}

QString AddressBookPeople::sqliteError() const
{
    return m_database ? QString::fromUtf8(sqlite3_errmsg(m_database)) : QStringLiteral("out of memory");
}

Expected<std::optional<AddressBookPerson>> AddressBookPeople::personWithUniqueId(const QString &uniqueId)
{
    using Answer = Expected<std::optional<AddressBookPerson>>;
    if (!m_openError.isEmpty())
        return Answer::failure(m_openError);
    if (!m_lookup)
        return Answer(std::nullopt);
    const QByteArray id = uniqueId.toUtf8();
    // A statement that has been stepped must be reset before it takes a new binding.
    sqlite3_reset(m_lookup);
    sqlite3_bind_text(m_lookup, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
    const int stepped = sqlite3_step(m_lookup);
    if (stepped == SQLITE_DONE)
        return Answer(std::nullopt);
    if (stepped != SQLITE_ROW)
        return Answer::failure(QStringLiteral("cannot look up %1: %2").arg(uniqueId, sqliteError()));
    AddressBookPerson person;
    person.firstName = columnText(m_lookup, 0);
    person.middleName = columnText(m_lookup, 1);
    person.lastName = columnText(m_lookup, 2);
    person.organization = columnText(m_lookup, 3);
    person.flags = sqlite3_column_int64(m_lookup, 4);
    return Answer(std::optional<AddressBookPerson>(std::move(person)));
}

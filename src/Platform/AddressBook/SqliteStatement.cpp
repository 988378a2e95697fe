/*
 * Owns one sqlite3_stmt and wraps the SQLite calls on it. A caller prepares the SQL, checks that
 * it is valid, binds values, then either steps through rows and reads their columns, or lets run()
 * go to the end and reset the statement for its next use. The handle is null by default, after a
 * failed prepare and after a move, and moving hands it over rather than sharing it, so it is
 * finalized once.
 */
#include "Platform/AddressBook/SqliteStatement.h"

#include <sqlite3.h>

#include <utility>

SqliteStatement::SqliteStatement(sqlite3 *db, const char *sql)
{
    // Text with no SQL in it, such as a lone comment, gives SQLITE_OK and a null statement, so
    // isValid() can be false while prepareResult() shows no error.
    m_prepareResult = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr);
    if (m_prepareResult != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr)), m_prepareResult(other.m_prepareResult)
{
}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_prepareResult = other.m_prepareResult;
    }
    return *this;
}

void SqliteStatement::bindText(int index, const QString &text)
{
    if (text.isNull()) {
        sqlite3_bind_null(m_statement, index);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, which it needs because utf8 is gone once
    // this method returns.
    sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::bindInteger(int index, qint64 value)
{
    sqlite3_bind_int64(m_statement, index, value);
}

void SqliteStatement::bindOptionalInteger(int index, std::optional<qint64> value)
{
    if (value)
        sqlite3_bind_int64(m_statement, index, *value);
    else
        sqlite3_bind_null(m_statement, index);
}

void SqliteStatement::bindBlob(int index, const QByteArray &data)
{
    if (data.isNull())
        sqlite3_bind_null(m_statement, index);
    else
        sqlite3_bind_blob(m_statement, index, data.constData(), int(data.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::bindNull(int index)
{
    sqlite3_bind_null(m_statement, index);
}

int SqliteStatement::step()
{
    return sqlite3_step(m_statement);
}

int SqliteStatement::run()
{
    int result = sqlite3_step(m_statement);
    while (result == SQLITE_ROW)
        result = sqlite3_step(m_statement);
    // This also clears the bindings, so a value not bound again before the next run is NULL.
    reset();
    return result;
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

bool SqliteStatement::columnIsNull(int index) const
{
    return sqlite3_column_type(m_statement, index) == SQLITE_NULL;
}

QString SqliteStatement::columnText(int index) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, index));
    if (!text)
        return QString();
    // The length is asked for after the text, since sqlite3_column_text may convert the value and
    // change its byte count.
    const QString value = QString::fromUtf8(text, sqlite3_column_bytes(m_statement, index));
    return value.isNull() ? QStringLiteral("") : value; // keep empty apart from NULL
}

QByteArrayView SqliteStatement::columnUtf8(int index) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, index));
    return text ? QByteArrayView(text, sqlite3_column_bytes(m_statement, index)) : QByteArrayView();
}

// NULL reads as 0; columnIsNull() tells the two apart.
qint64 SqliteStatement::columnInteger(int index) const
{
    return sqlite3_column_int64(m_statement, index);
}

QByteArray SqliteStatement::columnBlobInPlace(int index) const
{
    const void *data = sqlite3_column_blob(m_statement, index);
    // SQLite gives a null pointer for a zero-length blob as well as for NULL, so the column's type
    // decides between an empty and a null array.
    if (!data)
        return columnIsNull(index) ? QByteArray() : QByteArray("");
    return QByteArray::fromRawData(static_cast<const char *>(data), sqlite3_column_bytes(m_statement, index));
}

QByteArray SqliteStatement::columnBlob(int index) const
{
    const void *data = sqlite3_column_blob(m_statement, index);
    const int size = sqlite3_column_bytes(m_statement, index);
    if (!data)
        return columnIsNull(index) ? QByteArray() : QByteArray("");
    return QByteArray(static_cast<const char *>(data), size);
}

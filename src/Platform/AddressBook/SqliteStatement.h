#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement. Values only ever reach SQL through the bind calls.
class SqliteStatement
{
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3 *db, const char *sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool isValid() const { return m_statement != nullptr; }
    int prepareResult() const { return m_prepareResult; }

    // Indexes count from 1, as in SQL.
    void bindText(int index, const QString &text); // a null text binds NULL
    void bindInteger(int index, qint64 value);
    void bindOptionalInteger(int index, std::optional<qint64> value);
    void bindBlob(int index, const QByteArray &data); // a null array binds NULL
    void bindNull(int index);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Runs the statement to its end, then resets it: SQLITE_DONE or an error code.
    int run();
    void reset();

    bool columnIsNull(int index) const;
    QString columnText(int index) const; // null for NULL
    QByteArrayView columnUtf8(int index) const; // valid until the next step; null data for NULL
    qint64 columnInteger(int index) const;
    QByteArray columnBlob(int index) const; // a deep copy
    QByteArray columnBlobInPlace(int index) const; // not copied: valid until the next step

private:
    sqlite3_stmt *m_statement = nullptr;
    int m_prepareResult = 0;
};

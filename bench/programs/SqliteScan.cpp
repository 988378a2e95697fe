// The floor of OpenBook: SQLite alone reading every column of every row of the records of the
// database at argv[1], in a process of its own; writes "<milliseconds from main to the last row>
// <rows>" on its standard output.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const auto start = std::chrono::steady_clock::now();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return 1;
    sqlite3_stmt *rows = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT * FROM records ORDER BY id", -1, &rows, nullptr) != SQLITE_OK)
        return 1;
    long long count = 0;
    long long bytes = 0;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(rows); ++column) {
            const void *value = sqlite3_column_type(rows, column) == SQLITE_BLOB
                                    ? sqlite3_column_blob(rows, column)
                                    : static_cast<const void *>(sqlite3_column_text(rows, column));
            bytes += sqlite3_column_bytes(rows, column) + (value ? 0 : 1);
        }
        ++count;
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f %lld %lld\n", ms, count, bytes);
    return 0;
}

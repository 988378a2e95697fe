/*
 * Tests the SQLite store behind the address book from two sides: rows go in through
 * AddressBookDatabase::write and come back through open, readAll or takeOutsideChanges, while
 * RawConnection reads or alters the same file with bare SQLite calls. The helpers build input rows
 * and reduce results to their identifiers for comparison. The tests share one temporary folder,
 * which init empties before each run, so the path stays the same while the file starts out absent.
 * Scopes matter here: a database or raw connection often has to be closed before the file's bytes
 * are read or a second opening is to see what was left on disk.
 */
#include "Platform/AddressBook/AddressBookDatabase.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QScopeGuard>

#include <memory>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// The stored id gets a suffix: person("A", ...) becomes "A:ABPerson". Callers pass the bare id
// here, but need the full form in removal lists and for the me record. Leaving out the flags keeps
// personFlags empty, which the view reports as NULL and not as 0.
AddressBookRow person(const QString &id, const QString &first, const QString &last, std::optional<qint64> flags = std::nullopt)
{
    AddressBookRow row;
    row.uniqueId = id + QStringLiteral(":ABPerson");
    row.kind = AddressBookRow::Person;
    row.modified = 1000;
    row.firstName = first;
    row.lastName = last;
    row.personFlags = flags;
    // The length has to be given: the second byte is zero, and a QByteArray built from the pointer
    // alone would stop before it and hold one byte.
    row.properties = QByteArray("\x01\x00", 2);
    return row;
}

// Carries a first name although it is a group, so person_names has to filter on the kind of the
// row and not on whether a name is present.
AddressBookRow group(const QString &id)
{
    AddressBookRow row;
    row.uniqueId = id + QStringLiteral(":ABGroup");
    row.kind = AddressBookRow::Group;
    row.firstName = QStringLiteral("not a person");
    row.properties = QByteArray("\x01\x00", 2);
    return row;
}

// Keeps the order of the rows, so a comparison through it checks the order as well as the members.
QStringList ids(const QList<AddressBookRow> &rows)
{
    QStringList out;
    for (const AddressBookRow &row : rows)
        out.append(row.uniqueId);
    return out;
}

// A plain connection of our own, as an outside reader or writer would open it.
class RawConnection
{
public:
    // The default neither writes nor creates, so looking at a missing file does not bring one into
    // being; tests that make a file pass the write and create flags. A failed opening shows up
    // later, as the "error: " row of rows() or as a result other than SQLITE_OK from execute().
    explicit RawConnection(const QString &path, int flags = SQLITE_OPEN_READONLY)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
    }
    // SQLite normally hands out a handle even when opening fails, and that one has to be closed
    // too. Closing a null handle does nothing.
    ~RawConnection() { sqlite3_close_v2(m_db); }

    // Every row of a constant query, its columns as text ("NULL" for null).
    QList<QStringList> rows(const char *sql) const
    {
        QList<QStringList> out;
        sqlite3_stmt *statement = nullptr;
        // A query that cannot be prepared yields a single row with SQLite's message, so the
        // comparison in the test fails with the reason in view.
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            return {{QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(m_db))}};
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                // SQLite converts a number to text here, so an integer 1 and a text "1" look the
                // same to the caller. A null pointer stands for SQL NULL. The text belongs to the
                // statement and lasts only until the next step, hence the copy into a QString.
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
                row.append(text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
            }
            out.append(row);
        }
        sqlite3_finalize(statement);
        return out;
    }
    int execute(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3 *m_db = nullptr;
};

// Gives bare file names, without the folder, so callers join them with the folder again before
// reading.
QStringList asideFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files);
}

} // namespace

class TestAddressBookDatabase : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("AddressBook.sqlite")); }

private slots:
    // Qt Test calls this before each test function and before each row of a data-driven one. A
    // database, journal or moved-aside file left from the run before would change the next result,
    // such as the count of one aside file. The folder has to be made again by hand, because
    // QTemporaryDir creates it only once, when constructed.
    void init()
    {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void newFileGetsTheSchemaInWalMode()
    {
        AddressBookDatabase db;
        const Expected<AddressBookContents> contents = db.open(path());
        QVERIFY2(contents, qPrintable(contents.error()));
        QVERIFY(contents.value().rows.isEmpty());
        // Stays empty for a fresh file; unusableFileIsMovedAside shows the case that fills it
        // while open still succeeds.
        QVERIFY(db.openProblem().isEmpty());
        // A separate connection, opened while db still holds the file, so these are the values an
        // outside program finds in a live address book.
        RawConnection raw(path());
        QCOMPARE(raw.rows("PRAGMA application_id"), QList<QStringList>{{QString::number(AddressBookDatabase::ApplicationId)}});
        QCOMPARE(raw.rows("PRAGMA user_version"), QList<QStringList>{{QString::number(AddressBookDatabase::SchemaVersion)}});
        // WAL mode is recorded in the file itself, so this connection reports "wal" without having
        // asked for it.
        QCOMPARE(raw.rows("PRAGMA journal_mode"), QList<QStringList>{{QStringLiteral("wal")}});
    }

    // Contacts are private: the folder 0700, the file and its journals 0600, whatever the umask.
    void newFileIsPrivate()
    {
        // With a mask of 022 new files would usually come out as 0644 and folders as 0755, so the
        // private modes checked below cannot be owed to the mask. The mask belongs to the whole
        // process, and the guard puts it back even when a failed check leaves the function early.
        const mode_t savedMask = ::umask(022);
        const auto restoreMask = qScopeGuard([savedMask] { ::umask(savedMask); });
        const QString folder = m_dir.filePath(QStringLiteral("AddressBook"));
        // The folder does not exist yet, so open has to create it as well as the file.
        const QString file = folder + QStringLiteral("/AddressBook.sqlite");
        AddressBookDatabase db;
        QVERIFY(db.open(file));
        // The commit goes to the write-ahead log, so the "-wal" file exists when its mode is
        // checked. db has to stay open until then, as SQLite normally removes the log when the
        // last connection closes.
        QVERIFY(db.write({person(QStringLiteral("A"), QStringLiteral("Ann"), QString())}, {}, {}));
        const auto modeOf = [](const QString &path) {
            struct stat st;
            // The mask drops the file type and keeps the permission bits with the sticky bit, so a
            // folder of mode 01777 compares as such. A path that cannot be examined gives 0, which
            // matches none of the expected modes.
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
        };
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(file), mode_t(0600));
        QCOMPARE(modeOf(file + QStringLiteral("-wal")), mode_t(0600));

        // A folder others share keeps its mode; an own folder left open is made private.
        const QString shared = m_dir.filePath(QStringLiteral("Shared"));
        const QString open = m_dir.filePath(QStringLiteral("Open"));
        for (const QString &made : {shared, open})
            QVERIFY(QDir().mkdir(made));
        // chmod sets exactly these bits, whereas the mode of a newly made folder is cut down by
        // the umask.
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        QCOMPARE(::chmod(QFile::encodeName(open).constData(), 0755), 0);
        for (const QString &in : {shared, open}) {
            AddressBookDatabase other;
            QVERIFY(other.open(in + QStringLiteral("/AddressBook.sqlite")));
            // The file itself is private in both cases, whatever becomes of the folder's mode.
            QCOMPARE(modeOf(in + QStringLiteral("/AddressBook.sqlite")), mode_t(0600));
        }
        QCOMPARE(modeOf(shared), mode_t(01777));
        QCOMPARE(modeOf(open), mode_t(0700));
    }

    // The contract with the search importer: names straight from the file, read-only.
    void personNamesViewHasOneRowPerPerson()
    {
        AddressBookDatabase db;
        QVERIFY(db.open(path()));
        AddressBookRow company = person(QStringLiteral("B"), QString(), QString(), 1);
        // The semicolons here and the apostrophe in O'Brien would upset SQL pieced together from
        // values; both have to come back unchanged.
        company.organization = QStringLiteral("Acme; DROP TABLE records; --");
        AddressBookRow full = person(QStringLiteral("A"), QStringLiteral("Hélène"), QStringLiteral("O'Brien"), 0);
        full.middleName = QStringLiteral("Marie");
        QVERIFY(db.write({full, company, person(QStringLiteral("C"), QStringLiteral("Solo"), QString()), group(QStringLiteral("G"))}, {}, {}));

        RawConnection raw(path());
        // Fixes the order and the declared types of the columns as well as their names; cid is a
        // column's position. A change to the view that fails here would also reach the programs
        // that read it.
        QCOMPARE(raw.rows("SELECT name, type FROM pragma_table_info('person_names') ORDER BY cid"),
                 (QList<QStringList>{{QStringLiteral("unique_id"), QStringLiteral("TEXT")},
                                     {QStringLiteral("first_name"), QStringLiteral("TEXT")},
                                     {QStringLiteral("middle_name"), QStringLiteral("TEXT")},
                                     {QStringLiteral("last_name"), QStringLiteral("TEXT")},
                                     {QStringLiteral("organization"), QStringLiteral("TEXT")},
                                     {QStringLiteral("person_flags"), QStringLiteral("INTEGER")}}));
        // Null strings come back as SQL NULL and not as empty text. The flags keep three cases
        // apart: 0 for A, 1 for B and NULL for C, which was given none. The group written with
        // them has no row.
        QCOMPARE(raw.rows("SELECT unique_id, first_name, middle_name, last_name, organization, person_flags FROM person_names ORDER BY unique_id"),
                 (QList<QStringList>{{QStringLiteral("A:ABPerson"), QStringLiteral("Hélène"), QStringLiteral("Marie"), QStringLiteral("O'Brien"),
                                      QStringLiteral("NULL"), QStringLiteral("0")},
                                     {QStringLiteral("B:ABPerson"), QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL"),
                                      QStringLiteral("Acme; DROP TABLE records; --"), QStringLiteral("1")},
                                     {QStringLiteral("C:ABPerson"), QStringLiteral("Solo"), QStringLiteral("NULL"), QStringLiteral("NULL"),
                                      QStringLiteral("NULL"), QStringLiteral("NULL")}}));
        // rows() turns values into text, so the "1" above does not show how the flag is stored;
        // typeof does.
        QCOMPARE(raw.rows("SELECT typeof(person_flags) FROM person_names WHERE unique_id = 'B:ABPerson'"),
                 QList<QStringList>{{QStringLiteral("integer")}});
    }

    // The first write stores Z, A and G; the second renames Z and removes A. What is left is Z,
    // then G: a rewritten row keeps its place, and the order is neither alphabetical nor that of
    // the latest change.
    void writesReadBackInStoreOrder()
    {
        {
            AddressBookDatabase db;
            QVERIFY(db.open(path()));
            AddressBookRow withBlobs = group(QStringLiteral("G"));
            // Ends in a zero byte, which is lost if the value is handled anywhere as a C string.
            withBlobs.relations = QByteArray("\x01\x02\x00", 3);
            QVERIFY(db.write({person(QStringLiteral("Z"), QStringLiteral("Zoe"), QString()), person(QStringLiteral("A"), QString(), QStringLiteral("Adams")), withBlobs},
                             {}, QStringLiteral("Z:ABPerson")));
            // The {} in the last place leaves the me record as it was: the read below still finds
            // Z there.
            QVERIFY(db.write({person(QStringLiteral("Z"), QStringLiteral("Zora"), QString())}, {QStringLiteral("A:ABPerson")}, {}));
        }
        // A new object, opened after the first one was closed, so the rows can only come from the
        // file.
        AddressBookDatabase db;
        const Expected<AddressBookContents> contents = db.open(path());
        QVERIFY(contents);
        QCOMPARE(ids(contents.value().rows), (QStringList{QStringLiteral("Z:ABPerson"), QStringLiteral("G:ABGroup")}));
        QCOMPARE(contents.value().rows.at(0).firstName, QStringLiteral("Zora"));
        QVERIFY(contents.value().rows.at(0).lastName.isNull());
        QCOMPARE(contents.value().rows.at(1).relations, QByteArray("\x01\x02\x00", 3));
        QCOMPARE(contents.value().me, QStringLiteral("Z:ABPerson"));
    }

    // Rows handed to a sink share blocks for their ids: each must stay itself, terminated, through
    // copies, edits and the end of the read and of the database.
    void idsHandedToASinkStandAlone()
    {
        // A one-letter id, one that takes more bytes in UTF-8 than it has characters, one of 300
        // characters that reaches 309 with its suffix, and a short one to follow the long one.
        const QStringList written{QStringLiteral("A"), QStringLiteral("Élodie"), QString(300, u'L'), QStringLiteral("B")};
        {
            AddressBookDatabase db;
            QVERIFY(db.open(path()));
            QList<AddressBookRow> rows;
            for (const QString &id : written)
                rows.append(person(id, QStringLiteral("First"), QString()));
            QVERIFY(db.write(rows, {}, {}));
        }
        QStringList read;
        // Stays at -1 if the sink's first callback is never called, which then fails the check on
        // the count below.
        qsizetype expected = -1;
        {
            auto db = std::make_unique<AddressBookDatabase>();
            // The first callback gets a number of rows ahead of the rows themselves. It also
            // empties the list, so a read that began afresh would leave nothing from the earlier
            // attempt.
            const AddressBookRowSink sink{[&](qsizetype rows) {
                                              expected = rows;
                                              read.clear();
                                          },
                                          [&](AddressBookRow &&row) { read.append(std::move(row.uniqueId)); }};
            QVERIFY(db->open(path(), sink));
        }
        // The announced number may exceed the rows that follow, but must not fall short of them.
        QVERIFY(expected >= written.size());
        QCOMPARE(read.size(), written.size());
        // Checks the position, the text and the character just past the end. QString promises a
        // terminating zero there, so an id that shares a block needs one of its own and must not
        // run on into its neighbour.
        for (qsizetype i = 0; i < written.size(); ++i) {
            QCOMPARE(read.at(i), written.at(i) + QStringLiteral(":ABPerson"));
            QCOMPARE(read.at(i).constData()[read.at(i).size()], QChar(u'\0')); // ends where it should
        }
        // The copy shares its characters with the id in the list until it is edited. An append
        // made in place would alter that id or overwrite the one stored after it.
        QString edited = read.first();
        edited.append(QStringLiteral("-edited"));
        QCOMPARE(read.first(), QStringLiteral("A:ABPerson"));
        QCOMPARE(read.last(), QStringLiteral("B:ABPerson"));
        // Left alone in its block, the last one grows without touching what was read.
        QString last = read.takeLast();
        read.clear();
        last.append(QString(100, u'x'));
        QCOMPARE(last, QStringLiteral("B:ABPerson") + QString(100, u'x'));
        // Checked after the list has been cleared, since this string began as a copy of an id from
        // it.
        QCOMPARE(edited, QStringLiteral("A:ABPerson-edited"));
    }

    // A large book's ids fill blocks that grow up to their largest size and then follow each
    // other: every id, at either end of a block or too long to be placed, reads back whole.
    void idsOfALargeBookReadBackWhole()
    {
        // Each id is its number, a dash and i % 262 copies of one letter, so ids are distinct and
        // their lengths sweep from short to long again and again. For i = 300 that is "300-" and
        // 38 times 'o', 51 characters with the suffix. The longest, such as i = 10217 with 261
        // letters, reach 276.
        QStringList written;
        for (int i = 0; i < 12000; ++i)
            written.append(QString::number(i) + u'-' + QString(i % 262, QChar(u'a' + i % 26)));
        {
            AddressBookDatabase db;
            QVERIFY(db.open(path()));
            QList<AddressBookRow> rows;
            for (const QString &id : std::as_const(written))
                rows.append(person(id, QStringLiteral("First"), QString()));
            QVERIFY(db.write(rows, {}, {}));
        }
        QStringList read;
        {
            AddressBookDatabase db;
            const AddressBookRowSink sink{[&](qsizetype) { read.clear(); },
                                          [&](AddressBookRow &&row) { read.append(std::move(row.uniqueId)); }};
            QVERIFY(db.open(path(), sink));
        }
        QCOMPARE(read.size(), written.size());
        // Compares by position, so a lost, doubled or misplaced id shows up as well as a damaged
        // one.
        for (qsizetype i = 0; i < written.size(); ++i) {
            QCOMPARE(read.at(i), written.at(i) + QStringLiteral(":ABPerson"));
            QCOMPARE(read.at(i).constData()[read.at(i).size()], QChar(u'\0'));
        }
    }

    // Each row names a way to spoil the file and a fragment that openProblem has to contain for
    // it.
    void unusableFileIsMovedAside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a database") << "garbage" << "not a database";
        QTest::newRow("someone else's database") << "foreign" << "not a Cardwell address book";
        QTest::newRow("newer version") << "newer" << "newer version";
        QTest::newRow("damaged pages") << "damaged" << "malformed";
    }

    // Prepares an unusable file, notes its bytes, then opens it. Opening has to succeed with an
    // empty book, give the reason through openProblem and the log, and keep the old file beside
    // the new one.
    void unusableFileIsMovedAside()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        if (kind == QLatin1String("garbage")) {
            QVERIFY(TestFiles::write(path(), QByteArray(8192, 'x')));
        } else if (kind == QLatin1String("foreign")) {
            // A sound SQLite database that holds somebody's data but was not made by
            // AddressBookDatabase, so it must neither be used nor lost.
            RawConnection raw(path(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            QCOMPARE(raw.execute("CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('keep me')"), SQLITE_OK);
        } else {
            {
                AddressBookDatabase db;
                QVERIFY(db.open(path()));
                QList<AddressBookRow> rows;
                // 400 last names of 200 characters come to at least 80,000 bytes, well over the
                // five pages of 4096 bytes, 20,480 in all, that the damaging step needs.
                for (int i = 0; i < 400; ++i)
                    rows.append(person(QString::number(i), QStringLiteral("First %1").arg(i), QString(200, u'x')));
                QVERIFY(db.write(rows, {}, {}));
            }
            RawConnection raw(path(), SQLITE_OPEN_READWRITE);
            // 99 has to stay above SchemaVersion for the first case to mean a newer file. In the
            // other case, leaving WAL mode brings the content into the main file, so that damage
            // done there cannot be covered by pages from a log.
            QCOMPARE(raw.execute(kind == QLatin1String("newer") ? "PRAGMA user_version = 99" : "PRAGMA journal_mode = DELETE"), SQLITE_OK);
        }
        if (kind == QLatin1String("damaged")) {
            QByteArray bytes = TestFiles::read(path());
            QVERIFY(bytes.size() > 5 * 4096);
            // Overwrites bytes 8192 to 20479. The start of the file with its SQLite header is left
            // as it was, so it still passes for a database and the damage appears only when its
            // content is examined.
            for (qsizetype i = 2 * 4096; i < 5 * 4096; ++i)
                bytes[i] = char(0xA5);
            QVERIFY(TestFiles::write(path(), bytes));
        }
        // Taken once the connections above are closed, so that nothing changes the file between
        // this copy and the opening.
        const QByteArray original = TestFiles::read(path());

        LogCapture log;
        AddressBookDatabase db;
        const Expected<AddressBookContents> contents = db.open(path());
        QVERIFY2(contents, qPrintable(contents.error()));
        QVERIFY(contents.value().rows.isEmpty());
        QVERIFY2(db.openProblem().contains(reason), qPrintable(db.openProblem()));
        QVERIFY(log.contains(QStringLiteral("moved aside")));
        const QStringList aside = asideFiles(m_dir.path());
        // One file and no more, equal byte for byte to what was there: finding out that it is
        // unusable must not have altered it.
        QCOMPARE(aside.size(), 1);
        QCOMPARE(TestFiles::read(m_dir.filePath(aside.first())), original);
        // The new, empty book works.
        QVERIFY(db.write({person(QStringLiteral("N"), QStringLiteral("New"), QString())}, {}, {}));
    }

    // Being unable to open something does not show that its content is bad, so nothing is renamed
    // here and open reports an error, unlike in unusableFileIsMovedAside.
    void fileThatCannotBeOpenedIsLeftAlone()
    {
        QVERIFY(QDir().mkpath(path())); // a folder where the file should be
        AddressBookDatabase db;
        LogCapture log;
        const Expected<AddressBookContents> contents = db.open(path());
        QVERIFY(!contents);
        QVERIFY(contents.error().contains(path()));
        QVERIFY(asideFiles(m_dir.path()).isEmpty());
        QVERIFY(QFileInfo(path()).isDir());
        // After a failed opening a write has to report failure, or the caller would take the
        // record for saved.
        QVERIFY(!db.write({person(QStringLiteral("A"), QString(), QString())}, {}, {}));
    }

    void outsideChangesAreThoseOfOtherConnections()
    {
        AddressBookDatabase mine;
        AddressBookDatabase other;
        QVERIFY(mine.open(path()));
        QVERIFY(other.open(path()));

        QVERIFY(mine.write({person(QStringLiteral("A"), QStringLiteral("Ann"), QString()), person(QStringLiteral("B"), QStringLiteral("Bob"), QString())}, {}, {}));
        // A database's own commits are not outside changes, even though they are new to the file
        // since it was opened.
        Expected<AddressBookChanges> seen = mine.takeOutsideChanges();
        QVERIFY(seen && seen.value().isEmpty());
        // The other instance opened the file while it was empty, so its first look brings both
        // rows, in the order they were written.
        seen = other.takeOutsideChanges();
        QVERIFY(seen);
        QCOMPARE(ids(seen.value().changed), (QStringList{QStringLiteral("A:ABPerson"), QStringLiteral("B:ABPerson")}));

        // Changes on both sides in turn: each sees only the other's.
        QVERIFY(other.write({person(QStringLiteral("A"), QStringLiteral("Anna"), QString())}, {QStringLiteral("B:ABPerson")}, QStringLiteral("A:ABPerson")));
        // Written before mine has looked at the other's commit. The check below must then find A
        // changed and B removed but not C, so its own later commit neither hides the earlier
        // outside one nor gets reported with it.
        QVERIFY(mine.write({person(QStringLiteral("C"), QStringLiteral("Cy"), QString())}, {}, {}));
        seen = mine.takeOutsideChanges();
        QVERIFY(seen);
        QCOMPARE(ids(seen.value().changed), QStringList{QStringLiteral("A:ABPerson")});
        QCOMPARE(seen.value().changed.first().firstName, QStringLiteral("Anna"));
        QCOMPARE(seen.value().removed, QStringList{QStringLiteral("B:ABPerson")});
        QVERIFY(seen.value().meChanged);
        QCOMPARE(seen.value().me, QStringLiteral("A:ABPerson"));
        seen = other.takeOutsideChanges();
        QVERIFY(seen);
        QCOMPARE(ids(seen.value().changed), QStringList{QStringLiteral("C:ABPerson")});
        QVERIFY(seen.value().removed.isEmpty());
        QVERIFY(!seen.value().meChanged);
        // Taking the changes uses them up: a second call with no commit in between finds nothing.
        QVERIFY(mine.takeOutsideChanges().value().isEmpty());
    }

    void watcherAnnouncesOutsideCommits()
    {
        AddressBookDatabase mine;
        AddressBookDatabase other;
        QVERIFY(mine.open(path()));
        QVERIFY(other.open(path()));
        int announced = 0;
        connect(&mine, &AddressBookDatabase::changedOutside, this, [&] { ++announced; });
        QTest::qWait(400); // the other's opening may be announced: it has committed
        // The opening brought no rows or removals, so there may be an announcement with nothing to
        // take. The count starts again from zero after this.
        QVERIFY(mine.takeOutsideChanges().value().isEmpty());
        announced = 0;
        QVERIFY(mine.write({person(QStringLiteral("A"), QStringLiteral("Ann"), QString())}, {}, {}));
        // That no signal comes can only be shown by giving one the time to arrive. The wait also
        // runs the event loop, without which an announcement might go unseen.
        QTest::qWait(400);
        QCOMPARE(announced, 0);
        QVERIFY(other.write({person(QStringLiteral("B"), QStringLiteral("Bob"), QString())}, {}, {}));
        // Asks for at least one signal and not exactly one, since a single commit may be noticed
        // more than once.
        QTRY_VERIFY(announced > 0);
    }

    // Saves A and B with A as me, then changes A, removes B, adds C and passes a null me, so the
    // revert has to undo a change, a removal and an addition and bring the me record back.
    void revertPutsTheBackupInPlace()
    {
        AddressBookDatabase mine;
        AddressBookDatabase other;
        QVERIFY(mine.open(path()));
        QVERIFY(other.open(path()));
        QVERIFY(mine.write({person(QStringLiteral("A"), QStringLiteral("Ann"), QString()), person(QStringLiteral("B"), QStringLiteral("Bob"), QString())}, {},
                           QStringLiteral("A:ABPerson")));
        const QString backup = m_dir.filePath(QStringLiteral("backup.sqlite"));
        QVERIFY(mine.backupToFile(backup));
        QVERIFY(AddressBookDatabase::checkBackupFile(backup));
        // Kept to show further down that a revert only reads the backup.
        const QByteArray backupBytes = TestFiles::read(backup);
        QVERIFY(mine.write({person(QStringLiteral("A"), QStringLiteral("Changed"), QString()), person(QStringLiteral("C"), QStringLiteral("Cy"), QString())},
                           {QStringLiteral("B:ABPerson")}, QString()));
        // Brings the other instance up to date, so that what it sees later comes from the revert
        // alone.
        QVERIFY(other.takeOutsideChanges());

        QVERIFY(mine.revertToBackupFile(backup));
        const Expected<AddressBookContents> contents = mine.readAll();
        QVERIFY(contents);
        QCOMPARE(ids(contents.value().rows), (QStringList{QStringLiteral("A:ABPerson"), QStringLiteral("B:ABPerson")}));
        QCOMPARE(contents.value().rows.first().firstName, QStringLiteral("Ann"));
        QCOMPARE(contents.value().me, QStringLiteral("A:ABPerson"));
        QCOMPARE(TestFiles::read(backup), backupBytes);
        // A revert counts as this instance's own doing, like a write, and is not reported back to
        // it.
        QVERIFY(mine.takeOutsideChanges().value().isEmpty());
        // Another instance learns of every record, and of the one the backup lacks.
        const Expected<AddressBookChanges> seen = other.takeOutsideChanges();
        QVERIFY(seen);
        QCOMPARE(ids(seen.value().changed), (QStringList{QStringLiteral("A:ABPerson"), QStringLiteral("B:ABPerson")}));
        QCOMPARE(seen.value().removed, QStringList{QStringLiteral("C:ABPerson")});
        QVERIFY(seen.value().meChanged);
    }

    void unusableBackupIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("someone else's database") << "foreign";
    }

    void unusableBackupIsRefused()
    {
        QFETCH(QString, kind);
        AddressBookDatabase mine;
        QVERIFY(mine.open(path()));
        QList<AddressBookRow> rows;
        // 300 last names of 100 characters make at least 30,000 bytes, so cutting the backup to
        // 12,288 is sure to lose part of it.
        for (int i = 0; i < 300; ++i)
            rows.append(person(QString::number(i), QStringLiteral("First %1").arg(i), QString(100, u'y')));
        QVERIFY(mine.write(rows, {}, QStringLiteral("7:ABPerson")));
        const QString backup = m_dir.filePath(QStringLiteral("backup.sqlite"));
        QVERIFY(mine.backupToFile(backup));
        if (kind == QLatin1String("missing")) {
            QVERIFY(QFile::remove(backup));
        } else if (kind == QLatin1String("garbage")) {
            QVERIFY(TestFiles::write(backup, QByteArray(4096, 'g')));
        } else if (kind == QLatin1String("truncated")) {
            QVERIFY(TestFiles::write(backup, TestFiles::read(backup).left(3 * 4096)));
        } else {
            QVERIFY(QFile::remove(backup));
            RawConnection raw(backup, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            // A table by the name of records is not enough to make a file a usable backup.
            QCOMPARE(raw.execute("CREATE TABLE records (unique_id TEXT)"), SQLITE_OK);
        }
        // Written after the backup was made, so the backup lacks it. A revert that went ahead in
        // part would lose this row, and the count below would not be 301, the 300 rows and this
        // one.
        QVERIFY(mine.write({person(QStringLiteral("new"), QStringLiteral("After"), QString())}, {}, {}));
        const AddressBookContents before = mine.readAll().value();
        // The book's own file is refused both as the target of a backup and as the source of a
        // revert.
        QVERIFY(!mine.backupToFile(path()));
        QVERIFY(!mine.revertToBackupFile(path()));

        QVERIFY(!AddressBookDatabase::checkBackupFile(backup));
        const Status reverted = mine.revertToBackupFile(backup);
        QVERIFY(!reverted);
        QVERIFY(reverted.error().contains(backup));
        // A refused revert has to leave rows, order and me record as they were, and the database
        // still open for the write that follows.
        const AddressBookContents after = mine.readAll().value();
        QCOMPARE(ids(after.rows), ids(before.rows));
        QCOMPARE(after.me, before.me);
        QCOMPARE(after.rows.size(), 301);
        QVERIFY(mine.write({person(QStringLiteral("later"), QString(), QString())}, {}, {}));
    }
};

// The class uses Q_OBJECT inside a source file, so the moc output has to be included here, after
// the class is defined.
CW_TEST_MAIN(TestAddressBookDatabase)
#include "tst_AddressBookDatabase.moc"

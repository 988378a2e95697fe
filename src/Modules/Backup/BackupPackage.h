#pragma once

#include "Platform/Expected.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// A backup package: a folder whose name ends in ".cw7backup" holding copies of the user's data
// files (the members). What is copied in and out of one, and how a copy is checked before it
// replaces anything. No widgets; the copies may run on any thread.
class BackupPackage
{
public:
    static const QString Suffix;          // ".cw7backup"
    static const QString AddressBook;     // "ab.abbu"
    static const QString Communications;  // "Communications"
    static const QString Emails;          // "Emails", left out of every package

    enum class MemberKind { Dictionary, TaskArchive, Archive, AddressBook, Communications };
    struct Member
    {
        QString name;
        MemberKind kind;
        // Copied between the data folder and the package as a file or folder; the others are
        // written and read by their own subsystem.
        bool dataFolderCopy;
    };
    // Every member, in the order a backup writes them.
    static const QList<Member> &members();
    // The members copied from the data folder, in the order they are swapped in by a restore.
    static QStringList dataFolderMembers();

    // The package path for the name the user chose: ".cw7backup" appended unless already there.
    static QString packagePathForChosenPath(const QString &chosen);
    // Whether `path` can be a package to restore: a folder (not a link) named "*.cw7backup"
    // holding at least one kind of data.
    static Status checkPackageFolder(const QString &path);

    // The kinds of data a package holds, each in its member: a restore replaces those and keeps
    // the current data of the others.
    enum class Kind { Contacts, Categories, CompanyCards, Ratings, CardTemplates, Tasks, Communications };
    static constexpr Kind AllKinds[] = {Kind::Contacts, Kind::Categories, Kind::CompanyCards, Kind::Ratings,
                                        Kind::CardTemplates, Kind::Tasks, Kind::Communications};
    static QList<Kind> heldKinds(const QString &package);
    static QString memberOf(Kind kind); // the categories: "labels.plist", with its links file

    struct CopyLimits
    {
        // Links, devices, sockets and pipes: refused (a restore's staging) or left out (a backup).
        bool refuseOtherThanFilesAndFolders = false;
        // Names of top-level entries left out.
        QStringList skippedNames;
        qint64 maxBytes = -1; // no limit when negative
        // The room left on the target's file system; not checked when negative.
        qint64 freeBytes = -1;
        const std::atomic_bool *cancelled = nullptr;
    };
    // Copies the file or folder `source` to `target` (which must not exist), regular files and
    // folders only, folders 0700 and files 0600. `copiedBytes` is added to. With a size limit or
    // the room known, the sizes of what would be copied are summed first, and a copy that
    // cannot fit is refused before anything is written. A copy that fails leaves nothing at
    // `target`.
    static Status copy(const QString &source, const QString &target, const CopyLimits &limits, qint64 *copiedBytes);

    // The bytes the regular files under `source` hold (their sizes, as a sparse file would be
    // copied), with the copy's rules for what is left out or refused; summing stops past
    // `limits.maxBytes`.
    static Expected<qint64> measure(const QString &source, const CopyLimits &limits);

    // The most a member of that kind may hold (for "Communications", each of its files).
    static qint64 maxMemberBytes(MemberKind kind);
    // Checks the size of each member present in `package` against the bound of its kind, from
    // the sizes the file system tells (nothing is read); the first too large is named.
    static Status checkMemberSizes(const QString &package, QString *badMember);

    // Checks each member present in a copy of a package; the first bad one is named. The record
    // archives of "Communications" are checked by `checkCommunications` (none: not checked).
    static Status checkMembers(const QString &folder, const std::function<Status(const QString &)> &checkCommunications,
                               QString *badMember);

    // Removes a file or a folder with what it holds, following no link.
    static bool removeAll(const QString &path);
    // The same, stopping between entries once `stop` is set (false then, the rest left).
    static bool removeAll(const QString &path, const std::atomic_bool &stop);
    // Moves `path` out of the way in one rename, into a new folder beside `owner` (`path` itself
    // or its neighbour: ".<owner's name>.removing-XXXXXX") for `removeAll` to empty at leisure;
    // answers that folder, empty when `path` could not move (it stays as it was).
    static QString setAsideForRemoval(const QString &path, const QString &owner);
    // The folders makePrivateFolderBeside made beside `path` with that tag and still there.
    static QStringList privateFoldersBeside(const QString &path, const QString &tag);
    // A new private (0700) folder beside `path`, named after it; empty on failure.
    static QString makePrivateFolderBeside(const QString &path, const QString &tag);
};

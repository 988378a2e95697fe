#pragma once

#include "Platform/Expected.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A record of work begun on a store and not yet wholly on the disk (the address book's unsaved
// changes, a restore under way, mass edits), which the next start finishes. Every such record is
// written, read and removed here alike:
// - written whole: a temporary file, synced, renamed into place, then the folder synced, so that
//   after a stop the record is the old one or the new one; removed with the folder synced;
// - stamped with the state of the store it was written against (the store's identity and its
//   generation), so that a record its store has overtaken, or that belongs to another store, is
//   never applied;
// - read defensively: a record that is damaged, empty, of another kind or format version, or a
//   folder or a link in its place, is set aside under a new name (never deleted) and told once,
//   so that the caller can say what could not be applied and where the file is.
class UnfinishedWork
{
public:
    // The store state a record was written against; an empty store names none.
    struct Stamp
    {
        QString store;
        qint64 generation = 0;

        bool operator==(const Stamp &) const = default;
    };
    struct Contents
    {
        Stamp stamp;
        QByteArray payload; // the caller's own content
    };
    // A record that could not be used: why, and where it is now (its own path when it could not
    // be moved, and then it is never written over).
    struct Unusable
    {
        QString reason;
        QString keptAt;
        bool movedAside = false;
    };
    // None, a record, or one set aside (told only once: it is no longer in its place after).
    struct Read
    {
        std::optional<Contents> contents;
        std::optional<Unusable> unusable;
    };

    UnfinishedWork(const QString &path, const QByteArray &kind, quint32 version);

    QString path() const { return m_path; }

    Status write(const Stamp &stamp, const QByteArray &payload) const;
    // Success when there is no record.
    Status remove() const;
    Read read() const;
    // Sets a record its store cannot use aside, as read() does with a damaged one (`reason`
    // says why, for the log and the caller's alert).
    Unusable setAside(const QString &reason) const;

    // Whether `folder` is a real folder (not a link, no ".." in its path) whose parent is
    // `parent`, both compared as resolved paths, so that a home reached through a link is the
    // same place. Answers the folder's resolved path.
    static Expected<QString> realFolderIn(const QString &folder, const QString &parent);
    // Flushes a folder's entries (a rename or a removal in it) to the disk.
    static Status syncFolder(const QString &folder);

private:
    QString m_path;
    QByteArray m_kind;
    quint32 m_version;
};

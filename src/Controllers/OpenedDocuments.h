#pragma once

#include <QString>
#include <QStringList>

// The documents the desktop hands over, known by their extension, and who opens each kind. The
// openers are reached by class name; while one is absent its documents open nothing.
class OpenedDocuments
{
public:
    enum class Kind { Unknown, VCard, Calendar, Task, EmailTemplate, Call, Chat, Document, Fax, Backup };

    // By the extension of the path (a folder's too), compared case-sensitively: "vcf"; "vcs" and
    // "ics"; "cw7task"; "cw7email"; "cw7call", "cw7chat", "cw7document", "cw7fax"; "cw7backup".
    static Kind kindOfPath(const QString &path);

    // One contact import of all the vCard files, in their order.
    static void importContacts(const QStringList &paths);
    // One task import of all the calendar files, in their order.
    static void importTasks(const QStringList &paths);
    // A task's search-metadata file names the task: shows that task of the task store in its
    // window, when there is one.
    static void openTask(const QString &path);
    static void addEmailTemplate(const QString &path);
    // Reads a communication record of the kind (Call, Chat, Document or Fax) and shows it in a
    // record window; a file that cannot be read as such a record shows nothing.
    static void openRecord(const QString &path, Kind kind);
    // Restores the user's data from a backup package, after the user confirms.
    static void restoreBackup(const QString &path);
};

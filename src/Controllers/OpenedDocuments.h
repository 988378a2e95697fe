#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The documents the desktop hands over, known by their extension, and who opens each kind. The
// openers are found in the class registry; while one is absent its documents open nothing.
class OpenedDocuments
{
public:
    enum class Kind { Unknown, VCard, Calendar, Task, EmailTemplate, Call, Chat, Document, Fax, Backup };

    // By the extension of the path (a folder's too), compared case-sensitively: "vcf"; "vcs" and
    // "ics"; "cw7task"; "cw7email"; "cw7call", "cw7chat", "cw7document", "cw7fax"; "cw7backup".
    static Kind kindOfPath(const QString &path);

    // Opens the documents: each kind by its opener, in the order given, except the calendars and
    // the vCards, which go last as one task import and then one contact import. Before an import
    // `beforeImport` runs (it brings the main window forward). Paths of no known kind are skipped.
    static void open(const QStringList &paths, const std::function<void()> &beforeImport = {});
};

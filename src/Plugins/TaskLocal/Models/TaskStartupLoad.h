#pragma once

#include <QString>
#include <QStringList>

class QABTaskLocalModel;

// Which task file the tasks mode reads at start, and what it does with the backups. The store
// files are tried in order: "CardwellTodo.data", "CardwellTodo.ics", "CardwellTodo.vcs", each
// with its backup; the first pair with a file present decides.
// - The file reads: it is loaded, then copied over its backup (atomically).
// - The file is missing, its backup reads: the backup is loaded and copied back to the file.
// - A file that does not read is set aside ("….unreadable-<time>") before anything else is
//   written, and its backup is tried; a backup that does not read is set aside too.
// A file that cannot be set aside stays where it is and the store is never saved over it.
class TaskStartupLoad
{
public:
    struct Result
    {
        QString loadedPath;  // the file the store was read from; empty when none
        QString alertTitle;  // empty: nothing to tell the user
        QString alertMessage;
    };

    // Runs the rules on the files of `folder` into `model`.
    static Result run(QABTaskLocalModel &model, const QString &folder);

    // Shows the result's alert, if any: free-standing, nothing waits for it.
    static void tellUser(const Result &result);
};

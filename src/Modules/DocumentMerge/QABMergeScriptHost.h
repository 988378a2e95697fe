#pragma once

#include "Platform/Expected.h"

#include <QByteArray>
#include <QString>

// Runs the letter scripts of a merge: compiles a script written for one copy, then runs it,
// which fills and saves that copy. Compiling and running are told apart because a merge
// answers differently for each.
class QABMergeScriptHost
{
public:
    virtual ~QABMergeScriptHost() = default;

    // A run's letters begin: each copy compiled until endRun() holds the template `document`,
    // which the host may read here once for the whole run. An error with the reason when no
    // letter can be made of it.
    virtual Status beginRun(const QByteArray &document) = 0;
    // The run is over: what the host kept of its template is let go.
    virtual void endRun() = 0;
    // Reads `script`, written for the copy at `copyPath` (a full path); an error when it is not
    // a script of the host's dialect for that copy. Replaces the script compiled before.
    virtual Status compile(const QString &script, const QString &copyPath) = 0;
    // Runs the script compiled last; an error when the letter could not be filled and saved.
    virtual Status execute() = 0;
};

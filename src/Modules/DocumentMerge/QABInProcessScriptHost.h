#pragma once

#include "Modules/DocumentMerge/QABMergeScript.h"
#include "Modules/DocumentMerge/QABMergeScriptHost.h"

#include <optional>

// The program's own script host: it knows only the letter scripts that QABMergeScript writes.
// Compiling reads the script and checks that it opens the given copy and replaces in that copy
// alone; running fills the copy by its content's format and writes it back whole. No outside
// program runs and nothing but the copy is written.
class QABInProcessScriptHost : public QABMergeScriptHost
{
public:
    Status compile(const QString &script, const QString &copyPath) override;
    Status execute() override;

private:
    struct Compiled
    {
        QString copyPath;
        QList<QABMergeField> replacements;
    };
    std::optional<Compiled> m_compiled;
};

#pragma once

#include "Modules/DocumentMerge/QABMergeLetterTemplate.h"
#include "Modules/DocumentMerge/QABMergeScript.h"
#include "Modules/DocumentMerge/QABMergeScriptHost.h"

#include <optional>

// The program's own script host: it knows only the letter scripts that QABMergeScript writes.
// A run's template is read and cut at its fields once, when the run begins (refused there when
// it is not merged); compiling reads the script and checks that it opens the given copy and
// replaces in that copy alone; running writes the copy whole with the script's values. No
// outside program runs and nothing but the copy is written.
class QABInProcessScriptHost : public QABMergeScriptHost
{
public:
    Status beginRun(const QByteArray &document) override;
    void endRun() override;
    Status compile(const QString &script, const QString &copyPath) override;
    Status execute() override;

private:
    struct Compiled
    {
        QString copyPath;
        QList<QABMergeField> replacements;
    };
    std::optional<QABMergeLetterTemplate> m_template;
    std::optional<Compiled> m_compiled;
};

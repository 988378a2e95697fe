/*
 * Holds two pieces of state between calls: the template prepared for the run and the replacements
 * of the last accepted script. beginRun sets the first, compile the second, and execute needs
 * both, so each letter takes a compile and then an execute between beginRun and endRun. The copy
 * is filled from the kept template, not from its own bytes.
 */
#include "Modules/DocumentMerge/QABInProcessScriptHost.h"

#include <QFile>
#include <QFileInfo>

Status QABInProcessScriptHost::beginRun(const QByteArray &document)
{
    // Clearing first means a refused template leaves nothing behind, so execute fails instead of
    // filling letters from the previous run's template.
    endRun();
    Expected<QABMergeLetterTemplate> letters = QABMergeLetterTemplate::read(document);
    if (!letters)
        return Status::failure(letters.error());
    // Cut for the fields every letter script fills, so a template that cannot be is refused
    // before any copy is made.
    if (const Status prepared = letters.value().prepare(QABMergeFields::placeholders()); !prepared)
        return prepared;
    m_template.emplace(std::move(letters).value());
    return Status::success();
}

void QABInProcessScriptHost::endRun()
{
    m_template.reset();
    m_compiled.reset();
}

Status QABInProcessScriptHost::compile(const QString &script, const QString &copyPath)
{
    // Dropped before the checks, so after a refused script execute reports an error rather than
    // writing the previous letter again.
    m_compiled.reset();
    Expected<QABMergeScript::Contents> contents = QABMergeScript::parse(script);
    if (!contents)
        return Status::failure(contents.error());
    if (contents.value().openPath != QABMergeScript::scriptPath(copyPath))
        return Status::failure(QStringLiteral("the script opens another document than %1").arg(copyPath));
    const QString name = QFileInfo(copyPath).fileName();
    // Replacements name their document by file name alone; the path check above ties that name to
    // the full path of the copy.
    for (const QString &document : contents.value().documentNames) {
        if (document != name)
            return Status::failure(QStringLiteral("the script changes another document than %1").arg(copyPath));
    }
    m_compiled = Compiled{copyPath, contents.value().replacements};
    return Status::success();
}

Status QABInProcessScriptHost::execute()
{
    if (!m_compiled)
        return Status::failure(QStringLiteral("no script is compiled"));
    if (!m_template)
        return Status::failure(QStringLiteral("no run has begun"));
    const QString &path = m_compiled->copyPath;
    // The script opens the copy: one that is gone is not made again.
    if (QFile copy(path); !copy.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("cannot read %1: %2").arg(path, copy.errorString()));
    return m_template->fill(path, m_compiled->replacements);
}

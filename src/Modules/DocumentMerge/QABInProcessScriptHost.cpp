#include "Modules/DocumentMerge/QABInProcessScriptHost.h"

#include "Modules/DocumentMerge/QABMergeRtfFormat.h"
#include "Modules/DocumentMerge/QABMergeTextFormat.h"
#include "Modules/DocumentMerge/QABMergeZipFormat.h"
#include "Platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Letters are word-processor documents; nothing larger is read whole.
constexpr qint64 MaxLetterSize = 64 * 1024 * 1024;

const QByteArray BinaryDocumentMagic("\xD0\xCF\x11\xE0", 4);
const QByteArray ZipMagic("PK\x03\x04", 4);

Expected<QByteArray> mergeDocument(const QByteArray &document, const QList<QABMergeField> &replacements)
{
    using Result = Expected<QByteArray>;
    if (document.startsWith(BinaryDocumentMagic))
        return Result::failure(QStringLiteral("binary word-processor documents are not merged"));
    if (QABMergeRtfFormat::isRtf(document))
        return QABMergeRtfFormat::merge(document, replacements);
    if (!QABMergeTextFormat::isText(document))
        return Result::failure(QStringLiteral("the template is in a format that is not merged"));
    return QABMergeTextFormat::merge(document, replacements);
}

} // namespace

Status QABInProcessScriptHost::compile(const QString &script, const QString &copyPath)
{
    m_compiled.reset();
    Expected<QABMergeScript::Contents> contents = QABMergeScript::parse(script);
    if (!contents)
        return Status::failure(contents.error());
    if (contents.value().openPath != QABMergeScript::scriptPath(copyPath))
        return Status::failure(QStringLiteral("the script opens another document than %1").arg(copyPath));
    const QString name = QFileInfo(copyPath).fileName();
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
    const QString path = m_compiled->copyPath;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    if (file.size() > MaxLetterSize)
        return Status::failure(QStringLiteral("%1 is too large to merge").arg(path));
    const QByteArray document = file.readAll();
    file.close();
    // Containers are filled in place, entry by entry.
    if (document.startsWith(ZipMagic))
        return QABMergeZipFormat::merge(path, m_compiled->replacements);
    Expected<QByteArray> merged = mergeDocument(document, m_compiled->replacements);
    if (!merged)
        return Status::failure(QStringLiteral("%1: %2").arg(path, merged.error()));
    return AtomicFile::write(path, merged.value(), AtomicFile::Access::Shared);
}

#include "Modules/DocumentMerge/QABMergeZipFormat.h"

#include "Platform/LibraryOnDemand.h"
#include "Platform/Log.h"

namespace {

// libzip's side, loaded for the first container.
Expected<QFunctionPointer> zipEntry(const char *symbol)
{
    static LibraryOnDemand library(QStringLiteral("libCardwellMergeZip.so"));
    return library.entry(symbol);
}

} // namespace

std::optional<QABMergeXmlFormat::Dialect> QABMergeZipFormat::dialectOf(const QByteArray &document)
{
    using Dialect = void (*)(const QByteArray &, std::optional<QABMergeXmlFormat::Dialect> *);
    const Expected<QFunctionPointer> entry = zipEntry("cardwellMergeZipDialect");
    if (!entry) {
        Log::line(QStringLiteral("QABMergeZipFormat: DOCX and ODT letters cannot be filled: %@"), entry.error());
        return std::nullopt;
    }
    std::optional<QABMergeXmlFormat::Dialect> dialect;
    reinterpret_cast<Dialect>(entry.value())(document, &dialect);
    return dialect;
}

Status QABMergeZipFormat::merge(const QString &path, const QList<QABMergeField> &replacements)
{
    using Merge = void (*)(const QString &, const QList<QABMergeField> &, PartMerge, Status *);
    const Expected<QFunctionPointer> entry = zipEntry("cardwellMergeZip");
    if (!entry)
        return Status::failure(QStringLiteral("cannot fill %1: %2").arg(path, entry.error()));
    Status merged = Status::success();
    reinterpret_cast<Merge>(entry.value())(path, replacements, &QABMergeXmlFormat::merge, &merged);
    return merged;
}

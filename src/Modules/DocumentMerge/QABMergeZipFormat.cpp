/*
 * Passes work on DOCX and ODT containers to a library loaded at run time. Each method looks up one
 * function by its symbol name, casts it to the expected signature and gets the result back through
 * a pointer argument. A failed lookup becomes an error or, in dialectOf(), a logged "none".
 */
#include "Modules/DocumentMerge/QABMergeZipFormat.h"

#include "Platform/LibraryOnDemand.h"
#include "Platform/Log.h"

namespace {

// libzip's side, loaded for the first container.
Expected<QFunctionPointer> zipEntry(const char *symbol)
{
    // One object serves all three methods; it is constructed on the first call.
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
        // Callers get the same answer as for a document that is no container; only the log tells
        // the two apart.
        return std::nullopt;
    }
    std::optional<QABMergeXmlFormat::Dialect> dialect;
    // The compiler cannot check this cast, so the alias above must change together with the
    // library's function.
    reinterpret_cast<Dialect>(entry.value())(document, &dialect);
    return dialect;
}

Status QABMergeZipFormat::readParts(const QByteArray &document, const PartReader &read)
{
    using Read = void (*)(const QByteArray &, const PartReader &, Status *);
    const Expected<QFunctionPointer> entry = zipEntry("cardwellMergeZipReadParts");
    if (!entry)
        return Status::failure(QStringLiteral("DOCX and ODT documents cannot be read: %1").arg(entry.error()));
    // Stays a success unless the library's function writes something else into it.
    Status result = Status::success();
    reinterpret_cast<Read>(entry.value())(document, read, &result);
    return result;
}

Status QABMergeZipFormat::replaceParts(const QString &path, const QList<Filled> &parts)
{
    using Replace = void (*)(const QString &, const QList<Filled> &, Status *);
    const Expected<QFunctionPointer> entry = zipEntry("cardwellMergeZipReplaceParts");
    if (!entry)
        return Status::failure(QStringLiteral("cannot fill %1: %2").arg(path, entry.error()));
    Status result = Status::success();
    reinterpret_cast<Replace>(entry.value())(path, parts, &result);
    return result;
}

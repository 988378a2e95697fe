// The ZIP side of QABMergeZipFormat with libzip, in a library loaded for the first letter that is
// a ZIP container (see QABMergeZipFormat.cpp): libzip and the compression and cryptography
// libraries it brings are not loaded at start. The parts are filled by the caller's function.
#include "Modules/DocumentMerge/QABMergeZipFormat.h"

#include <QFile>
#include <QRegularExpression>

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// What a letter may ask to be filled: far above any real letter, and small enough that a
// crafted one costs seconds, not minutes and gigabytes. Checked on the sizes the archive
// declares before anything is read; a part that holds more than it declares cannot be read.
constexpr zip_uint64_t MaxMergedBytes = 64 * 1024 * 1024;
constexpr int MaxMergedParts = 256;

struct ArchiveCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

QString zipError(zip_t *archive)
{
    return QString::fromUtf8(zip_strerror(archive));
}

bool isMergedPart(const QString &name, QABMergeXmlFormat::Dialect dialect)
{
    if (dialect == QABMergeXmlFormat::Dialect::OpenDocument)
        return name == QStringLiteral("content.xml") || name == QStringLiteral("styles.xml");
    static const QRegularExpression parts(
        QStringLiteral("^word/(document|header[0-9]*|footer[0-9]*|footnotes|endnotes)\\.xml$"));
    return parts.match(name).hasMatch();
}

Expected<QByteArray> readEntry(zip_t *archive, zip_uint64_t index)
{
    using Result = Expected<QByteArray>;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return Result::failure(zipError(archive));
    zip_file_t *file = zip_fopen_index(archive, index, 0);
    if (!file)
        return Result::failure(zipError(archive));
    QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
    zip_fclose(file);
    if (read < 0 || zip_uint64_t(read) != stat.size)
        return Result::failure(QStringLiteral("a part of the document cannot be read"));
    return bytes;
}

std::optional<QABMergeXmlFormat::Dialect> dialectOfArchive(zip_t *archive)
{
    if (zip_name_locate(archive, "word/document.xml", 0) >= 0)
        return QABMergeXmlFormat::Dialect::WordprocessingML;
    if (zip_name_locate(archive, "content.xml", 0) >= 0)
        return QABMergeXmlFormat::Dialect::OpenDocument;
    return std::nullopt;
}

std::optional<QABMergeXmlFormat::Dialect> dialectOf(const QByteArray &document)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(document.constData(), zip_uint64_t(document.size()), 0, &error);
    zip_error_fini(&error);
    if (!source)
        return std::nullopt;
    zip_error_init(&error);
    Archive archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        return std::nullopt;
    }
    return dialectOfArchive(archive.get());
}

Status merge(const QString &path, const QList<QABMergeField> &replacements, QABMergeZipFormat::PartMerge mergePart)
{
    int error = 0;
    Archive archive(zip_open(QFile::encodeName(path).constData(), 0, &error));
    if (!archive) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        const QString text = QString::fromUtf8(zip_error_strerror(&reason));
        zip_error_fini(&reason);
        return Status::failure(QStringLiteral("cannot open %1: %2").arg(path, text));
    }
    const std::optional<QABMergeXmlFormat::Dialect> found = dialectOfArchive(archive.get());
    if (!found)
        return Status::failure(QStringLiteral("%1 is neither a DOCX nor an ODT document").arg(path));
    const QABMergeXmlFormat::Dialect dialect = *found;

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    QList<zip_uint64_t> parts;
    zip_uint64_t total = 0;
    for (zip_int64_t index = 0; index < count; ++index) {
        const char *name = zip_get_name(archive.get(), zip_uint64_t(index), 0);
        if (!name || !isMergedPart(QString::fromUtf8(name), dialect))
            continue;
        if (parts.size() == MaxMergedParts)
            return Status::failure(QStringLiteral("%1: the document has more than %2 parts to fill")
                                       .arg(path).arg(MaxMergedParts));
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return Status::failure(QStringLiteral("%1: %2").arg(path, zipError(archive.get())));
        if (stat.size > MaxMergedBytes - total)
            return Status::failure(QStringLiteral("%1: the document's parts to fill hold more than %2 MiB")
                                       .arg(path).arg(MaxMergedBytes / (1024 * 1024)));
        total += stat.size;
        parts.append(zip_uint64_t(index));
    }
    for (const zip_uint64_t index : std::as_const(parts)) {
        Expected<QByteArray> part = readEntry(archive.get(), index);
        if (!part)
            return Status::failure(QStringLiteral("%1: %2").arg(path, part.error()));
        Expected<QByteArray> merged = mergePart(part.value(), dialect, replacements);
        if (!merged)
            return Status::failure(QStringLiteral("%1: %2").arg(path, merged.error()));
        if (merged.value() == part.value())
            continue;
        // libzip frees the copy once the archive is written.
        void *copy = std::malloc(size_t(merged.value().size()));
        if (!copy)
            return Status::failure(QStringLiteral("%1: out of memory").arg(path));
        std::memcpy(copy, merged.value().constData(), size_t(merged.value().size()));
        zip_source_t *source = zip_source_buffer(archive.get(), copy, zip_uint64_t(merged.value().size()), 1);
        if (!source) {
            std::free(copy);
            return Status::failure(QStringLiteral("%1: %2").arg(path, zipError(archive.get())));
        }
        if (zip_file_replace(archive.get(), index, source, ZIP_FL_ENC_UTF_8) != 0) {
            zip_source_free(source);
            return Status::failure(QStringLiteral("%1: %2").arg(path, zipError(archive.get())));
        }
    }
    if (zip_close(archive.get()) != 0)
        return Status::failure(QStringLiteral("cannot write %1: %2").arg(path, zipError(archive.get())));
    (void)archive.release();
    return Status::success();
}

} // namespace

extern "C" Q_DECL_EXPORT void cardwellMergeZipDialect(const QByteArray &document,
                                                      std::optional<QABMergeXmlFormat::Dialect> *dialect)
{
    *dialect = dialectOf(document);
}

extern "C" Q_DECL_EXPORT void cardwellMergeZip(const QString &path, const QList<QABMergeField> &replacements,
                                               QABMergeZipFormat::PartMerge mergePart, Status *result)
{
    *result = merge(path, replacements, mergePart);
}

// The ZIP side of QABMergeZipFormat with libzip, in a library loaded for the first letter that is
// a ZIP container (see QABMergeZipFormat.cpp): libzip and the compression and cryptography
// libraries it brings are not loaded at start. The parts are read and written here, filled by
// the caller.
#include "Modules/DocumentMerge/QABMergeZipFormat.h"

#include <QFile>
#include <QRegularExpression>

#include <zip.h>

#include <algorithm>
#include <memory>

namespace {

// What a letter may ask to be filled: far above any real letter, and small enough that a
// crafted one costs seconds, not minutes and gigabytes. Checked on the sizes the archive
// declares before anything is read; a part that holds more than it declares cannot be read.
constexpr zip_uint64_t MaxMergedBytes = 64 * 1024 * 1024;
constexpr int MaxMergedParts = 256;

// Discarding closes an archive without writing changes, so an early return leaves the file on disk
// as it was. A successful zip_close frees the handle itself, and the pointer must then be released
// from its owner.
struct ArchiveCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

QString zipError(zip_t *archive)
{
    return QString::fromUtf8(zip_strerror(archive));
}

// Tells whether an entry holds text to fill. Names must match in full, including case and folder.
bool isMergedPart(const QString &name, QABMergeXmlFormat::Dialect dialect)
{
    if (dialect == QABMergeXmlFormat::Dialect::OpenDocument)
        return name == QStringLiteral("content.xml") || name == QStringLiteral("styles.xml");
    // Compiled once, on first use. "word/header.xml" and "word/header12.xml" match, while
    // "word/comments.xml" and "word/_rels/header1.xml.rels" do not.
    static const QRegularExpression parts(
        QStringLiteral("^word/(document|header[0-9]*|footer[0-9]*|footnotes|endnotes)\\.xml$"));
    return parts.match(name).hasMatch();
}

// Reads one entry whole into memory. The buffer is allocated from the size the archive declares,
// so the caller must check that size against the limit first.
Expected<QByteArray> readEntry(zip_t *archive, zip_uint64_t index, zip_uint64_t size)
{
    using Result = Expected<QByteArray>;
    zip_file_t *file = zip_fopen_index(archive, index, 0);
    if (!file)
        return Result::failure(zipError(archive));
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    const zip_int64_t read = zip_fread(file, bytes.data(), size);
    zip_fclose(file);
    // The buffer starts uninitialized, so a short read must fail: with 1000 bytes declared and 990
    // read, the last 10 would be random memory. The negative case is tested first because the cast
    // would turn -1 into a huge number.
    if (read < 0 || zip_uint64_t(read) != size)
        return Result::failure(QStringLiteral("a part of the document cannot be read"));
    return bytes;
}

// The Word part is looked up first, so a container holding both names counts as a Word document.
std::optional<QABMergeXmlFormat::Dialect> dialectOfArchive(zip_t *archive)
{
    if (zip_name_locate(archive, "word/document.xml", 0) >= 0)
        return QABMergeXmlFormat::Dialect::WordprocessingML;
    if (zip_name_locate(archive, "content.xml", 0) >= 0)
        return QABMergeXmlFormat::Dialect::OpenDocument;
    return std::nullopt;
}

// The container in `document`, which must outlive it.
Archive openBuffer(const QByteArray &document)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the bytes, which stay with the QByteArray.
    zip_source_t *source = zip_source_buffer_create(document.constData(), zip_uint64_t(document.size()), 0, &error);
    zip_error_fini(&error);
    if (!source)
        return nullptr;
    zip_error_init(&error);
    Archive archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    // Only a successful open takes over the source; after a failure it still has to be freed here.
    if (!archive)
        zip_source_free(source);
    return archive;
}

// The result is empty both for bytes that are no ZIP container and for a container with neither
// main part.
std::optional<QABMergeXmlFormat::Dialect> dialectOf(const QByteArray &document)
{
    const Archive archive = openBuffer(document);
    return archive ? dialectOfArchive(archive.get()) : std::nullopt;
}

// Works in two passes: the first lists the parts and checks their number and declared sizes, the
// second reads them and hands them to the callback one by one. A document over a limit therefore
// fails before the callback has seen anything.
Status readParts(const QByteArray &document, const QABMergeZipFormat::PartReader &read)
{
    const Archive archive = openBuffer(document);
    if (!archive)
        return Status::failure(QStringLiteral("the document is not a ZIP container"));
    const std::optional<QABMergeXmlFormat::Dialect> dialect = dialectOfArchive(archive.get());
    if (!dialect)
        return Status::failure(QStringLiteral("the document is neither a DOCX nor an ODT document"));

    struct Entry
    {
        zip_uint64_t index;
        zip_uint64_t size;
        QString name;
    };
    QList<Entry> parts;
    zip_uint64_t total = 0;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const char *name = zip_get_name(archive.get(), zip_uint64_t(index), 0);
        if (!name || !isMergedPart(QString::fromUtf8(name), *dialect))
            continue;
        // The list is full at 256, so the 257th matching part makes the document fail.
        if (parts.size() == MaxMergedParts)
            return Status::failure(QStringLiteral("the document has more than %1 parts to fill").arg(MaxMergedParts));
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return Status::failure(zipError(archive.get()));
        // Subtracting avoids an overflow that adding could cause, and cannot wrap because total
        // stays within the limit. With 60 MiB counted 4 remain, so a part of 5 MiB is refused.
        if (stat.size > MaxMergedBytes - total)
            return Status::failure(QStringLiteral("the document's parts to fill hold more than %1 MiB")
                                       .arg(MaxMergedBytes / (1024 * 1024)));
        total += stat.size;
        parts.append({zip_uint64_t(index), stat.size, QString::fromUtf8(name)});
    }
    for (const Entry &entry : std::as_const(parts)) {
        Expected<QByteArray> bytes = readEntry(archive.get(), entry.index, entry.size);
        if (!bytes)
            return Status::failure(bytes.error());
        // The first failure of the callback ends the loop and is returned unchanged; parts handed
        // over before it are not taken back.
        if (Status done = read({entry.name, std::move(bytes).value()}); !done)
            return done;
    }
    return Status::success();
}

// A filled part as libzip reads it while writing the container.
struct PartSource
{
    const QABMergeZipFormat::Filled *part;
    zip_error_t error;
};

// Answers libzip's requests for one part; the command decides what data and the return value mean.
// An unknown command or a buffer too small for the stat leaves its reason in the state's error,
// which libzip fetches with ZIP_SOURCE_ERROR.
zip_int64_t readPartSource(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *source = static_cast<PartSource *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        // A source may be opened more than once, so each opening starts again at the first byte.
        source->part->rewind();
        return 0;
    case ZIP_SOURCE_READ:
        // One request is capped at 1 GiB; libzip asks again for the rest.
        return source->part->read(static_cast<char *>(data), qint64(std::min<zip_uint64_t>(length, 1u << 30)));
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        zip_stat_t *stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source->error);
        if (!stat)
            return -1;
        zip_stat_init(stat);
        stat->size = zip_uint64_t(source->part->size);
        // Fields count as known only when flagged in valid, so the size would be ignored without
        // this.
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&source->error);
        // The state ends with its source, so whoever frees the source must not delete the state as
        // well.
        delete source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The list must end with -1. It names no seek command, so libzip reads the part from front
        // to back.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Replaces the named parts in the file at path. The loop only queues the new contents; libzip
// pulls the bytes through readPartSource during zip_close. A missing part or a failed step returns
// before anything is written, so the file is never left with only some of the parts filled.
Status replaceParts(const QString &path, const QList<QABMergeZipFormat::Filled> &parts)
{
    int error = 0;
    // The flags lack ZIP_CREATE, so a missing file is an error and not a new archive. On failure
    // there is no handle to ask, only a code that is turned into text below.
    Archive archive(zip_open(QFile::encodeName(path).constData(), 0, &error));
    if (!archive) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        const QString text = QString::fromUtf8(zip_error_strerror(&reason));
        zip_error_fini(&reason);
        return Status::failure(QStringLiteral("cannot open %1: %2").arg(path, text));
    }
    for (const QABMergeZipFormat::Filled &part : parts) {
        const zip_int64_t index = zip_name_locate(archive.get(), part.name.toUtf8().constData(), 0);
        if (index < 0)
            return Status::failure(QStringLiteral("%1 has no part %2").arg(path, part.name));
        // The part is the caller's, alive until the archive is written below.
        auto *state = new PartSource{&part, {}};
        zip_error_init(&state->error);
        zip_source_t *source = zip_source_function(archive.get(), readPartSource, state);
        // No source exists to free the state, so it is deleted by hand. Once the source is made,
        // zip_source_free does this through ZIP_SOURCE_FREE.
        if (!source) {
            zip_error_fini(&state->error);
            delete state;
            return Status::failure(QStringLiteral("%1: %2").arg(path, zipError(archive.get())));
        }
        // On success the archive owns the source; freeing it here is right only after a failure.
        if (zip_file_replace(archive.get(), zip_uint64_t(index), source, ZIP_FL_ENC_UTF_8) != 0) {
            zip_source_free(source);
            return Status::failure(QStringLiteral("%1: %2").arg(path, zipError(archive.get())));
        }
    }
    // A failed close leaves the handle open, so its message can still be read and the owner
    // discards it afterwards. A successful close has freed it, so the owner must let go without
    // discarding.
    if (zip_close(archive.get()) != 0)
        return Status::failure(QStringLiteral("cannot write %1: %2").arg(path, zipError(archive.get())));
    (void)archive.release();
    return Status::success();
}

} // namespace

// C linkage keeps the symbol's name plain, so it can be looked up by name in the loaded library.
// Such a lookup does not check the parameter types, so a changed signature must be changed at the
// caller too.
extern "C" Q_DECL_EXPORT void cardwellMergeZipDialect(const QByteArray &document,
                                                      std::optional<QABMergeXmlFormat::Dialect> *dialect)
{
    *dialect = dialectOf(document);
}

extern "C" Q_DECL_EXPORT void cardwellMergeZipReadParts(const QByteArray &document,
                                                        const QABMergeZipFormat::PartReader &read, Status *result)
{
    *result = readParts(document, read);
}

// The sources point into the list of parts, which must stay unchanged until this returns.
extern "C" Q_DECL_EXPORT void cardwellMergeZipReplaceParts(const QString &path, const QList<QABMergeZipFormat::Filled> &parts,
                                                           Status *result)
{
    *result = replaceParts(path, parts);
}

#pragma once

#include "Modules/DocumentMerge/QABMergeXmlFormat.h"
#include "Platform/Expected.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Letters that are ZIP containers: DOCX (the body, headers, footers and notes under "word/")
// and ODT ("content.xml", "styles.xml"). Only the parts that change are rewritten; every other
// entry, ODT's stored "mimetype" first among them, stays as it was.
class QABMergeZipFormat
{
public:
    // A part to fill, by its name in the container.
    struct Part
    {
        QString name;
        QByteArray bytes;
    };
    using PartReader = std::function<Status(const Part &part)>;
    // A part's new content, `size` bytes made as they are read: `read` copies the next ones, at
    // most `max`, into `data` and answers how many (0 at the end); `rewind` starts again.
    struct Filled
    {
        QString name;
        qint64 size = 0;
        std::function<qint64(char *data, qint64 max)> read;
        std::function<void()> rewind;
    };

    // Whether the bytes are a DOCX or an ODT container, and which; none for anything else.
    static std::optional<QABMergeXmlFormat::Dialect> dialectOf(const QByteArray &document);
    // Hands each part to fill of the container in `document` to `read`, one at a time in the
    // container's order, and stops at the first error. Their number and the sizes the container
    // declares for them are checked before any is read: at most 256 parts and 64 MiB in all.
    static Status readParts(const QByteArray &document, const PartReader &read);
    // Writes the parts over the entries of the same names in the container at `path`, in place:
    // the container is written whole again and replaces the file only once complete. Each part
    // is read as it is compressed, never held whole.
    static Status replaceParts(const QString &path, const QList<Filled> &parts);
};

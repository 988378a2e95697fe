#pragma once

#include "Modules/DocumentMerge/QABMergeFields.h"
#include "Modules/DocumentMerge/QABMergeXmlFormat.h"
#include "Platform/Expected.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Letters that are ZIP containers: DOCX (the body, headers, footers and notes under "word/")
// and ODT ("content.xml", "styles.xml"). Only the parts that change are rewritten; every other
// entry, ODT's stored "mimetype" first among them, stays as it was.
class QABMergeZipFormat
{
public:
    // How a part of the container is filled (QABMergeXmlFormat::merge).
    using PartMerge = Expected<QByteArray> (*)(const QByteArray &part, QABMergeXmlFormat::Dialect dialect,
                                               const QList<QABMergeField> &replacements);

    // Fills the container at `path` in place.
    static Status merge(const QString &path, const QList<QABMergeField> &replacements);
    // Whether the bytes are a DOCX or an ODT container, and which; none for anything else.
    static std::optional<QABMergeXmlFormat::Dialect> dialectOf(const QByteArray &document);
};

/*
 * Recognises a letter template by its content, cuts it once for a list of placeholders and then
 * writes any number of letters from the cut. Reading settles the format along with the dialect or
 * encoding it needs; no cutting happens there. Filling calls the preparation itself, so the first
 * letter pays for the parsing and later ones with the same placeholders reuse the kept parts. DOCX
 * and ODT letters have only their changed parts replaced inside the copy, while RTF and plain text
 * letters are written out as a whole file.
 */
#include "Modules/DocumentMerge/QABMergeLetterTemplate.h"

#include "Modules/DocumentMerge/QABMergeRtfFormat.h"
#include "Modules/DocumentMerge/QABMergeTextFormat.h"
#include "Modules/DocumentMerge/QABMergeZipFormat.h"
#include "Platform/AtomicFile.h"

#include <malloc.h>

#include <memory>

namespace {

const QByteArray BinaryDocumentMagic("\xD0\xCF\x11\xE0", 4);
const QByteArray ZipMagic("PK\x03\x04", 4);

} // namespace

Expected<QABMergeLetterTemplate> QABMergeLetterTemplate::read(const QByteArray &document)
{
    using Result = Expected<QABMergeLetterTemplate>;
    if (document.startsWith(BinaryDocumentMagic))
        return Result::failure(QStringLiteral("binary word-processor documents are not merged"));
    // A ZIP signature alone does not settle the format: an archive of some other kind has no
    // dialect and is refused.
    if (document.startsWith(ZipMagic)) {
        const std::optional<QABMergeXmlFormat::Dialect> dialect = QABMergeZipFormat::dialectOf(document);
        if (!dialect)
            return Result::failure(QStringLiteral("the document is neither a DOCX nor an ODT document"));
        QABMergeLetterTemplate container(document, Format::Container);
        container.m_dialect = *dialect;
        return container;
    }
    // RTF is itself written in plain characters, so it is tested before the text encodings.
    if (QABMergeRtfFormat::isRtf(document))
        return QABMergeLetterTemplate(document, Format::Rtf);
    const std::optional<TextEncoding::Encoding> encoding = QABMergeTextFormat::encodingOf(document);
    if (!encoding)
        return Result::failure(QStringLiteral("it is neither DOCX, ODT, RTF nor plain text"));
    // Only a text template uses m_encoding, and only a container uses m_dialect; elsewhere they
    // keep their defaults.
    QABMergeLetterTemplate text(document, Format::Text);
    text.m_encoding = *encoding;
    return text;
}

Status QABMergeLetterTemplate::prepare(const QStringList &placeholders)
{
    // The order of the placeholders counts as well, because fill() hands the values over by
    // position.
    if (m_prepared && m_placeholders == placeholders)
        return Status::success();
    // Dropped before the work starts, so that after a failure the next call cuts again instead of
    // using a half-made result.
    m_prepared = false;
    m_parts.clear();
    if (m_format == Format::Container) {
        const QABMergeXmlFormat::Dialect dialect = m_dialect;
        const Status read = QABMergeZipFormat::readParts(m_document, [&](const QABMergeZipFormat::Part &part) {
            // The format's own merge runs on markers that QABMergeCut supplies in place of a
            // contact's values.
            Expected<QABMergeCut> cut = QABMergeCut::cut(part.bytes, placeholders, [&](const QList<QABMergeField> &markers) {
                return QABMergeXmlFormat::merge(part.bytes, dialect, markers);
            });
            if (!cut)
                return Status::failure(QStringLiteral("%1: %2").arg(part.name, cut.error()));
            // Parts without a field are left out, so their entries in the copy are not rewritten.
            if (cut.value().hasFields())
                m_parts.append({part.name, std::move(cut).value()});
            return Status::success();
        });
        // The parts' trees are gone: their memory goes back to the system rather than stay with
        // the process for the letters, which need far less.
        malloc_trim(0);
        // Parts read before the failing one may already be in the list, so it is emptied.
        if (!read) {
            m_parts.clear();
            return read;
        }
    } else {
        Expected<QABMergeCut> cut = QABMergeCut::cut(m_document, placeholders, [this](const QList<QABMergeField> &markers) {
            return m_format == Format::Rtf ? QABMergeRtfFormat::merge(m_document, markers)
                                           : QABMergeTextFormat::merge(m_document, markers);
        });
        if (!cut)
            return Status::failure(cut.error());
        // Added even when the text holds no field: fill() takes m_parts.first() without asking.
        m_parts.append({QString(), std::move(cut).value()});
    }
    m_placeholders = placeholders;
    m_prepared = true;
    return Status::success();
}

Status QABMergeLetterTemplate::fill(const QString &copyPath, const QList<QABMergeField> &replacements)
{
    QStringList placeholders;
    QStringList values;
    for (const QABMergeField &field : replacements) {
        placeholders.append(field.placeholder);
        values.append(field.value);
    }
    if (const Status prepared = prepare(placeholders); !prepared)
        return prepared;

    if (m_format == Format::Container) {
        QList<QABMergeZipFormat::Filled> letter;
        for (const Part &part : std::as_const(m_parts)) {
            Expected<QABMergeCut::Letter> filled = part.cut.letter(values, [](const QString &line) -> Expected<QByteArray> {
                return QABMergeXmlFormat::escapedLine(line);
            });
            if (!filled)
                return Status::failure(filled.error());
            // Made as libzip reads it: a letter never holds its parts whole.
            auto text = std::make_shared<QABMergeCut::Letter>(std::move(filled).value());
            // Both functions share one Letter, so a rewind acts on the same reading position, and
            // the letter lives as long as either of them does.
            letter.append({part.name, text->size(), [text](char *data, qint64 max) { return text->read(data, max); },
                           [text] { text->rewind(); }});
        }
        // When no part holds a field, the copy already is the finished letter.
        return letter.isEmpty() ? Status::success() : QABMergeZipFormat::replaceParts(copyPath, letter);
    }
    const TextEncoding::Encoding encoding = m_encoding;
    // RTF can escape any character, so only the plain text branch can return an error for a line.
    const Expected<QByteArray> filled = m_parts.first().cut.fill(values, [this, encoding](const QString &line) {
        return m_format == Format::Rtf ? Expected<QByteArray>(QABMergeRtfFormat::escaped(line))
                                       : QABMergeTextFormat::encodedLine(line, encoding);
    });
    if (!filled)
        return Status::failure(filled.error());
    return AtomicFile::write(copyPath, filled.value(), AtomicFile::Access::Shared);
}

#pragma once

#include "Modules/DocumentMerge/QABMergeCut.h"
#include "Modules/DocumentMerge/QABMergeFields.h"
#include "Modules/DocumentMerge/QABMergeXmlFormat.h"
#include "Platform/Expected.h"
#include "Platform/TextEncoding.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The template of a run of letters, read once: its format and its text cut where the values go
// (QABMergeCut; for a DOCX or ODT, each part that holds a field). A letter is then its copy of
// the template with the contact's values written in: the template is never unpacked, parsed or
// searched again, and a letter needs little more memory than its own text.
class QABMergeLetterTemplate
{
public:
    // The template's format; an error with the reason when it is not one that is merged.
    static Expected<QABMergeLetterTemplate> read(const QByteArray &document);

    // Cuts the template for these placeholders, unless it is cut for them already: a DOCX's or
    // ODT's parts are unpacked and parsed here. An error with the reason when it cannot be.
    Status prepare(const QStringList &placeholders);
    // Writes the letter at `copyPath`, a copy of the template, with the replacements' values,
    // whole and in place; the copy stays as it was when it cannot be written.
    Status fill(const QString &copyPath, const QList<QABMergeField> &replacements);

private:
    enum class Format { Container, Rtf, Text };
    struct Part
    {
        QString name;
        QABMergeCut cut;
    };

    explicit QABMergeLetterTemplate(const QByteArray &document, Format format) : m_document(document), m_format(format) {}

    QByteArray m_document;
    Format m_format;
    QABMergeXmlFormat::Dialect m_dialect = QABMergeXmlFormat::Dialect::WordprocessingML;
    TextEncoding::Encoding m_encoding = TextEncoding::UTF8;
    QStringList m_placeholders; // what the cut below is for
    bool m_prepared = false;
    QList<Part> m_parts; // a container's parts that hold a field; the whole document otherwise
};

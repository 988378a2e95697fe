#pragma once

#include "Modules/DocumentMerge/QABMergeFields.h"
#include "Platform/Expected.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>

#include <functional>
#include <vector>

// A document cut where the values of its merge fields go: each letter is then the pieces joined
// with its own values, and the template is read and searched once for a whole run. The cut is
// made by running the format's own merge once with a marker for each value, so whatever the
// format does around a value (a placeholder across runs or groups, the rest of it removed, a
// line break written as the format's own element) is done once; a letter only writes its values.
class QABMergeCut
{
public:
    // The format's merge of the document with these replacements.
    using Merge = std::function<Expected<QByteArray>(const QList<QABMergeField> &replacements)>;
    // A line of a value (no line break in it) as the format writes it.
    using LineWriter = std::function<Expected<QByteArray>(const QString &line)>;

    // Runs `merge` on `document` once, each placeholder's value a marker that the document does
    // not hold, and cuts what it writes at the markers.
    static Expected<QABMergeCut> cut(const QByteArray &document, const QStringList &placeholders, const Merge &merge);

    // A letter: the cut's pieces with its values between them, read in order, so that it need
    // not be held whole. It reads the cut, which must outlive it.
    class Letter
    {
    public:
        qsizetype size() const { return m_size; }
        // Copies the next bytes, at most `max`, into `data`; how many, 0 at the end.
        qsizetype read(char *data, qsizetype max);
        void rewind()
        {
            m_piece = 0;
            m_offset = 0;
        }

    private:
        friend class QABMergeCut;
        explicit Letter(const QABMergeCut &cut) : m_cut(&cut) {}
        // Piece 2i is the text before field i (or after the last), piece 2i + 1 field i's value.
        QByteArrayView piece(qsizetype index) const;

        const QABMergeCut *m_cut;
        std::vector<QByteArray> m_values; // by placeholder and line break, as written
        qsizetype m_size = 0;
        qsizetype m_piece = 0;
        qsizetype m_offset = 0;
    };

    // Whether any placeholder was found.
    bool hasFields() const { return !m_fields.empty(); }
    // The document with `values` (one per placeholder, in order) in place: a value's lines are
    // written by `writeLine`, with the format's own break between them where the marker had one.
    Expected<Letter> letter(const QStringList &values, const LineWriter &writeLine) const;
    // The same letter whole.
    Expected<QByteArray> fill(const QStringList &values, const LineWriter &writeLine) const;

private:
    struct Field
    {
        qsizetype at;    // where the value goes in m_text
        qsizetype index; // of the placeholder
        qsizetype lineBreak; // in m_lineBreaks
    };

    QByteArray m_text; // the document without its values
    std::vector<Field> m_fields;
    QList<QByteArray> m_lineBreaks; // each different one once
};

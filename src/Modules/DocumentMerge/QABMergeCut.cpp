/*
 * Builds letters from a document in two steps. cut runs the format's merge once with a pair of
 * markers per placeholder, then keeps the text around the markers, the offset of each field and
 * the bytes the format put between the two markers as its line break. letter then encodes the
 * values and joins their lines with those bytes, and Letter::read hands out text and values in
 * turn. piece takes the text between neighbouring offsets, so the fields must stay in ascending
 * order.
 */
#include "Modules/DocumentMerge/QABMergeCut.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// A field's marker: the run's tag, the placeholder's index and which line of the value it
// stands for ('a' for the first, 'b' for the second). Only letters, digits and '_': every
// format writes them as they are.
QByteArray marker(const QByteArray &tag, qsizetype index, char line)
{
    return tag + '_' + QByteArray::number(index) + line;
}

// A tag that the document does not hold, so a marker can only be one the merge wrote.
QByteArray freshTag(const QByteArray &document)
{
    // Draws again in the unlikely case of a clash. Base 36 keeps the tag to digits and lowercase
    // letters.
    for (;;) {
        const QByteArray tag = "cwfield" + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        if (!document.contains(tag))
            return tag;
    }
}

struct Marker
{
    // Offset of the tag's first byte; end is one past the line letter, where the document's own
    // bytes go on.
    qsizetype begin;
    qsizetype end;
    qsizetype index;
    char line;
};

// The marker whose tag starts at `at`.
std::optional<Marker> readMarker(const QByteArray &text, qsizetype at, qsizetype tagSize)
{
    qsizetype end = at + tagSize;
    if (end >= text.size() || text.at(end) != '_')
        return std::nullopt;
    // With a one-byte tag at offset 5 in T_12a, the digits start at 7 and the letter is at 9,
    // which gives begin 5, end 10, index 12 and line 'a'.
    const qsizetype digits = ++end;
    while (end < text.size() && text.at(end) >= '0' && text.at(end) <= '9')
        ++end;
    if (end == digits || end >= text.size() || (text.at(end) != 'a' && text.at(end) != 'b'))
        return std::nullopt;
    bool ok = false;
    const qsizetype index = text.mid(digits, end - digits).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return Marker{at, end + 1, index, text.at(end)};
}

QStringList linesOf(QString value)
{
    // Pairs go first: replacing a lone \r before them would turn one \r\n into two breaks and add
    // an empty line. An empty value still gives one empty line.
    value.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    value.replace(u'\r', u'\n');
    return value.split(u'\n');
}

} // namespace

Expected<QABMergeCut> QABMergeCut::cut(const QByteArray &document, const QStringList &placeholders, const Merge &merge)
{
    using Result = Expected<QABMergeCut>;
    const QByteArray tag = freshTag(document);
    QList<QABMergeField> markers;
    // The value has two lines so that the merge shows, between marker a and marker b, how the
    // format writes a line break at that place.
    for (qsizetype i = 0; i < placeholders.size(); ++i)
        markers.append({placeholders.at(i), QString::fromLatin1(marker(tag, i, 'a') + '\n' + marker(tag, i, 'b'))});
    const Expected<QByteArray> merged = merge(markers);
    if (!merged)
        return Result::failure(merged.error());

    const QByteArray &text = merged.value();
    const auto broken = [] { return Result::failure(QStringLiteral("the merge fields of the document cannot be found again")); };
    QABMergeCut cut;
    cut.m_text.reserve(text.size());
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(tag); at >= 0; at = text.indexOf(tag, from)) {
        const std::optional<Marker> first = readMarker(text, at, tag.size());
        const qsizetype second = first ? text.indexOf(tag, first->end) : -1;
        const std::optional<Marker> last = second >= 0 ? readMarker(text, second, tag.size()) : std::nullopt;
        // Each a must be followed by the b of the same placeholder, with no other tag between
        // them. Anything else fails the whole cut, since marker text would otherwise end up in the
        // letters.
        if (!first || !last || first->line != 'a' || last->line != 'b' || first->index != last->index
            || first->index >= placeholders.size())
            return broken();
        cut.m_text += QByteArrayView(text).sliced(from, first->begin - from);
        const QByteArray lineBreak = text.mid(first->end, last->begin - first->end);
        qsizetype kind = cut.m_lineBreaks.indexOf(lineBreak);
        if (kind < 0) {
            kind = cut.m_lineBreaks.size();
            cut.m_lineBreaks.append(lineBreak);
        }
        // The offset counts the text without markers: with tag T, "Dear T_0a|T_0b!" leaves "Dear
        // !", a field at 5 and the line break "|". Two fields side by side get the same offset.
        cut.m_fields.push_back({cut.m_text.size(), first->index, kind});
        from = last->end;
    }
    cut.m_text += QByteArrayView(text).sliced(from);
    return cut;
}

Expected<QABMergeCut::Letter> QABMergeCut::letter(const QStringList &values, const LineWriter &writeLine) const
{
    using Result = Expected<Letter>;
    Letter letter(*this);
    const qsizetype breaks = m_lineBreaks.size();
    letter.m_values.resize(size_t(values.size() * breaks));
    // Each value written once for each line break it meets, and only for the fields the document holds.
    std::vector<std::optional<QList<QByteArray>>> lines(size_t(values.size()));
    std::vector<bool> done(letter.m_values.size(), false);
    letter.m_size = m_text.size();
    for (const Field &field : m_fields) {
        if (field.index >= values.size())
            return Result::failure(QStringLiteral("a merge field of the document has no value"));
        // A slot per pair of placeholder and line break: with 2 breaks, placeholder 3 with break 1
        // is slot 7. The same value may need joining differently in two places of the document.
        const size_t slot = size_t(field.index * breaks + field.lineBreak);
        if (!done[slot]) {
            std::optional<QList<QByteArray>> &written = lines[size_t(field.index)];
            if (!written) {
                written.emplace();
                for (const QString &line : linesOf(values.at(field.index))) {
                    Expected<QByteArray> bytes = writeLine(line);
                    if (!bytes)
                        return Result::failure(bytes.error());
                    written->append(std::move(bytes).value());
                }
            }
            letter.m_values[slot] = written->join(m_lineBreaks.at(field.lineBreak));
            done[slot] = true;
        }
        // Counted for each field, not each slot, so a placeholder used twice adds its length
        // twice.
        letter.m_size += letter.m_values[slot].size();
    }
    return letter;
}

Expected<QByteArray> QABMergeCut::fill(const QStringList &values, const LineWriter &writeLine) const
{
    Expected<Letter> letter = this->letter(values, writeLine);
    if (!letter)
        return Expected<QByteArray>::failure(letter.error());
    // The buffer starts uninitialized, so the letter's size must be the exact sum of its pieces;
    // the single read then fills it to the end.
    QByteArray whole(letter.value().size(), Qt::Uninitialized);
    letter.value().read(whole.data(), whole.size());
    return whole;
}

QByteArrayView QABMergeCut::Letter::piece(qsizetype index) const
{
    const std::vector<Field> &fields = m_cut->m_fields;
    const qsizetype field = index / 2;
    if (index % 2 == 1) {
        const Field &at = fields[size_t(field)];
        return m_values[size_t(at.index * m_cut->m_lineBreaks.size() + at.lineBreak)];
    }
    // With 2 fields the pieces are 0 to 4: piece 2 is the text between the two offsets, and piece
    // 4 runs from the second offset to the end of the text.
    const qsizetype from = field == 0 ? 0 : fields[size_t(field - 1)].at;
    const qsizetype to = field < qsizetype(fields.size()) ? fields[size_t(field)].at : m_cut->m_text.size();
    return QByteArrayView(m_cut->m_text).sliced(from, to - from);
}

qsizetype QABMergeCut::Letter::read(char *data, qsizetype max)
{
    const qsizetype pieces = 2 * qsizetype(m_cut->m_fields.size()) + 1;
    qsizetype copied = 0;
    while (copied < max && m_piece < pieces) {
        const QByteArrayView current = piece(m_piece);
        const qsizetype count = std::min(max - copied, current.size() - m_offset);
        if (count > 0)
            std::memcpy(data + copied, current.data() + m_offset, size_t(count));
        copied += count;
        m_offset += count;
        // Empty pieces pass through here with a count of 0, so adjacent fields or empty values do
        // not end the read early. When the buffer fills in the middle of a piece, m_offset keeps
        // the place for the next call.
        if (m_offset == current.size()) {
            ++m_piece;
            m_offset = 0;
        }
    }
    return copied;
}

/*
 * Finds placeholders in UTF-16 or UTF-8 text through a table of 256 buckets keyed by the first
 * code unit. The constructor fills one index for each encoding, and both public searches run the
 * same template over theirs. Matches come out in ascending order and do not overlap, so a caller
 * can edit its text from the last one back.
 */
#include "Modules/DocumentMerge/QABMergeMatcher.h"

#include <algorithm>

QABMergeMatcher::QABMergeMatcher(const QList<QABMergeField> &replacements)
{
    for (const QABMergeField &field : replacements) {
        m_utf16.placeholders.push_back(field.placeholder.toStdU16String());
        m_utf8.placeholders.push_back(field.placeholder.toStdString());
    }
    build(m_utf16);
    build(m_utf8);
}

template <typename Char>
void QABMergeMatcher::build(Index<Char> &index)
{
    for (qsizetype i = 0; i < qsizetype(index.placeholders.size()); ++i) {
        const auto &placeholder = index.placeholders[size_t(i)];
        // An empty placeholder would match everywhere with length 0, and the search would never
        // move on.
        if (!placeholder.empty())
            index.byFirstUnit[size_t(placeholder.front()) & 0xFF].push_back(i);
    }
    // Longer first; among equals the earlier field first.
    for (std::vector<qsizetype> &candidates : index.byFirstUnit)
        std::stable_sort(candidates.begin(), candidates.end(), [&index](qsizetype a, qsizetype b) {
            return index.placeholders[size_t(a)].size() > index.placeholders[size_t(b)].size();
        });
}

template <typename Char>
std::vector<QABMergeMatcher::Match> QABMergeMatcher::find(const Index<Char> &index, std::basic_string_view<Char> text)
{
    std::vector<Match> matches;
    for (size_t at = 0; at < text.size();) {
        // The low byte only narrows the choice: U+0124 shares bucket 0x24 with "$", and the full
        // comparison below rejects it. The mask also brings a negative char into 0 to 255.
        const std::vector<qsizetype> &candidates = index.byFirstUnit[size_t(text[at]) & 0xFF];
        const auto found = std::find_if(candidates.begin(), candidates.end(), [&](qsizetype field) {
            return text.substr(at).starts_with(index.placeholders[size_t(field)]);
        });
        if (found == candidates.end()) {
            ++at;
            continue;
        }
        const size_t length = index.placeholders[size_t(*found)].size();
        matches.push_back({qsizetype(at), qsizetype(length), *found});
        at += length;
    }
    return matches;
}

std::vector<QABMergeMatcher::Match> QABMergeMatcher::find(QStringView text) const
{
    return find(m_utf16, std::u16string_view(text.utf16(), size_t(text.size())));
}

std::vector<QABMergeMatcher::Match> QABMergeMatcher::find(std::string_view utf8) const
{
    return find(m_utf8, utf8);
}

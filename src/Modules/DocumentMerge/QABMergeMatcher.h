#pragma once

#include "Modules/DocumentMerge/QABMergeFields.h"

#include <QList>
#include <QStringView>

#include <array>
#include <string>
#include <string_view>
#include <vector>

// Finds the placeholders of a letter's replacements in one pass from the start of a text: each
// occurrence is taken where it begins and the search goes on after it, so the value that takes
// its place is never searched again (a contact's note that reads like a placeholder stays as
// it is). Where two placeholders begin at the same place the longer is taken; a placeholder
// listed twice is replaced by its first value.
class QABMergeMatcher
{
public:
    struct Match
    {
        qsizetype at;
        qsizetype length;
        qsizetype field; // index into the replacements
    };

    explicit QABMergeMatcher(const QList<QABMergeField> &replacements);

    // Positions in UTF-16 code units.
    std::vector<Match> find(QStringView text) const;
    // Positions in bytes of UTF-8 text: a placeholder's bytes can only match at a character's start.
    std::vector<Match> find(std::string_view utf8) const;

private:
    // The placeholders in one encoding, reached by their first code unit's low byte.
    template <typename Char>
    struct Index
    {
        std::vector<std::basic_string<Char>> placeholders;
        std::array<std::vector<qsizetype>, 256> byFirstUnit;
    };
    template <typename Char>
    static void build(Index<Char> &index);
    template <typename Char>
    static std::vector<Match> find(const Index<Char> &index, std::basic_string_view<Char> text);

    Index<char16_t> m_utf16;
    Index<char> m_utf8;
};

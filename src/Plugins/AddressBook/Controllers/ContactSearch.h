#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <vector>

// The contact search, apart from the table: the typed text becomes words, each an expression
// matched case-insensitively against a person's flat text, where any accented form of a, c, e, i,
// o, n and u matches the others. Every word must be found, in any order. A word whose match on a
// text takes more than the engine's step limit counts as not found there, so that a pattern such
// as "(a*)*b" costs a bounded time per person whatever the length of the text.
class ContactSearch
{
public:
    // Compiles the words of `text` once; a word that does not compile is dropped.
    explicit ContactSearch(const QString &text);

    ~ContactSearch();
    ContactSearch(const ContactSearch &) = delete;
    ContactSearch &operator=(const ContactSearch &) = delete;

    // The most steps the engine takes for one word on one text.
    static constexpr unsigned MatchLimit = 200000;

    // True when every word finds a match in `flatText`; a search without words matches all.
    bool matches(QStringView flatText) const;
    // The same for the text as valid UTF-8 (made from valid UTF-16), which is not checked
    // again: the words run on its bytes, but for a word reading one code unit ("\C"), which runs
    // on the UTF-16 text made from it.
    bool matchesUtf8(QByteArrayView flatText) const;
    int wordCount() const { return int(m_words.size()); }

    // Each letter with accented forms becomes the bracket class of all of them ("é" and "E"
    // both give "[eéèêë]").
    static QString foldAccents(const QString &text);
    // Without blanks at the ends, runs of three and then of two blanks made one.
    static QString normalizeBlanks(const QString &text);
    // Whether `text` only types on after `previous` (a case-insensitive match of `previous`
    // followed by "*", where "*" stands for any run of characters and "?" for one), so that the
    // rows found for `previous` hold every match of `text`.
    static bool extendsPreviousSearch(const QString &text, const QString &previous);

private:
    struct Word;
    std::vector<std::unique_ptr<Word>> m_words;
    bool m_utf8 = true; // whether every word runs on UTF-8 as on UTF-16
};

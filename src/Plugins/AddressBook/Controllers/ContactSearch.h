#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

// The contact search, apart from the table: the typed text becomes words, each an expression
// matched case-insensitively against a person's flat text, where any accented form of a, c, e, i,
// o, n and u matches the others. Every word must be found, in any order.
class ContactSearch
{
public:
    // Compiles the words of `text` once; a word that does not compile is dropped.
    explicit ContactSearch(const QString &text);

    // True when every word finds a match in `flatText`; a search without words matches all.
    bool matches(const QString &flatText) const;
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
    QList<QRegularExpression> m_words;
};

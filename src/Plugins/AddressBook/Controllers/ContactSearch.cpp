#include "Plugins/AddressBook/Controllers/ContactSearch.h"

#include <QStringList>

namespace {

// The letters with accented forms, each with the class that matches all of them.
struct AccentClass
{
    const char16_t *members;
    const char16_t *pattern;
};

constexpr AccentClass AccentClasses[] = {
    {u"aàáâãä", u"[aàáâãä]"}, {u"cç", u"[cç]"},         {u"eéèêë", u"[eéèêë]"}, {u"iìíîï", u"[iìíîï]"},
    {u"oòóôõö", u"[oòóôõö]"}, {u"nñ", u"[nñ]"},           {u"uùúûü", u"[uùúûü]"},
};

} // namespace

ContactSearch::ContactSearch(const QString &text)
{
    const QStringList words = normalizeBlanks(foldAccents(text)).split(u' ');
    if (words == QStringList{QString()})
        return;
    for (const QString &word : words) {
        QRegularExpression expression(word, QRegularExpression::CaseInsensitiveOption);
        if (expression.isValid()) {
            expression.optimize();
            m_words.append(expression);
        }
    }
}

bool ContactSearch::matches(const QString &flatText) const
{
    for (const QRegularExpression &word : m_words) {
        if (!word.match(flatText).hasMatch())
            return false;
    }
    return true;
}

QString ContactSearch::foldAccents(const QString &text)
{
    QString folded;
    folded.reserve(text.size());
    for (const QChar c : text) {
        const QChar lower = c.toLower();
        const AccentClass *found = nullptr;
        for (const AccentClass &accentClass : AccentClasses) {
            if (QStringView(accentClass.members).contains(lower)) {
                found = &accentClass;
                break;
            }
        }
        if (found)
            folded += QStringView(found->pattern);
        else
            folded += c;
    }
    return folded;
}

QString ContactSearch::normalizeBlanks(const QString &text)
{
    QString normalized = text.trimmed();
    normalized.replace(QLatin1String("   "), QLatin1String(" "));
    normalized.replace(QLatin1String("  "), QLatin1String(" "));
    return normalized;
}

bool ContactSearch::extendsPreviousSearch(const QString &text, const QString &previous)
{
    QString pattern;
    for (const QChar c : previous) {
        if (c == u'*')
            pattern += QLatin1String(".*");
        else if (c == u'?')
            pattern += u'.';
        else
            pattern += QRegularExpression::escape(QString(c));
    }
    pattern += QLatin1String(".*");
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern),
                                        QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::DotMatchesEverythingOption);
    return expression.match(text).hasMatch();
}

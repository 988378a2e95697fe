#include "Plugins/AddressBook/Controllers/ContactSearch.h"

#include <QRegularExpression>
#include <QStringList>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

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

// One compiled word with its match data and limits, made once per search.
struct ContactSearch::Word
{
    pcre2_code *code = nullptr;
    pcre2_match_data *data = nullptr;
    pcre2_match_context *context = nullptr;

    ~Word()
    {
        pcre2_match_context_free(context);
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }

    // Only a match counts: no match, the step limit and any other error do not.
    bool foundIn(QStringView text) const
    {
        static constexpr char16_t Empty = 0; // the engine takes no null text, even an empty one
        const char16_t *subject = text.isNull() ? &Empty : text.utf16();
        return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject), PCRE2_SIZE(text.size()), 0, 0, data,
                           context) >= 0;
    }
};

ContactSearch::ContactSearch(const QString &text)
{
    const QStringList words = normalizeBlanks(foldAccents(text)).split(u' ');
    if (words == QStringList{QString()})
        return;
    for (const QString &pattern : words) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        auto word = std::make_unique<Word>();
        word->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
                                   PCRE2_CASELESS | PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
        if (!word->code)
            continue; // a word that is no expression is dropped
        pcre2_jit_compile(word->code, PCRE2_JIT_COMPLETE); // the interpreter runs when it cannot
        word->data = pcre2_match_data_create_from_pattern(word->code, nullptr);
        word->context = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(word->context, MatchLimit);
        pcre2_set_depth_limit(word->context, MatchLimit);
        m_words.push_back(std::move(word));
    }
}

ContactSearch::~ContactSearch() = default;

bool ContactSearch::matches(QStringView flatText) const
{
    for (const std::unique_ptr<Word> &word : m_words) {
        if (!word->foundIn(flatText))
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

#include "Plugins/AddressBook/Controllers/ContactSearch.h"

#include <QRegularExpression>
#include <QStringList>

#define PCRE2_CODE_UNIT_WIDTH 0 // both widths, by their own names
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

// One compiled word with its match data and limits, made once per search: for texts of UTF-16
// code units and, where the word means the same there, of UTF-8 bytes.
struct ContactSearch::Word
{
    pcre2_code_16 *code = nullptr;
    pcre2_match_data_16 *data = nullptr;
    pcre2_match_context_16 *context = nullptr;
    pcre2_code_8 *code8 = nullptr; // null where "\C" (one code unit) would differ
    pcre2_match_data_8 *data8 = nullptr;
    pcre2_match_context_8 *context8 = nullptr;
    bool jit8 = false;

    ~Word()
    {
        pcre2_match_context_free_16(context);
        pcre2_match_data_free_16(data);
        pcre2_code_free_16(code);
        pcre2_match_context_free_8(context8);
        pcre2_match_data_free_8(data8);
        pcre2_code_free_8(code8);
    }

    static constexpr uint32_t Options = PCRE2_CASELESS | PCRE2_UTF | PCRE2_UCP;

    // False for a word that is no expression.
    bool compile(const QString &pattern)
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.utf16()), PCRE2_SIZE(pattern.size()), Options,
                                &error, &offset, nullptr);
        if (!code)
            return false;
        pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE); // the interpreter runs when it cannot
        data = pcre2_match_data_create_from_pattern_16(code, nullptr);
        context = pcre2_match_context_create_16(nullptr);
        pcre2_set_match_limit_16(context, MatchLimit);
        pcre2_set_depth_limit_16(context, MatchLimit);
        const QByteArray utf8 = pattern.toUtf8();
        code8 = pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(utf8.constData()), PCRE2_SIZE(utf8.size()),
                                Options | PCRE2_NEVER_BACKSLASH_C, &error, &offset, nullptr);
        if (code8) {
            jit8 = pcre2_jit_compile_8(code8, PCRE2_JIT_COMPLETE) == 0;
            data8 = pcre2_match_data_create_from_pattern_8(code8, nullptr);
            context8 = pcre2_match_context_create_8(nullptr);
            pcre2_set_match_limit_8(context8, MatchLimit);
            pcre2_set_depth_limit_8(context8, MatchLimit);
        }
        return true;
    }

    // Only a match counts: no match, the step limit and any other error do not.
    bool foundIn(QStringView text) const
    {
        static constexpr char16_t Empty = 0; // the engine takes no null text, even an empty one
        const char16_t *subject = text.isNull() ? &Empty : text.utf16();
        return pcre2_match_16(code, reinterpret_cast<PCRE2_SPTR16>(subject), PCRE2_SIZE(text.size()), 0, 0, data,
                              context) >= 0;
    }
    // The same on valid UTF-8, not checked again; the compiled code's own entry where there is one.
    bool foundInUtf8(QByteArrayView text) const
    {
        static constexpr char Empty = 0;
        const auto *subject = reinterpret_cast<PCRE2_SPTR8>(text.isNull() ? &Empty : text.data());
        if (jit8)
            return pcre2_jit_match_8(code8, subject, PCRE2_SIZE(text.size()), 0, 0, data8, context8) >= 0;
        return pcre2_match_8(code8, subject, PCRE2_SIZE(text.size()), 0, PCRE2_NO_UTF_CHECK, data8, context8) >= 0;
    }
};

ContactSearch::ContactSearch(const QString &text)
{
    const QStringList words = normalizeBlanks(foldAccents(text)).split(u' ');
    if (words == QStringList{QString()})
        return;
    for (const QString &pattern : words) {
        auto word = std::make_unique<Word>();
        if (!word->compile(pattern))
            continue; // a word that is no expression is dropped
        m_utf8 = m_utf8 && word->code8;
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

bool ContactSearch::matchesUtf8(QByteArrayView flatText) const
{
    if (!m_utf8)
        return matches(QString::fromUtf8(flatText));
    for (const std::unique_ptr<Word> &word : m_words) {
        if (!word->foundInUtf8(flatText))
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

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <cstring>
#include <functional>

// The first layer of the vCard reader: data (UTF-8 by now) to the cards it holds, each a list of
// content lines, unfolded and with their soft breaks applied, but with values still as written
// (escaped, quoted-printable or base64). What is not a card or not a line is reported and left.
namespace QCKVCard {

struct Parameter
{
    // Made in place among a line's: its members start empty without the whole being zeroed first
    // (as a defaulted constructor would do for `emplace_back()`).
    Parameter() noexcept {}

    QByteArray name; // upper case
    QVarLengthArray<QByteArray, 2> values; // most parameters have one, kept inside
};

enum class Encoding { Plain, QuotedPrintable, Base64 };

using Types = QVarLengthArray<QByteArray, 4>;

// Whether an upper-case name is `name`: sizes first, as most names differ in length.
inline bool hasName(const QByteArray &text, QByteArrayView name)
{
    return text.size() == name.size() && (name.isEmpty() || std::memcmp(text.constData(), name.data(), size_t(name.size())) == 0);
}

// One property of a card: "group.NAME;PARAM=value:value". Its texts may refer to the data it
// was read from (they are not copied), which must outlive them.
struct ContentLine
{
    // Made in place among a card's, for each line read: see Parameter.
    ContentLine() noexcept {}

    QByteArray group; // as written, empty when none
    QByteArray name;  // upper case
    QVarLengthArray<Parameter, 4> params;
    QByteArray value; // as written (still quoted-printable or base64)
    Encoding encoding = Encoding::Plain;
    int line = 0; // where it starts in the data, from 1

    // The first value of a parameter, empty when absent.
    QByteArray param(QByteArrayView name) const;
    // The TYPE values, upper case.
    Types types() const;
    // 1 for the most preferred entry; INT_MAX when the entry says nothing.
    int preference() const;
};

// "group.NAME;PARAM=value:value": false when the text is no such line. 2.1's bare parameters
// ("TEL;WORK;FAX", "NOTE;QUOTED-PRINTABLE") become TYPE and ENCODING; parameters whose name is
// not a name are left out; quoted values may hold ":", ";" and ",".
bool parseContentLine(QByteArrayView text, ContentLine &line);

struct Card
{
    QList<ContentLine> lines;
    int index = 0; // from 1, in the order of the data
    int line = 0;  // of its BEGIN
    bool v21 = false; // said so by its VERSION line
    QList<QByteArray> joined; // lines put together from several, which its lines refer to
};

// Reads the cards of `text` one after the other. Lines may end in CRLF, LF or CR, and go on on
// lines that start with a blank or a tab; a quoted-printable value also goes on after a "=" at
// the end of its line, whatever the next one starts with (its soft break applied before any
// fold). A 2.1 card's base64 value may go on on lines that do not start with a blank.
class ContentLineReader
{
public:
    // `text` must outlive the reader and the cards it gives; `report` receives each problem,
    // naming card and line.
    ContentLineReader(QByteArrayView text, std::function<void(const QString &)> report);

    // Reads the next card, whole or cut short (said in the report), into `card`, which may be the
    // one of the call before (its lists keep their room); false at the end of the data.
    bool nextCard(Card &card);
    // The cards begun so far.
    int cards() const { return m_cards; }

private:
    // The lines of the data one after the other, found as they are needed: CRLF, LF or a lone CR
    // ends each; a last line without an end is a line too.
    class Lines
    {
    public:
        explicit Lines(QByteArrayView text);
        bool atEnd() const { return m_atEnd; }
        QByteArrayView current() const { return m_current; }
        qsizetype index() const { return m_index; } // of the current line, from 0
        void advance();
        QByteArrayView take()
        {
            const QByteArrayView line = m_current;
            advance();
            return line;
        }

    private:
        const char *m_at;
        const char *m_end;
        const char *m_lf = nullptr; // the next LF at or after m_at, once looked for
        bool m_lfLeft = true;
        QByteArrayView m_current;
        qsizetype m_index = -1;
        bool m_atEnd = false;
    };

    void flushJunk();

    Lines m_lines;
    std::function<void(const QString &)> m_report;
    int m_cards = 0;
    int m_junkFirst = 0, m_junkLast = 0;
};

} // namespace QCKVCard

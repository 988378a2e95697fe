/*
 * Writes the AppleScript that has Microsoft Word fill in a letter, and reads such a script back
 * into its path and replacements. Both directions use the same statement texts, so a change to one
 * of them reaches the writer and the parser alike. The parser accepts just the sequence the writer
 * produces, one statement to a line, and stops at the first deviation with its line number. Texts
 * travel as quoted literals, which may hold line feeds of their own.
 */
#include "Modules/DocumentMerge/QABMergeScript.h"

#include <QFileInfo>

namespace {

const QString TellLine = QStringLiteral("tell application \"Microsoft Word\"");
const QString ActivateLine = QStringLiteral("activate");
// The words that end in a space are followed by a literal; the others are whole statements.
const QString OpenWord = QStringLiteral("open ");
const QString FindWords = QStringLiteral("set myFind to find object of text object of document named ");
const QString ContentWords = QStringLiteral("set content of myFind to ");
const QString ClearFindLine = QStringLiteral("clear formatting myFind");
const QString ReplacementWords = QStringLiteral("set content of replacement of myFind to ");
const QString ClearReplacementLine = QStringLiteral("clear formatting replacement of myFind");
const QString ExecuteLine = QStringLiteral("execute find myFind replace replace all");
const QString SaveLine = QStringLiteral("save every document");
const QString EndLine = QStringLiteral("end tell");

// Reads the script from the front, one statement at a time; a literal may span lines.
class Reader
{
public:
    explicit Reader(const QString &text) : m_text(text) {}

    bool atEnd() const { return m_at >= m_text.size(); }

    // The statement `words` alone, ended by a line feed.
    bool line(const QString &words)
    {
        // The line feed is part of the comparison, so a longer statement that merely begins with
        // these words does not match. On a mismatch the position stays, which lets the caller try
        // another statement.
        if (!QStringView(m_text).mid(m_at).startsWith(words + u'\n'))
            return false;
        m_at += words.size() + 1;
        ++m_line;
        return true;
    }

    // `words`, a literal and a line feed: the literal's text, or an error.
    Expected<QString> lineWithLiteral(const QString &words)
    {
        if (!QStringView(m_text).mid(m_at).startsWith(words))
            return Expected<QString>::failure(unknown());
        qsizetype at = m_at + words.size();
        if (at >= m_text.size() || m_text.at(at) != u'"')
            return Expected<QString>::failure(unknown());
        QString value;
        int lines = 0;
        for (++at; at < m_text.size(); ++at) {
            const QChar c = m_text.at(at);
            if (c == u'"')
                break;
            if (c == u'\\') {
                // Undoes literal(): the character after a backslash is taken as it is. A script
                // that ends right after the backslash leaves the loop and is reported as
                // unterminated.
                if (++at == m_text.size())
                    break;
                value += m_text.at(at);
                continue;
            }
            if (c == u'\n')
                ++lines;
            value += c;
        }
        if (at >= m_text.size())
            return Expected<QString>::failure(QStringLiteral("unterminated text at line %1").arg(m_line));
        // Nothing may stand between the closing quote and the line feed.
        if (at + 1 >= m_text.size() || m_text.at(at + 1) != u'\n')
            return Expected<QString>::failure(unknown());
        m_at = at + 2;
        // Line feeds inside the literal count too: a text with two of them moves the count on by
        // three. An error leaves both position and count alone, so it names the line where the
        // statement begins.
        m_line += lines + 1;
        return value;
    }

    QString unknown() const { return QStringLiteral("unknown statement at line %1").arg(m_line); }

private:
    // Only a reference, so the text has to outlive the reader.
    const QString &m_text;
    qsizetype m_at = 0;
    int m_line = 1;
};

} // namespace

// Puts the text in quotes with a backslash before each quote and backslash: A "B" becomes "A
// \"B\"".
QString QABMergeScript::literal(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        out += c;
    }
    out += u'"';
    return out;
}

// Turns a path into the colon form: "/Volumes/Disk/Letters/a.docx" becomes "Disk:Letters:a.docx".
QString QABMergeScript::scriptPath(const QString &path)
{
    QString converted = path;
    converted.remove(QStringLiteral("/Volumes/"));
    converted.replace(u'/', u':');
    return converted;
}

QString QABMergeScript::build(const QString &copyPath, const QList<QABMergeField> &fields)
{
    // The find statements address the open document by its file name, without the folders that the
    // open statement needs.
    const QString name = literal(QFileInfo(copyPath).fileName());
    QString script;
    const auto add = [&script](const QString &line) {
        script += line;
        script += u'\n';
    };
    add(TellLine);
    add(ActivateLine);
    add(OpenWord + literal(scriptPath(copyPath)));
    // Each field takes six statements in a fixed order, which parse() expects unchanged.
    for (const QABMergeField &field : fields) {
        add(FindWords + name);
        add(ContentWords + literal(field.placeholder));
        add(ClearFindLine);
        add(ReplacementWords + literal(field.value));
        add(ClearReplacementLine);
        add(ExecuteLine);
    }
    add(SaveLine);
    add(EndLine);
    return script;
}

// Returns the texts as the script holds them: openPath stays in the colon form that scriptPath()
// made.
Expected<QABMergeScript::Contents> QABMergeScript::parse(const QString &script)
{
    using Result = Expected<Contents>;
    Reader reader(script);
    if (!reader.line(TellLine) || !reader.line(ActivateLine))
        return Result::failure(reader.unknown());
    Expected<QString> open = reader.lineWithLiteral(OpenWord);
    if (!open)
        return Result::failure(open.error());
    Contents contents;
    contents.openPath = open.value();
    // The save statement ends the replacements, so a script without fields gives two empty lists.
    // If the script stops early, the next read fails and ends the loop.
    while (!reader.line(SaveLine)) {
        Expected<QString> name = reader.lineWithLiteral(FindWords);
        if (!name)
            return Result::failure(name.error());
        Expected<QString> find = reader.lineWithLiteral(ContentWords);
        if (!find)
            return Result::failure(find.error());
        if (!reader.line(ClearFindLine))
            return Result::failure(reader.unknown());
        Expected<QString> replacement = reader.lineWithLiteral(ReplacementWords);
        if (!replacement)
            return Result::failure(replacement.error());
        if (!reader.line(ClearReplacementLine) || !reader.line(ExecuteLine))
            return Result::failure(reader.unknown());
        // Added together once the whole block has been read, so entry i of both lists comes from
        // the same block.
        contents.documentNames.append(name.value());
        contents.replacements.append({find.value(), replacement.value()});
    }
    if (!reader.line(EndLine) || !reader.atEnd())
        return Result::failure(reader.unknown());
    return contents;
}

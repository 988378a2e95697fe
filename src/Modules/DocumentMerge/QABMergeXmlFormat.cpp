#include "Modules/DocumentMerge/QABMergeXmlFormat.h"

#include "Modules/DocumentMerge/QABMergeMatcher.h"

#include <pugixml.hpp>

#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

const char WordNamespace[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char TextNamespace[] = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";

// The prefix of a qualified name ("w" of "w:t"; empty without one) and its local part.
std::pair<std::string, std::string> splitName(const char *name)
{
    const char *colon = std::strchr(name, ':');
    if (!colon)
        return {std::string(), std::string(name)};
    return {std::string(name, size_t(colon - name)), std::string(colon + 1)};
}

// One piece of a paragraph's text: a w:t element, or a text node of an ODT paragraph.
struct Holder
{
    pugi::xml_node node;
    bool element;

    std::string text() const { return element ? std::string(node.text().get()) : std::string(node.value()); }
    // Text held in a CDATA section becomes ordinary text, the same text: a value is then
    // written into it as into any other text.
    void makePlain()
    {
        pugi::xml_node data = element ? node.first_child() : node;
        while (data && data.type() != pugi::node_pcdata && data.type() != pugi::node_cdata)
            data = data.next_sibling();
        if (data.type() != pugi::node_cdata)
            return;
        pugi::xml_node plain = data.parent().insert_child_before(pugi::node_pcdata, data);
        plain.set_value(data.value());
        data.parent().remove_child(data);
        if (!element)
            node = plain;
    }
    // A handle: setting text changes the document, not the handle.
    void setText(const std::string &text) const
    {
        pugi::xml_node node = this->node;
        if (element) {
            node.text().set(text.c_str());
            if (!node.attribute("xml:space"))
                node.append_attribute("xml:space") = "preserve";
        } else {
            node.set_value(text.c_str());
        }
    }
};

// A paragraph with its text pieces in reading order, those of nested paragraphs left out.
struct Paragraph
{
    pugi::xml_node node;
    std::vector<Holder> holders;
};

// The paragraphs of a part in document order, found in one walk without recursion: templates
// come from anywhere, and one nested a few hundred thousand levels deep must neither exhaust
// the stack nor cost more than its size. Each element's namespace comes from the xmlns
// declarations in scope, kept as the walk enters and leaves elements.
class ParagraphWalk
{
public:
    ParagraphWalk(QABMergeXmlFormat::Dialect dialect, pugi::xml_node root)
        : m_wordprocessing(dialect == QABMergeXmlFormat::Dialect::WordprocessingML)
    {
        pugi::xml_node node = root.first_child();
        while (node) {
            if (enter(node) && node.first_child()) {
                node = node.first_child();
                continue;
            }
            // Leave the node, then each ancestor that has no later sibling.
            while (node && node != root) {
                leave(node);
                if (node.next_sibling()) {
                    node = node.next_sibling();
                    break;
                }
                node = node.parent();
            }
            if (node == root)
                break;
        }
    }

    bool wordprocessing() const { return m_wordprocessing; }
    std::vector<Paragraph> paragraphs;

private:
    struct Open
    {
        size_t declarations; // prefixes it declared, at the end of m_declared
        long paragraph;      // whose text its content is, -1 for none
    };

    // The paragraph whose text the content of the innermost open element is.
    long current() const { return m_open.empty() ? -1 : m_open.back().paragraph; }

    // Takes `node` in; true when it is an element whose children are to be walked.
    bool enter(pugi::xml_node node)
    {
        const pugi::xml_node_type type = node.type();
        if (type == pugi::node_pcdata || type == pugi::node_cdata) {
            if (!m_wordprocessing && current() >= 0)
                paragraphs[size_t(current())].holders.push_back({node, false});
            return false;
        }
        if (type != pugi::node_element)
            return false;
        size_t declarations = 0;
        for (pugi::xml_attribute attribute : node.attributes()) {
            const char *name = attribute.name();
            if (std::strncmp(name, "xmlns", 5) != 0 || (name[5] != '\0' && name[5] != ':'))
                continue;
            const std::string prefix = name[5] == ':' ? std::string(name + 6) : std::string();
            m_scope[prefix].push_back(attribute.value());
            m_declared.push_back(prefix);
            ++declarations;
        }
        const auto [prefix, localName] = splitName(node.name());
        const auto uri = m_scope.find(prefix);
        const char *ns = uri == m_scope.end() || uri->second.empty() ? "" : uri->second.back();
        long paragraph = current();
        if (isParagraph(ns, localName)) {
            paragraph = long(paragraphs.size());
            paragraphs.push_back({node, {}});
        } else if (m_wordprocessing && localName == "t" && std::strcmp(ns, WordNamespace) == 0) {
            if (paragraph >= 0)
                paragraphs[size_t(paragraph)].holders.push_back({node, true});
            paragraph = -1; // a text run's content is no further piece
        }
        m_open.push_back({declarations, paragraph});
        return true;
    }

    void leave(pugi::xml_node node)
    {
        if (node.type() != pugi::node_element)
            return;
        for (size_t i = 0; i < m_open.back().declarations; ++i) {
            m_scope[m_declared.back()].pop_back();
            m_declared.pop_back();
        }
        m_open.pop_back();
    }

    bool isParagraph(const char *ns, const std::string &localName) const
    {
        if (m_wordprocessing)
            return localName == "p" && std::strcmp(ns, WordNamespace) == 0;
        return (localName == "p" || localName == "h") && std::strcmp(ns, TextNamespace) == 0;
    }

    bool m_wordprocessing;
    std::vector<Open> m_open;
    std::unordered_map<std::string, std::vector<const char *>> m_scope;
    std::vector<std::string> m_declared;
};

std::string prefixed(pugi::xml_node like, const char *localName)
{
    const std::string prefix = splitName(like.name()).first;
    return prefix.empty() ? std::string(localName) : prefix + ':' + localName;
}

// Puts `lines` where `holder` stands: the first line in it, each later one after a break.
void writeLines(bool wordprocessing, pugi::xml_node paragraph, const Holder &holder, const std::vector<std::string> &lines)
{
    holder.setText(lines.front());
    if (wordprocessing) {
        pugi::xml_node after = holder.node;
        for (size_t i = 1; i < lines.size(); ++i) {
            pugi::xml_node lineBreak = after.parent().insert_child_after(prefixed(holder.node, "br").c_str(), after);
            pugi::xml_node text = after.parent().insert_child_after(prefixed(holder.node, "t").c_str(), lineBreak);
            Holder{text, true}.setText(lines[i]);
            after = text;
        }
        return;
    }
    pugi::xml_node after = holder.node;
    for (size_t i = 1; i < lines.size(); ++i) {
        pugi::xml_node lineBreak =
            after.parent().insert_child_after(prefixed(paragraph, "line-break").c_str(), after);
        pugi::xml_node text = after.parent().insert_child_after(pugi::node_pcdata, lineBreak);
        text.set_value(lines[i].c_str());
        after = text;
    }
}

std::vector<std::string> splitLines(const QString &value)
{
    QString normalized = value;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    std::vector<std::string> lines;
    for (const QString &line : normalized.split(u'\n'))
        lines.push_back(line.toStdString());
    return lines;
}

// Replaces the placeholders found in the paragraph's text, from the last one back, so the
// holders and offsets of earlier ones stay right and no value is searched.
void replaceInParagraph(bool wordprocessing, Paragraph &paragraph, const QABMergeMatcher &matcher,
                        const std::vector<std::vector<std::string>> &valueLines)
{
    std::vector<Holder> &holders = paragraph.holders;
    std::string text;
    std::vector<size_t> starts;
    for (const Holder &holder : holders) {
        starts.push_back(text.size());
        text += holder.text();
    }
    const std::vector<QABMergeMatcher::Match> matches = matcher.find(text);
    if (!matches.empty()) {
        for (Holder &holder : holders)
            holder.makePlain();
    }
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        const size_t at = size_t(match->at);
        const size_t end = at + size_t(match->length);
        size_t first = 0;
        while (first + 1 < holders.size() && starts[first + 1] <= at)
            ++first;
        for (size_t i = first; i < holders.size() && starts[i] < end; ++i) {
            const std::string piece = holders[i].text();
            const size_t begin = starts[i];
            const std::string before = at > begin ? piece.substr(0, at - begin) : std::string();
            const std::string after = end < begin + piece.size() ? piece.substr(end - begin) : std::string();
            if (i == first) {
                std::vector<std::string> lines = valueLines[size_t(match->field)];
                lines.front() = before + lines.front();
                lines.back() += after;
                writeLines(wordprocessing, paragraph.node, holders[i], lines);
            } else {
                holders[i].setText(after);
            }
        }
    }
}

struct Writer : pugi::xml_writer
{
    QByteArray bytes;
    void write(const void *data, size_t size) override { bytes.append(static_cast<const char *>(data), qsizetype(size)); }
};

} // namespace

Expected<QByteArray> QABMergeXmlFormat::merge(const QByteArray &part, Dialect dialect,
                                              const QList<QABMergeField> &replacements)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(part.constData(), size_t(part.size()), pugi::parse_full | pugi::parse_ws_pcdata,
                             pugi::encoding_auto);
    if (!parsed)
        return Expected<QByteArray>::failure(QStringLiteral("the document's XML cannot be read: %1")
                                                 .arg(QString::fromUtf8(parsed.description())));
    ParagraphWalk walk(dialect, document);
    const QABMergeMatcher matcher(replacements);
    std::vector<std::vector<std::string>> lines;
    for (const QABMergeField &field : replacements)
        lines.push_back(splitLines(field.value));
    for (Paragraph &paragraph : walk.paragraphs)
        replaceInParagraph(walk.wordprocessing(), paragraph, matcher, lines);
    Writer writer;
    document.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.bytes;
}

QByteArray QABMergeXmlFormat::escapedLine(const QString &line)
{
    pugi::xml_document document;
    pugi::xml_node text = document.append_child(pugi::node_pcdata);
    text.set_value(line.toStdString().c_str());
    Writer writer;
    text.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.bytes;
}

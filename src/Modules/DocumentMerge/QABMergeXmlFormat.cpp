#include "Modules/DocumentMerge/QABMergeXmlFormat.h"

#include "Modules/DocumentMerge/QABMergeMatcher.h"

#include <pugixml.hpp>

#include <cstring>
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

// The namespace an element's prefix stands for, from the xmlns declarations in scope.
std::string namespaceOf(pugi::xml_node element)
{
    const std::string prefix = splitName(element.name()).first;
    const std::string attribute = prefix.empty() ? std::string("xmlns") : "xmlns:" + prefix;
    for (pugi::xml_node node = element; node; node = node.parent()) {
        if (node.type() != pugi::node_element)
            continue;
        if (const pugi::xml_attribute declared = node.attribute(attribute.c_str()))
            return declared.value();
    }
    return {};
}

bool is(pugi::xml_node node, const char *uri, const char *localName)
{
    return node.type() == pugi::node_element && splitName(node.name()).second == localName && namespaceOf(node) == uri;
}

// One piece of a paragraph's text: a w:t element, or a text node of an ODT paragraph.
struct Holder
{
    pugi::xml_node node;
    bool element;

    std::string text() const { return element ? std::string(node.text().get()) : std::string(node.value()); }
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

class Paragraphs
{
public:
    explicit Paragraphs(QABMergeXmlFormat::Dialect dialect) : m_dialect(dialect) {}

    bool isParagraph(pugi::xml_node node) const
    {
        if (m_dialect == QABMergeXmlFormat::Dialect::WordprocessingML)
            return is(node, WordNamespace, "p");
        return is(node, TextNamespace, "p") || is(node, TextNamespace, "h");
    }

    // The paragraph's text pieces in reading order, leaving out nested paragraphs.
    std::vector<Holder> holders(pugi::xml_node paragraph) const
    {
        std::vector<Holder> found;
        collect(paragraph, found);
        return found;
    }

    bool wordprocessing() const { return m_dialect == QABMergeXmlFormat::Dialect::WordprocessingML; }

private:
    void collect(pugi::xml_node node, std::vector<Holder> &found) const
    {
        for (pugi::xml_node child : node.children()) {
            if (isParagraph(child))
                continue;
            if (wordprocessing()) {
                if (is(child, WordNamespace, "t"))
                    found.push_back({child, true});
                else if (child.type() == pugi::node_element)
                    collect(child, found);
            } else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                found.push_back({child, false});
            } else if (child.type() == pugi::node_element) {
                collect(child, found);
            }
        }
    }

    QABMergeXmlFormat::Dialect m_dialect;
};

std::string prefixed(pugi::xml_node like, const char *localName)
{
    const std::string prefix = splitName(like.name()).first;
    return prefix.empty() ? std::string(localName) : prefix + ':' + localName;
}

// Puts `lines` where `holder` stands: the first line in it, each later one after a break.
void writeLines(const Paragraphs &paragraphs, pugi::xml_node paragraph, const Holder &holder,
                const std::vector<std::string> &lines)
{
    holder.setText(lines.front());
    if (paragraphs.wordprocessing()) {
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
void replaceInParagraph(const Paragraphs &paragraphs, pugi::xml_node paragraph, const QABMergeMatcher &matcher,
                        const std::vector<std::vector<std::string>> &valueLines)
{
    const std::vector<Holder> holders = paragraphs.holders(paragraph);
    std::string text;
    std::vector<size_t> starts;
    for (const Holder &holder : holders) {
        starts.push_back(text.size());
        text += holder.text();
    }
    const std::vector<QABMergeMatcher::Match> matches = matcher.find(text);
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
                writeLines(paragraphs, paragraph, holders[i], lines);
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
    const Paragraphs paragraphs(dialect);
    std::vector<pugi::xml_node> all;
    struct Walker : pugi::xml_tree_walker
    {
        const Paragraphs &paragraphs;
        std::vector<pugi::xml_node> &found;
        Walker(const Paragraphs &p, std::vector<pugi::xml_node> &f) : paragraphs(p), found(f) {}
        bool for_each(pugi::xml_node &node) override
        {
            if (paragraphs.isParagraph(node))
                found.push_back(node);
            return true;
        }
    } walker(paragraphs, all);
    document.traverse(walker);
    const QABMergeMatcher matcher(replacements);
    std::vector<std::vector<std::string>> lines;
    for (const QABMergeField &field : replacements)
        lines.push_back(splitLines(field.value));
    for (pugi::xml_node paragraph : all)
        replaceInParagraph(paragraphs, paragraph, matcher, lines);
    Writer writer;
    document.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.bytes;
}

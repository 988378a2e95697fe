#include "Kits/QuillFoundationKit/QFKUnarchiver.h"

#include "Kits/QuillFoundationKit/QFKArchiver.h"
#include "Kits/QuillFoundationKit/QFKNode.h"

std::shared_ptr<QFKNode> QFKUnarchiver::decodeNode()
{
    if (m_stream.status() != QDataStream::Ok)
        return nullptr;
    quint8 tag = 0;
    m_stream >> tag;
    if (m_stream.status() != QDataStream::Ok)
        return nullptr;
    if (tag == NilTag)
        return nullptr;
    if (tag == ReferenceTag) {
        quint32 index = 0;
        m_stream >> index;
        return m_stream.status() == QDataStream::Ok && index < quint32(m_read.size()) ? m_read.at(index) : fail();
    }
    if (tag != NodeTag || m_depth >= QFKArchiver::MaxDepth)
        return fail();
    QString className;
    m_stream >> className;
    std::shared_ptr<QFKNode> node = QFKNode::makeNode(className);
    if (!node)
        return fail();
    // Numbered before its state is read, as the archiver numbered it before writing it.
    m_read.append(node);
    ++m_depth;
    const bool accepted = node->initWithCoder(*this);
    --m_depth;
    return accepted && m_stream.status() == QDataStream::Ok ? node : fail();
}

std::shared_ptr<QFKNode> QFKUnarchiver::fail()
{
    m_stream.setStatus(QDataStream::ReadCorruptData);
    return nullptr;
}

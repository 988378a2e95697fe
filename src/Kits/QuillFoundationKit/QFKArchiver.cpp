/*
 * Writes a node as a tag followed by nothing, a reference number, or a class name and the node's
 * own state, which may call back here for further nodes. An error set on the stream stops all
 * later nodes.
 */
#include "Kits/QuillFoundationKit/QFKArchiver.h"

#include "Kits/QuillFoundationKit/QFKNode.h"
#include "Kits/QuillFoundationKit/QFKUnarchiver.h"

void QFKArchiver::encodeNode(const QFKNode *node)
{
    if (m_stream.status() != QDataStream::Ok)
        return;
    if (!node) {
        m_stream << quint8(QFKUnarchiver::NilTag);
        return;
    }
    const auto seen = m_written.constFind(node);
    if (seen != m_written.cend()) {
        m_stream << quint8(QFKUnarchiver::ReferenceTag) << *seen;
        return;
    }
    const QString className = QFKNode::nodeClassName(*node);
    if (className.isEmpty() || m_depth >= MaxDepth) {
        m_stream.setStatus(QDataStream::WriteFailed);
        return;
    }
    // Numbered from 0 before its state is written, so a node that leads back to itself becomes a
    // reference instead of endless recursion.
    m_written.insert(node, quint32(m_written.size()));
    m_stream << quint8(QFKUnarchiver::NodeTag) << className;
    ++m_depth;
    node->encodeWithCoder(*this);
    --m_depth;
}

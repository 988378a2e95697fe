#pragma once

#include <QDataStream>
#include <QList>

#include <memory>

class QFKNode;

// Reads back the nodes a QFKArchiver wrote, making each by the name of its class and sharing
// the nodes the archive shares. Anything unexpected (an unknown class, a reference to no node,
// a child with two parents, a loop, too deep a tree) sets the stream's status to
// ReadCorruptData, which makes Archive::read fail.
class QFKUnarchiver
{
public:
    explicit QFKUnarchiver(QDataStream &stream) : m_stream(stream) {}

    QDataStream &stream() { return m_stream; }

    // The next node: null for a nil node, and null with the stream's status set when the
    // archive is damaged.
    std::shared_ptr<QFKNode> decodeNode();

    // How a node is written: its tag, then the class name and state, or the number of the node
    // it repeats.
    enum Tag : quint8 { NilTag = 0, NodeTag = 1, ReferenceTag = 2 };

private:
    std::shared_ptr<QFKNode> fail();

    QDataStream &m_stream;
    QList<std::shared_ptr<QFKNode>> m_read;
    int m_depth = 0;
};

#pragma once

#include <QDataStream>
#include <QHash>

class QFKNode;

// Writes tree nodes into the stream of an archive (see Platform/Archive). Each node is written
// once, with the name of its class; a node met again is written as a reference to the first
// time, so that nodes held in several places (a list and an index, a parent's children) are
// shared again when read back with QFKUnarchiver. Use one archiver for one whole archive.
class QFKArchiver
{
public:
    explicit QFKArchiver(QDataStream &stream) : m_stream(stream) {}

    QDataStream &stream() { return m_stream; }

    // Writes `node` (null allowed). A node whose class is not registered, or a tree deeper than
    // an archive may hold, sets the stream's status to WriteFailed.
    void encodeNode(const QFKNode *node);

    static constexpr int MaxDepth = 1000;

private:
    QDataStream &m_stream;
    QHash<const QFKNode *, quint32> m_written;
    int m_depth = 0;
};

#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QCKAddressBook;
class QCMKChat;

// Fills a new chat from a saved chat transcript: the transcript's path, a text chat, its base
// name as subject, the first message's date (else the file's modification time), the time from
// the first message to the last, and the contacts whose instant-messaging or e-mail address is
// one of the senders' handles. Only transcripts stored as keyed archives in binary property
// lists give dates and senders; anything else (the older ".chat" form, an empty or damaged
// file) gives the name and the file's date. Only regular files under MaxFileSize are read, and
// only archives within MaxObjects and MaxDepth are parsed.
class QCMKChatLogReader
{
public:
    static constexpr qint64 MaxFileSize = 32 * 1024 * 1024;
    // The archive's nesting and its size, each shared object counted wherever it is referenced.
    static constexpr quint64 MaxObjects = 500000;
    static constexpr int MaxDepth = 64;

    struct Transcript
    {
        QDateTime first; // invalid when the transcript has no dated message
        QDateTime last;
        QStringList senders; // handles, in order of first appearance
    };

    // What a keyed-archive transcript holds; empty for anything else.
    static Transcript readTranscript(const QByteArray &data);

    // The contacts of an address book by their instant-messaging and e-mail addresses (case
    // folded), gathered once for the many transcripts of a scan.
    class People
    {
    public:
        explicit People(const QCKAddressBook &book);
        // The unique ids of the contacts with one of the handles, in the book's order.
        QVariantList withHandles(const QStringList &handles) const;

    private:
        QStringList m_ids;
        QHash<QString, QList<qsizetype>> m_byAddress;
    };

    // `book` null: the shared address book.
    static void fillWithLog(QCMKChat &chat, const QString &path, const QCKAddressBook *book = nullptr);
    // `people` null: no contacts are linked.
    static void fillWithLog(QCMKChat &chat, const QString &path, const People *people);
};

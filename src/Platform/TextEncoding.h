#pragma once

#include "Platform/Expected.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Text in the encodings the program reads and writes, converted by the C library's iconv.
// Nothing is ever guessed or replaced: a byte sequence that is not valid in the encoding, or a
// character the encoding has no byte for, is an error naming where it stands.
class TextEncoding
{
public:
    enum Encoding {
        MacOSRoman,
        WindowsLatin1,  // Windows-1252
        ISOLatin1,      // ISO 8859-1
        UTF8,
        UTF16,          // reading: by its byte-order mark, big-endian without one;
                        // writing: a byte-order mark, then little-endian
        UTF16BigEndian, // no byte-order mark written
        UTF16LittleEndian,
    };

    // Decoding drops a leading byte-order mark of a Unicode encoding.
    static Expected<QString> decode(const QByteArray &bytes, Encoding encoding);
    static Expected<QByteArray> encode(const QString &text, Encoding encoding);

    // Text in a character set named by the data itself (a vCard's CHARSET="ISO-8859-2"), as
    // iconv knows it. A name that is not a plain character-set name is refused, never handed on.
    static Expected<QString> decodeCharset(const QByteArray &bytes, const QString &charset);

    // The Unicode encoding that a byte-order mark at the start announces, if there is one.
    static std::optional<Encoding> encodingFromByteOrderMark(const QByteArray &bytes);

    static QString name(Encoding encoding); // "Mac OS Roman", "Windows-1252", …
};

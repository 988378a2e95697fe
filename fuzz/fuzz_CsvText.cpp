// Tab-separated files come from other programs in any encoding: the first byte picks the
// encoding the user chose, the rest is the file. Decoding falls back rather than fails, and
// the records must agree with the number of columns.
#include "Modules/ImportContacts/CsvTextReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const TextEncoding::Encoding encodings[] = {TextEncoding::MacOSRoman, TextEncoding::WindowsLatin1,
                                                       TextEncoding::ISOLatin1, TextEncoding::UTF8,
                                                       TextEncoding::UTF16};
    const TextEncoding::Encoding encoding = encodings[data[0] % (sizeof encodings / sizeof encodings[0])];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString text = CsvTextReader::decode(bytes, encoding);
    if (!bytes.isEmpty() && text.isEmpty()) {
        std::fprintf(stderr, "%zu bytes decoded to nothing\n", size_t(bytes.size()));
        std::abort();
    }
    const CsvText parsed = CsvTextReader::parse(text);
    int widest = 0;
    for (const QStringList &row : parsed.rows)
        widest = std::max(widest, int(row.size()));
    if (widest != parsed.columnCount) {
        std::fprintf(stderr, "%d columns counted, %d in the widest record\n", parsed.columnCount, widest);
        std::abort();
    }
    return 0;
}

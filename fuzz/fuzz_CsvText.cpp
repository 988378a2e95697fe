// Tab-separated files come from other programs in any encoding: the first byte picks the
// encoding the user chose, the rest is the file. Decoding falls back rather than fails, and
// the records must agree with the number of columns, none dropped or made past the text.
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
    // A byte-order mark alone is empty text: no check on what decoding gives.
    const CsvText parsed = CsvTextReader::parse(CsvTextReader::decode(bytes, encoding));
    if (parsed.rows.isEmpty()) {
        std::fprintf(stderr, "a text without any record\n");
        std::abort();
    }
    int widest = 0;
    for (const QStringList &row : parsed.rows)
        widest = std::max(widest, int(row.size()));
    if (widest != parsed.columnCount) {
        std::fprintf(stderr, "%d columns counted, %d in the widest record\n", parsed.columnCount, widest);
        std::abort();
    }
    return 0;
}

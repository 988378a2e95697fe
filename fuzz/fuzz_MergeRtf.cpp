// RTF letters come from other programs: any bytes must merge or be refused, never crash, and
// a merged RTF letter stays RTF.
#include "Modules/DocumentMerge/QABMergeRtfFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray document(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QList<QABMergeField> fields{
        {QStringLiteral("${contact.name}"), QStringLiteral("Ann {\\} Zoë €")},
        {QStringLiteral("${contact.city}"), QStringLiteral("1 Quay\r\nLyon\n")},
        {QStringLiteral("${me.name}"), QString()},
        {QStringLiteral("${contact.note}"), QStringLiteral("${contact.name} \U0001F600")},
    };
    const bool rtf = QABMergeRtfFormat::isRtf(document);
    const Expected<QByteArray> merged = QABMergeRtfFormat::merge(document, fields);
    if (merged && rtf && !QABMergeRtfFormat::isRtf(merged.value())) {
        std::fprintf(stderr, "a merged RTF letter is no longer RTF\n");
        std::abort();
    }
    return 0;
}

// Letter templates come from mail attachments and shared folders: any XML part must merge or
// be refused, never crash, and what a merge writes must read again.
#include "Modules/DocumentMerge/QABMergeXmlFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#ifndef MERGE_DIALECT
#error "MERGE_DIALECT names the dialect under test"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray part(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QList<QABMergeField> fields{
        {QStringLiteral("${contact.name}"), QStringLiteral("Ann <&> \"Zoë\"")},
        {QStringLiteral("${contact.city}"), QStringLiteral("1 Quay\r\nLyon\n")},
        {QStringLiteral("${me.name}"), QString()},
        {QStringLiteral("${contact.note}"), QStringLiteral("${contact.name}")},
    };
    const Expected<QByteArray> merged = QABMergeXmlFormat::merge(part, QABMergeXmlFormat::Dialect::MERGE_DIALECT, fields);
    if (!merged)
        return 0;
    const Expected<QByteArray> again = QABMergeXmlFormat::merge(merged.value(), QABMergeXmlFormat::Dialect::MERGE_DIALECT, {});
    if (!again) {
        std::fprintf(stderr, "a merged part does not read again: %s\n", qPrintable(again.error()));
        std::abort();
    }
    return 0;
}

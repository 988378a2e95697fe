// Property lists come from other programs and from the user's disk: any bytes must give a
// value or an error, never a crash.
#include "Platform/PropertyList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Expected<QVariant> value = PropertyList::fromData(bytes);
    if (value.ok())
        (void)PropertyList::toData(value.value(), PropertyList::Format::Binary);
    return 0;
}

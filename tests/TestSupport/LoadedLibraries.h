#pragma once

#include <QString>

#include <link.h>

// Whether a library whose file name starts with `prefix` ("libcurl") is loaded in this process:
// what the program loads only when first needed must not be there before.
inline bool isLibraryLoaded(const char *prefix)
{
    struct Search
    {
        QLatin1String prefix;
        bool found = false;
    } search{QLatin1String(prefix)};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *search = static_cast<Search *>(data);
            if (QString::fromLocal8Bit(info->dlpi_name).section(u'/', -1).startsWith(search->prefix))
                search->found = true;
            return 0;
        },
        &search);
    return search.found;
}

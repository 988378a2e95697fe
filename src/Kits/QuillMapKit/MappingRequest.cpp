/*
 * Stores the values it is given; the zoom stays unset until setZoom is called.
 */
#include "Kits/QuillMapKit/MappingRequest.h"

MappingRequest::MappingRequest(const std::optional<QString> &humanReadableCacheKey, const QUrl &url,
                               MapDataPtr mapData)
    : m_key(humanReadableCacheKey)
    , m_url(url)
    , m_mapData(std::move(mapData))
{
}

#pragma once

#include "Kits/QuillMapKit/MapData.h"

#include <QString>
#include <QUrl>

#include <optional>

// One page an engine asks of a map service: its address, the address it shows and its zoom,
// and the cache key (the request's readable text) under which its cache item is kept.
class MappingRequest
{
public:
    MappingRequest(const std::optional<QString> &humanReadableCacheKey, const QUrl &url, MapDataPtr mapData = {});

    void setZoom(int zoom) { m_zoom = zoom; }

    QUrl requestURL() const { return m_url; }
    MapDataPtr refMapData() const { return m_mapData; }
    std::optional<int> zoom() const { return m_zoom; }
    std::optional<QString> mapCacheHumanReadableKey() const { return m_key; }

private:
    std::optional<QString> m_key;
    QUrl m_url;
    MapDataPtr m_mapData;
    std::optional<int> m_zoom;
};

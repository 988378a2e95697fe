#pragma once

#include "Kits/QuillMapKit/MapData.h"

#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <optional>

class QWidget;

// What a map engine is asked: the address and the zoom level.
struct MapRequestParameter
{
    MapDataPtr mapData;
    int zoom = 0;
};

// The interface of a map engine plug-in. Its host makes one engine and calls it from threads of
// its own, one per request; the engine answers only by notifications, with itself as sender,
// posted on that thread:
//   "mainMapFound"    "mainMapPath" (QString, when the picture is in the cache), "zoom" (int),
//                     "mapData" (MapDataPtr)
//   "mapPluginError"  "mapPluginError" (title), "mapPluginErrorDescription", "zoom", "mapData",
//                     "url" (QUrl); a value the report lacks is left out
//   "UpdateProgressNotification", "allMapsAreCachedNotification"  (engines that fetch every zoom
//                     level in the background) "Value" (int, 1 to 12), nothing
class MapPluginProtocol
{
public:
    virtual ~MapPluginProtocol() = default;

    virtual QString name() const = 0;
    virtual void setName(const QString &name) = 0;
    virtual bool shouldContinue() const = 0;
    virtual void setShouldContinue(bool shouldContinue) = 0;
    virtual bool useCache() const = 0;
    virtual void setUseCache(bool useCache) = 0;
    virtual bool shouldGetAllMaps() const = 0;
    virtual void setShouldGetAllMaps(bool shouldGetAllMaps) = 0;

    // Runs one request on the calling thread.
    virtual void mapImageWithParameter(const MapRequestParameter &parameter) = 0;
    virtual void reportErrorWithDescriptionAndZoomAndMapDataForURL(const QString &title, const QString &description,
                                                                   std::optional<int> zoom, const MapDataPtr &mapData,
                                                                   const QUrl &url) = 0;
    // The engine's own settings view, if it has one.
    virtual QWidget *specificView() = 0;
    virtual int maxZoomValue() const = 0;
    virtual int minZoomValue() const = 0;
    virtual int defaultZoomValue() const = 0;
};

#define MapPluginProtocol_iid "org.cardwell.MapPluginProtocol/1.0"
Q_DECLARE_INTERFACE(MapPluginProtocol, MapPluginProtocol_iid)

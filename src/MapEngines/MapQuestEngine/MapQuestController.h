#pragma once

#include "MapEngines/MapEngine.h"

// The MapQuest engine: one page per request, its picture from the service's image generator.
class MapQuestController : public MapEngine
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID MapPluginProtocol_iid)
    Q_INTERFACES(MapPluginProtocol)

public:
    static inline const QString ServiceAddressKey = QStringLiteral("MapQuestServiceAddress");
    // The generator's whole base as it stands in pages ("https://host/mqmapgend?").
    static inline const QString ImageGeneratorAddressKey = QStringLiteral("MapQuestImageGeneratorAddress");
    // The host of the service's static files, where its warning icon lies.
    static inline const QString StaticAddressKey = QStringLiteral("MapQuestStaticAddress");

    MapQuestController();

    int maxZoomValue() const override { return 10; }
    int minZoomValue() const override { return 1; }
    int defaultZoomValue() const override { return 5; }

protected:
    QString folderPrefix() const override { return QStringLiteral("/maps/MapQuest"); }
    std::optional<QUrl> serviceAddress() const override;
    Query baseQuery(const QVariantMap &address) const override;
    void completeQuery(Query &query, const MapCacheItemPtr &item, int zoom) const override;
    int fileNumber(int zoom) const override { return zoom - 1; }
    void cacheFolderFailed(const QString &) const override {}
    void reportServerError(const MappingRequest &request) override;
    Examination mainMapURLFromHTMLCode(const QString &html, const MappingRequest &request, const Context &context,
                                       QUrl *pictureAddress) override;

private:
    enum PageCode { SeveralMatches = -1, Failed = 0, Good = 1 };
    PageCode errorCodeFromHTML(const QString &html, std::optional<int> zoom, const MapDataPtr &mapData);
    // The generator's address as a text, when its setting holds one that may be fetched.
    std::optional<QString> generatorAddress() const;
};

#pragma once

#include "MapEngines/MapEngine.h"

#include <QMutex>

#include <thread>

// The Maporama engine: a service session per address, valid 120 seconds, and the fetch of
// every zoom level in the background after a main map.
class MaporamaController : public MapEngine
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID MapPluginProtocol_iid)
    Q_INTERFACES(MapPluginProtocol)

public:
    static inline const QString ServiceAddressKey = QStringLiteral("MaporamaServiceAddress");
    static constexpr qint64 SessionLifetimeMs = 120 * 1000;

    MaporamaController();
    // Waits for a background fetch to end.
    ~MaporamaController() override;

    int maxZoomValue() const override { return 12; }
    int minZoomValue() const override { return 1; }
    int defaultZoomValue() const override { return 10; }

    // The size text of the "MapSizeIndex" setting.
    static QString mapSizeText(qint64 mapSizeIndex);

protected:
    QString folderPrefix() const override { return QStringLiteral("/maps/Maporama"); }
    std::optional<QUrl> serviceAddress() const override { return settingAddress(ServiceAddressKey); }
    Query baseQuery(const QVariantMap &address) const override;
    void completeQuery(Query &query, const MapCacheItemPtr &item, int zoom) const override;
    int fileNumber(int zoom) const override { return zoom; }
    void cacheFolderFailed(const QString &folder) const override;
    void reportServerError(const MappingRequest &request) override;
    Examination mainMapURLFromHTMLCode(const QString &html, const MappingRequest &request, const Context &context,
                                       QUrl *pictureAddress) override;
    void pictureAddressFound(const QString &html, const MappingRequest &request, const Context &context) override;
    void changeItem(const std::function<void()> &change) override;

private:
    void getZoomedMap(const MappingRequest &request, const QString &sessionId, const Context &context);

    QMutex m_zoomedCachedImageLock;
    std::atomic_bool m_cacheZoomMapsSingleThread{false};
    QMutex m_threadMutex;
    std::thread m_backgroundFetch;
};

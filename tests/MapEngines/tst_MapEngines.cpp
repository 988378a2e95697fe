// Both map engines loaded as a host loads them, called from worker threads, against a loopback
// server answering recorded pages by path and query and logging every request.
#include "FakeClock.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillMapKit/MapCache.h"
#include "Kits/QuillMapKit/MapPluginProtocol.h"
#include "LogCapture.h"
#include "LoopbackServer.h"
#include "NotificationRecorder.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "TestMain.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPluginLoader>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QUrlQuery>

namespace {


// Null and empty differ here: a null state or country leaves its key out, while an empty string is
// stored as an empty value. The engines' requests carry no state in either case.
QVariantMap address(const QString &street, const QString &city = "Paris", const QString &zip = "75002",
                    const QString &state = {}, const QString &country = "fr")
{
    QVariantMap values{{kABAddressStreetKey, street}, {kABAddressCityKey, city}, {kABAddressZIPKey, zip}};
    if (!state.isNull())
        values.insert(kABAddressStateKey, state);
    if (!country.isNull())
        values.insert(kABAddressCountryCodeKey, country);
    return values;
}

} // namespace

// Each test gets an engine from engine(), drives it with request(), then reads the server's log
// through requests() and the engine's notifications through a recorder. The map cache is not
// emptied between tests, so tests that depend on a first fetch use a street of their own.
class tst_MapEngines : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void namesAndZooms();
    void maporamaSessionWithinItsLifetime();
    void maporamaMapSizes();
    void maporamaCachedMapAndCacheOff();
    void maporamaNoMapRetry();
    void maporamaBackgroundFetch();
    void maporamaBackgroundFetchStoppedMidway();
    void maporamaSecondBackgroundFetchRefused();
    void maporamaSessionBeyondLatin1();
    void mapquestRequestAndFiles();
    void mapquestWarningPages();
    void mapquestSeveralMatches();
    void valuesAreEscaped_data();
    void valuesAreEscaped();
    void streetStaysUnderTheCacheRoot();
    void withoutOrOutsideHttpsNothingIsFetched();

private:
    MapPluginProtocol *engine(const QString &file);
    void request(MapPluginProtocol *engine, const QVariantMap &address, int zoom);
    void write(const QString &file, const QByteArray &contents);
    QStringList requests() const;
    QString cacheRoot() const { return Paths::mapCacheFolder(); }

    // Declared before m_server, so it is destroyed after it: the folder outlives the server that
    // reads pages from it and writes its log there.
    QTemporaryDir m_root;
    LoopbackServer m_server;
    // Base address of the loopback server, known once it has started. init() derives the engines'
    // service settings from it.
    QString m_service;
    // One loader for each engine file, filled on first use by engine() and kept for the whole run.
    // Only the instances are replaced between tests.
    QHash<QString, QPluginLoader *> m_loaders;
};

// Runs once before all tests: writes the pictures, pages and routes the server answers with, and
// starts it.
void tst_MapEngines::initTestCase()
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    // The file names follow the request paths and have no picture suffix, so the format must be
    // given; QImage::save() could not derive it from the name.
    QVERIFY(picture.save(m_root.filePath("image.asp"), "PNG"));
    QVERIFY(picture.save(m_root.filePath("mqmapgend"), "PNG"));
    // Both folders must exist before write() is called for them, as QFile does not create missing
    // folders.
    QVERIFY(QDir(m_root.path()).mkpath("share"));
    QVERIFY(QDir(m_root.path()).mkpath("maps"));
    // Each pair maps a piece of the query to a page. The first needs the session directly before
    // the country, so only a request that carries the session gets the page without a map; the
    // same address without it gets the normal page.
    const QJsonArray routes{QJsonArray{"SESSIONID=S1&COUNTRYCODE=fr&_XgoGCAddress=No%20map", "share/nomap.html"},
                            QJsonArray{"_XgoGCAddress=Latin", "share/latin.html"},
                            QJsonArray{"city=Nowhere", "maps/message.html"},
                            QJsonArray{"city=Several", "maps/several.html"},
                            QJsonArray{"city=Loop", "maps/loop.html"},
                            QJsonArray{"city=Warn", "maps/warn.html"}};
    write("routes.json", QJsonDocument(routes).toJson());
    write("share/nomap.html", "<html><img src=\"images/nomap.jpg\"></html>");
    // The escape takes exactly four hex digits, so the session is U+0100 followed by the digit 1.
    // U+0100 is the first character beyond Latin-1.
    write("share/latin.html", QString::fromUtf8("<meta charset=\"utf-8\"><a href=\"map.asp?SESSIONID=\u01001&amp;x\">"
                                                "<a href=\"Map.asp?SESSIONID=\u01001&amp;\"><img src=\"image.asp?a=1\" >")
                                  .toUtf8());
    QString error;
    QVERIFY2(m_server.start({"http", "--root", m_root.path(), "--routes", m_root.filePath("routes.json"), "--log",
                             m_root.filePath("requests.log")},
                            &error),
             qPrintable(error));
    // The address is read after the start, and the pages below that embed it are written only
    // then.
    m_service = "http://" + m_server.address();
    // The links and the picture address use &amp;, as HTML requires. The engine has to turn it
    // back into & before asking: the log then shows a=1&b=2.
    write("share/Map.asp", "<html><a href=\"map.asp?SESSIONID=S1&amp;ZoomSet=3\">z</a>"
                           "<a href=\"Map.asp?SESSIONID=S1&amp;Other=1\">all</a>"
                           "<img src=\"image.asp?a=1&amp;b=2\" alt=\"map\"></html>");
    write("maps/map.adp", ("<html><img src=\"" + m_service + "/mqmapgend?id=7\" alt=\"\"></html>").toUtf8());
    // A picture under the static address marks a page as a warning; the three kinds of warning
    // page below all begin with it.
    const QByteArray warning = ("<img src=\"" + m_service + "/static/mq/icon_warning_big.gif\">").toUtf8();
    write("maps/message.html", warning + "<td class=message>Address not found</td>");
    // The link asks for Lyon, which no route names, so following it leads to the ordinary map page
    // and its picture.
    write("maps/several.html", warning + "<td class=message>Several</td> 3 matches returned "
                                         "<a href=/maps/map.adp?city=Lyon&zoom=5>Lyon</a>");
    // The link asks for city=Loop2, which still matches the route for city=Loop. Following it
    // therefore brings this same page again.
    write("maps/loop.html", warning + "<td class=message>Again</td> 2 matches returned "
                                      "<a href=/maps/map.adp?city=Loop2&zoom=5>again</a>");
    write("maps/warn.html", warning + "<p>no message here</p>");
}

// Runs before each test and undoes what the one before may have changed: defaults, request log and
// engine settings such as the name or the use of the cache.
void tst_MapEngines::init()
{
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    defaults->setObjectForKey(m_service, "MaporamaServiceAddress");
    defaults->setObjectForKey(m_service, "MapQuestServiceAddress");
    defaults->setObjectForKey(m_service + "/mqmapgend?", "MapQuestImageGeneratorAddress");
    defaults->setObjectForKey(m_service + "/static", "MapQuestStaticAddress");
    // Differs from the "fr" that address() supplies, so a request shows whether its country came
    // from the address or from this default.
    defaults->setObjectForKey("us", "DefaultAddressCountryCode");
    defaults->removeObjectForKey("MapSizeIndex");
    // With the log gone, the positions used with requests() count from the start of the current
    // test.
    QFile::remove(m_root.filePath("requests.log"));
    // A fresh engine for every test: the one before is destroyed, which waits for its
    // background fetch.
    for (QPluginLoader *loader : std::as_const(m_loaders))
        delete loader->instance();
}

// Returns the engine in the given file, or null when it can't be loaded. QPluginLoader::instance()
// creates a new object if the earlier one was deleted, which is how a test gets a fresh engine
// after init(). Don't keep the pointer beyond one test.
MapPluginProtocol *tst_MapEngines::engine(const QString &file)
{
    // operator[] inserts a null pointer for a new file, and the reference lets the line below
    // store the loader in the hash itself. The loader's parent is the test object, which owns it.
    QPluginLoader *&loader = m_loaders[file];
    if (!loader)
        loader = new QPluginLoader(QStringLiteral(CW_MAP_ENGINES_FOLDER "/") + file, this);
    QObject *instance = loader->instance();
    if (!instance)
        qWarning() << loader->errorString();
    return qobject_cast<MapPluginProtocol *>(instance);
}

// Makes the call on a thread of its own and waits for it to end, so the main map's requests and
// notifications can be checked on return. A background fetch started by the call may still be
// running then.
void tst_MapEngines::request(MapPluginProtocol *engine, const QVariantMap &values, int zoom)
{
    QThread *thread = QThread::create([engine, values, zoom] {
        engine->mapImageWithParameter({std::make_shared<MapData>(values), zoom});
    });
    thread->start();
    thread->wait();
    delete thread;
}

// Replaces the file's contents. A failed open marks the test as failed but returns only from this
// helper, so the caller carries on.
void tst_MapEngines::write(const QString &file, const QByteArray &contents)
{
    QFile out(m_root.filePath(file));
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(contents);
}

// One entry for each logged request, oldest first. A log that does not exist yet gives an empty
// list. Callers mostly read it with value(), which yields an empty string beyond the end instead
// of asserting.
QStringList tst_MapEngines::requests() const
{
    QFile log(m_root.filePath("requests.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

void tst_MapEngines::namesAndZooms()
{
    MapPluginProtocol *maporama = engine("MaporamaEngine.so");
    MapPluginProtocol *mapquest = engine("MapQuestEngine.so");
    QVERIFY(maporama && mapquest);
    QCOMPARE(maporama->name(), QString("Maporama Plug-In"));
    QCOMPARE(mapquest->name(), QString("MapQuest Plug-In"));
    QCOMPARE(QList<int>({maporama->minZoomValue(), maporama->maxZoomValue(), maporama->defaultZoomValue()}),
             QList<int>({1, 12, 10}));
    QCOMPARE(QList<int>({mapquest->minZoomValue(), mapquest->maxZoomValue(), mapquest->defaultZoomValue()}),
             QList<int>({1, 10, 5}));
    // The settings of a fresh engine: cache on, allowed to continue, no fetch of all zooms. The
    // later tests start from these and change only what they need.
    QVERIFY(!maporama->specificView());
    QVERIFY(maporama->useCache() && maporama->shouldContinue() && !maporama->shouldGetAllMaps());
    maporama->setName("Mine");
    QCOMPARE(maporama->name(), QString("Mine"));
}

void tst_MapEngines::maporamaSessionWithinItsLifetime()
{
    // Time moves only through advance(), so the age of a session is exact and does not depend on
    // how fast the test runs.
    FakeClock clock(QDateTime(QDate(2026, 5, 1), QTime(10, 0), QTimeZone::utc()));
    MapPluginProtocol *maporama = engine("MaporamaEngine.so");
    NotificationRecorder recorder(dynamic_cast<QObject *>(maporama));

    // The first request carries no session; its page gives one.
    request(maporama, address("1 rue de la Paix", "Paris", "75002", ""), 10);
    // The empty state is left out. Neither the zoom set nor the size is sent, though zoom 10 was
    // asked for: they go with a later request, once a session is known.
    QCOMPARE(requests().value(0), QString("/share/Map.asp?COUNTRYCODE=fr&_XgoGCAddress=1%20rue%20de%20la%20Paix"
                                          "&Zip=75002&_XgoGCTownName=Paris"));
    QCOMPARE(requests().value(1), QString("/image.asp?a=1&b=2"));
    QCOMPARE(recorder.named("mainMapFound").size(), 1);
    const QVariantMap found = recorder.named("mainMapFound").first().userInfo;
    // The cache path is built from engine, country, zip, city and street, and the file name from
    // the zoom.
    const QString folder = cacheRoot() + "/maps/Maporama/fr/75002/Paris/1 rue de la Paix";
    QCOMPARE(found.value("mainMapPath").toString(), folder + "/map10.tiff");
    QCOMPARE(found.value("zoom").toInt(), 10);
    QVERIFY(found.value("mapData").value<MapDataPtr>());
    // The server sent a PNG, so the engine converts the picture before storing it.
    QCOMPARE(QImageReader(folder + "/map10.tiff").format(), QByteArray("tiff"));
    // The cache item's name is the request address before escaping and without zoom or session, so
    // all zooms of one address share the item and its session.
    const MapCacheItemPtr item = MapCache::sharedInstance()->itemForName(
        m_service + "/share/Map.asp?COUNTRYCODE=fr&_XgoGCAddress=1 rue de la Paix&Zip=75002&_XgoGCTownName=Paris");
    QVERIFY(item);
    // Stored with its trailing &, ready to be put in front of the other parameters.
    QCOMPARE(item->value("sessionID").toString(), QString("SESSIONID=S1&"));
    QCOMPARE(item->value("zoomImagesPath").toString(), folder);

    // Within 120 seconds: the session first, then the zoom set and the size.
    clock.advance(119 * 1000);
    request(maporama, address("1 rue de la Paix", "Paris", "75002", ""), 12);
    // The zoom set runs against the zoom: 13 - 12 = 1, and zoom 10 gives 3. The file keeps the
    // zoom's own number, hence map12 below. %2C is the escaped comma between width and height.
    QCOMPARE(requests().value(2), QString("/share/Map.asp?SESSIONID=S1&COUNTRYCODE=fr&_XgoGCAddress=1%20rue%20de%20la%20Paix"
                                          "&Zip=75002&_XgoGCTownName=Paris&ZoomSet=1&NewMapSize=145%2C145"));
    QVERIFY(QFile::exists(folder + "/map12.tiff"));

    // A session exactly 120 seconds old is not used.
    clock.advance(120 * 1000);
    request(maporama, address("1 rue de la Paix", "Paris", "75002", ""), 3);
    // Each fetch logs two lines, the page and then the picture, so the third request's page is at
    // position 4 and the fourth's at 6.
    QVERIFY(!requests().value(4).contains("SESSIONID"));

    // An address without a country code asks the default one; a state is sent when there is one.
    request(maporama, address("2 Elm Street", "Springfield", "12345", "IL", QString()), 5);
    QCOMPARE(requests().value(6), QString("/share/Map.asp?COUNTRYCODE=us&_XgoGCAddress=2%20Elm%20Street&Zip=12345"
                                          "&State=IL&_XgoGCTownName=Springfield"));
    QCOMPARE(recorder.named("mapPluginError").size(), 0);
}

void tst_MapEngines::maporamaMapSizes()
{
    FakeClock clock(QDateTime(QDate(2026, 5, 2), QTime(10, 0), QTimeZone::utc()));
    MapPluginProtocol *maporama = engine("MaporamaEngine.so");
    // The loop asks for the same address and zoom every time. With the cache on, the answer would
    // come from the disk and no request would show the size.
    maporama->setUseCache(false);
    // An unset index acts like 0. Indexes outside 0 to 5, here 6 and -1, give the same size as
    // index 2.
    const QList<std::pair<QVariant, QString>> table{{QVariant(), "145%2C145"}, {0, "145%2C145"}, {1, "180%2C220"},
                                                    {2, "370%2C263"},          {3, "586%2C380"}, {4, "740%2C526"},
                                                    {5, "890%2C684"},          {6, "370%2C263"}, {-1, "370%2C263"}};
    request(maporama, address("3 Size Road"), 10); // a session for the rest
    for (const auto &[index, size] : table) {
        // The index is changed while the engine lives, so it must be read anew for each request
        // and not once at creation.
        UserDefaults::standardUserDefaults()->setObjectForKey(index, "MapSizeIndex");
        QFile::remove(m_root.filePath("requests.log"));
        request(maporama, address("3 Size Road"), 10);
        // Zoom 10 gives zoom set 13 - 10 = 3 in every row; only the size varies.
        QVERIFY2(requests().value(0).endsWith("&ZoomSet=3&NewMapSize=" + size), qPrintable(requests().value(0)));
    }
}

void tst_MapEngines::maporamaCachedMapAndCacheOff()
{
    MapPluginProtocol *maporama = engine("MaporamaEngine.so");
    NotificationRecorder recorder(dynamic_cast<QObject *>(maporama));
    request(maporama, address("4 Cache Lane"), 7);
    // Two requests for a map that is not cached: its page, then its picture.
    QCOMPARE(requests().size(), 2);

    // The same address and zoom again: from the disk, without a request.
    request(maporama, address("4 Cache Lane"), 7);
    QCOMPARE(requests().size(), 2);
    QCOMPARE(recorder.named("mainMapFound").size(), 2);
    QCOMPARE(recorder.named("mainMapFound").at(1).userInfo.value("mainMapPath"),
             recorder.named("mainMapFound").at(0).userInfo.value("mainMapPath"));

    // Without the cache: fetched again, and nothing is said of a file.
    maporama->setUseCache(false);
    request(maporama, address("4 Cache Lane"), 7);
    QCOMPARE(requests().size(), 4);
    const QVariantMap info = recorder.named("mainMapFound").at(2).userInfo;
    // A QVariantMap keeps its keys sorted, so the list can be compared directly. The path is
    // missing because no file stands behind this map.
    QCOMPARE(QStringList(info.keys()), QStringList({"mapData", "zoom"}));
}

void tst_MapEngines::maporamaNoMapRetry()
{
    MapPluginProtocol *maporama = engine("MaporamaEngine.so");
    NotificationRecorder recorder(dynamic_cast<QObject *>(maporama));
    LogCapture log;
    request(maporama, address("No map"), 10); // gives a session
    request(maporama, address("No map"), 11); // with it: no map
    const QStringList asked = requests();
    // Page and picture of the first request, then three for the second: the page with the session,
    // the page without it, and the picture.
    QCOMPARE(asked.size(), 5);
    QVERIFY(asked.at(2).startsWith("/share/Map.asp?SESSIONID=S1&COUNTRYCODE=fr"));
    // Asked again without the session, and the picture is not delivered.
    QCOMPARE(asked.at(3), QString("/share/Map.asp?COUNTRYCODE=fr&_XgoGCAddress=No%20map&Zip=75002&_XgoGCTownName=Paris"
                                  "&ZoomSet=2&NewMapSize=145%2C145"));
    QCOMPARE(asked.at(4), QString("/image.asp?a=1&b=2"));
    // The one delivery belongs to the first request. The failed second one is only logged and
    // raises no error notification.
    QCOMPARE(recorder.named("mainMapFound").size(), 1);
    QVERIFY(log.contains("*** ERROR NO MAP !!! ***"));
    QCOMPARE(recorder.named("mapPluginError").size(), 0);
}

void tst_MapEngines::maporamaBackgroundFetch()
{
    MapPluginProtocol *maporama = engine("MaporamaEngine.so");
    maporama->setShouldGetAllMaps(true);
    NotificationRecorder recorder(dynamic_cast<QObject *>(maporama));
    QSemaphore done;
    // Set before the request, so no notification is missed. It runs on the engine's thread, since
    // the test's own thread is blocked while it waits, and done carries the signal across.
    recorder.hook = [&](const Notification &n) {
        if (n.name == "allMapsAreCachedNotification")
            done.release();
    };
    request(maporama, address("5 All Zooms Way"), 10);
    // The wait has a limit of 60 seconds, so a fetch that never ends fails the test instead of
    // hanging it.
    QVERIFY(done.tryAcquire(1, 60000));
    const QString folder = cacheRoot() + "/maps/Maporama/fr/75002/Paris/5 All Zooms Way";
    for (int file = 1; file <= 12; ++file)
        QVERIFY2(QFile::exists(QStringLiteral("%1/map%2.tiff").arg(folder).arg(file)), qPrintable(QString::number(file)));
    QList<int> values;
    for (const Notification &n : recorder.named("UpdateProgressNotification"))
        values.append(n.userInfo.value("Value").toInt());
    // Progress is reported once for each of the 12 zooms and in rising order.
    QCOMPARE(values, QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // These requests hold only the session and the zoom set, without an address, so the fetch
    // can't work unless the main map's page gave a session.
    QVERIFY(requests().contains("/share/Map.asp?SESSIONID=S1&ZoomSet=1"));
    QVERIFY(requests().contains("/share/Map.asp?SESSIONID=S1&ZoomSet=12"));
}

void tst_MapEngines::maporamaBackgroundFetchStoppedMidway()
{
    MapPluginProtocol *maporama = engine("MaporamaEngine.so");
    maporama->setShouldGetAllMaps(true);
    NotificationRecorder recorder(dynamic_cast<QObject *>(maporama));
    QSemaphore done;
    recorder.hook = [&](const Notification &n) {
        // Stops the fetch from inside its own third progress report, so the point of stopping does
        // not depend on timing.
        if (n.name == "UpdateProgressNotification" && n.userInfo.value("Value").toInt() == 3)
            maporama->setShouldContinue(false);
        if (n.name == "allMapsAreCachedNotification")
            done.release();
    };
    request(maporama, address("6 Stop Street"), 10);
    QVERIFY(done.tryAcquire(1, 60000));
    // Stopping ends the requests but not the steps: all 12 are still reported and the closing
    // notification follows, so a progress display can reach its end.
    QCOMPARE(recorder.named("UpdateProgressNotification").size(), 12);
    // Only background requests have the zoom set right after the session; a main map request has
    // the country there. Three remain, one for each step up to the stop.
    QCOMPARE(requests().filter("&ZoomSet=").filter(QRegularExpression("^/share/Map.asp\\?SESSIONID=S1&ZoomSet")).size(), 3);
}

void tst_MapEngines::maporamaSecondBackgroundFetchRefused()
{
    MapPluginProtocol *maporama = engine("MaporamaEngine.so");
    maporama->setShouldGetAllMaps(true);
    NotificationRecorder recorder(dynamic_cast<QObject *>(maporama));
    // firstStep tells the test that the fetch has begun, goOn holds the fetch until the test lets
    // it continue, and done marks its end.
    QSemaphore firstStep, goOn, done;
    recorder.hook = [&](const Notification &n) {
        if (n.name == "UpdateProgressNotification" && n.userInfo.value("Value").toInt() == 1) {
            firstStep.release();
            // Blocks the fetch inside its notification. request() returns all the same, which
            // requires the fetch to run on another thread than the call that started it.
            goOn.acquire();
        }
        if (n.name == "allMapsAreCachedNotification")
            done.release();
    };
    request(maporama, address("7 First Avenue"), 10);
    QVERIFY(firstStep.tryAcquire(1, 60000));
    // While that fetch waits, another main map for another address starts none.
    request(maporama, address("8 Second Avenue"), 10);
    // Must come before the wait for done, as the fetch can't finish while it is held in the hook.
    goOn.release();
    QVERIFY(done.tryAcquire(1, 60000));
    // The closing $ keeps zoom sets 10, 11 and 12 out of the count. A second fetch would have
    // asked for zoom set 1 once more.
    QCOMPARE(requests().filter(QRegularExpression("^/share/Map.asp\\?SESSIONID=S1&ZoomSet=1$")).size(), 1);
    QCOMPARE(recorder.named("allMapsAreCachedNotification").size(), 1);
    // The fetch kept writing into its own request's folder.
    QVERIFY(QFile::exists(cacheRoot() + "/maps/Maporama/fr/75002/Paris/7 First Avenue/map1.tiff"));
    // The second address has only its main map, for zoom 10, so a map1 file here would mean that
    // the running fetch had switched folders.
    QVERIFY(!QFile::exists(cacheRoot() + "/maps/Maporama/fr/75002/Paris/8 Second Avenue/map1.tiff"));
}

// A session that can't be written in Latin-1 leaves the background fetch without a usable address.
// It must still announce its end, or the wait below would time out.
void tst_MapEngines::maporamaSessionBeyondLatin1()
{
    MapPluginProtocol *maporama = engine("MaporamaEngine.so");
    maporama->setShouldGetAllMaps(true);
    NotificationRecorder recorder(dynamic_cast<QObject *>(maporama));
    QSemaphore done;
    recorder.hook = [&](const Notification &n) {
        if (n.name == "allMapsAreCachedNotification")
            done.release();
    };
    LogCapture log;
    request(maporama, address("Latin"), 10);
    QVERIFY(done.tryAcquire(1, 60000));
    // Never sent with a "?" in its place: no address, no step.
    QCOMPARE(requests().filter("ZoomSet").size(), 0);
    // Differs from a fetch stopped midway, which goes on reporting its remaining steps.
    QCOMPARE(recorder.named("UpdateProgressNotification").size(), 0);
    QVERIFY(log.contains("an NSURL can't be created from string"));
}

// This engine sends the zoom unchanged but numbers its files from 0: zoom 1 is stored as map0 and
// zoom 10 as map9. The country falls back to the default here too when the address has none.
void tst_MapEngines::mapquestRequestAndFiles()
{
    MapPluginProtocol *mapquest = engine("MapQuestEngine.so");
    NotificationRecorder recorder(dynamic_cast<QObject *>(mapquest));
    request(mapquest, address("9 Quest Street", "Paris", "75003", ""), 1);
    QCOMPARE(requests().value(0),
             QString("/maps/map.adp?city=Paris&address=9%20Quest%20Street&zip=75003&country=fr&zoom=1"));
    QCOMPARE(requests().value(1), QString("/mqmapgend?id=7"));
    QCOMPARE(recorder.named("mainMapFound").value(0).userInfo.value("mainMapPath").toString(),
             cacheRoot() + "/maps/MapQuest/fr/75003/Paris/9 Quest Street/map0.tiff");
    request(mapquest, address("9 Quest Street", "Springfield", "12345", "IL", QString()), 10);
    QCOMPARE(requests().value(2),
             QString("/maps/map.adp?city=Springfield&state=IL&address=9%20Quest%20Street&zip=12345&country=us&zoom=10"));
    QVERIFY(recorder.named("mainMapFound").value(1).userInfo.value("mainMapPath").toString().endsWith("/map9.tiff"));
}

void tst_MapEngines::mapquestWarningPages()
{
    MapPluginProtocol *mapquest = engine("MapQuestEngine.so");
    NotificationRecorder recorder(dynamic_cast<QObject *>(mapquest));
    // The message is reported, then the missing generator address.
    request(mapquest, address("1 Way", "Nowhere"), 5);
    QList<Notification> errors = recorder.named("mapPluginError");
    // One request gives two errors, because the engine goes on to look for the picture's address
    // after reporting the message.
    QCOMPARE(errors.size(), 2);
    QCOMPARE(errors.at(0).userInfo.value("mapPluginError").toString(), QString("Address not found"));
    // Unlike the general error further down, this one comes without the map data.
    QCOMPARE(QStringList(errors.at(0).userInfo.keys()), QStringList({"mapPluginError", "mapPluginErrorDescription", "zoom"}));
    QCOMPARE(errors.at(1).userInfo.value("mapPluginError").toString(), QString("MapQuest server error"));
    QVERIFY(errors.at(1).userInfo.contains("url"));

    // The warning without a message cell.
    request(mapquest, address("1 Way", "Warn"), 5);
    errors = recorder.named("mapPluginError");
    // Two more from the second request, so its first error is at position 2.
    QCOMPARE(errors.size(), 4);
    QCOMPARE(errors.at(2).userInfo.value("mapPluginError").toString(), QString("Getting map error"));
    QCOMPARE(QStringList(errors.at(2).userInfo.keys()),
             QStringList({"mapData", "mapPluginError", "mapPluginErrorDescription", "zoom"}));
    QCOMPARE(recorder.named("mainMapFound").size(), 0);
}

void tst_MapEngines::mapquestSeveralMatches()
{
    MapPluginProtocol *mapquest = engine("MapQuestEngine.so");
    NotificationRecorder recorder(dynamic_cast<QObject *>(mapquest));
    LogCapture log;
    // The answer lists matches instead of a map, and the engine follows the first link by itself.
    request(mapquest, address("1 Way", "Several"), 5);
    // The first match's page and picture are fetched, and not delivered.
    QCOMPARE(requests().mid(1), QStringList({"/maps/map.adp?city=Lyon&zoom=5", "/mqmapgend?id=7"}));
    QCOMPARE(recorder.named("mainMapFound").size(), 0);
    QVERIFY(log.contains("applying solution to HTML_ERROR_SEVERAL_MATCHES"));

    // A match that lists matches again is not followed further.
    QFile::remove(m_root.filePath("requests.log"));
    request(mapquest, address("1 Way", "Loop"), 5);
    // The page and the one link followed from it. Neither gives a picture address, so no picture
    // is asked for.
    QCOMPARE(requests().size(), 2);
    QCOMPARE(recorder.named("mainMapFound").size(), 0);
}

// The sent column is the escaped form of the street alone. The city row puts the & in the other
// value, where it would otherwise start a parameter of its own. A + must become %2B, as many
// servers read a bare + as a space, and accents go out as the bytes of their UTF-8 form.
void tst_MapEngines::valuesAreEscaped_data()
{
    QTest::addColumn<QString>("street");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("sent");
    QTest::newRow("ampersand") << "Smith & Sons" << "Paris" << "Smith%20%26%20Sons";
    QTest::newRow("parameter in a city") << "1 Main" << "Paris&COUNTRYCODE=xx" << "1%20Main";
    QTest::newRow("delimiters") << "a=b#c?d+e%f" << "Paris" << "a%3Db%23c%3Fd%2Be%25f";
    QTest::newRow("accents") << QString::fromUtf8("Zürichstraße") << "Paris" << "Z%C3%BCrichstra%C3%9Fe";
    QTest::newRow("ordinary") << "12, rue d'Alsace-Lorraine" << "Paris" << "12,%20rue%20d'Alsace-Lorraine";
}

void tst_MapEngines::valuesAreEscaped()
{
    QFETCH(QString, street);
    QFETCH(QString, city);
    QFETCH(QString, sent);
    MapPluginProtocol *maporama = engine("MaporamaEngine.so");
    // Keeps a picture left on the disk by an earlier run from answering instead of the server.
    maporama->setUseCache(false);
    request(maporama, address(street, city), 10);
    const QString asked = requests().value(0);
    // The & on both sides makes sure the whole value is matched and not just its beginning.
    QVERIFY2(asked.contains("&_XgoGCAddress=" + sent + "&"), qPrintable(asked));
    // The log holds only path and query, so a made-up scheme and host are added to get a full
    // address to parse.
    const QUrlQuery query(QUrl("http://h" + asked));
    // Country, street, zip and town. An unescaped & inside a value would add a fifth item.
    QCOMPARE(query.queryItems().size(), 4);
    QCOMPARE(query.queryItemValue("COUNTRYCODE"), QString("fr"));
    // FullyDecoded is needed because the default decoding leaves some escapes, such as %26, as
    // they are.
    QCOMPARE(query.queryItemValue("_XgoGCAddress", QUrl::FullyDecoded), street);
    QCOMPARE(query.queryItemValue("_XgoGCTownName", QUrl::FullyDecoded), city);
}

// Slashes and a leading dot are escaped, so the whole street becomes a single folder name. Taken
// literally, four steps up from the Paris folder would lead to the maps folder and put the picture
// in maps/x, outside the engine's own tree.
void tst_MapEngines::streetStaysUnderTheCacheRoot()
{
    MapPluginProtocol *maporama = engine("MaporamaEngine.so");
    NotificationRecorder recorder(dynamic_cast<QObject *>(maporama));
    request(maporama, address("../../../../x"), 10);
    const QString path = recorder.named("mainMapFound").value(0).userInfo.value("mainMapPath").toString();
    QCOMPARE(path, cacheRoot() + "/maps/Maporama/fr/75002/Paris/%2E.%2F..%2F..%2F..%2Fx/map10.tiff");
    QVERIFY(QFile::exists(path));
}

// Covers two ways to have no usable service: no address set at all, and a plain http address. The
// other tests also use http, but on the loopback server, which the engines accept.
void tst_MapEngines::withoutOrOutsideHttpsNothingIsFetched()
{
    MapPluginProtocol *maporama = engine("MaporamaEngine.so");
    MapPluginProtocol *mapquest = engine("MapQuestEngine.so");
    // A recorder for each engine, so that the one error expected from each can be told apart.
    NotificationRecorder maporamaRecorder(dynamic_cast<QObject *>(maporama));
    NotificationRecorder mapquestRecorder(dynamic_cast<QObject *>(mapquest));
    LogCapture log;
    UserDefaults::standardUserDefaults()->removeObjectForKey("MaporamaServiceAddress");
    UserDefaults::standardUserDefaults()->setObjectForKey("http://maps.example", "MapQuestServiceAddress");
    request(maporama, address("10 Unset Road"), 10);
    request(mapquest, address("10 Unset Road"), 5);
    QVERIFY(requests().isEmpty());
    QCOMPARE(maporamaRecorder.names(), QStringList({"mapPluginError"}));
    QCOMPARE(maporamaRecorder.named("mapPluginError").first().userInfo.value("mapPluginError").toString(),
             QString("Error on Maporama server."));
    QCOMPARE(mapquestRecorder.names(), QStringList({"mapPluginError"}));
    QVERIFY(log.contains("\"MapQuestServiceAddress\" is not an https address"));
    QVERIFY(!log.contains("HttpClient"));
}

CW_TEST_MAIN(tst_MapEngines)
#include "tst_MapEngines.moc"

// The map kit as the engines use it (cache items, request folders, addresses) and the page
// fetch over https.
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillMapKit/MapCache.h"
#include "Kits/QuillMapKit/MapData.h"
#include "Kits/QuillMapKit/MappingRequest.h"
#include "Kits/QuillWebKit/QWKHTMLString.h"
#include "LogCapture.h"
#include "LoopbackServer.h"
#include "Platform/PropertyList.h"
#include "TestMain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

// Tests that touch the disk make their own temporary folder, so no cache or page passes from one
// to another.
class tst_MapKit : public QObject
{
    Q_OBJECT

private slots:
    void cacheItemsByNameAndRequest();
    void cacheWrittenAndReadBack();
    void damagedCacheSetAside();
    void requestFoldersStayUnderTheRoot_data();
    void requestFoldersStayUnderTheRoot();
    void formattedAddress();
    void fetchableAddresses_data();
    void fetchableAddresses();
    void pageDecoding_data();
    void pageDecoding();
    void pagesFromServers();
};

void tst_MapKit::cacheItemsByNameAndRequest()
{
    QTemporaryDir root;
    MapCache cache(root.path());
    // An unknown name gives a null item, and asking does not create one.
    QVERIFY(!cache.itemForName("key"));
    const MapCacheItemPtr item = std::make_shared<MapCacheItem>();
    cache.setItemForName(item, "key");
    QCOMPARE(cache.itemForName("key"), item);
    // The request is matched by its name; its URL plays no part, as nothing was stored under it.
    // Without a name, below, there is nothing to match.
    QCOMPARE(cache.itemForMappingRequest(MappingRequest(QString("key"), QUrl("https://a.example/"))), item);
    QVERIFY(!cache.itemForMappingRequest(MappingRequest(std::nullopt, QUrl("https://a.example/"))));

    // Changed from several threads at once, one dictionary stays whole.
    QList<QThread *> threads;
    // Four threads write 200 keys each, from k0-0 to k3-199, with no key in common. A lost update
    // would leave fewer than the 800 entries expected at the end.
    for (int t = 0; t < 4; ++t) {
        threads.append(QThread::create([&cache, t] {
            // The item is looked up on each pass, so the cache's own lookup is exercised
            // concurrently along with the item's setter.
            for (int i = 0; i < 200; ++i)
                cache.itemForName("key")->setValue(QStringLiteral("k%1-%2").arg(t).arg(i), i);
        }));
        threads.last()->start();
    }
    // A QThread must have finished before it is deleted, and the threads use the cache by
    // reference, so all are joined before the count is read.
    for (QThread *thread : threads) {
        thread->wait();
        delete thread;
    }
    QCOMPARE(item->dictionary().size(), 800);
}

void tst_MapKit::cacheWrittenAndReadBack()
{
    QTemporaryDir root;
    // Whole seconds in UTC, so the comparison after the round trip does not hang on fractions or
    // on the local time zone.
    const QDateTime date(QDate(2026, 3, 4), QTime(5, 6, 7), QTimeZone::utc());
    {
        // The test does not create this subfolder; the cache has to do so for synchronize() to
        // succeed. The inner scope destroys the first cache, so the second can know the item only
        // from the file.
        MapCache cache(root.path() + "/MapCache");
        // Name and value both contain an ampersand, which must come back just as it went in.
        cache.setItemForName(std::make_shared<MapCacheItem>(QVariantMap{{"sessionID", "SESSIONID=a&"},
                                                                        {"sessionIDDate", date}}),
                             "https://maps.example/share/Map.asp?COUNTRYCODE=fr&");
        QVERIFY(cache.synchronize());
    }
    MapCache again(root.path() + "/MapCache");
    const MapCacheItemPtr item = again.itemForName("https://maps.example/share/Map.asp?COUNTRYCODE=fr&");
    QVERIFY(item);
    QCOMPARE(item->value("sessionID").toString(), QString("SESSIONID=a&"));
    QCOMPARE(item->value("sessionIDDate").toDateTime(), date);
}

void tst_MapKit::damagedCacheSetAside()
{
    QTemporaryDir root;
    QFile file(root.filePath(MapCache::FileName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a property list");
    file.close();
    QVERIFY(PropertyList::writeFile(root.filePath("other.plist"), QVariantMap{{"x", 1}}));

    // In place before the cache is built, since the constructor is what reads the file and logs.
    LogCapture log;
    MapCache cache(root.path());
    // The damaged file is renamed, not deleted: its old name is free for a new cache, and the
    // content is still there under the .unreadable- name.
    QVERIFY(!QFile::exists(root.filePath(MapCache::FileName)));
    QCOMPARE(QDir(root.path()).entryList({MapCache::FileName + ".unreadable-*"}).size(), 1);
    QVERIFY(log.contains("MapCache:"));

    // Entries that are not dictionaries are left out, the rest kept.
    QVERIFY(PropertyList::writeFile(root.filePath(MapCache::FileName),
                                    QVariantMap{{"good", QVariantMap{{"zoomImagesPath", "/x"}}}, {"bad", 3}}));
    // One wrong entry costs only itself here, unlike a file that cannot be parsed, which is set
    // aside whole.
    MapCache reread(root.path());
    QVERIFY(reread.itemForName("good"));
    QVERIFY(!reread.itemForName("bad"));
    QVERIFY(log.contains("\"bad\" is not a dictionary"));
}

void tst_MapKit::requestFoldersStayUnderTheRoot_data()
{
    QTest::addColumn<QString>("street");
    QTest::addColumn<QString>("lastFolder");
    QTest::newRow("plain") << "1 rue de la Paix" << "1 rue de la Paix";
    // Slashes become %2F, so the text stays one folder name. The first dot becomes %2E; the later
    // ".." may stay, as it no longer stands alone between slashes.
    QTest::newRow("parent") << "../../x" << "%2E.%2F..%2Fx";
    QTest::newRow("dot") << "." << "%2E";
    QTest::newRow("dot-dot") << ".." << "%2E.";
    // The percent sign is itself encoded, so a typed "%2F" becomes "%252F" and cannot coincide
    // with the folder of a street holding a real slash.
    QTest::newRow("percent and control") << "a%2F\tb" << "a%252F%09b";
    // An empty last part leaves the path ending in a slash.
    QTest::newRow("empty") << "" << "";
}

void tst_MapKit::requestFoldersStayUnderTheRoot()
{
    QFETCH(QString, street);
    QFETCH(QString, lastFolder);
    QTemporaryDir root;
    MapCache cache(root.path());
    const std::optional<QString> folder = cache.folderForParts("/maps/Maporama", {"fr", "75002", "Paris", street});
    QVERIFY(folder);
    QCOMPARE(*folder, root.path() + "/maps/Maporama/fr/75002/Paris/" + lastFolder);
    // cleanPath() resolves any ".." still acting as a step up, which would then show as a path
    // outside the prefix. The prefix has no final slash because cleanPath() removes it in the
    // empty row.
    QVERIFY(QDir::cleanPath(*folder).startsWith(root.path() + "/maps/Maporama/fr/75002/Paris"));
}

void tst_MapKit::formattedAddress()
{
    // The inner line break becomes ", " and the trailing one adds nothing.
    const MapData data(QVariantMap{{kABAddressStreetKey, "12 Main Street\nBuilding B\r\n"},
                                   {kABAddressCityKey, "Springfield"},
                                   {kABAddressZIPKey, 12345},
                                   {kABAddressCountryCodeKey, "us"},
                                   {kABAddressCountryKey, "United States"}});
    const QVariantMap formatted = data.formatedAddressDictionary();
    QCOMPARE(formatted.value(kABAddressStreetKey).toString(), QString("12 Main Street, Building B"));
    QCOMPARE(formatted.value(kABAddressCityKey).toString(), QString("Springfield"));
    QVERIFY(!formatted.contains(kABAddressZIPKey)); // not a text
    QVERIFY(!formatted.contains(kABAddressStateKey));
    // The country's name is left out although it was given; its code, checked next, is kept.
    QVERIFY(!formatted.contains(kABAddressCountryKey));
    QCOMPARE(formatted.value(kABAddressCountryCodeKey).toString(), QString("us"));
}

// Plain http is accepted for loopback hosts alone: localhost in any case, 127.x.x.x and ::1. The
// host is compared whole, so localhost.example.com fails, and being on loopback does not admit
// other schemes such as ftp.
void tst_MapKit::fetchableAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("fetchable");
    QTest::newRow("https") << "https://maps.example/share/Map.asp?x=1" << true;
    QTest::newRow("http") << "http://maps.example/share/Map.asp" << false;
    QTest::newRow("http loopback") << "http://127.0.0.1:8080/x" << true;
    QTest::newRow("http loopback 127/8") << "http://127.3.2.1/x" << true;
    QTest::newRow("http localhost") << "http://LocalHost:1/x" << true;
    QTest::newRow("http ::1") << "http://[::1]:1/x" << true;
    QTest::newRow("http localhost lookalike") << "http://localhost.example.com/x" << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1/x" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("no host") << "https:///x" << false;
}

void tst_MapKit::fetchableAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, fetchable);
    QCOMPARE(QWKHTMLString::isFetchable(QUrl(address)), fetchable);
}

// The charset is taken from the Content-Type first, then from a meta tag, and is Windows-1252 when
// neither names one. Bytes that do not fit the chosen charset, or a charset nobody knows, give an
// empty text and no replacement characters.
void tst_MapKit::pageDecoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("text");
    QTest::newRow("Windows-1252 by default") << QByteArray("l\x92\xa0x") << QByteArray("text/html")
                                             << QString::fromUtf8("l\u2019\u00a0x");
    QTest::newRow("charset of the answer") << QByteArray("\xc3\xa9") << QByteArray("text/html; charset=UTF-8")
                                           << QString::fromUtf8("\u00e9");
    // A lone E9 byte is not valid UTF-8, so following the meta tag here would give no text at all.
    QTest::newRow("answer before meta") << QByteArray("<meta charset=\"utf-8\">\xe9")
                                        << QByteArray("text/html; charset=ISO-8859-1")
                                        << QString::fromUtf8("<meta charset=\"utf-8\">\u00e9");
    QTest::newRow("meta charset") << QByteArray("<head><meta charset=\"utf-8\"></head>\xe2\x80\x99")
                                  << QByteArray() << QString::fromUtf8("<head><meta charset=\"utf-8\"></head>\u2019");
    // ISO-8859-1 is taken at its word: byte 92 becomes the control character U+0092, where
    // Windows-1252 would give the curly apostrophe of the first row.
    QTest::newRow("meta http-equiv")
        << QByteArray("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=iso-8859-1\">\x92")
        << QByteArray() << QString::fromUtf8("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=iso-8859-1\">\u0092");
    // Byte 81 has no character in Windows-1252.
    QTest::newRow("not Windows-1252") << QByteArray("a\x81") << QByteArray() << QString();
    QTest::newRow("not UTF-8") << QByteArray("a\xff") << QByteArray("text/html;charset=utf-8") << QString();
    QTest::newRow("unknown charset") << QByteArray("a") << QByteArray("text/html; charset=no-such-set") << QString();
}

void tst_MapKit::pageDecoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, text);
    QCOMPARE(QWKHTMLString::decode(bytes, contentType), text);
}

void tst_MapKit::pagesFromServers()
{
    QTemporaryDir folder;
    QFile page(folder.filePath("page.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    // Written as single Windows-1252 bytes; the fetched page must come back with the accent and
    // the curly apostrophe decoded.
    page.write("<p>caf\xe9 l\x92un</p>");
    // Closed here so the bytes are on disk before the server is asked for them.
    page.close();
    QFile redirect(folder.filePath("away.html.redirect"));
    QVERIFY(redirect.open(QIODevice::WriteOnly));
    redirect.write("http://127.0.0.1:9/page.html");
    redirect.close();

    QString error;
    LoopbackServer http;
    QVERIFY2(http.start({"http", "--root", folder.path()}, &error), qPrintable(error));
    QCOMPARE(QWKHTMLString::htmlStringFromURL(QUrl("http://" + http.address() + "/page.html")),
             QString::fromUtf8("<p>caf\u00e9 l\u2019un</p>"));
    QVERIFY(QWKHTMLString::htmlStringFromURL(QUrl("http://" + http.address() + "/missing.html")).isEmpty());
    // Plain http follows no redirect.
    QVERIFY(QWKHTMLString::htmlStringFromURL(QUrl("http://" + http.address() + "/away.html")).isEmpty());

    // A certificate nobody vouches for gives no page.
    QVERIFY2(LoopbackServer::makeCertificate(folder.path(), &error), qPrintable(error));
    LoopbackServer https;
    QVERIFY2(https.start({"http", "--root", folder.path(), "--tls", folder.filePath("cert.pem"),
                          folder.filePath("key.pem")},
                         &error),
             qPrintable(error));
    QVERIFY(QWKHTMLString::htmlStringFromURL(QUrl("https://" + https.address() + "/page.html")).isEmpty());
    // No data at all, so the empty page above comes from the connection and not from decoding.
    QVERIFY(!QWKHTMLString::dataFromURL(QUrl("https://" + https.address() + "/page.html")));

    // Plain http elsewhere than loopback is refused before any connection.
    LogCapture log;
    // The capture starts after the earlier requests, so the missing "HttpClient" entry speaks for
    // this request alone.
    QVERIFY(QWKHTMLString::htmlStringFromURL(QUrl("http://maps.example/page.html")).isEmpty());
    QVERIFY(log.contains("only https addresses are"));
    QVERIFY(!log.contains("HttpClient"));
}

CW_TEST_MAIN(tst_MapKit)
#include "tst_MapKit.moc"

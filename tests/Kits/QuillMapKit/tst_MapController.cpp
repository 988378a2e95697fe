/*
 * Drives MapController as a contact window would: load the interface, add addresses, highlight
 * one, press its search button. The search address comes from the MapSearchURL default, which
 * init() sets again ahead of each test, and a recording opener catches the URL that a click would
 * open. Rows are counted from 0 in the order the addresses were added. Only an https base gives a
 * usable search; with another one the button stays disabled.
 */
#include "TestMain.h"
#include "RecordingUrlOpener.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillMapKit/MapController.h"
#include "Platform/UserDefaults.h"

#include <QDir>
#include <QPushButton>
#include <QTest>

namespace {

// ZIP and country are fixed, so two addresses differ by street and city alone.
QVariantMap address(const QString &street, const QString &city)
{
    return {{kABAddressStreetKey, street}, {kABAddressCityKey, city}, {kABAddressZIPKey, QStringLiteral("75001")},
            {kABAddressCountryKey, QStringLiteral("France")}};
}

} // namespace

class tst_MapController : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row. The defaults are shared by the process, so
    // the bases set by onlyHttpsSearchAddresses() would otherwise carry over.
    void init()
    {
        UserDefaults::standardUserDefaults()->setObjectForKey(QStringLiteral("https://maps.example/search?q="),
                                                              QStringLiteral("MapSearchURL"));
    }

    void twoAddressesTheSecondHighlighted()
    {
        MapController map;
        map.loadContactInterface();
        map.clear(nullptr);
        // The ampersand, line break and accented letter each need care in a URL; the angle
        // brackets in the next address do so in marked-up text.
        const QVariantMap home = address(QStringLiteral("1 rue & Co\nBât. B"), QStringLiteral("Paris"));
        const QVariantMap work = address(QStringLiteral("5 quai <Ouest>"), QStringLiteral("Lyon"));
        map.setMapData(std::make_shared<const MapData>(home));
        // A second call adds a row and does not replace the first.
        map.setMapData(std::make_shared<const MapData>(work));
        // The row is found by its printed address, so the text must come from the same formatter
        // that the rows use.
        map.highlightMapWithAddress(QCKPerson::prettyPrintFormattedAddress(work));
        QCOMPARE(map.rowCount(), 2);
        QCOMPARE(map.highlightedRow(), 1);
        QVERIFY(!map.isDisabled());

        // The button opens the search for that row's printed address, percent-encoded.
        RecordingUrlOpener opener;
        QPushButton *button = map.searchButtonAt(0);
        QVERIFY(button && button->isEnabled());
        button->click();
        QCOMPARE(opener.opened.size(), 1);
        const QUrl url = opener.opened.first();
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.host(), QStringLiteral("maps.example"));
        const QString encoded = url.toString(QUrl::FullyEncoded);
        QVERIFY2(encoded.startsWith(QStringLiteral("https://maps.example/search?q=1%20rue%20%26%20Co")), qPrintable(encoded));
        // A bare ampersand would end the q parameter and cut the search off after "1 rue".
        QVERIFY(!encoded.contains(u'&'));
        QCOMPARE(QUrl::fromPercentEncoding(encoded.mid(30).toLatin1()),
                 QCKPerson::prettyPrintFormattedAddress(home).simplified());

        QWidget *view = map.mapView();
        view->resize(520, 200);
        view->show();
        // Grabbed only once it is on screen, when layout and painting have been done.
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QDir().mkpath(QStringLiteral(SCREENSHOTS));
        QVERIFY(view->grab().save(QStringLiteral(SCREENSHOTS "/map_tab.png")));
    }

    void disableAndClear()
    {
        MapController map;
        map.loadContactInterface();
        map.setMapData(std::make_shared<const MapData>(address(QStringLiteral("1 rue"), QStringLiteral("Paris"))));
        // Disabling also drops the rows; the next setMapData() enables the map again by itself.
        map.disableMap();
        QCOMPARE(map.rowCount(), 0);
        QVERIFY(map.isDisabled());
        map.setMapData(std::make_shared<const MapData>(address(QStringLiteral("1 rue"), QStringLiteral("Paris"))));
        QVERIFY(!map.isDisabled());
        map.clear(nullptr);
        QCOMPARE(map.rowCount(), 0);
        // -1 stands for no highlighted row.
        QCOMPARE(map.highlightedRow(), -1);
    }

    void onlyHttpsSearchAddresses_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("usable");
        QTest::newRow("https") << QStringLiteral("https://maps.example/?q=") << true;
        QTest::newRow("http") << QStringLiteral("http://maps.example/?q=") << false;
        QTest::newRow("file") << QStringLiteral("file:///tmp/x?q=") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void onlyHttpsSearchAddresses()
    {
        QFETCH(QString, base);
        QFETCH(bool, usable);
        // Set before the controller is loaded and the row added, so both the URL and the button
        // see this base.
        UserDefaults::standardUserDefaults()->setObjectForKey(base, QStringLiteral("MapSearchURL"));
        // An unusable base gives an empty URL, which is what callers can test for.
        QCOMPARE(!MapController::searchUrl(QStringLiteral("1 rue, Paris")).isEmpty(), usable);
        MapController map;
        map.loadContactInterface();
        map.setMapData(std::make_shared<const MapData>(address(QStringLiteral("1 rue"), QStringLiteral("Paris"))));
        QCOMPARE(map.searchButtonAt(0)->isEnabled(), usable);
    }
};

CW_TEST_MAIN(tst_MapController)
#include "tst_MapController.moc"

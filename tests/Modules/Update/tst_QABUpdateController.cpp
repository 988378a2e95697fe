/*
 * Drives the shared update controller from its buttons, menu entry and timer, and checks the
 * stored settings, the timer, the windows shown and the requests made. An https and an http server
 * on the loopback address serve one folder, and a fake clock sets the time. check() starts a check
 * and waits for its report, then shown() puts what is on screen into words. The controller and the
 * user defaults live on from test to test, so the order of the tests matters and each test stores
 * the settings it depends on.
 */
#include "Modules/Update/QABUpdateController.h"

#include "Contracts/ClassNames.h"
#include "Kits/QuillPrefKit/QPKPreferenceController.h"
#include "Platform/CalendarDateFormat.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/HtmlView.h"
#include "Platform/Network/HttpClient.h"
#include "Platform/Timer.h"
#include "Platform/UserDefaults.h"

#include "FakeClock.h"
#include "LogCapture.h"
#include "LoopbackServer.h"
#include "RecordingUrlOpener.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimeZone>

using Caller = QABUpdateController::Caller;

namespace {

// Relative, with a slash at the end: file names are appended as they are, and a slash goes in
// front to make the path of a request.
const QString UpdateFolder = QStringLiteral("en/store/download/update/CW-APPL-0/");
// Expected dates depend on this zone: the offset is +0100 in the March tests' stored dates and
// +0200 in May, when summer time applies.
const QTimeZone Paris("Europe/Paris");

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

// `value` is a whole XML element, so the caller picks the type of the version too: an integer of
// 300 or a string of 2.7. It ends up under the keys CW, APPL and 0.
QByteArray versionList(const QString &value)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>CW</key><dict>"
                          "<key>APPL</key><dict><key>0</key>%1</dict></dict></dict></plist>\n")
        .arg(value)
        .toUtf8();
}

QStringList readLines(const QString &path)
{
    // Empty parts are skipped because splitting an empty text would otherwise give one empty line,
    // and the tests that expect no request would fail.
    return QString::fromUtf8(TestFiles::read(path)).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// QtTest runs the private slots in the order of their declaration, with init() and cleanup()
// around each test and each of its data rows. The first and last tests rely on that order.
class TestQABUpdateController : public QObject
{
    Q_OBJECT

private:
    // Holds the certificate, the key, the served folder and both logs. Members are destroyed in
    // reverse order, so the servers declared below go before their folder is deleted.
    QTemporaryDir m_folder;
    LoopbackServer m_https;
    LoopbackServer m_http;
    QString m_root;
    QString m_httpsLog;
    QString m_httpLog;
    // A port that was free when the tests started and has no listener of ours, for the checks that
    // must fail to connect.
    quint16 m_closedPort = 0;

    QABUpdateController *controller() { return QABUpdateController::sharedInstance(); }
    QString httpsBase() const { return QStringLiteral("https://%1").arg(m_https.address()); }

    // Both servers see the file, since they share m_root. A QVERIFY that fails here marks the test
    // as failed but leaves just this helper, so the caller still goes on.
    void serve(const QString &path, const QByteArray &content)
    {
        QVERIFY(QDir(m_root).mkpath(QFileInfo(m_root + u'/' + path).path()));
        QVERIFY(TestFiles::write(m_root + u'/' + path, content));
    }

    // Shows the pane in the preferences window, as the user opens it.
    QWidget *showPane()
    {
        QPKPreferenceController *preferences = QPKPreferenceController::sharedPreferenceController();
        // The controller is registered as a client first, then its pane is selected. The window is
        // returned so that shown() can tell which messages are attached to it.
        preferences->addPreferenceClientWithDefaultToolbarItem(controller(), true);
        preferences->showPreferencesPanelWithClient(controller());
        return preferences->window();
    }

    void useManualChecking()
    {
        // Goes through the button of the pane, so that the stored type, the timer and the pane
        // change together as they do for a user.
        controller()->outlets().updateTypeChoiceMatrix->button(UpdatePane::ManualRow)->click();
        QVERIFY(!controller()->timer());
    }

    // The alerts on screen, by their first line, with their windows.
    QList<QMessageBox *> alerts() const
    {
        QList<QMessageBox *> shown;
        for (QWidget *widget : QApplication::allWidgets()) {
            // allWidgets() also lists hidden boxes and those waiting for their deletion, hence the
            // test for visibility.
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                shown.append(box);
        }
        return shown;
    }

    void closeEverything()
    {
        for (QMessageBox *box : alerts())
            box->close();
        if (controller()->outlets().thereIsNewUpdatePanel->isVisible())
            controller()->outlets().thereIsNewUpdateCancelButton->click();
        // Objects given to deleteLater() are deleted now, not on some later turn of the event
        // loop, so a closed box does not live on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs a check for `caller` and waits for its report.
    bool check(Caller caller, FakeClock &clock)
    {
        QSignalSpy finished(controller(), &QABUpdateController::checkFinished);
        switch (caller) {
        case Caller::Pane:
            controller()->outlets().checkButton->click();
            break;
        case Caller::Menu:
            controller()->checkMenuActivated(nullptr);
            break;
        case Caller::Timer:
            // A daily timer whose date has come fires on the next turn of the loop.
            defaults()->setIntegerForKey(1, QABUpdateController::UploadTypeKey);
            // Interval 0 is daily. A last check 25 hours ago makes the next one an hour overdue:
            // at 09:30 on 4 May the stored date is 08:30 on 3 May, due at 08:30 on 4 May.
            defaults()->setIntegerForKey(0, QABUpdateController::UploadIntervalKey);
            defaults()->setObjectForKey(CalendarDateFormat::description(clock.now().addSecs(-25 * 3600)),
                                        QABUpdateController::LastUploadDateKey);
            controller()->startTimer();
            break;
        }
        // wait() counts a signal that arrives while it runs, so the report has to come from a
        // later turn of the event loop and not from within the calls above.
        if (!finished.wait(WaitCeilingMs))
            return false;
        // The caller in the report must match, or the report belongs to a check started some other
        // way.
        return finished.first().first().value<Caller>() == caller;
    }

    // What a check showed: "panel", "panel on the window", "no update", "network problem" (with
    // " on the window" when attached to `window`) or "nothing".
    QString shown(QWidget *window)
    {
        // Without a parent or without `window` the suffix is left out. shown(nullptr) thus gives
        // "network problem" even when the box is attached to the preferences window.
        const auto where = [window](QWidget *parent) {
            return parent && window && parent->window() == window ? QStringLiteral(" on the window") : QString();
        };
        QStringList seen;
        QDialog *panel = controller()->outlets().thereIsNewUpdatePanel;
        if (panel->isVisible())
            seen << QStringLiteral("panel") + where(panel->parentWidget());
        for (QMessageBox *box : alerts()) {
            if (box->text() == u"There is no new update available.")
                seen << QStringLiteral("no update") + where(box->parentWidget());
            else if (box->text() == u"There is a network problem.")
                seen << QStringLiteral("network problem") + where(box->parentWidget());
            else
                seen << box->text();
        }
        // Everything visible is joined: a panel together with a message would read "panel,no
        // update". Comparing with "panel" therefore also proves that no alert is open.
        return seen.isEmpty() ? QStringLiteral("nothing") : seen.join(u',');
    }

private slots:
    void initTestCase()
    {
        // Keeps a proxy set in the environment from getting the requests meant for the loopback
        // servers.
        qputenv("no_proxy", "*");
        // The signal spies keep the argument of checkFinished as a QVariant, which check() reads
        // back as a Caller.
        qRegisterMetaType<QABUpdateController::Caller>();
        QString error;
        // Must come before the start of the https server, which is given the two files made here.
        QVERIFY2(LoopbackServer::makeCertificate(m_folder.path(), &error), qPrintable(error));
        m_root = m_folder.filePath(QStringLiteral("site"));
        m_httpsLog = m_folder.filePath(QStringLiteral("https.log"));
        m_httpLog = m_folder.filePath(QStringLiteral("http.log"));
        QVERIFY(QDir().mkpath(m_root));
        QVERIFY2(m_https.start({QStringLiteral("http"), QStringLiteral("--tls"), m_folder.filePath("cert.pem"),
                                m_folder.filePath("key.pem"), QStringLiteral("--root"), m_root, QStringLiteral("--log"),
                                m_httpsLog},
                               &error),
                 qPrintable(error));
        QVERIFY2(m_http.start({QStringLiteral("http"), QStringLiteral("--root"), m_root, QStringLiteral("--log"), m_httpLog},
                              &error),
                 qPrintable(error));
        // The certificate was made a moment ago and no system authority knows it. Without this
        // line the https requests would fail and every check would show a network problem.
        HttpClient::setExtraCertificateAuthorities(m_folder.filePath("cert.pem"));
        QTcpServer probe;
        // Listening without a port number lets the system pick a free one. The probe closes at the
        // end of this function, and the number is kept for connections that are to be refused.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        m_closedPort = probe.serverPort();
    }

    void init()
    {
        // Some tests point the controller to another server, so the address is set again before
        // each one. The logs are removed so that a test reads its own requests alone.
        defaults()->setObjectForKey(httpsBase(), QABUpdateController::ServerKey);
        QFile::remove(m_httpsLog);
        QFile::remove(m_httpLog);
    }

    void cleanup()
    {
        // Done here and not at the end of each test, because a failed QVERIFY leaves the test at
        // once. A timer left running could start a check in the middle of the next test.
        closeEverything();
        if (controller()->timer())
            useManualChecking();
    }

    // Runs first: the controller is made with no settings stored, as when the preferences window
    // first registers its panes.
    void firstOpeningWithEmptyDefaults()
    {
        const QDateTime start(QDate(2026, 3, 1), QTime(10, 0), Paris);
        // The clock is set before the controller is first used, since the date it stores on
        // creation is compared with `start` below.
        FakeClock clock(start);
        // Has to stay ahead of the first use of the controller, which stores its default settings.
        QVERIFY(!defaults()->objectForKey(QABUpdateController::UploadTypeKey).isValid());
        auto *update = ClassRegistry::find<UpdateService>(ClassName::QABUpdateController);
        // The cast gives the same base class as the registry does. With several base classes, the
        // pointers to one object may differ from base to base.
        QCOMPARE(update, static_cast<UpdateService *>(controller()));
        QVERIFY(ClassRegistry::find<QABPreferencesProtocol>(ClassName::QABUpdateController));
        QVERIFY(ClassRegistry::find<ApplicationLifecycle>(ClassName::QABUpdateController));

        // The defaults are daily (0) and automatic (1). The current time is stored as the last
        // date, yet the label says that there was no check.
        QCOMPARE(defaults()->objectForKey(QABUpdateController::UploadIntervalKey), QVariant(qint64(0)));
        QCOMPARE(defaults()->objectForKey(QABUpdateController::UploadTypeKey), QVariant(qint64(1)));
        QCOMPARE(defaults()->stringForKey(QABUpdateController::LastUploadDateKey), QStringLiteral("2026-03-01 10:00:00 +0100"));
        QCOMPARE(controller()->outlets().updateDateTextField->text(), QStringLiteral("Last update : never checked"));
        QCOMPARE(controller()->iconbarPrefItem().title(), QStringLiteral("Update"));
        QCOMPARE(controller()->iconbarPrefItem().categoryName(), QStringLiteral("General"));
        // Creating the controller starts no timer even though the type is automatic; startTimer()
        // does that.
        QVERIFY(!controller()->timer());

        controller()->startTimer();
        QVERIFY(controller()->timer());
        // A day after the stored date, which is the current time here. The period is in
        // milliseconds.
        QCOMPARE(controller()->timer()->fireDate(), start.addDays(1));
        QCOMPARE(controller()->timer()->period(), qint64(86400) * 1000);
        useManualChecking();
        // Manual is stored as 2, so that the next opening of the pane keeps it.
        QCOMPARE(defaults()->objectForKey(QABUpdateController::UploadTypeKey), QVariant(qint64(2)));
        controller()->loadPreferences();
        QVERIFY(controller()->outlets().updateTypeChoiceMatrix->button(UpdatePane::ManualRow)->isChecked());
        QVERIFY(!controller()->outlets().frequencyChoicePopupButton->isEnabled());
        QVERIFY(controller()->outlets().nextUpdateDateTextField->text().isEmpty());
    }

    void weeklyTimer()
    {
        FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Paris));
        // Starts as manual (2), so that the click on the automatic row is a real change that has
        // to create the timer.
        defaults()->setIntegerForKey(2, QABUpdateController::UploadTypeKey);
        defaults()->setIntegerForKey(1, QABUpdateController::UploadIntervalKey);
        defaults()->setObjectForKey(QStringLiteral("2026-03-01 10:00:00 +0100"), QABUpdateController::LastUploadDateKey);
        controller()->loadPreferences();
        QCOMPARE(controller()->outlets().updateDateTextField->text(), QStringLiteral("Last check : Sunday 1 March 2026"));

        controller()->outlets().updateTypeChoiceMatrix->button(UpdatePane::AutomaticRow)->click();
        QCOMPARE(defaults()->objectForKey(QABUpdateController::UploadTypeKey), QVariant(qint64(1)));
        QCOMPARE(controller()->outlets().nextUpdateDateTextField->text(), QStringLiteral("Next check : Sunday 8 March 2026"));
        QVERIFY(controller()->timer());
        // Counted from the last check at 10:00 and not from the clock, which stands at 12:00: 1
        // March plus 7 days is 8 March at 10:00.
        const QDateTime eighth(QDate(2026, 3, 8), QTime(10, 0), Paris);
        QCOMPARE(controller()->timer()->fireDate(), eighth);
        QCOMPARE(controller()->timer()->period(), qint64(604800) * 1000);

        // Monthly: the fire date moves a calendar month on, the timer keeps its period.
        QComboBox *frequency = controller()->outlets().frequencyChoicePopupButton;
        QVERIFY(frequency->isEnabled());
        frequency->setCurrentIndex(2);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so the test emits it.
        emit frequency->activated(2);
        QCOMPARE(defaults()->objectForKey(QABUpdateController::UploadIntervalKey), QVariant(qint64(2)));
        // Summer time begins between the two dates, and the check stays at 10:00 local time.
        QCOMPARE(controller()->timer()->fireDate(), QDateTime(QDate(2026, 4, 1), QTime(10, 0), Paris));
        QCOMPARE(controller()->timer()->period(), qint64(604800) * 1000);
        QCOMPARE(controller()->outlets().nextUpdateDateTextField->text(), QStringLiteral("Next check : Wednesday 1 April 2026"));

        // Manual: the timer goes, and nothing fires when its date comes.
        const QPointer<Timer> timer = controller()->timer();
        useManualChecking();
        QVERIFY(controller()->outlets().nextUpdateDateTextField->text().isEmpty());
        QSignalSpy finished(controller(), &QABUpdateController::checkFinished);
        // The day after the date the timer had. Were it still alive, the turn of the event loop
        // below would let it fire and start a check.
        clock.setNow(QDateTime(QDate(2026, 4, 2), QTime(10, 0), Paris));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(timer.isNull());
        QVERIFY(finished.isEmpty());
        QVERIFY(readLines(m_httpsLog).isEmpty());
    }

    void monthlyFromEndOfJanuary()
    {
        FakeClock clock(QDateTime(QDate(2026, 2, 1), QTime(12, 0), Paris));
        defaults()->setIntegerForKey(1, QABUpdateController::UploadTypeKey);
        defaults()->setIntegerForKey(2, QABUpdateController::UploadIntervalKey);
        // One month after 31 January does not exist, so the date becomes the last day of February,
        // the 28th in 2026.
        defaults()->setObjectForKey(QStringLiteral("2026-01-31 10:00:00 +0100"), QABUpdateController::LastUploadDateKey);
        controller()->loadPreferences();
        QCOMPARE(controller()->outlets().frequencyChoicePopupButton->currentIndex(), 2);
        QCOMPARE(controller()->outlets().nextUpdateDateTextField->text(), QStringLiteral("Next check : Saturday 28 February 2026"));
        controller()->startTimer();
        QCOMPARE(controller()->timer()->fireDate(), QDateTime(QDate(2026, 2, 28), QTime(10, 0), Paris));
        // A monthly timer started afresh has a period of 30 days, unlike the one moved from weekly
        // to monthly in weeklyTimer(). That is 2,592,000,000 milliseconds, more than a 32-bit int
        // holds, hence the cast.
        QCOMPARE(controller()->timer()->period(), qint64(30) * 86400 * 1000);
        useManualChecking();
    }

    void unreadableLastDate()
    {
        FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Paris));
        defaults()->setIntegerForKey(1, QABUpdateController::UploadTypeKey);
        defaults()->setObjectForKey(QStringLiteral("yesterday"), QABUpdateController::LastUploadDateKey);
        LogCapture log;
        QVERIFY(!controller()->lastUploadDate().isValid());
        controller()->startTimer(); // counts as none: fires now and stores now
        QCOMPARE(controller()->timer()->fireDate(), clock.now());
        QCOMPARE(defaults()->stringForKey(QABUpdateController::LastUploadDateKey), QStringLiteral("2026-03-01 12:00:00 +0100"));
        // lastUploadDate() and startTimer() together leave one line, so the same unreadable date
        // is not reported again and again.
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.contains(QStringLiteral("QABUpdateController: the last check date \"yesterday\" cannot be read")));
        useManualChecking();
    }

    void versions_data()
    {
        QTest::addColumn<QByteArray>("list"); // empty: the server's port is closed
        QTest::addColumn<int>("caller");
        QTest::addColumn<QString>("shown");

        // The names give the offered version and the running one, 265. The text 2.7 counts as 2
        // and missing keys count as 0, so neither is newer.
        const QList<QPair<const char *, QByteArray>> lists{
            {"300 and 265", versionList(QStringLiteral("<integer>300</integer>"))},
            {"265 and 265", versionList(QStringLiteral("<integer>265</integer>"))},
            {"2.7 and 2.6.5", versionList(QStringLiteral("<string>2.7</string>"))},
            {"missing keys", QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CW</key><dict/></dict></plist>")},
            {"no property list", QByteArray("<html>moved</html>")},
            {"closed port", QByteArray()},
        };
        // A check by the timer speaks up for a new version and keeps quiet about everything else,
        // failures included. For the menu, a network problem is attached to the open preferences
        // window while the other messages stand alone.
        const QHash<QByteArray, QStringList> expected{
            // pane (in the preferences window), menu, timer
            {"300 and 265", {"panel on the window", "panel", "panel"}},
            {"265 and 265", {"no update on the window", "no update", "nothing"}},
            {"2.7 and 2.6.5", {"no update on the window", "no update", "nothing"}},
            {"missing keys", {"no update on the window", "no update", "nothing"}},
            {"no property list", {"network problem on the window", "network problem on the window", "nothing"}},
            {"closed port", {"network problem on the window", "network problem on the window", "nothing"}},
        };
        const char *callers[] = {"pane", "menu", "timer"};
        for (const auto &[name, list] : lists) {
            // versions() casts this number to a Caller, so the enum, `callers` and the three texts
            // of each entry must keep the same order: pane, menu, timer.
            for (int caller = 0; caller < 3; ++caller) {
                QTest::addRow("%s, %s", name, callers[caller])
                    << list << caller << expected.value(name).at(caller);
            }
        }
    }

    void versions()
    {
        QFETCH(QByteArray, list);
        QFETCH(int, caller);
        QFETCH(QString, shown);

        FakeClock clock(QDateTime(QDate(2026, 5, 4), QTime(9, 30), Paris));
        serve(UpdateFolder + QStringLiteral("version.plist"), list);
        serve(UpdateFolder + QStringLiteral("releaseNote.html"), "<h1>Cardwell 3</h1>");
        // An empty list stands for no server at all. The empty file written above is then not
        // asked for, because the address leads to the closed port.
        if (list.isEmpty())
            defaults()->setObjectForKey(QStringLiteral("https://127.0.0.1:%1").arg(m_closedPort), QABUpdateController::ServerKey);
        // The window is open for the menu and timer rows too, so that they can show whether a
        // message gets attached to it.
        QWidget *window = showPane();

        QVERIFY(check(Caller(caller), clock));
        // `this->` is needed because QFETCH declares a local variable that hides the method of the
        // same name.
        QCOMPARE(this->shown(window), shown);
        // Every check writes the time it started.
        QCOMPARE(defaults()->stringForKey(QABUpdateController::LastUploadDateKey), QStringLiteral("2026-05-04 09:30:00 +0200"));
        QVERIFY(controller()->outlets().downloadProgressIndicator->isHidden());
        // The notes are already in the panel when the check reports its end. The heading markup is
        // gone from the plain text.
        if (shown.startsWith(u"panel"))
            QCOMPARE(controller()->outlets().thereIsNewUpdateWebView->toPlainText().trimmed(), QStringLiteral("Cardwell 3"));
        if (Caller(caller) == Caller::Timer)
            useManualChecking();
    }

    void refusesWhatIsNotHttps_data()
    {
        QTest::addColumn<QString>("server");
        QTest::newRow("http server setting") << "http";
        QTest::newRow("redirect to http") << "redirect";
    }

    void refusesWhatIsNotHttps()
    {
        QFETCH(QString, server);
        FakeClock clock(QDateTime(QDate(2026, 5, 4), QTime(9, 30), Paris));
        // A newer version really is available over http, as both servers share the folder. A
        // controller that accepted http would show the panel and not a network problem.
        serve(UpdateFolder + QStringLiteral("version.plist"), versionList(QStringLiteral("<integer>300</integer>")));
        const QString plain = QStringLiteral("http://%1").arg(m_http.address());
        // Here the first request does go to the https server, under /moved, and the content of
        // this file is the http address it is to be sent on to.
        serve(QStringLiteral("moved/") + UpdateFolder + QStringLiteral("version.plist.redirect"),
              (plain + u'/' + UpdateFolder + QStringLiteral("version.plist")).toUtf8());
        defaults()->setObjectForKey(server == u"http" ? plain : httpsBase() + QStringLiteral("/moved"),
                                    QABUpdateController::ServerKey);
        closeEverything();
        QVERIFY(check(Caller::Menu, clock));
        QCOMPARE(shown(nullptr), QStringLiteral("network problem"));
        // The message alone would not prove the refusal: the empty log shows that no request
        // reached the http server.
        QVERIFY(readLines(m_httpLog).isEmpty());
    }

    void releaseNotesShownSafely()
    {
        FakeClock clock(QDateTime(QDate(2026, 5, 4), QTime(9, 30), Paris));
        RecordingUrlOpener opener;
        serve(UpdateFolder + QStringLiteral("version.plist"), versionList(QStringLiteral("<integer>300</integer>")));
        // The file exists and both image addresses lead to it, one absolute and one relative. A
        // view that loaded images would thus leave a further line in the log.
        serve(UpdateFolder + QStringLiteral("remote.png"), "not an image");
        serve(UpdateFolder + QStringLiteral("releaseNote.html"),
              QStringLiteral("<html><body><h1>Cardwell 3</h1><script>document.write('scripted')</script>"
                             "<p><img src=\"%1/%2remote.png\"><img src=\"remote.png\">"
                             "<a href=\"https://example.org/notes\">More</a></p></body></html>")
                  .arg(httpsBase(), UpdateFolder)
                  .toUtf8());
        QVERIFY(check(Caller::Menu, clock));
        QCOMPARE(shown(nullptr), QStringLiteral("panel"));
        HtmlView *view = controller()->outlets().thereIsNewUpdateWebView;
        QVERIFY(!view->toPlainText().contains(QLatin1String("scripted")));
        QVERIFY(view->toPlainText().contains(QLatin1String("Cardwell 3")));
        const QStringList asked = readLines(m_httpsLog);
        // Compared as a whole and in order: the version list, then the release notes, and no
        // request for the image.
        QCOMPARE(asked, QStringList({u'/' + UpdateFolder + QStringLiteral("version.plist"),
                                     u'/' + UpdateFolder + QStringLiteral("releaseNote.html")}));

        QDir(SCREENSHOTS).mkpath(QStringLiteral("."));
        QVERIFY(controller()->outlets().thereIsNewUpdatePanel->grab().save(QStringLiteral(SCREENSHOTS "/update-release-notes.png")));

        // Links go to the browser; Download opens the download address, and the panel stays.
        emit view->anchorClicked(QUrl(QStringLiteral("https://example.org/notes")));
        controller()->outlets().thereIsNewUpdateDownloadButton->click();
        // The download address is built from the server setting and points into the same folder as
        // the version list.
        QCOMPARE(opener.opened,
                 QList<QUrl>({QUrl(QStringLiteral("https://example.org/notes")),
                              QUrl(httpsBase() + u'/' + UpdateFolder + QStringLiteral("Cardwell.tar.gz"))}));
        QVERIFY(controller()->outlets().thereIsNewUpdatePanel->isVisible());
        controller()->outlets().thereIsNewUpdateCancelButton->click();
        QVERIFY(!controller()->outlets().thereIsNewUpdatePanel->isVisible());
    }

    void paneScreenshot()
    {
        FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Paris));
        defaults()->setIntegerForKey(1, QABUpdateController::UploadTypeKey);
        defaults()->setIntegerForKey(1, QABUpdateController::UploadIntervalKey);
        defaults()->setObjectForKey(QStringLiteral("2026-03-01 10:00:00 +0100"), QABUpdateController::LastUploadDateKey);
        QWidget *window = showPane();
        // Reads the settings stored above into the pane, which may still show those of an earlier
        // test. The picture is saved but not compared with another one.
        controller()->loadPreferences();
        QDir(SCREENSHOTS).mkpath(QStringLiteral("."));
        QVERIFY(window->grab().save(QStringLiteral(SCREENSHOTS "/update-pane.png")));
    }

    // Runs last. A check still running at the quit hands nothing over to the main thread.
    void checkAtQuitDoesNothing()
    {
        FakeClock clock(QDateTime(QDate(2026, 5, 4), QTime(9, 30), Paris));
        serve(UpdateFolder + QStringLiteral("version.plist"), versionList(QStringLiteral("<integer>300</integer>")));
        QSignalSpy finished(controller(), &QABUpdateController::checkFinished);
        controller()->checkMenuActivated(nullptr);
        // Called with no turn of the event loop after the start, so the check cannot have reported
        // yet.
        controller()->applicationIsTerminating();
        // Runs the event loop until the check has ended, which gives a wrongly posted result the
        // chance to arrive before the spy and the panel are looked at.
        QTRY_COMPARE(controller()->runningChecks(), 0);
        QVERIFY(finished.isEmpty());
        QVERIFY(!controller()->outlets().thereIsNewUpdatePanel->isVisible());
    }
};

CW_TEST_MAIN(TestQABUpdateController)
#include "tst_QABUpdateController.moc"

/*
 * Checks HttpClient::get() against two local servers, one plain and one with a self-signed
 * certificate, covering size caps, redirects, timeouts, refused addresses, certificate checks and
 * use from several threads. The servers start once and serve all the tests. Failures are checked
 * in two places, the returned error text and the captured log. The plain server also writes down
 * the paths it was asked for, which lets the https-only test prove that no request reached it.
 */
#include "Platform/Network/HttpClient.h"

#include "LoadedLibraries.h"
#include "LogCapture.h"
#include "LoopbackServer.h"
#include "TestMain.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QtConcurrent>

class TestHttpClient : public QObject
{
    Q_OBJECT

private:
    LoopbackServer m_http;
    LoopbackServer m_https;
    // Holds the certificate and key of the https server and the request log of the http server.
    QTemporaryDir m_certificates;
    QString m_httpLog; // the paths the http server was asked for

    // Returns one entry per request; the empty part after the last newline is dropped. A log that
    // cannot be opened counts as no requests.
    QStringList httpRequests() const
    {
        QFile log(m_httpLog);
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QUrl httpUrl(const QString &path) const
    {
        return QUrl(QStringLiteral("http://%1%2").arg(m_http.address(), path));
    }

private slots:
    void initTestCase()
    {
        // libcurl and its TLS libraries load with the first transfer, not with the program.
        QVERIFY(!isLibraryLoaded("libcurl") && !isLibraryLoaded("libCardwellCurl"));
        // Loopback only: a proxy from the environment must not see these requests.
        qputenv("no_proxy", "*");
        QString error;
        m_httpLog = m_certificates.filePath(QStringLiteral("http-requests.log"));
        QVERIFY2(m_http.start({QStringLiteral("http"), QStringLiteral("--log"), m_httpLog}, &error), qPrintable(error));
        // The certificate must exist before the https server starts, since that server is given
        // its path.
        QVERIFY2(LoopbackServer::makeCertificate(m_certificates.path(), &error), qPrintable(error));
        QVERIFY2(m_https.start({QStringLiteral("http"), QStringLiteral("--tls"), m_certificates.filePath("cert.pem"),
                                m_certificates.filePath("key.pem")},
                               &error),
                 qPrintable(error));
    }

    // An empty `error` marks a row that must succeed. In the other rows `error` is a part of the
    // expected message and `body` is not looked at.
    void fetch_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");

        QTest::newRow("plain answer") << "/hello" << qint64(1000) << QByteArray("hello") << QString();
        // The cap is inclusive: 1000 bytes pass with a limit of 1000, and the next row shows that
        // 1001 do not.
        QTest::newRow("answer at the cap") << "/bytes/1000" << qint64(1000) << QByteArray(1000, 'x') << QString();
        QTest::newRow("declared answer over the cap")
            << "/bytes/1001" << qint64(1000) << QByteArray() << "larger than the limit of 1000 bytes";
        // Without a declared length the size is known only as the data arrives, so the cap has to
        // hold during the transfer too.
        QTest::newRow("undeclared answer over the cap")
            << "/stream/50000" << qint64(1000) << QByteArray() << "larger than the limit of 1000 bytes";
        QTest::newRow("error status") << "/status/404" << qint64(1000) << QByteArray() << "HTTP status 404";
        QTest::newRow("redirect to http") << "/redirect?to=/hello" << qint64(1000) << QByteArray("hello") << QString();
        // The first address is a permitted one in these last rows, so the rule on schemes must be
        // applied again to the target of a redirect.
        QTest::newRow("redirect to ftp")
            << "/redirect?to=ftp://127.0.0.1/file" << qint64(1000) << QByteArray() << "not allowed";
        QTest::newRow("redirect to a file")
            << "/redirect?to=file:///etc/passwd" << qint64(1000) << QByteArray() << "not allowed";
    }

    void fetch()
    {
        QFETCH(QString, path);
        QFETCH(qint64, maxBytes);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);

        LogCapture log;
        HttpOptions options;
        options.maxBytes = maxBytes;
        const Expected<HttpResponse> response = HttpClient::get(httpUrl(path), options);
        // Holds for failing rows too, because each of them is refused only after a transfer has
        // begun. It is the counterpart of the check in initTestCase().
        QVERIFY(isLibraryLoaded("libCardwellCurl.so") && isLibraryLoaded("libcurl"));
        if (error.isEmpty()) {
            QVERIFY2(response.ok(), qPrintable(response.error()));
            QCOMPARE(response.value().status, 200);
            QCOMPARE(response.value().body, body);
            QCOMPARE(response.value().contentType, QByteArray("text/plain"));
            // The response carries the address that finally answered: "/redirect?to=/hello" ends
            // at "/hello", while a path without a redirect stays as it was.
            QCOMPARE(response.value().url.path(), path.startsWith(u"/redirect") ? QStringLiteral("/hello") : path);
            QVERIFY(log.lines().isEmpty());
        } else {
            QVERIFY(!response.ok());
            QVERIFY2(response.error().contains(error), qPrintable(response.error()));
            QVERIFY(log.contains(QStringLiteral("HttpClient: GET http://127.0.0.1")));
        }
    }

    void timesOut()
    {
        LogCapture log;
        HttpOptions options;
        options.timeoutMs = 1000;
        // The server sends its body 10 s after the headers: a request that waited for it would
        // succeed, so the error shows the timeout cut it short, whatever the machine's speed.
        const Expected<HttpResponse> response = HttpClient::get(httpUrl(QStringLiteral("/slow")), options);
        QVERIFY(!response.ok());
        QVERIFY2(response.error().contains(QLatin1String("did not answer in time")), qPrintable(response.error()));
        QCOMPARE(log.lines().size(), 1);
    }

    // The ftp address names a host and is refused for its scheme. The other three have no host at
    // all, which gives the different message, even for the one that starts with http.
    void refusesWithoutConnecting_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("error");
        QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://127.0.0.1/file")) << "Only http and https";
        QTest::newRow("file") << QUrl(QStringLiteral("file:///etc/passwd")) << "is not a web address";
        QTest::newRow("no host") << QUrl(QStringLiteral("http:///path")) << "is not a web address";
        QTest::newRow("empty") << QUrl() << "is not a web address";
    }

    // Uses the default options, so these refusals do not depend on httpsOnly. Each one is logged
    // exactly once.
    void refusesWithoutConnecting()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, error);
        LogCapture log;
        const Expected<HttpResponse> response = HttpClient::get(url);
        QVERIFY(!response.ok());
        QVERIFY2(response.error().contains(error), qPrintable(response.error()));
        QCOMPARE(log.lines().size(), 1);
    }

    void unreachableHost()
    {
        // A port that was just free: nothing listens there.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        // The port has to be read before close(), after which the server no longer reports it.
        const quint16 port = probe.serverPort();
        probe.close();
        LogCapture log;
        const Expected<HttpResponse> response =
            HttpClient::get(QUrl(QStringLiteral("http://127.0.0.1:%1/hello").arg(port)));
        QVERIFY(!response.ok());
        QVERIFY2(response.error().contains(QStringLiteral("Could not connect to “127.0.0.1”")), qPrintable(response.error()));
        QCOMPARE(log.lines().size(), 1);
    }

    void verifiesCertificates()
    {
        LogCapture log;
        const Expected<HttpResponse> response =
            HttpClient::get(QUrl(QStringLiteral("https://%1/hello").arg(m_https.address())));
        QVERIFY(!response.ok());
        QVERIFY2(response.error().contains(QLatin1String("No secure connection")), qPrintable(response.error()));
        QCOMPARE(log.lines().size(), 1);
    }

    void httpsOnly_data()
    {
        QTest::addColumn<bool>("trusted");
        // Either a path on the https server or one of two markers: "http" stands for the plain
        // server's address, "redirect" for an https address that redirects there.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("error");
        QTest::newRow("trusted authority") << true << "/hello" << QString();
        QTest::newRow("untrusted authority") << false << "/hello" << "No secure connection";
        QTest::newRow("http address") << true << "http" << "Only secure (https) addresses";
        QTest::newRow("redirect to http") << true << "redirect" << "not allowed";
    }

    // An address or redirect that is not https never reaches the http server.
    void httpsOnly()
    {
        QFETCH(bool, trusted);
        QFETCH(QString, path);
        QFETCH(QString, error);
        // Earlier tests have already filled the log, so the list is compared with itself before
        // and after rather than with an empty one.
        const QString before = httpRequests().join(u',');
        // The certificate is self-signed, so it serves as its own authority when it is added here.
        HttpClient::setExtraCertificateAuthorities(trusted ? m_certificates.filePath("cert.pem") : QString());
        const QString plain = httpUrl(QStringLiteral("/hello")).toString();
        // For the two markers this first value is not a usable address; it is replaced below
        // before the request.
        QUrl url(QStringLiteral("https://%1%2").arg(m_https.address(), path));
        if (path == u"http")
            url = QUrl(plain);
        else if (path == u"redirect")
            url = QUrl(QStringLiteral("https://%1/redirect?to=%2").arg(m_https.address(), QString::fromLatin1(QUrl::toPercentEncoding(plain))));
        LogCapture log;
        HttpOptions options;
        options.httpsOnly = true;
        const Expected<HttpResponse> response = HttpClient::get(url, options);
        // Cleared before the checks, because a failed check returns from the function at once and
        // the setting, which belongs to no single request, would then reach later tests.
        HttpClient::setExtraCertificateAuthorities(QString());
        if (error.isEmpty()) {
            QVERIFY2(response.ok(), qPrintable(response.error()));
            QCOMPARE(response.value().body, QByteArray("hello"));
        } else {
            QVERIFY(!response.ok());
            QVERIFY2(response.error().contains(error), qPrintable(response.error()));
            QCOMPARE(log.lines().size(), 1);
        }
        // Had the client followed the redirect or fetched the plain address, "/hello" would have
        // been added to the log.
        QCOMPARE(httpRequests().join(u','), before);
    }

    // Asks for 16 bodies of different sizes, 1000 to 16000 bytes, from the threads of the global
    // pool. As no two sizes are equal, an answer that ended up with the wrong request shows as a
    // wrong length.
    void fetchesFromManyThreads()
    {
        QList<int> sizes;
        for (int i = 1; i <= 16; ++i)
            sizes.append(i * 1000);
        // blockingMapped() returns the results in the order of the input, whichever request ends
        // first. A failed request becomes -1, which matches no size, so the checks can stay in the
        // main thread.
        const QList<qsizetype> received = QtConcurrent::blockingMapped(sizes, [this](int size) {
            const Expected<HttpResponse> response = HttpClient::get(httpUrl(QStringLiteral("/bytes/%1").arg(size)));
            return response.ok() ? response.value().body.size() : qsizetype(-1);
        });
        for (int i = 0; i < sizes.size(); ++i)
            QCOMPARE(received.at(i), qsizetype(sizes.at(i)));
    }
};

CW_TEST_MAIN(TestHttpClient)
#include "tst_HttpClient.moc"

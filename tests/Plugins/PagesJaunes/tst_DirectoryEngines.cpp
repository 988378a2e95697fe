// The six directory engines loaded as a host loads them, called from worker threads, against a
// loopback server answering recorded pages by path and query and logging every request.
#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "LogCapture.h"
#include "LoopbackServer.h"
#include "NotificationRecorder.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Plugins/PagesJaunes/YPPluginProtocol.h"
#include "TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPluginLoader>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Spelled as a code because it looks like a plain space in source text. The InfoBel pages below
// put it between last and first name and between ZIP code and city.
const QString Nbsp = QString(QChar(0x00A0));

class FakeHost : public QObject, public DirectoryEngineHost
{
public:
    // Upper limit the engines may ask for. Tests raise it to get past the first limit, and init()
    // sets it back to 20.
    int maximum = 20;
    int maxNbrOfResults() const override { return maximum; }
};

// Records the engine's notifications; the records of its last end notice.
class Recorder : public NotificationRecorder
{
public:
    using NotificationRecorder::NotificationRecorder;
    // An empty list has three possible causes: no end notice yet, an end notice with an error and
    // no array, or a search that found nothing. Tests that need to tell them apart look at the
    // notice itself.
    QList<QCKPersonPtr> records() const
    {
        const QList<QVariantMap> ends = userInfos("ypEndNotification");
        return ends.isEmpty() ? QList<QCKPersonPtr>() : ends.last().value("allPersonsArray").value<QList<QCKPersonPtr>>();
    }
};

// The wanted person as a set of defaults that InfoBel France accepts: a private person with a home
// address in France. A test changes just the fields its case is about; a company also needs the
// work label on its address.
struct Wanted
{
    QString last = "Dupont";
    QString first = "Jean";
    QString organization;
    QString jobTitle;
    bool company = false;
    QString label = kABAddressHomeLabel;
    bool withCountry = true;
    bool withAddress = true;
    QString city = "Paris";
    QString zip = "75002";
    QString state;
};

QCKPersonPtr person(const Wanted &wanted)
{
    const QCKPersonPtr p = QCKPerson::create();
    p->setValueForProperty(wanted.last, kABLastNameProperty);
    p->setValueForProperty(wanted.first, kABFirstNameProperty);
    // Left unset rather than stored as an empty string, so the engines meet a person without an
    // organisation, as in requestForms().
    if (!wanted.organization.isEmpty())
        p->setValueForProperty(wanted.organization, kABOrganizationProperty);
    if (!wanted.jobTitle.isEmpty())
        p->setValueForProperty(wanted.jobTitle, kABJobTitleProperty);
    if (wanted.company)
        p->setValueForProperty(1, kABPersonFlags);
    if (wanted.withAddress) {
        // City, ZIP code and state are present even when empty, while the country key can be
        // missing altogether, which is the no-country case.
        QVariantMap address{{kABAddressCityKey, wanted.city}, {kABAddressZIPKey, wanted.zip},
                            {kABAddressStateKey, wanted.state}};
        if (wanted.withCountry)
            address.insert(kABAddressCountryKey, "France");
        QCKMultiValue addresses;
        addresses.addValue(address, wanted.label);
        p->setValueForProperty(QVariant::fromValue(addresses), kABAddressProperty);
    }
    return p;
}

QString cell(const QString &text)
{
    return "<TD WIDTH=\"85%\" ALIGN=\"left\" VALIGN=\"top\">" + text + "</TD>";
}

// One InfoBel result: the name cell, then the phone, fax and address blocks asked for.
QString infobelResult(const QString &name, const QString &phone = {}, const QString &fax = {},
                      const QStringList &addressCells = {}, bool addressMark = false)
{
    // Null and empty differ for phone and fax: the default argument is null and leaves the block
    // out, while "" writes the icon followed by an empty cell. The result for MARTIN in
    // infobelExtraction() uses the second form and must yield no phone number.
    QString piece = "<TD><IMG SRC=\"/img/infobel.gif\"></TD><TD WIDTH=\"83%\"><B>" + name + "</B></TD>";
    if (!phone.isNull())
        piece += "<IMG SRC=\"/kapitol/images/icons/r_phone.gif\">" + cell(phone);
    if (!fax.isNull())
        piece += "<IMG SRC=\"/kapitol/images/icons/r_fax.gif\">" + cell(fax);
    // addressMark writes the address icon even if no cell follows it.
    if (addressMark || !addressCells.isEmpty()) {
        piece += "<IMG SRC=\"/kapitol/images/icons/r_address.gif\">";
        for (const QString &text : addressCells)
            piece += cell(text);
    }
    return piece;
}

// total is the number of results the page claims, independent of how many it holds; the engine
// derives the pages to ask for from it. The link to the next page carries FIRSTREC=5 and the
// session code, and the last pages are built without it.
QString infobelPage(const QString &paths, int total, const QStringList &results, bool nextLink = true)
{
    QString page = "<html><head><meta charset=\"utf-8\"></head><body>R\u00e9sultat de la recherche : "
                   + QString::number(total) + Nbsp + "r\u00e9sultats";
    if (nextLink)
        page += "<A HREF=" + paths + "extsearch/result.asp?FIRSTREC=5&amp;qcode=QC1 ><B>Suivant</B></A>";
    return page + results.join(QString()) + "</body></html>";
}

QString daplusItem(const QString &fields)
{
    return "<anyType xsi:type=\"ResultItem\">" + fields + "</anyType>";
}

// The hidden field an engine takes its session code from. The code QC1 then has to turn up as
// qcode=QC1 in the requests that follow.
const QString Session = "<INPUT TYPE=\"hidden\" NAME=\"qcode\" value=\"QC1\">";

} // namespace

class tst_DirectoryEngines : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void namesKindsAndCountries();
    void infobelTotalsAndPages();
    void daplusTotalsAndPages();
    void infobelClassifications_data();
    void infobelClassifications();
    void sessionFailures();
    void wrongKindOrAddress();
    void requestForms();
    void infobelExtraction();
    void daplusExtraction();
    void valuesThatCannotChangeARequest();
    void observersKeepTheirRecords();
    void searchesRunOneAtATime();

private:
    YPPluginProtocol *engine(const QString &file);
    // Needs an earlier engine() call for the same file: value() gives a null loader for an unknown
    // one. initTestCase() loads the six files, so the tests may use it freely.
    QObject *object(const QString &file) { return m_loaders.value(file)->instance(); }
    void serve(const QList<std::pair<QString, QString>> &pages);
    void search(YPPluginProtocol *engine, const QCKPersonPtr &wanted);
    QStringList requests() const;

    FakeHost m_host;
    // Holds the pages, the routes and the request log the server works with. It is declared before
    // m_server and so destroyed after it, the same order as in cleanup().
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<LoopbackServer> m_server;
    QString m_service;
    QHash<QString, QPluginLoader *> m_loaders;
};

void tst_DirectoryEngines::initTestCase()
{
    for (const QString file : {"InfoBelFranceWhitePages.so", "InfoBelUKWhitePages.so", "InfoBelFranceYellowPages.so",
                               "InfoBelUKYellowPages.so", "DaPlusYellowPages.so", "DaPlusWhitePages.so"})
        QVERIFY2(engine(file), qPrintable(file));
}

// Also undoes daplusTotalsAndPages(), which takes the host out of the registry and raises the
// maximum.
void tst_DirectoryEngines::init()
{
    m_host.maximum = 20;
    ClassRegistry::registerObject<FakeHost, DirectoryEngineHost>(ClassName::QABPJController, &m_host);
}

void tst_DirectoryEngines::cleanup()
{
    // The server goes first, while the folder it reads from and logs to still exists.
    m_server.reset();
    m_root.reset();
}

// Loads a plugin on first use and keeps its loader, as a child of the test object, for later
// calls. QPluginLoader hands out the same root object each time, so an engine's state carries over
// from one test to the next. The result is null if the file can't be loaded or its object does not
// offer the interface.
YPPluginProtocol *tst_DirectoryEngines::engine(const QString &file)
{
    // The reference points into the hash: operator[] adds a null entry for a new file, and the
    // assignment below fills that entry.
    QPluginLoader *&loader = m_loaders[file];
    if (!loader)
        loader = new QPluginLoader(QStringLiteral(CW_DIRECTORY_ENGINES_FOLDER "/") + file, this);
    QObject *instance = loader->instance();
    if (!instance)
        qWarning() << loader->errorString();
    return qobject_cast<YPPluginProtocol *>(instance);
}

// Starts a server whose answers are `pages`: a request whose path and query hold the first text
// of a pair gets the second as its page (the first pair that matches); others get a 404.
void tst_DirectoryEngines::serve(const QList<std::pair<QString, QString>> &pages)
{
    // Stops the old server before its folder is replaced. The new folder has no log yet, so
    // requests() starts from nothing after each serve().
    m_server.reset();
    m_root = std::make_unique<QTemporaryDir>();
    QJsonArray routes;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const QString file = QStringLiteral("page%1.html").arg(i);
        QFile out(m_root->filePath(file));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(pages.at(i).second.toUtf8());
        // A route is a pair of the text to look for and the file to send; the array keeps the
        // order of pages, on which "first match" depends.
        routes.append(QJsonArray{pages.at(i).first, file});
    }
    QFile out(m_root->filePath("routes.json"));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(routes).toJson());
    // Closed by hand, so the routes are on disk before the server is started with them.
    out.close();
    m_server = std::make_unique<LoopbackServer>();
    QString error;
    QVERIFY2(m_server->start({"http", "--root", m_root->path(), "--routes", m_root->filePath("routes.json"), "--log",
                              m_root->filePath("requests.log")},
                             &error),
             qPrintable(error));
    // The address is known once the server runs, so the defaults can't be written earlier. Both
    // services point at the same server; the paths in the requests keep them apart.
    m_service = "http://" + m_server->address();
    UserDefaults::standardUserDefaults()->setObjectForKey(m_service, "InfoBelServiceAddress");
    UserDefaults::standardUserDefaults()->setObjectForKey(m_service, "DaPlusServiceAddress");
}

// Calls the engine from a worker thread and waits for it, so notices and log can be read as soon
// as this returns. The test's own thread is blocked meanwhile and handles no events. The lambda
// holds its own reference to the person.
void tst_DirectoryEngines::search(YPPluginProtocol *engine, const QCKPersonPtr &wanted)
{
    QThread *thread = QThread::create([engine, wanted] { engine->goFindInfosForPerson(wanted); });
    thread->start();
    thread->wait();
    delete thread;
}

// The paths and queries logged since serve() or since the log was last deleted, oldest first. A
// missing log counts as no requests.
QStringList tst_DirectoryEngines::requests() const
{
    QFile log(m_root->filePath("requests.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

void tst_DirectoryEngines::namesKindsAndCountries()
{
    struct Row { const char *file; const char *name; int type; const char *country; const char *path; };
    const Row rows[] = {{"InfoBelFranceWhitePages.so", "Infobel", 0, "fr", "/france/wp/extsearch/result.asp?"},
                        {"InfoBelUKWhitePages.so", "Infobel", 0, "uk", "/uk/wp/extsearch/result.asp?"},
                        {"InfoBelFranceYellowPages.so", "Infobel", 1, "fr", "/france/yp/extsearch/result.asp?"},
                        {"InfoBelUKYellowPages.so", "Infobel", 1, "uk", "/uk/yp/extsearch/result.asp?"},
                        {"DaPlusYellowPages.so", "DaPlusYP", 1, "us", "/apple/GetResults.aspx?"},
                        {"DaPlusWhitePages.so", "DaPlusWP", 0, "us", "/apple/GetResults.aspx?"}};
    // No server runs for this test: serviceURL() puts an address together without asking for it.
    UserDefaults::standardUserDefaults()->setObjectForKey("https://directory.example", "InfoBelServiceAddress");
    UserDefaults::standardUserDefaults()->setObjectForKey("https://directory.example", "DaPlusServiceAddress");
    for (const Row &row : rows) {
        YPPluginProtocol *e = engine(row.file);
        QCOMPARE(e->name(), QString(row.name));
        // 0 stands for white pages and 1 for yellow pages, matching the file names in the table.
        QCOMPARE(e->typeOfSearch(), row.type);
        QCOMPARE(e->countryCodes(), QSet<QString>{row.country});
        QCOMPARE(e->serviceURL(), QUrl(QString("https://directory.example") + row.path));
    }
    // Without a stored address there is no URL to build, not even a relative one. serve() stores
    // both addresses again for the tests that follow.
    UserDefaults::standardUserDefaults()->removeObjectForKey("DaPlusServiceAddress");
    QVERIFY(engine("DaPlusWhitePages.so")->serviceURL().isEmpty());
}

void tst_DirectoryEngines::infobelTotalsAndPages()
{
    const QString paths = "/france/wp/";
    // The first route gives the session code, the FIRSTREC one the further pages, the last two the
    // first page for either name. The first page for Dupont holds two results and a further page
    // one, which the counts below rely on.
    serve({{"/france/wp/search/", Session},
           {"FIRSTREC=", infobelPage(paths, 37, {infobelResult("MARTIN" + Nbsp + "PAUL")}, false)},
           {"qlastName=Dupont", infobelPage(paths, 37, {infobelResult("DUPONT" + Nbsp + "JEAN"),
                                                        infobelResult("DUPONT" + Nbsp + "ANNE")})},
           {"qlastName=Durand", infobelPage(paths, 450, {infobelResult("DURAND" + Nbsp + "LUC")})}});
    YPPluginProtocol *france = engine("InfoBelFranceWhitePages.so");
    Recorder recorder(object("InfoBelFranceWhitePages.so"));
    search(france, person({}));

    // 37 found, at most 20 wanted: three further pages.
    const QStringList asked = requests();
    QCOMPARE(asked.at(0), QString("/france/wp/search/"));
    QCOMPARE(asked.at(1), QString("/france/wp/extsearch/result.asp?AcceptLegal=on&qcitycode=&qstreetcode=&qnacecode="
                                  "&qcode=QC1&qlastName=Dupont&qfirstName=Jean&qzip=75002&qcity=Paris&qsellang=FR"));
    // 20 wanted results at 5 per page make four pages. The first is already read, which leaves the
    // ones starting at 5, 10 and 15.
    QCOMPARE(asked.mid(2), QStringList({"/france/wp/extsearch/result.asp?AcceptLegal=on&FIRSTREC=5&qcode=QC1",
                                        "/france/wp/extsearch/result.asp?AcceptLegal=on&FIRSTREC=10&qcode=QC1",
                                        "/france/wp/extsearch/result.asp?AcceptLegal=on&FIRSTREC=15&qcode=QC1"}));
    const QList<QVariantMap> progress = recorder.userInfos("ypProgressNotification");
    // One notice with the total, capped from 37 to 20, and then one for each of the four pages.
    QCOMPARE(progress.size(), 5);
    QCOMPARE(progress.at(0).value("totalNbrOfResults").toInt(), 20);
    QVERIFY(!progress.at(0).contains("processingResult"));
    QList<int> processing;
    for (qsizetype i = 1; i < progress.size(); ++i)
        processing.append(progress.at(i).value("processingResult").toInt());
    // The value is the number of records gathered before a page is taken apart: 0 before the
    // first, 2 after its two results, then one more per page. That makes 2 + 3 = 5 records in the
    // end.
    QCOMPARE(processing, QList<int>({0, 2, 3, 4}));
    QCOMPARE(recorder.userInfos("ypEndNotification").size(), 1);
    QCOMPARE(recorder.records().size(), 5);
    QCOMPARE(recorder.userInfos("ypEndNotification").first().value("wantedPerson").value<QCKPersonPtr>()->valueForProperty(
                 kABLastNameProperty).toString(),
             QString("Dupont"));

    // 450 found, 1,000 wanted: InfoBel's cap of 100, nineteen further pages.
    m_host.maximum = 1000;
    // Without the old log, requests() counts the second search alone. The recorder is not reset
    // and keeps the notices of both.
    QFile::remove(m_root->filePath("requests.log"));
    Wanted durand;
    durand.last = "Durand";
    search(france, person(durand));
    // The session step and the first page, then 100 / 5 - 1 = 19 further pages, the last one
    // starting at 95.
    QCOMPARE(requests().size(), 2 + 19);
    QCOMPARE(requests().last(), QString("/france/wp/extsearch/result.asp?AcceptLegal=on&FIRSTREC=95&qcode=QC1"));
    // Places 0 to 4 belong to the first search, so 5 is the second one's total.
    QCOMPARE(recorder.userInfos("ypProgressNotification").at(5).value("totalNbrOfResults").toInt(), 100);
    QCOMPARE(recorder.userInfos("ypEndNotification").size(), 2);
    // One record on the first page and one on each of the 19 others.
    QCOMPARE(recorder.records().size(), 20);
}

void tst_DirectoryEngines::daplusTotalsAndPages()
{
    const QString item = daplusItem("<last>SMITH</last><first>JOHN</first>");
    // RecordsFrom has to come first: requests for further pages repeat the whole query,
    // LastName=Smith included, and would otherwise get the first page again.
    serve({{"RecordsFrom=", "<results>" + item + "</results>"},
           {"LastName=Smith", "<results><total>49</total>" + item + item + "</results>"},
           {"LastName=Many", "<results><total>5000</total>" + item + "</results>"}});
    YPPluginProtocol *daplus = engine("DaPlusWhitePages.so");
    Recorder recorder(object("DaPlusWhitePages.so"));
    m_host.maximum = 500;
    Wanted smith;
    smith.last = "Smith";
    smith.first = "John";
    smith.city = "Springfield";
    smith.zip = "12345";
    smith.state = "IL";
    search(daplus, person(smith));
    // DaPlus has no session step and gives 24 results per page, so 49 results need the pages from
    // 0, 24 and 48. The total of 49 stays as it is, being under the host's 500.
    QCOMPARE(requests(), QStringList({"/apple/GetResults.aspx?SearchType=Person&FirstName=John&LastName=Smith&Zip=12345"
                                      "&City=Springfield&State=IL",
                                      "/apple/GetResults.aspx?SearchType=Person&FirstName=John&LastName=Smith&Zip=12345"
                                      "&City=Springfield&State=IL&RecordsFrom=24",
                                      "/apple/GetResults.aspx?SearchType=Person&FirstName=John&LastName=Smith&Zip=12345"
                                      "&City=Springfield&State=IL&RecordsFrom=48"}));
    QCOMPARE(recorder.userInfos("ypProgressNotification").first().value("totalNbrOfResults").toInt(), 49);
    QCOMPARE(recorder.records().size(), 4);

    // No host: at most 1,000 results, and the log says the search stopped early.
    ClassRegistry::unregisterClass(ClassName::QABPJController);
    // Set up before the search, so that the message about stopping early is caught.
    LogCapture log;
    QFile::remove(m_root->filePath("requests.log"));
    smith.last = "Many";
    search(daplus, person(smith));
    // The last offset under 1000 is 41 times 24 = 984; 42 times 24 = 1008 would be past it.
    QCOMPARE(requests().size(), 1 + 41); // 24, 48 … 984
    // The Smith search left four notices, one total and three pages, so this search's total is at
    // place 4.
    QCOMPARE(recorder.userInfos("ypProgressNotification").at(4).value("totalNbrOfResults").toInt(), 1000);
    QVERIFY(log.contains("5000 results found; with no directory host to ask, the first 1000 are read"));
    QCOMPARE(recorder.userInfos("ypEndNotification").size(), 2);
}

void tst_DirectoryEngines::infobelClassifications_data()
{
    // A null page means that the server has no answer for the search, and a null error that the
    // search ends normally. Both need QString(), as an empty string literal would not be null.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("error");
    QTest::newRow("no answer") << QString() << "InfoBel did not respond to this request, check you are connected to the Internet";
    QTest::newRow("no subscriber") << QString::fromUtf8("<meta charset=\"utf-8\">D\u00e9sol\u00e9, il n\u2019y a pas d\u2019abonn\u00e9")
                                   << "Your search returned no results. Infobel needs more informations.";
    QTest::newRow("choose a city") << "Please choose one of the cities below to continue your search."
                                   << "Your search returned no results. Infobel needs more informations.";
    QTest::newRow("too many") << "Your search returned too many results. Refine it."
                              << "Your search returned too many results. Please be more specific.";
    // The text of the two spans is joined as it stands; the space between the sentences comes from
    // the second span.
    QTest::newRow("red message") << "<span class=\"supertextb\" style=\"color:#CC0000\">Service closed.</span>"
                                    "<span class=\"subtextb\"> Come back later.</span>"
                                 << "Service closed. Come back later.";
    // A page that matches none of the known messages and has no total is no error: the search ends
    // with an empty list of records.
    QTest::newRow("no total") << "<html>nothing to read here</html>" << QString();
}

void tst_DirectoryEngines::infobelClassifications()
{
    QFETCH(QString, page);
    QFETCH(QString, error);
    QList<std::pair<QString, QString>> pages{{"/france/wp/search/", Session}};
    // Without this route the search request gets a 404, while the session step still works.
    if (!page.isNull())
        pages.append({"qlastName=", page});
    serve(pages);
    Recorder recorder(object("InfoBelFranceWhitePages.so"));
    search(engine("InfoBelFranceWhitePages.so"), person({}));
    const QList<QVariantMap> ends = recorder.userInfos("ypEndNotification");
    QCOMPARE(ends.size(), 1);
    if (error.isNull()) {
        QVERIFY(ends.first().contains("allPersonsArray"));
        QVERIFY(recorder.records().isEmpty());
        return;
    }
    QCOMPARE(ends.first().value("errorMsg").toString(), error);
    // The notice repeats the full address of the failed request, server included, in the form it
    // was sent.
    QCOMPARE(ends.first().value("request").toString(),
             m_service + "/france/wp/extsearch/result.asp?AcceptLegal=on&qcitycode=&qstreetcode=&qnacecode=&qcode=QC1"
                         "&qlastName=Dupont&qfirstName=Jean&qzip=75002&qcity=Paris&qsellang=FR");
}

void tst_DirectoryEngines::sessionFailures()
{
    // No answer at all.
    serve({});
    Recorder france(object("InfoBelFranceWhitePages.so"));
    search(engine("InfoBelFranceWhitePages.so"), person({}));
    // The French white pages stop after the session address has failed and do not try the retry
    // address.
    QCOMPARE(requests(), QStringList({"/france/wp/search/"}));
    QVariantMap end = france.userInfos("ypEndNotification").value(0);
    QCOMPARE(end.value("errorMsg").toString(),
             QString("InfoBel did not respond to this request, please check you are connected to the Internet"));
    // The session failed before a search address existed, so the notice has no request entry.
    QCOMPARE(QStringList(end.keys()), QStringList({"errorMsg", "wantedPerson"}));

    // A page without a code, then five tries of the retry address.
    serve({{"/", "<html>no code</html>"}});
    LogCapture log;
    Recorder uk(object("InfoBelUKWhitePages.so"));
    search(engine("InfoBelUKWhitePages.so"), person({}));
    // The UK engine asks for its session at the retry address from the start, so the first request
    // and the five tries look the same and make six equal lines.
    const QString retry = "/uk/wp/extsearch/result.asp?qcitycode=&qstreetcode=&qnacecode=&qcode=00000000&l=&f=&c=&s=";
    QCOMPARE(requests(), QStringList(6, retry));
    end = uk.userInfos("ypEndNotification").value(0);
    QCOMPARE(end.value("errorMsg").toString(), QString("an Internal Error occured, please retry"));
    QVERIFY(!end.contains("request"));
    QVERIFY(log.contains("session code can't be retrieved with a URL like : " + m_service + retry));
}

void tst_DirectoryEngines::wrongKindOrAddress()
{
    serve({{"/france/wp/search/", Session}});
    // A company handed to white pages: InfoBel still asks for its session, then posts nothing.
    Wanted company;
    company.company = true;
    Recorder infobel(object("InfoBelFranceWhitePages.so"));
    search(engine("InfoBelFranceWhitePages.so"), person(company));
    QCOMPARE(requests(), QStringList({"/france/wp/search/"}));
    Recorder daplus(object("DaPlusWhitePages.so"));
    search(engine("DaPlusWhitePages.so"), person(company));
    // Still the one request by InfoBel: DaPlus needs no session and sees the wrong kind before it
    // asks for anything.
    QCOMPARE(requests().size(), 1);

    // A first address with another label: InfoBel says nothing, DaPlus says it works for the USA.
    Wanted work;
    work.label = kABAddressWorkLabel;
    search(engine("InfoBelFranceWhitePages.so"), person(work));
    search(engine("DaPlusWhitePages.so"), person(work));
    // Covers both InfoBel searches so far, the company and the work address: neither may end with
    // a notice.
    QCOMPARE(infobel.userInfos("ypEndNotification").size(), 0);
    QCOMPARE(daplus.userInfos("ypEndNotification").value(0).value("errorMsg").toString(),
             QString("Currently, this module only works for the USA"));

    // No country.
    Wanted noCountry;
    noCountry.withCountry = false;
    search(engine("InfoBelFranceWhitePages.so"), person(noCountry));
    const QVariantMap end = infobel.userInfos("ypEndNotification").value(0);
    QCOMPARE(end.value("errorMsg").toString(), QString("Currently, this module only works for France"));
    // The entry holds an empty string, unlike the session failures, where it is missing.
    QCOMPARE(end.value("request"), QVariant(QString()));
    // One session request for each of the three InfoBel searches and none from DaPlus.
    QCOMPARE(requests().size(), 3); // session steps only
}

void tst_DirectoryEngines::requestForms()
{
    // The first route serves the engines that ask for a session with the code 00000000, the second
    // the French white pages. The searches themselves get a 404, which does no harm here, as the
    // log has them anyway.
    serve({{"qcode=00000000", Session}, {"/france/wp/search/", Session}});
    Wanted anne;
    anne.first = "Anne";
    search(engine("InfoBelUKWhitePages.so"), person(anne));
    Wanted company;
    company.company = true;
    company.label = kABAddressWorkLabel;
    company.organization = "Acme";
    company.jobTitle = "Plumber";
    search(engine("InfoBelFranceYellowPages.so"), person(company));
    // person() leaves the organisation unset now, so the two searches below have just the job
    // title to go by.
    company.organization.clear();
    search(engine("InfoBelUKYellowPages.so"), person(company));
    search(engine("DaPlusYellowPages.so"), person(company));
    const QStringList asked = requests();
    // Two requests, session and search, for each of the three InfoBel engines and one for DaPlus.
    // The searches are therefore at 1, 3, 5 and 6.
    QCOMPARE(asked.size(), 7);
    // The forms are compared to the letter, with the doubled ampersand before qsellang and without
    // the AcceptLegal that the French addresses carry.
    QCOMPARE(asked.at(1), QString("/uk/wp/extsearch/result.asp?qcitycode=&qstreetcode=&qnacecode=&qcode=QC1"
                                  "&qlastName=Dupont&qfirstName=Anne&qzip=75002&qcity=Paris&&qsellang=FR"));
    QCOMPARE(asked.at(2), QString("/france/yp/extsearch/result.asp?AcceptLegal=on&qcitycode=&qstreetcode=&qnacecode="
                                  "&qcode=00000000&l=&f=&c=&s="));
    // For a company the organisation takes the place of the last name, and the job title goes into
    // qnace.
    QCOMPARE(asked.at(3), QString("/france/yp/extsearch/result.asp?AcceptLegal=on&qcitycode=&qstreetcode=&qnacecode="
                                  "&qcode=QC1&qlastName=Acme&qnace=Plumber&qzip=75002&qcity=Paris&qsellang=FR"));
    QCOMPARE(asked.at(5), QString("/uk/yp/extsearch/result.asp?qcitycode=&qstreetcode=&qnacecode=&qcode=QC1"
                                  "&qlastName=&qnace=Plumber&qzip=75002&qcity=Paris&qsellang=FR"));
    // DaPlus has one field for the name, which gets the job title when there is no organisation.
    QCOMPARE(asked.at(6), QString("/apple/GetResults.aspx?SearchType=Business&BusName=Plumber&Zip=75002&City=Paris&State="));
}

void tst_DirectoryEngines::infobelExtraction()
{
    const QString paths = "/france/yp/";
    // Four shapes of a result: a complete one; a name of four words with plain spaces and no
    // address; an empty phone with an address of two cells instead of three; and a ZIP code that
    // occurs twice in its cell.
    const QStringList results{
        infobelResult("DUPONT" + Nbsp + "JEAN", "01 23 45 67 89", "01 98 76 54 32",
                      {"12 RUE DE LA PAIX", "75002" + Nbsp + "PARIS", "France"}),
        infobelResult("DE LA TOUR JEAN"),
        infobelResult("MARTIN" + Nbsp + "PAUL", "", QString(), {"GRUE 4", "LYON"}, true),
        infobelResult("PETIT LUC", QString(), QString(), {"3 PLACE DU MARCH\u00c9", "69001" + Nbsp + "LYON 69001", "x"})};
    // The session requests of the two engines differ: the white pages use the search path, the
    // yellow pages the code 00000000. The yellow result route is spelled out up to qcode=QC1, so
    // it can't match that session request.
    serve({{"/france/wp/search/", Session},
           {"/france/wp/extsearch", infobelPage("/france/wp/", 4, results, false)},
           {"qcode=00000000", Session},
           {"/france/yp/extsearch/result.asp?AcceptLegal=on&qcitycode=&qstreetcode=&qnacecode=&qcode=QC1",
            infobelPage(paths, 1, {infobelResult("GARAGE" + Nbsp + "DU" + Nbsp + "PORT", "04 00 00 00 00", QString(),
                                                 {"1 AVENUE DU PORT", "13002" + Nbsp + "MARSEILLE", "-"})},
                        false)}});
    Recorder recorder(object("InfoBelFranceWhitePages.so"));
    search(engine("InfoBelFranceWhitePages.so"), person({}));
    const QList<QCKPersonPtr> records = recorder.records();
    QCOMPARE(records.size(), 4);

    // A null street means that no address is expected, an empty one that there is an address with
    // blank fields. A null first name turns into a null QString, equal to what an unset property
    // gives.
    struct Expected { const char *last; const char *first; int phones; const char *street; const char *zip; const char *city; };
    // Street types are followed by two spaces. The ZIP code is cut out of the city cell wherever
    // it occurs and the rest is kept: "75002", no-break space, "PARIS" leaves the no-break space
    // before Paris, and the second 69001 leaves a space after Lyon. The two-word name with a plain
    // space is split, the four-word one stays whole as the last name.
    const Expected expected[] = {{"Dupont", "Jean", 2, "12 Rue  De La Paix", "75002", "\u00a0Paris"},
                                 {"De La Tour Jean", nullptr, 0, nullptr, nullptr, nullptr},
                                 {"Martin", "Paul", 0, "", "", ""},
                                 {"Petit", "Luc", 0, "3 Place  Du March\u00e9", "69001", "\u00a0Lyon "}};
    for (int i = 0; i < 4; ++i) {
        const QCKPersonPtr &record = records.at(i);
        QCOMPARE(record->valueForProperty(kABPersonFlags).toInt(), 0);
        QCOMPARE(record->valueForProperty(kABLastNameProperty).toString(), QString::fromUtf8(expected[i].last));
        QCOMPARE(record->valueForProperty(kABFirstNameProperty).toString(), QString::fromUtf8(expected[i].first));
        const QCKMultiValue phones = record->valueForProperty(kABPhoneProperty).value<QCKMultiValue>();
        QVERIFY(record->valueForProperty(kABPhoneProperty).isValid()); // set even when empty
        QCOMPARE(phones.count(), expected[i].phones);
        const QCKMultiValue addresses = record->valueForProperty(kABAddressProperty).value<QCKMultiValue>();
        if (!expected[i].street) {
            QCOMPARE(addresses.count(), 0);
            continue;
        }
        QCOMPARE(addresses.labelAtIndex(0), kABAddressHomeLabel);
        const QVariantMap address = addresses.valueAtIndex(0).toMap();
        QCOMPARE(address.value(kABAddressStreetKey).toString(), QString::fromUtf8(expected[i].street));
        QCOMPARE(address.value(kABAddressZIPKey).toString(), QString::fromUtf8(expected[i].zip));
        QCOMPARE(address.value(kABAddressCityKey).toString(), QString::fromUtf8(expected[i].city));
        QCOMPARE(address.value(kABAddressStateKey), QVariant(QString()));
        QCOMPARE(address.value(kABAddressCountryCodeKey).toString(), QString("fr"));
        // The country comes from the engine and not from the page: the last result has "x" in its
        // third cell and is still in France.
        QCOMPARE(address.value(kABAddressCountryKey).toString(), QString("France"));
    }
    const QCKMultiValue phones = records.first()->valueForProperty(kABPhoneProperty).value<QCKMultiValue>();
    QCOMPARE(phones.labelAtIndex(0), kABPhoneHomeLabel);
    QCOMPARE(phones.valueAtIndex(0).toString(), QString("01 23 45 67 89"));
    // The phone comes before the fax, with the home labels that go with white pages.
    QCOMPARE(phones.labelAtIndex(1), kABPhoneHomeFAXLabel);

    // Yellow pages: the organisation keeps its no-break spaces, labels are the work ones.
    Wanted company;
    company.company = true;
    company.label = kABAddressWorkLabel;
    company.organization = "Garage";
    Recorder yellow(object("InfoBelFranceYellowPages.so"));
    search(engine("InfoBelFranceYellowPages.so"), person(company));
    const QCKPersonPtr garage = yellow.records().value(0);
    QVERIFY(garage);
    QCOMPARE(garage->valueForProperty(kABPersonFlags).toInt(), 1);
    // The name is capitalised word by word, with the no-break space counting as a word boundary,
    // but it is not split into last and first name.
    QCOMPARE(garage->valueForProperty(kABOrganizationProperty).toString(), "Garage" + Nbsp + "Du" + Nbsp + "Port");
    QVERIFY(!garage->valueForProperty(kABLastNameProperty).isValid());
    QCOMPARE(garage->valueForProperty(kABPhoneProperty).value<QCKMultiValue>().labelAtIndex(0), kABPhoneWorkLabel);
    const QCKMultiValue addresses = garage->valueForProperty(kABAddressProperty).value<QCKMultiValue>();
    QCOMPARE(addresses.labelAtIndex(0), kABAddressWorkLabel);
    QCOMPARE(addresses.valueAtIndex(0).toMap().value(kABAddressStreetKey).toString(), QString("1 Avenue  Du Port"));
}

void tst_DirectoryEngines::daplusExtraction()
{
    // The first item has the full set of fields, the second a name alone. Accented letters come as
    // entities and have to be decoded, while &amp; stays as it is; capitals are kept too, unlike
    // in the InfoBel names.
    serve({{"GetResults", "<results><total>2</total>"
                          + daplusItem("<businessname>CAF&Eacute; DU COIN &amp; FILS</businessname><address>1 Main St</address>"
                                       "<city>Springfield</city><state>IL</state><zipcode>12345</zipcode>"
                                       "<phone>555-0100</phone>")
                          + daplusItem("<businessname>Ren&eacute;e's</businessname>") + "</results>"}});
    Wanted company;
    company.company = true;
    company.label = kABAddressWorkLabel;
    company.organization = "Cafe";
    Recorder recorder(object("DaPlusYellowPages.so"));
    search(engine("DaPlusYellowPages.so"), person(company));
    const QList<QCKPersonPtr> records = recorder.records();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0)->valueForProperty(kABOrganizationProperty).toString(), QString::fromUtf8("CAF\u00c9 DU COIN &amp; FILS"));
    QCOMPARE(records.at(0)->valueForProperty(kABPersonFlags).toInt(), 1);
    // DaPlus uses the home labels for phone and address even for a company, where InfoBel uses the
    // work ones.
    QCOMPARE(records.at(0)->valueForProperty(kABPhoneProperty).value<QCKMultiValue>().labelAtIndex(0), kABPhoneHomeLabel);
    const QCKMultiValue addresses = records.at(0)->valueForProperty(kABAddressProperty).value<QCKMultiValue>();
    QCOMPARE(addresses.labelAtIndex(0), kABHomeLabel);
    // Compares the whole map, so an extra or a missing key fails as well. The last two entries are
    // not in the page; the engine adds them.
    QCOMPARE(addresses.valueAtIndex(0).toMap(), (QVariantMap{{kABAddressStreetKey, "1 Main St"},
                                                             {kABAddressCityKey, "Springfield"},
                                                             {kABAddressStateKey, "IL"},
                                                             {kABAddressZIPKey, "12345"},
                                                             {kABAddressCountryCodeKey, "us"},
                                                             {kABAddressCountryKey, "United States"}}));
    // Only what was found: no phones, an address of the country alone.
    QCOMPARE(records.at(1)->valueForProperty(kABOrganizationProperty).toString(), QString::fromUtf8("Ren\u00e9e's"));
    QVERIFY(!records.at(1)->valueForProperty(kABPhoneProperty).isValid());
    // The two entries are the country code and the country name.
    QCOMPARE(records.at(1)->valueForProperty(kABAddressProperty).value<QCKMultiValue>().valueAtIndex(0).toMap().size(), 2);
}

void tst_DirectoryEngines::valuesThatCannotChangeARequest()
{
    serve({{"/france/wp/search/", Session}});
    LogCapture log;
    Recorder recorder(object("InfoBelFranceWhitePages.so"));
    // Beyond Latin-1: no address at all, never a "?" in its place.
    Wanted polish;
    // The first letter is U+0141, beyond U+00FF where Latin-1 ends, so the name can't be written
    // into a Latin-1 address.
    polish.last = QString::fromUtf8("\u0141ukasz");
    search(engine("InfoBelFranceWhitePages.so"), person(polish));
    // The session request is made before the name is looked at; the search itself must not go out.
    QCOMPARE(requests().size(), 1);
    QVERIFY(log.contains("InfoBelFranceWPController: malformed URL !"));
    QCOMPARE(recorder.userInfos("ypEndNotification").value(0).value("errorMsg").toString(),
             QString("InfoBel did not respond to this request, check you are connected to the Internet"));
    // The notice shows the text of the address with the original letter, although no request could
    // be made from it.
    QVERIFY(recorder.userInfos("ypEndNotification").value(0).value("request").toString().contains(QString::fromUtf8("\u0141ukasz")));

    // A first name holding a parameter stays one value.
    Wanted sly;
    sly.first = "Jean&qcode=1";
    search(engine("InfoBelFranceWhitePages.so"), person(sly));
    // Place 2 because the log holds the session step of the first search and then session and
    // search of this one. The ampersand becomes %26 and the equals sign %3D, so the server sees
    // one first name and the session code stays QC1.
    QVERIFY2(requests().value(2).contains("&qcode=QC1&qlastName=Dupont&qfirstName=Jean%26qcode%3D1&qzip="),
             qPrintable(requests().value(2)));
}

void tst_DirectoryEngines::observersKeepTheirRecords()
{
    const QString item = daplusItem("<last>SMITH</last>");
    serve({{"LastName=Smith", "<results><total>1</total>" + item + "</results>"},
           {"LastName=Jones", "<results><total>2</total>" + item + item + "</results>"}});
    Recorder recorder(object("DaPlusWhitePages.so"));
    QList<QCKPersonPtr> kept;
    // Keeps the list as an observer would, taken out of the notice while it is being delivered.
    recorder.hook = [&](const Notification &n) {
        if (n.name == "ypEndNotification")
            kept = n.userInfo.value("allPersonsArray").value<QList<QCKPersonPtr>>();
    };
    Wanted smith;
    smith.last = "Smith";
    search(engine("DaPlusWhitePages.so"), person(smith));
    QCOMPARE(kept.size(), 1);
    // The engine's list was emptied: the next search starts from none.
    smith.last = "Jones";
    search(engine("DaPlusWhitePages.so"), person(smith));
    // Two and not three: the Smith record is not carried over into the second search.
    QCOMPARE(kept.size(), 2);
    // Emptying the engine's list must not reach the list in a notice already sent.
    QCOMPARE(recorder.userInfos("ypEndNotification").first().value("allPersonsArray").value<QList<QCKPersonPtr>>().size(), 1);
}

void tst_DirectoryEngines::searchesRunOneAtATime()
{
    serve({{"LastName=First", "<results><total>1</total>" + daplusItem("<last>ONE</last>") + "</results>"},
           {"LastName=Second", "<results><total>2</total>" + daplusItem("<last>TWO</last>") + daplusItem("<last>TWO</last>")
                                   + "</results>"}});
    YPPluginProtocol *daplus = engine("DaPlusWhitePages.so");
    Recorder recorder(object("DaPlusWhitePages.so"));
    // firstTotal tells the test that the first search has reached its total; goOn holds that
    // search there until the test lets it continue. The second search is started in between, while
    // the first one is under way.
    QSemaphore firstTotal, goOn;
    recorder.hook = [&](const Notification &n) {
        // Holds the notice of the first search alone, known by its total of 1. The second search
        // reports 2 and passes; if it stopped here too, the single release of goOn would leave it
        // waiting for good.
        if (n.name == "ypProgressNotification" && !n.userInfo.contains("processingResult")
            && n.userInfo.value("totalNbrOfResults").toInt() == 1) {
            firstTotal.release();
            goOn.acquire();
        }
    };
    Wanted first;
    first.last = "First";
    Wanted second;
    second.last = "Second";
    QThread *one = QThread::create([&] { daplus->goFindInfosForPerson(person(first)); });
    one->start();
    // With a limit of 60 seconds a search that does not get this far fails the test instead of
    // hanging it.
    QVERIFY(firstTotal.tryAcquire(1, 60000));
    QThread *two = QThread::create([&] { daplus->goFindInfosForPerson(person(second)); });
    two->start();
    goOn.release();
    // Both threads use local variables by reference, so they have to be finished before the test
    // returns.
    one->wait();
    two->wait();
    delete one;
    delete two;
    const QList<QVariantMap> ends = recorder.userInfos("ypEndNotification");
    QCOMPARE(ends.size(), 2);
    QStringList names;
    for (const QCKPersonPtr &record : ends.at(0).value("allPersonsArray").value<QList<QCKPersonPtr>>())
        names.append(record->valueForProperty(kABLastNameProperty).toString());
    // Records of the second search mixed into the first one's list would show up here as TWO.
    QCOMPARE(names, QStringList({"ONE"}));
    // Its own two records and not three, so nothing of the first search is left in the list.
    QCOMPARE(ends.at(1).value("allPersonsArray").value<QList<QCKPersonPtr>>().size(), 2);
}

// The moc output included below belongs to the test class, which is declared in this source file.
CW_TEST_MAIN(tst_DirectoryEngines)
#include "tst_DirectoryEngines.moc"

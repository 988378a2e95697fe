// The company pages: what each shows, every value escaped, the logo only when Qt can read it,
// and a page that cannot be written answered as no page.
#include "ContactFixtures.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKOrganizationGroup.h"
#include "Kits/QuillContactKit/QCKOrganizationGroupPage.h"
#include "Kits/QuillContactKit/QCKPersonPage.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace {

// Returns a complete PNG encoded in memory, so the logo tests need no image file on disk and can
// choose the exact size that the page has to scale.
QByteArray pngLogo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The page URLs are local file URLs. The text is decoded as UTF-8, the charset that the pages are
// tested to declare.
QString read(const QUrl &url)
{
    return QString::fromUtf8(TestFiles::read(url.toLocalFile()));
}

} // namespace

// Ann and Bob are stored once in the shared address book, and each test builds its own companies
// around them with company(). The page cache is made and cleaned around every test row, so counts
// of logo files start from zero.
class TestQCKOrganizationGroupPage : public QObject
{
    Q_OBJECT

private:
    QCKPersonPtr m_ann, m_bob;

    // A company with every value it shows, markup in its texts, and two members, one with a role.
    QCKOrganizationGroupPtr company(const QString &name = QStringLiteral("<b>A & B</b>"))
    {
        // Each call adds a new group to the shared address book, and no test takes it out again,
        // so groups pile up during the run. A null result means that the book refused the group.
        const QCKGroupPtr group = QCKGroup::create();
        group->setValueForProperty(name, kABGroupNameProperty);
        if (!QCKAddressBook::sharedAddressBook()->addRecord(group))
            return nullptr;
        // Bob is added before Ann on purpose for membersInNameOrder(): a page that merely kept the
        // order of adding would list him first.
        group->addMember(m_bob);
        group->addMember(m_ann);
        auto company = std::make_shared<QCKOrganizationGroup>();
        company->setGroupRef(group);
        // Only Ann gets a role, so the overview has one member row with a filled role cell and one
        // with an empty cell.
        company->setRoleLabelForMember(kQCKSalesRoleLabel, m_ann);
        const QCKPersonPtr card = company->orgContact();
        // The name goes to the group and also to the card. The texts mix plain values with ones
        // holding &, < and >, and one home page has a scheme that must not become a link.
        const QList<QPair<QString, QString>> texts = {
            {kABOrganizationProperty, name}, {kQCKDivisionProperty, "R&D <east>"}, {kQCKCategoryProperty, "Client"},
            {kQCKIndustryProperty, "Chemicals"}, {kQCKEmployeesProperty, "1200"}, {kQCKVATNumberProperty, "FR 12"},
            {kABHomePageProperty, "https://a.example/?x=1&y=2"}, {kQCKHomepageWorkProperty, "javascript:alert(1)"},
        };
        for (const auto &[property, value] : texts)
            card->setValueForProperty(value, property);
        card->setValueForProperty(multiValue({{kABWorkLabel, "+33 4 00 <ext>"}}), kABPhoneProperty);
        card->setValueForProperty(multiValue({{kABWorkLabel, QVariantMap{{kABAddressStreetKey, "1 Rue & Co"}, {kABAddressCityKey, "Lyon"}}}}),
                                  kABAddressProperty);
        return company;
    }

private slots:
    // QTest calls this once, before the first init(). A failed check here keeps the tests from
    // running without their two members.
    void initTestCase()
    {
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        m_ann = personNamed(QStringLiteral("Ann"), QStringLiteral("<i>Lee</i>"));
        m_bob = personNamed(QStringLiteral("Bob"), QStringLiteral("Ray"));
        QVERIFY(book->addRecord(m_ann));
        QVERIFY(book->addRecord(m_bob));
    }

    // For a test with data, QTest calls init() and cleanup() around each row, not just once around
    // the whole function.
    void init() { QCKPersonPage::createCache(); }
    void cleanup() { QCKPersonPage::cleanCache(); }

    // The first column names the page that must show the text: true for the overview, false for
    // the details. Apart from the name, a text must also be absent from the other page.
    void pagesShowTheirValuesEscaped_data()
    {
        QTest::addColumn<bool>("overview");
        QTest::addColumn<QString>("shown");
        // Both pages are headed by the name.
        QTest::newRow("name") << true << "<div class='name'>&lt;b&gt;A &amp; B&lt;/b&gt;</div>";
        QTest::newRow("name on details") << false << "<div class='name'>&lt;b&gt;A &amp; B&lt;/b&gt;</div>";
        QTest::newRow("division") << true << "<div class='department'>R&amp;D &lt;east&gt;</div>";
        QTest::newRow("category") << true << "Category</td><td class='value'>Client";
        QTest::newRow("industry") << true << "Industry</td><td class='value'>Chemicals";
        QTest::newRow("numbers") << true << "Employees</td><td class='value'>1200";
        QTest::newRow("VAT") << true << "VAT Number</td><td class='value'>FR 12";
        // The text runs from the end of the name cell into the next cell, which proves that the
        // role stands in Ann's own row and not just somewhere on the page.
        QTest::newRow("member with role") << true << "Ann &lt;i&gt;Lee&lt;/i&gt;</td><td class='label'>Sales";
        QTest::newRow("member without") << true << "Bob Ray</td><td class='label'></td>";
        // The & from the street is escaped, while the <br> between street and city is the page's
        // own markup and must stay as it is. Escaping the joined text would break this row.
        QTest::newRow("address") << false << "1 Rue &amp; Co<br>Lyon";
        QTest::newRow("phone") << false << "work</td><td class='value'>+33 4 00 &lt;ext&gt;";
        // The & in the address has to be escaped twice over, once in the href attribute and once
        // in the visible text.
        QTest::newRow("home page") << false << "<a href='https://a.example/?x=1&amp;y=2'>https://a.example/?x=1&amp;y=2</a>";
        // The value is still shown, but as plain cell text with no anchor around it.
        QTest::newRow("unsafe link") << false << "<td class='value'>javascript:alert(1)</td>";
    }

    void pagesShowTheirValuesEscaped()
    {
        QFETCH(bool, overview);
        QFETCH(QString, shown);
        const QCKOrganizationGroupPtr group = company();
        QVERIFY(group);
        const QUrl url = overview ? group->groupOverviewURL() : group->groupDetailsURL();
        const QString page = read(url);
        QVERIFY2(page.contains(shown), qPrintable(page));
        // The name heads both pages, so its rows skip this check. Any other text found on both
        // pages fails here.
        if (!shown.startsWith(QLatin1String("<div class='name'>")))
            QVERIFY(!read(overview ? group->groupDetailsURL() : group->groupOverviewURL()).contains(shown));
        // These are the raw starts of the markup in the company name and in Ann's last name. The
        // second one matches any plain <i> tag, so the pages cannot use that tag for their own
        // layout either.
        QVERIFY(!page.contains(QLatin1String("<b>A")) && !page.contains(QLatin1String("<i>")));
        QVERIFY(!page.contains(QLatin1String("href='javascript")));
        QVERIFY(page.contains(QLatin1String("charset=utf-8")));
    }

    // Ann comes first by first name and by last name alike, so this does not settle which of the
    // two is the sort key.
    void membersInNameOrder()
    {
        const QString page = read(company()->groupOverviewURL());
        QVERIFY(page.indexOf(QLatin1String("Ann &lt;i&gt;")) < page.indexOf(QLatin1String("Bob Ray")));
    }

    // The second column is the expected end of the img tag. An empty text means that neither a tag
    // nor a logo file may appear.
    void logoOnlyWhenReadable_data()
    {
        QTest::addColumn<QByteArray>("logo");
        QTest::addColumn<QString>("image");
        QTest::newRow("none") << QByteArray() << QString();
        // The width of 128 is halved to 64 and the height follows in proportion, from 32 to 16.
        QTest::newRow("png, scaled to fit") << pngLogo(128, 32) << "-Logo.png' width='64' height='16'>";
        // A logo that already fits keeps its size; it is not enlarged.
        QTest::newRow("small png") << pngLogo(20, 10) << "-Logo.png' width='20' height='10'>";
        // The signature and header chunk of a PNG take 33 bytes, so 40 bytes still tell the size
        // but hold no usable pixels. Reading the size alone is not enough to accept a logo.
        QTest::newRow("png header only") << pngLogo(20, 10).left(40) << QString();
        QTest::newRow("not an image") << QByteArray("GIF89a<script>") << QString();
    }

    void logoOnlyWhenReadable()
    {
        QFETCH(QByteArray, logo);
        QFETCH(QString, image);
        const QCKOrganizationGroupPtr group = company();
        group->setImageData(logo);
        const QString page = read(group->groupOverviewURL());
        // The folder is listed after the overview was requested, since that request is what must
        // put the logo there. The pattern leaves the file extension open, so a logo saved under
        // another type is counted too.
        const QStringList logos = QDir(QCKPersonPage::cacheFolder()).entryList({QStringLiteral("Group-*-Logo.*")});
        if (image.isEmpty()) {
            QVERIFY(!page.contains(QLatin1String("<img")));
            QVERIFY(logos.isEmpty());
        } else {
            QVERIFY2(page.contains(image), qPrintable(page));
            QCOMPARE(logos.size(), 1);
            // The file holds the original bytes. For the 128 by 32 logo this means that scaling is
            // done only by the width and height in the tag.
            QCOMPARE(TestFiles::read(QCKPersonPage::cacheFolder() + u'/' + logos.first()), logo);
        }
        // A logo removed later leaves no file behind.
        group->setImageData({});
        // The page is requested again after the logo was cleared, and this request must drop both
        // the tag and the file. For rows that had no logo it shows that clearing nothing does no
        // harm.
        QVERIFY(!read(group->groupOverviewURL()).contains(QLatin1String("<img")));
        QVERIFY(QDir(QCKPersonPage::cacheFolder()).entryList({QStringLiteral("Group-*-Logo.*")}).isEmpty());
    }

    void pagesFollowTheValuesAndAreRemoved()
    {
        const QCKOrganizationGroupPtr group = company(QStringLiteral("Initech"));
        group->setImageData(pngLogo(8, 8));
        const QUrl overview = group->groupOverviewURL();
        const QUrl details = group->groupDetailsURL();
        QVERIFY(overview != details);
        QVERIFY(overview.toLocalFile().startsWith(QCKPersonPage::cacheFolder() + QStringLiteral("/Group-")));
        group->orgContact()->setValueForProperty(QStringLiteral("Initrode"), kABOrganizationProperty);
        // The URL stays the same when the values change, so a page is told apart by its group and
        // not by the company's name. The repeated request also gives the page its chance to be
        // rewritten before it is read.
        QCOMPARE(group->groupOverviewURL(), overview);
        QVERIFY(read(overview).contains(QLatin1String("Initrode")));

        // Another company keeps its own pages.
        const QCKOrganizationGroupPtr other = company(QStringLiteral("Other"));
        QVERIFY(other->groupOverviewURL() != overview);

        group->removeURLs();
        QVERIFY(!QFileInfo::exists(overview.toLocalFile()));
        QVERIFY(!QFileInfo::exists(details.toLocalFile()));
        // Only this group was given a logo, so none at all may be left once its files are removed.
        QVERIFY(QDir(QCKPersonPage::cacheFolder()).entryList({QStringLiteral("Group-*-Logo.*")}).isEmpty());
        QVERIFY(QFileInfo::exists(other->groupOverviewURL().toLocalFile()));

        // With the cache cleaned, the next request makes it again.
        QCKPersonPage::cleanCache();
        QVERIFY(QFileInfo::exists(group->groupDetailsURL().toLocalFile()));
    }

    void unwritablePageIsNoPage()
    {
        const QCKOrganizationGroupPtr group = company(QStringLiteral("Initech"));
        group->setImageData(pngLogo(8, 8));
        const QUrl before = group->groupOverviewURL();
        QVERIFY(QFileInfo::exists(before.toLocalFile()));
        // The page's own name is taken by a folder: the page cannot be written there.
        QVERIFY(QFile::remove(before.toLocalFile()));
        // A folder in the page's place makes opening the file for writing fail whatever rights the
        // user has, which changed file permissions would not ensure.
        QVERIFY(QDir().mkdir(before.toLocalFile()));
        // The capture starts only after the setup, so the single line counted below belongs to the
        // failed request.
        LogCapture log;
        QCOMPARE(group->groupOverviewURL(), QUrl());
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.contains(QStringLiteral("cannot be written")));
        // rmdir() removes only an empty folder, so this also shows that nothing was written inside
        // it.
        QVERIFY(QDir().rmdir(before.toLocalFile()));

        // A group without an address-book group has no page either.
        log.clear();
        // This group never had setGroupRef() called. It must answer with an empty URL and one log
        // line, and the log was cleared first so that the count starts at zero.
        QCOMPARE(QCKOrganizationGroup().groupDetailsURL(), QUrl());
        QCOMPARE(log.lines().size(), 1);
    }
};

CW_TEST_MAIN(TestQCKOrganizationGroupPage)
#include "tst_QCKOrganizationGroupPage.moc"

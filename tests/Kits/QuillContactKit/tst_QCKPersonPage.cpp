/*
 * Checks the HTML card pages of persons, first as strings returned by `QCKPersonPage::html` and
 * then as the files written to the cache folder. Most checks use the person from `everyField`,
 * whose values hold markup so that a value left unescaped shows up. `init` creates the cache
 * folder and `cleanup` removes it and takes the shared ratings away, so each check starts with a
 * new folder and no ratings. The last check loads a written page into the view, which ties the
 * page, its style sheet and its picture together.
 */
#include "ContactFixtures.h"
#include "Kits/QuillContactKit/QCKPersonPage.h"
#include "Kits/QuillContactKit/QCKContactRatings.h"
#include "Platform/Gui/HtmlView.h"
#include "Platform/Paths.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QFileInfo>
#include <QTimeZone>

// Stands in for the program's ratings, reached by class name.
class FakeRatings : public QCKContactRatings
{
public:
    // The same for any person: the "withRating" row expects it as three filled stars followed by
    // two empty ones.
    int ratingForContactId(const QString &) const override { return 3; }
};

// The card pages of persons: only the groups asked for, every value escaped, links only where
// a page may have them, and the cache's files.
class TestQCKPersonPage : public QObject
{
    Q_OBJECT

private:
    // Every group filled in, with markup in the values.
    static QCKPersonPtr everyField()
    {
        // The tag and the ampersand must come out as "&lt;b&gt;" and "&amp;" wherever the name is
        // shown.
        const QCKPersonPtr p = personNamed(QStringLiteral("Ann <b>"), QStringLiteral("Lee & Co"));
        const QList<QPair<QString, QString>> texts = {
            {kABTitleProperty, "Dr."},           {kABSuffixProperty, "PhD"},          {kABNicknameProperty, "Annie"},
            {kABMaidenNameProperty, "Smith"},    {kABJobTitleProperty, "Chemist"},    {kABDepartmentProperty, "Research"},
            {kABFirstNamePhoneticProperty, "An"}, {kABOrganizationProperty, "Initech"}, {kABHomePageProperty, "https://ann.example/?a=1&b=2"},
            {kABNoteProperty, "a <note>\nsecond line"},
        };
        // The pairs are property first, while the setter takes the value first.
        for (const auto &[property, value] : texts)
            p->setValueForProperty(value, property);
        p->setValueForProperty(multiValue({{kABPhoneMobileLabel, "+33 6 00"}}), kABPhoneProperty);
        p->setValueForProperty(multiValue({{kABWorkLabel, "ann@initech.example"}}), kABEmailProperty);
        p->setValueForProperty(QDateTime(QDate(1970, 5, 12), QTime(12, 0), QTimeZone::utc()), kABBirthdayProperty);
        p->setValueForProperty(multiValue({{kABAnniversaryLabel, QDateTime(QDate(1995, 6, 17), QTime(12, 0), QTimeZone::utc())}}),
                               kABOtherDatesProperty);
        p->setValueForProperty(multiValue({{kABSpouseLabel, "Bob"}}), kABRelatedNamesProperty);
        p->setValueForProperty(multiValue({{kABHomeLabel, "annlee"}}), kABAIMInstantProperty);
        p->setValueForProperty(multiValue({{kABWorkLabel, QVariantMap{{kABAddressStreetKey, "1 Main St"}, {kABAddressCityKey, "Lyon"}}}}),
                               kABAddressProperty);
        // Has to be a picture that Qt can load, since `pageRendersInTheHtmlView` asks the document
        // for it. `cacheFiles` compares the same bytes with the file written beside the page.
        p->setImageData(QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAIAAABLbSncAAAACXBIWXMAAA7EAAAOxAGVKw4bAAAAKklEQVQIHWM8YaPBgA0wYRMEibFAJBJsFkAYQHLBkQQgiVMH6RKMJLsKAL54BWnj8XW5AAAAAElFTkSuQmCC"));
        return p;
    }

private slots:
    // Runs before each row too, so pages are written into a folder that exists and already holds
    // the style sheet.
    void init() { QCKPerson::createHtmlCache(); }
    void cleanup()
    {
        QCKPerson::cleanHtmlCache();
        // The ratings are shared by the whole process; without this reset later checks would still
        // show the stars of `FakeRatings`.
        QCKContactRatings::setSharedRatings(nullptr);
    }

    // Each row pairs a group with a piece of HTML that must be on the page with the group and
    // missing without it. The piece must therefore not occur in the parts that are always shown.
    void pageShowsOnlyTheGroupsAskedFor_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("shown");
        QTest::newRow("withPhonetic") << "withPhonetic" << "<div class='phonetic'>An</div>";
        // The name is on the page in any case, so the row needs the prefix and the name as one
        // piece.
        QTest::newRow("withPrefix") << "withPrefix" << "Dr. Ann &lt;b&gt; Lee &amp; Co";
        QTest::newRow("withSuffix") << "withSuffix" << "Lee &amp; Co PhD";
        QTest::newRow("withNickName") << "withNickName" << "<td class='value'>Annie</td>";
        QTest::newRow("withJobTitle") << "withJobTitle" << "<div class='jobTitle'>Chemist</div>";
        QTest::newRow("withDepartments") << "withDepartments" << "<div class='department'>Research</div>";
        QTest::newRow("withRating") << "withRating" << QString(3, QChar(0x2605)) + QString(2, QChar(0x2606));
        // Only the heading is looked for, as the date is the time at which the person was last
        // changed.
        QTest::newRow("withLastUpdate") << "withLastUpdate" << "Last Update";
        QTest::newRow("withMaidenName") << "withMaidenName" << "<td class='value'>Smith</td>";
        // Runs from the end of the label's cell into the value's cell, which shows that the two
        // stand side by side in one row.
        QTest::newRow("withPhones") << "withPhones" << "mobile</td><td class='value'>+33 6 00";
        QTest::newRow("withEmail") << "withEmail" << "<a href='mailto:ann@initech.example'>ann@initech.example</a>";
        // The ampersand is escaped in the link's target as well as in the visible text.
        QTest::newRow("withWebPage") << "withWebPage" << "<a href='https://ann.example/?a=1&amp;b=2'>https://ann.example/?a=1&amp;b=2</a>";
        QTest::newRow("withBirthday") << "withBirthday" << "<td class='value'>1970-05-12</td>";
        QTest::newRow("withDates") << "withDates" << "anniversary</td><td class='value'>1995-06-17";
        QTest::newRow("withNames") << "withNames" << "spouse</td><td class='value'>Bob";
        // The service comes from the property and the word in brackets from the entry's label.
        QTest::newRow("withChat") << "withChat" << "AIM (home)</td><td class='value'>annlee";
        QTest::newRow("withAddresses") << "withAddresses" << "1 Main St<br>Lyon";
    }

    void pageShowsOnlyTheGroupsAskedFor()
    {
        QFETCH(QString, group);
        QFETCH(QString, shown);
        // Static because only a pointer is handed over: the object must still exist after this
        // function returns, until `cleanup` sets the pointer back to null.
        static FakeRatings ratings;
        QCKContactRatings::setSharedRatings(&ratings);
        const QCKPersonPtr p = everyField();
        const QString with = QCKPersonPage::html(*p, false, false, {group});
        QVERIFY2(with.contains(shown), qPrintable(with));
        const QString without = QCKPersonPage::html(*p, false, false, {});
        // Makes the row meaningful: a page that always showed everything would pass the check
        // above.
        QVERIFY(!without.contains(shown));
        // Always there: the name, the organisation, the picture and the note.
        for (const QString &page : {with, without}) {
            QVERIFY(page.contains(QLatin1String("Ann &lt;b&gt; Lee &amp; Co")));
            QVERIFY(page.contains(QLatin1String("<div class='organization'>Initech</div>")));
            QVERIFY(page.contains(QLatin1String("a &lt;note&gt;<br>second line")));
            QVERIFY(page.contains(QLatin1String("-Picture.png' width='64'")));
            // Looks for the raw tag from the first name. It also means the page's own markup can't
            // use a plain `<b>` without failing here.
            QVERIFY(!page.contains(QLatin1String("<b>")));
        }
    }

    // Links are made only on a page that is neither read-only nor a sample, and then only for
    // targets of an accepted kind.
    void readOnlyAndSamplePagesLinkNothing()
    {
        const QCKPersonPtr p = everyField();
        const QStringList groups = {QStringLiteral("withEmail"), QStringLiteral("withWebPage")};
        // Shows first that these groups do give links, so the two negative checks below can't pass
        // merely because nothing was there to link.
        QVERIFY(QCKPersonPage::html(*p, false, false, groups).contains(QLatin1String("<a href")));
        QVERIFY(!QCKPersonPage::html(*p, false, true, groups).contains(QLatin1String("<a href")));
        // The sample page is asked for through the list of groups, not by a parameter of its own.
        QVERIFY(!QCKPersonPage::html(*p, false, false, groups + QStringList{QStringLiteral("isDemo")}).contains(QLatin1String("<a href")));
        // A home page that is a script must still be readable on the card, but only as text. The
        // e-mail link stays on this page, so the check looks for the script's target and not for
        // links in general.
        p->setValueForProperty(QStringLiteral("javascript:alert(1)"), kABHomePageProperty);
        const QString page = QCKPersonPage::html(*p, false, false, groups);
        QVERIFY(!page.contains(QLatin1String("href='javascript")));
        QVERIFY(page.contains(QLatin1String("javascript:alert(1)")));
        // The second argument adds the mark of a shared contact; it doesn't depend on any group.
        QVERIFY(QCKPersonPage::html(*p, true, false, {}).contains(QLatin1String("<div class='shared'>Shared Contact</div>")));
        QVERIFY(!QCKPersonPage::html(*p, false, false, {}).contains(QLatin1String("Shared Contact")));
    }

    // For a company the two lines change places: the organization takes the place of the name, and
    // the person's name that of the organization. A person with neither is called "No Name".
    void companyCardNamesTheCompany()
    {
        const QCKPersonPtr p = personNamed(QStringLiteral("Ann"), QStringLiteral("Lee"));
        p->setValueForProperty(QStringLiteral("Initech"), kABOrganizationProperty);
        p->setValueForProperty(kABShowAsCompany, kABPersonFlags);
        const QString page = QCKPersonPage::html(*p, false, false, {});
        QVERIFY(page.contains(QLatin1String("<div class='name'>Initech</div>")));
        QVERIFY(page.contains(QLatin1String("<div class='organization'>Ann Lee</div>")));
        QVERIFY(QCKPersonPage::html(*QCKPerson::create(), false, false, {}).contains(QLatin1String("<div class='name'>No Name</div>")));
    }

    // Follows the files through their whole life, so the steps depend on each other: write one
    // page, then the other, remove one person's files, clean the folder and write again.
    void cacheFiles()
    {
        const QString folder = QCKPersonPage::cacheFolder();
        QCOMPARE(folder, Paths::temporaryFolder() + QStringLiteral("/QCKPerson"));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // The cards hold personal data in a temporary folder, so group and others must have no
        // access bit at all.
        QCOMPARE(QFileInfo(folder).permissions() & others, QFileDevice::Permissions());
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/person.css")));

        const QCKPersonPtr p = everyField();
        // The colon in the unique id is replaced in file names: an id ending in ":ABPerson" gives
        // a page ending in "-ABPerson.html".
        const QString stem = folder + u'/' + QString(p->uniqueId()).replace(u':', u'-');
        QCOMPARE(p->personURL(), QUrl::fromLocalFile(stem + QStringLiteral(".html")));
        QCOMPARE(p->personURLTrashed(), QUrl::fromLocalFile(stem + QStringLiteral("-Trashed.html")));
        // The second argument, read-only, chooses the file: this call writes the "-Trashed" page
        // and leaves the normal one absent, as the next two checks show.
        p->createHtmlDisplayStringWithSharingWithReadOnlyWithProperties(false, true, {QStringLiteral("withEmail")});
        QVERIFY(QFileInfo::exists(p->personURLTrashed().toLocalFile()));
        QVERIFY(!QFileInfo::exists(p->personURL().toLocalFile()));
        // The picture is written beside the page byte for byte, not encoded again.
        QCOMPARE(TestFiles::read(stem + QStringLiteral("-Picture.png")), p->imageData());
        QVERIFY(QString::fromUtf8(TestFiles::read(p->personURLTrashed().toLocalFile())).contains(QLatin1String("ann@initech.example")));
        p->createHtmlDisplayStringWithSharingWithReadOnlyWithProperties(false, false, {});
        QVERIFY(QFileInfo::exists(p->personURL().toLocalFile()));

        // A second person with a page of his own, to show that `removeURLs` takes away only the
        // files of the person it is called on.
        const QCKPersonPtr other = personNamed(QStringLiteral("Bob"), QString());
        other->createHtmlDisplayStringWithSharingWithReadOnlyWithProperties(false, false, {});
        // Removes both pages and the picture in one call, whichever of the pages was written last.
        p->removeURLs();
        QVERIFY(!QFileInfo::exists(p->personURL().toLocalFile()));
        QVERIFY(!QFileInfo::exists(p->personURLTrashed().toLocalFile()));
        QVERIFY(!QFileInfo::exists(stem + QStringLiteral("-Picture.png")));
        QVERIFY(QFileInfo::exists(other->personURL().toLocalFile()));

        QCKPerson::cleanHtmlCache();
        QVERIFY(!QFileInfo::exists(folder));
        // A page asked for after the cache was cleaned makes it again.
        other->createHtmlDisplayStringWithSharingWithReadOnlyWithProperties(false, false, {});
        QVERIFY(QFileInfo::exists(other->personURL().toLocalFile()));
    }

    void pageRendersInTheHtmlView()
    {
        const QCKPersonPtr p = everyField();
        p->createHtmlDisplayStringWithSharingWithReadOnlyWithProperties(false, true,
                                                                        {QStringLiteral("withPhones"), QStringLiteral("withAddresses")});
        // The pattern matches any message, so a single Qt warning fails the test. It is set before
        // the view exists, so that warnings while loading are caught as well.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        HtmlView view;
        view.resize(400, 500);
        view.show();
        QVERIFY(view.showFile(p->personURLTrashed().toLocalFile()));
        const QString text = view.toPlainText();
        QVERIFY2(text.contains(QLatin1String("Ann <b> Lee & Co")), qPrintable(text));
        QVERIFY(text.contains(QLatin1String("+33 6 00")));
        // A `<br>` is kept in the document as the line separator U+2028, and the plain text may
        // give it as that or as a line feed, so both are accepted.
        QVERIFY(text.contains(QLatin1String("1 Main St\u2028Lyon")) || text.contains(QLatin1String("1 Main St\nLyon")));
        const QString stem = QCKPersonPage::cacheFolder() + u'/' + QString(p->uniqueId()).replace(u':', u'-');
        // Asks for the picture under its full file URL, which the relative name on the page must
        // have been resolved to for this to be found.
        QVERIFY(view.document()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(stem + QStringLiteral("-Picture.png"))).isValid());
        // Grabbing the widget makes it paint, so warnings that come up only while drawing count
        // too.
        QVERIFY(!view.grab().isNull());
    }
};

CW_TEST_MAIN(TestQCKPersonPage)
#include "tst_QCKPersonPage.moc"

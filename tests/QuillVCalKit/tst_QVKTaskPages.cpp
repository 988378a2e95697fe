/*
 * Checks the HTML pages made for tasks: the display pages in their three variants, the print pages
 * for one or several tasks, the placeholder pages and the folder that caches them all. Most tests
 * build a task, have its page written to the cache and look for exact pieces of markup in the file
 * read back. The cache folder is made before each test and removed after it, and a fixed clock
 * decides which tasks count as late. The last two tests load pages into the HTML view and fill the
 * page folder until writing fails.
 */
#include "FakeClock.h"
#include "Platform/Gui/HtmlView.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "QuillVCalKit/Classes/QVKTodoDisplayPage.h"
#include "QuillVCalKit/Classes/QVKTodoPageCache.h"
#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"
#include "QuillVCalKit/Classes/QVKTodoPrintPages.h"
#include "SmallFileSystem.h"
#include "TaskPageFixtures.h"
#include "TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QTextDocument>

#include <memory>

// Lets the enum travel in a QVariant, which the data table of displayPage needs for its variant
// column.
Q_DECLARE_METATYPE(QVKTodoDisplayPage::Variant)

namespace {

const QString NoStars = QStringLiteral("<div id=\"cleanpriority\"></div>");

// The row of stars on a display page: count filled ones of the given level, then empty ones up to
// five. stars(4, 4) is four times priority4 and one cleanpriority; stars(0, 0) is five empty ones.
QString stars(int level, int count)
{
    return QStringLiteral("<div id=\"priority%1\"></div>").arg(level).repeated(count) + NoStars.repeated(5 - count);
}

// Writes the page anew on each call and returns what the file then holds. When writing fails the
// error text comes back instead, so the checks on the page fail.
QString writtenPage(const QVKCalendarTodo &task, QVKTodoDisplayPage::Variant variant)
{
    if (const Status written = QVKTodoDisplayPage::creationOfHtmlDisplay(task, variant); !written)
        return written.error();
    return readText(QVKTodoPageCache::displayPagePath(task, variant));
}

// Replaces the content of the file. A failing QVERIFY marks the test as failed but returns only
// from this helper, so the calling test runs on.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The properties a print page may be asked to show. The status is not among them: it acts through
// the check box and the late warning.
const QSet<QString> AllPrinted = {kQVKSummaryProperty,     kQVKPriorityProperty, kQVKPercentCompleteProperty,
                                  kQVKURLProperty,         kQVKDTStartProperty,  kQVKDueProperty,
                                  kQVKCompletedProperty,   kQVKContactIdProperty, kQVKDescriptionProperty};

} // namespace

class TestQVKTaskPages : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<PageDirectory> m_directory;
    QString m_cache;

private slots:
    // Qt Test runs this before each test function and also before each row of a data table, so
    // every row starts with a fresh cache. The clock stands at noon on 5 April 2006, the day the
    // due dates below are measured against.
    void init()
    {
        m_clock = std::make_unique<FakeClock>(april(5, 12));
        m_directory = std::make_unique<PageDirectory>();
        QVKTodoPageCache::createHtmlCache();
        m_cache = QVKTodoPageCache::cacheFolder();
        QCOMPARE(m_cache, Paths::temporaryFolder() + QStringLiteral("/QVKCalendarTodo"));
    }

    void cleanupTestCase()
    {
        // rmdir removes only an empty folder. Each cleanup takes away the page folder inside it
        // but leaves this parent, so it is removed once, after the last test.
        QDir().rmdir(Paths::temporaryFolder()); // the process's private folder, empty by now
    }

    // Runs after a failed test too, so pages do not leak into the next one. It undoes init in
    // reverse: the cache goes while the directory and the clock still exist.
    void cleanup()
    {
        QVKTodoPageCache::cleanHtmlCache();
        m_directory.reset();
        m_clock.reset();
    }

    void cacheHoldsPlaceholdersAndResources()
    {
        const QFileInfo folder(m_cache);
        QVERIFY(folder.isDir());
        // Pages hold the user's task data, so neither the group nor other users may read the
        // folder.
        QCOMPARE(folder.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

        const QString empty = readText(m_cache + QStringLiteral("/empty.html"));
        QVERIFY(empty.contains(QStringLiteral("charset=utf-8")));
        QVERIFY(empty.contains(QStringLiteral("<link href='todo.css' rel='stylesheet' type='text/css'>")));
        QVERIFY(empty.endsWith(QStringLiteral("class='reallyBigger'>No Task Selected</font></td></tr></table></body></html>")));

        const QString many = readText(m_cache + QStringLiteral("/many.html"));
        // The placeholder names its image by a full file address, whereas the display pages use
        // bare file names such as task64.png.
        const QString image = QUrl::fromLocalFile(m_cache + QStringLiteral("/MultipleSelectionTask.png")).toString();
        QVERIFY2(many.contains(QStringLiteral("<img src='") + image + QStringLiteral("'><br>")), qPrintable(many));
        QVERIFY(many.contains(QStringLiteral("'>Multiple Tasks Selected</font>")));
        QVERIFY(!QImage(m_cache + QStringLiteral("/MultipleSelectionTask.png")).isNull());

        // The images and the style sheet that pages refer to must be byte for byte the built-in
        // resources. The size check keeps two empty files from passing as equal.
        for (const char *name : {"showview.css", "background_pic.png", "bottomcorner.png", "topcorner.png", "task.png",
                                 "CategorieFill.png", "CategorieRound.png", "thirdcorner.png", "trash64.png",
                                 "task64.png", "Alarm.png", "Alert.png", "priorityc0.png", "priorityc1.png",
                                 "priorityc2.png", "priorityc3.png", "priorityc4.png", "priorityc5.png",
                                 "titleroundcorner.png"}) {
            QFile copy(m_cache + u'/' + QLatin1String(name));
            QFile resource(QStringLiteral(":/QuillVCalKit/") + QLatin1String(name));
            QVERIFY2(copy.open(QIODevice::ReadOnly) && resource.open(QIODevice::ReadOnly), name);
            QVERIFY2(copy.size() > 0 && copy.readAll() == resource.readAll(), name);
            // Masks out reading and writing by the owner. ReadUser and WriteUser have to be masked
            // as well, since Qt reports the rights of the current user in flags of their own.
            // Whatever is left, such as group, other or execute rights, fails the test.
            QCOMPARE(copy.permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
                     QFileDevice::Permissions());
        }

        QCOMPARE(QVKTodoPageCache::emptyTodoURL(), QUrl::fromLocalFile(m_cache + QStringLiteral("/empty.html")));
        QCOMPARE(QVKTodoPageCache::manyTodoURL(), QUrl::fromLocalFile(m_cache + QStringLiteral("/many.html")));
    }

    // An existing image is left as it is, so its changed content survives, while the placeholder
    // page is written again over the changed one.
    void recreatingTheCacheRewritesPlaceholdersOnly()
    {
        write(m_cache + QStringLiteral("/task64.png"), "changed");
        write(m_cache + QStringLiteral("/empty.html"), "changed");
        QVKTodoPageCache::createHtmlCache();
        QCOMPARE(readText(m_cache + QStringLiteral("/task64.png")), QStringLiteral("changed"));
        QVERIFY(readText(m_cache + QStringLiteral("/empty.html")).contains(QStringLiteral("No Task Selected")));
    }

    void styleSheetFollowsTheSize()
    {
        // The folder is removed first, which shows that writing the style sheet does not depend on
        // an earlier createHtmlCache. The two larger classes are derived from the given size: 10
        // gives 12 for bigger and 14 for reallyBigger.
        QVKTodoPageCache::cleanHtmlCache();
        QVKTodoPageCache::createCssWithSize(10); // makes the folder again
        const QString css = readText(m_cache + QStringLiteral("/todo.css"));
        QVERIFY(css.startsWith(QStringLiteral("BODY, P, DIV, TD, TH, TR, FORM, OL, UL, LI, INPUT, TEXTAREA, SELECT, "
                                               "A{font-family: Lucida Grande, Arial, sans-serif;font-size:10px;}")));
        QVERIFY(css.contains(QStringLiteral(".bigger { font-family: Lucida Grande, Arial, sans-serif; font-size:12px;}")));
        QVERIFY(css.endsWith(QStringLiteral(".reallyBigger { font-family: Lucida Grande, Arial, sans-serif; font-size:14px;}")));
    }

    void pageNamesKeepToTheCache()
    {
        // An identifier can hold characters that matter in a path. The colon becomes a hyphen and
        // each slash becomes %2F, so a:b/../c gives a-b%2F..%2Fc. With the slashes kept, the two
        // dots would act as a step to the parent folder instead of being part of one file name.
        const QVKCalendarTodoPtr task = taskWith({}, QStringLiteral("a:b/../c"));
        // The suffix keeps the pages of one task apart: none for the ordinary page, then -RO,
        // -Trashed and -Print. Without it the variants would overwrite each other.
        QCOMPARE(QVKTodoPageCache::displayPagePath(*task, QVKTodoDisplayPage::Ordinary), m_cache + QStringLiteral("/a-b%2F..%2Fc.html"));
        QCOMPARE(QVKTodoPageCache::displayPagePath(*task, QVKTodoDisplayPage::ReadOnly), m_cache + QStringLiteral("/a-b%2F..%2Fc-RO.html"));
        QCOMPARE(QVKTodoPageCache::displayPagePath(*task, QVKTodoDisplayPage::Trashed),
                 m_cache + QStringLiteral("/a-b%2F..%2Fc-Trashed.html"));
        QCOMPARE(QVKTodoPageCache::printPagePath(*task), m_cache + QStringLiteral("/a-b%2F..%2Fc-Print.html"));
        // fromLocalFile encodes the percent signs of the name again, so the address leads back to
        // the file whose name really contains %2F.
        QCOMPARE(QVKTodoPageCache::todoURL(*task), QUrl::fromLocalFile(m_cache + QStringLiteral("/a-b%2F..%2Fc.html")));
        // Asking for the address has written the page as well, since init leaves a cache without
        // pages for this task.
        QVERIFY(QFileInfo::exists(m_cache + QStringLiteral("/a-b%2F..%2Fc.html")));
    }

    void urlsWriteMissingPagesOnly()
    {
        const QVKCalendarTodoPtr task = taskWith({{kQVKSummaryProperty, QStringLiteral("First title")}});
        // None of the three files exists yet, so each call writes its page with the title of this
        // moment.
        const QUrl urls[] = {QVKTodoPageCache::todoURL(*task), QVKTodoPageCache::todoReadOnlyURL(*task),
                             QVKTodoPageCache::trashedTodoURL(*task)};
        // Changing the task does not touch its pages. The URL methods write only a page that is
        // missing, so the first title stays in the files until a create method is called.
        task->setObjectForKey(QStringLiteral("Second title"), kQVKSummaryProperty);
        for (const QUrl &url : urls) {
            QCOMPARE(QVKTodoPageCache::todoURL(*task).scheme(), QStringLiteral("file"));
            QVERIFY(readText(url.toLocalFile()).contains(QStringLiteral("First title")));
        }
        QCOMPARE(QVKTodoPageCache::todoURL(*task), urls[0]);
        QCOMPARE(QVKTodoPageCache::todoReadOnlyURL(*task), urls[1]);
        QCOMPARE(QVKTodoPageCache::trashedTodoURL(*task), urls[2]);
        QVERIFY(readText(urls[0].toLocalFile()).contains(QStringLiteral("First title"))); // not brought up to date

        // The create methods write whether or not the file exists. Each one renews its own
        // variant, so a caller that changed a task has to renew every page it means to show.
        QVKTodoDisplayPage::createHtmlDisplayString(*task);
        QVERIFY(readText(urls[0].toLocalFile()).contains(QStringLiteral("Second title")));
        QVKTodoDisplayPage::createHtmlReadOnlyDisplayString(*task);
        QVERIFY(readText(urls[1].toLocalFile()).contains(QStringLiteral("Second title")));
        QVKTodoDisplayPage::createTrashedHtmlDisplayString(*task);
        QVERIFY(readText(urls[2].toLocalFile()).contains(QStringLiteral("Second title")));

        // Removing drops the three display pages and keeps the print page.
        const QString print = QVKTodoPrintPages::createHtmlPrintStringWithPropertiesWithIndexFont(*task, {}, 1);
        QVKTodoPageCache::removeTodoURL(*task);
        for (const QUrl &url : urls)
            QVERIFY(!QFileInfo::exists(url.toLocalFile()));
        QVERIFY(QFileInfo::exists(print));
        QVKTodoPageCache::removeTodoURL(*task); // nothing left to remove
    }

    void cleaningRemovesEveryFile()
    {
        // Gives the cache a print page, a subfolder and a file the program did not make, so that
        // cleaning must remove the folder with all it holds. Its parent has to stay.
        const QVKCalendarTodoPtr task = taskWith({});
        QVKTodoPrintPages::createHtmlPrintWithTasksAndPropertiesWithIndexFont({task}, {}, 0);
        QVERIFY(QDir(m_cache).mkdir(QStringLiteral("sub")));
        write(m_cache + QStringLiteral("/sub/other.txt"), "x");
        QVKTodoPageCache::cleanHtmlCache();
        QVERIFY(!QFileInfo::exists(m_cache));
        QVERIFY(QFileInfo(Paths::temporaryFolder()).isDir());

        // Without the folder pages are not written, and their addresses are still answered.
        QVKTodoDisplayPage::createHtmlDisplayString(*task);
        QCOMPARE(QVKTodoPageCache::todoURL(*task).toLocalFile(), QVKTodoPageCache::displayPagePath(*task, QVKTodoDisplayPage::Ordinary));
        QVERIFY(!QFileInfo::exists(m_cache));
    }

    // A cleaner of temporary files removed the page folder while the program ran: the page a
    // view shows next is made, the folder and its style sheet and images with it.
    void aPageShownAfterItsFolderWentIsMade()
    {
        const QVKCalendarTodoPtr task = taskWith({{kQVKSummaryProperty, QStringLiteral("Shown again")}});
        // The page is made once while the folder is there, so the second call cannot rely on
        // having handed out the address before: it has to look at the disk again.
        QVERIFY(QVKTodoPageCache::shownPageURL(*task, QVKTodoDisplayPage::Ordinary));
        QVERIFY(QDir(m_cache).removeRecursively());
        const Expected<QUrl> shown = QVKTodoPageCache::shownPageURL(*task, QVKTodoDisplayPage::Ordinary);
        QVERIFY2(shown, qPrintable(shown.error()));
        QVERIFY(readText(shown.value().toLocalFile()).contains(QStringLiteral("Shown again")));
        // The page links its style sheet by a relative name, so a page made again on its own would
        // show without its style.
        QVERIFY(QFileInfo::exists(m_cache + QStringLiteral("/showview.css")));
    }

    // Each row gives the properties of a task, the page variant and a reminder, where an invalid
    // date means none. The last two columns list pieces of markup that must be present and pieces
    // that must be absent. Many pieces run on to the closing tags or line end, so that extra
    // output after them would fail too.
    void displayPage_data()
    {
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QVKTodoDisplayPage::Variant>("variant");
        QTest::addColumn<QDateTime>("reminder");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");

        const auto ordinary = QVKTodoDisplayPage::Ordinary;
        const QStringList contacts = {QStringLiteral("A:ABPerson"), QStringLiteral("Z:ABPerson"), QStringLiteral("B:ABPerson"),
                                      QStringLiteral("M:ABPerson")};
        const QString dates = QStringLiteral("<div id=\"cattitle\">Dates</div><div id=\"rightcat\"></div>");
        const QString contactsTitle = QStringLiteral("<div id=\"cattitle\">Linked Contacts</div>");

        // Priority 7 has the name High Priority and shows four stars of level 4 and one empty one.
        // The tab and line feed after the stars make sure there is no sixth. Dates, contacts and
        // note are not set, so their sections must be left out.
        QTest::newRow("high priority") << QVariantMap{{kQVKSummaryProperty, QStringLiteral("Call Ann")},
                                                      {kQVKPriorityProperty, QStringLiteral("7")},
                                                      {kQVKPercentCompleteProperty, QStringLiteral("40")}}
                                       << ordinary << QDateTime()
                                       << QStringList{QStringLiteral("<div id=\"contactmaintitle\">Call Ann</div>"),
                                                      QStringLiteral("<div id=\"contactpseudo\">Percent complete: 40 %\t</div>"),
                                                      QStringLiteral("High Priority</div>") + stars(4, 4) + QStringLiteral("\t\n"),
                                                      QStringLiteral("<img src=\"task64.png\"")}
                                       << QStringList{dates, contactsTitle, QStringLiteral("<div id=\"note\">")};
        // Title, priority and the note heading have a place even on an empty task: an italic No
        // Title, the word None with five empty stars, and the heading with nothing below it. The
        // percentage disappears entirely.
        QTest::newRow("nothing set") << QVariantMap{} << ordinary << QDateTime()
                                     << QStringList{QStringLiteral("<div id=\"contactmaintitle\"><i>No Title</i></div>"),
                                                    QStringLiteral("None</div>") + stars(0, 0) + QStringLiteral("\t\n"),
                                                    QStringLiteral("<div id=\"notetitle\">Note:</div>\n</body></html>")}
                                     << QStringList{dates, QStringLiteral("Percent complete")};
        // Due exactly at the time of the clock, 12:00, already counts as late. The next row is due
        // at 13:00 on the same day and shows the same date without the warning, so the time of day
        // is compared and not just the day.
        QTest::newRow("due now") << QVariantMap{{kQVKDueProperty, april(5, 12)}, {kQVKDTStartProperty, april(1)}}
                                 << ordinary << QDateTime()
                                 << QStringList{dates,
                                                QStringLiteral(">Start date</div>\n\t</div>\n\t<div class=\"col2\">\n\t\t<div "
                                                               "class=\"text\">\n\t\t\t\n\t\t\t<div id=\"subcategoriesoff2\">2006-04-01</div>"),
                                                QStringLiteral(">Due date</div>"),
                                                QStringLiteral("2006-04-05</div><div id=\"warningdate\"></div></div></div></div>\n\n")}
                                 << QStringList{};
        QTest::newRow("due later") << QVariantMap{{kQVKDueProperty, april(5, 13)}} << ordinary << QDateTime()
                                   << QStringList{QStringLiteral("2006-04-05</div></div></div></div>\n\n")}
                                   << QStringList{QStringLiteral("warningdate")};
        // Due on 1 April and finished on 3 April: a completed task carries no warning, although
        // its due date has passed.
        QTest::newRow("completed late") << QVariantMap{{kQVKDueProperty, april(1)},
                                                       {kQVKStatusProperty, QStringLiteral("COMPLETED")},
                                                       {kQVKCompletedProperty, april(3)}}
                                        << ordinary << QDateTime()
                                        << QStringList{QStringLiteral(">Completed</div>"), QStringLiteral("2006-04-03</div></div></div></div>")}
                                        << QStringList{QStringLiteral("warningdate")};
        // A completion date counts only together with the completed status. Alone it does not even
        // open the Dates section.
        QTest::newRow("completion date, not completed") << QVariantMap{{kQVKCompletedProperty, april(3)}} << ordinary
                                                        << QDateTime() << QStringList{} << QStringList{dates};
        // A reminder is enough to open the Dates section. Its time is written out, unlike that of
        // the other dates.
        QTest::newRow("only a reminder") << QVariantMap{} << ordinary << april(6, 14, 30)
                                         << QStringList{dates, QStringLiteral(">Reminder</div>"),
                                                        QStringLiteral("2006-04-06 at 14:30</div><div id=\"alarm\"></div></div></div></div>\n\n")}
                                         << QStringList{QStringLiteral(">Due date<")};
        // The second of the four ids belongs to no known contact. It is skipped before numbering,
        // so the others are # 1, # 2 and # 3 and there is no # 4. The number links to mcontact:
        // and the name to contact:, and a name that contains markup is escaped.
        QTest::newRow("contacts") << QVariantMap{{kQVKContactIdProperty, contacts}} << ordinary << QDateTime()
                                  << QStringList{contactsTitle,
                                                 QStringLiteral("<a href='mcontact:A:ABPerson'># 1</a></div></div>"),
                                                 QStringLiteral("<div id=\"subcategoriesoff\"><a href='contact:A:ABPerson'>Ann Lee Initech</a></div>"),
                                                 QStringLiteral("<a href='mcontact:B:ABPerson'># 2</a>"),
                                                 QStringLiteral("<a href='contact:M:ABPerson'>&lt;b&gt;Tom&lt;/b&gt; &amp; Jerry Inc</a>")}
                                  << QStringList{QStringLiteral("Z:ABPerson"), QStringLiteral("# 4"), QStringLiteral("<b>Tom")};
        // The same contacts as plain text. Looking for contact: covers both kinds of link, because
        // mcontact: contains it.
        QTest::newRow("contacts, read-only") << QVariantMap{{kQVKContactIdProperty, contacts}} << QVKTodoDisplayPage::ReadOnly
                                             << QDateTime()
                                             << QStringList{QStringLiteral("<div class=\"subbox\"># 1</div></div>"),
                                                            QStringLiteral("<div id=\"subcategoriesoff\">Acme Bob Stone</div>\n<b></b>\n</span>")}
                                             << QStringList{QStringLiteral("contact:")};
        // A trashed page has its own image and its own styles, such as subbox2, and no links. Here
        // too the fourth id becomes # 3.
        QTest::newRow("contacts, trashed") << QVariantMap{{kQVKContactIdProperty, contacts}} << QVKTodoDisplayPage::Trashed
                                           << QDateTime()
                                           << QStringList{QStringLiteral("<img src=\"trash64.png\""),
                                                          QStringLiteral("<div class=\"subbox2\"># 3</div></div>"),
                                                          QStringLiteral("<div id=\"subcategoriesoff2\">Ann Lee Initech</div>\n<b></b>\n\t</div>")}
                                           << QStringList{QStringLiteral("contact:"), QStringLiteral("task64.png"), QStringLiteral("<span>")};
        // When no id is known the heading goes as well. The print page for one task differs: there
        // the heading stays.
        QTest::newRow("unknown contacts only") << QVariantMap{{kQVKContactIdProperty, QStringList{QStringLiteral("Z:ABPerson")}}}
                                               << ordinary << QDateTime() << QStringList{}
                                               << QStringList{contactsTitle, QStringLiteral("# 1")};
        // CR LF and a single LF each become one line break, while a CR on its own stays in the
        // text. The special characters are escaped but the br tags are not, so the breaks cannot
        // be put in before escaping.
        QTest::newRow("note of several lines") << QVariantMap{{kQVKDescriptionProperty, QStringLiteral("one\r\ntwo\nthree\rfour <&>")}}
                                               << ordinary << QDateTime()
                                               << QStringList{QStringLiteral("<div id=\"note\">\none<br>two<br>three\rfour &lt;&amp;&gt;</div>\n</body></html>")}
                                               << QStringList{};
        // The address is put in an href delimited by single quotes. Its apostrophes must become
        // &#39;, or the attribute would end after c= and the rest would be read as markup.
        const QString address = QStringLiteral("http://example.com/a?b=1&c='2'");
        const QString link = QStringLiteral("<a href='http://example.com/a?b=1&amp;c=&#39;2&#39;'>http://example.com/a?b=1&amp;c=&#39;2&#39;</a>");
        QTest::newRow("web address") << QVariantMap{{kQVKURLProperty, address}} << ordinary << QDateTime()
                                     << QStringList{QStringLiteral("<div class=\"subbox\">Url</div>"), link} << QStringList{};
        // A read-only page keeps its web link although it drops the contact links. A trashed page,
        // in the next row, shows the address as text only.
        QTest::newRow("web address, read-only") << QVariantMap{{kQVKURLProperty, address}} << QVKTodoDisplayPage::ReadOnly
                                                << QDateTime() << QStringList{link} << QStringList{};
        QTest::newRow("web address, trashed") << QVariantMap{{kQVKURLProperty, address}} << QVKTodoDisplayPage::Trashed
                                              << QDateTime()
                                              << QStringList{QStringLiteral("<div class=\"subbox2\">Url</div>"),
                                                             QStringLiteral(">http://example.com/a?b=1&amp;c=&#39;2&#39;</div>")}
                                              << QStringList{QStringLiteral("<a ")};
        // An address with the javascript scheme gets no anchor and appears as escaped text, so a
        // click on the page cannot run it.
        QTest::newRow("script address") << QVariantMap{{kQVKURLProperty, QStringLiteral("javascript:alert('x')")}} << ordinary
                                        << QDateTime() << QStringList{QStringLiteral(">javascript:alert(&#39;x&#39;)</div>")}
                                        << QStringList{QStringLiteral("<a ")};
        // The percentage is free text like the title and has to be escaped too. The check that no
        // b tag occurs works only because this task has no contacts: their block ends with an
        // empty pair of b tags.
        QTest::newRow("markup in the title") << QVariantMap{{kQVKSummaryProperty, QStringLiteral("<script>x</script>")},
                                                            {kQVKPercentCompleteProperty, QStringLiteral("<b>")}}
                                             << ordinary << QDateTime()
                                             << QStringList{QStringLiteral(">&lt;script&gt;x&lt;/script&gt;</div>"),
                                                            QStringLiteral("Percent complete: &lt;b&gt; %")}
                                             << QStringList{QStringLiteral("<script>"), QStringLiteral("<b>")};
    }

    void displayPage()
    {
        QFETCH(QVariantMap, properties);
        QFETCH(QVKTodoDisplayPage::Variant, variant);
        QFETCH(QDateTime, reminder);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);

        const QVKCalendarTodoPtr task = taskWith(properties);
        // Two reminders are added, the first at 8:00 on 2 April. The row expects the date of the
        // second, so a page that took the first of the list would fail.
        if (reminder.isValid()) {
            auto earlier = std::make_shared<QVKCalendarReminder>();
            earlier->setRunTimeCalendarDate(april(2, 8));
            task->addReminder(earlier);
            auto last = std::make_shared<QVKCalendarReminder>();
            last->setRunTimeCalendarDate(reminder);
            task->addReminder(last);
        }
        const QString page = writtenPage(*task, variant);
        QVERIFY(page.startsWith(QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"")));
        QVERIFY(page.contains(QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />")));
        QVERIFY(page.contains(QStringLiteral("<link href='showview.css' rel='stylesheet' type='text/css' />")));
        // as_const keeps the loop from detaching the list, which a range-based for over a
        // non-const Qt container may do. The message includes the whole page, since a missing
        // piece says little without the markup around it.
        for (const QString &text : std::as_const(present))
            QVERIFY2(page.contains(text), qPrintable(QStringLiteral("missing: ") + text + QStringLiteral("\nin: ") + page));
        for (const QString &text : std::as_const(absent))
            QVERIFY2(!page.contains(text), qPrintable(QStringLiteral("unexpected: ") + text + QStringLiteral("\nin: ") + page));
    }

    void reminderTimeFollowsTheUsersClock()
    {
        const QVKCalendarTodoPtr task = taskWith({});
        auto reminder = std::make_shared<QVKCalendarReminder>();
        reminder->setRunTimeCalendarDate(april(6, 14, 5));
        task->addReminder(reminder);
        UserDefaults *defaults = UserDefaults::standardUserDefaults();
        defaults->setObjectForKey(QStringLiteral("%d/%m/%Y"), QStringLiteral("NSShortDateFormatString"));
        defaults->setObjectForKey(QStringLiteral("%I:%M %p"), QStringLiteral("NSShortTimeDateFormatString"));
        QVERIFY(writtenPage(*task, QVKTodoDisplayPage::Ordinary).contains(QStringLiteral(">06/04/2006 at 2:05 PM</div>")));
        defaults->setObjectForKey(QStringLiteral("%H:%M"), QStringLiteral("NSShortTimeDateFormatString"));
        QVERIFY(writtenPage(*task, QVKTodoDisplayPage::Ordinary).contains(QStringLiteral(">06/04/2006 at 14:05</div>")));
        // Other tests expect dates such as 2006-04-05, so the defaults have to be restored here.
        defaults->removeObjectForKey(QStringLiteral("NSShortDateFormatString"));
        defaults->removeObjectForKey(QStringLiteral("NSShortTimeDateFormatString"));
    }

    // A star count of -1 stands for no stars at all, which holds for priority 0 and also for the
    // lowest priority 1. The four rows also run through the font indexes 0 to 3.
    void printPageOfOneTask_data()
    {
        QTest::addColumn<QString>("priority");
        QTest::addColumn<int>("indexFont");
        QTest::addColumn<int>("stars");
        QTest::newRow("lowest, not shown") << QStringLiteral("1") << 1 << -1;
        QTest::newRow("none, not shown") << QStringLiteral("0") << 0 << -1;
        QTest::newRow("normal") << QStringLiteral("5") << 2 << 3;
        QTest::newRow("highest") << QStringLiteral("9") << 3 << 5;
    }

    void printPageOfOneTask()
    {
        QFETCH(QString, priority);
        QFETCH(int, indexFont);
        QFETCH(int, stars);

        const QVKCalendarTodoPtr task = taskWith({{kQVKSummaryProperty, QStringLiteral("Tom & Jerry")},
                                                  {kQVKPriorityProperty, priority},
                                                  {kQVKURLProperty, QStringLiteral("http://example.com/<x>")},
                                                  {kQVKDTStartProperty, april(1)},
                                                  {kQVKDueProperty, april(4)},
                                                  {kQVKContactIdProperty, QStringList{QStringLiteral("M:ABPerson"), QStringLiteral("Z:ABPerson")}},
                                                  {kQVKDescriptionProperty, QStringLiteral("a\r\nb\nc")}},
                                                 QStringLiteral("T:1"));
        const QString path = QVKTodoPrintPages::createHtmlPrintStringWithPropertiesWithIndexFont(*task, AllPrinted, indexFont);
        QCOMPARE(path, m_cache + QStringLiteral("/T-1-Print.html"));
        const QString page = readText(path);
        QVERIFY(page.contains(QStringLiteral("charset=utf-8")));
        // The index becomes a size of twice its value plus 10: index 0 gives 10 pixels and index 3
        // gives 16.
        QVERIFY(page.contains(QStringLiteral("font-size:%1px\n}\n").arg(2 * indexFont + 10)));
        const QString image = QUrl::fromLocalFile(m_cache).toString();
        QVERIFY(page.contains(QStringLiteral("<img src='") + image + QStringLiteral("/unchecked.png'></td><td align='left' "
                                                                                     "valign='center'><font  color='#000000'><b>Tom &amp; Jerry</b>")));
        QVERIFY(QFileInfo::exists(m_cache + QStringLiteral("/unchecked.png")));
        if (stars < 0) {
            QVERIFY(!page.contains(QStringLiteral("priorityc")));
        } else {
            // The filled images carry the star count in their name. Priority 5 gives three times
            // priorityc3.png and two times priorityc0.png, five in all.
            QCOMPARE(page.count(QStringLiteral("/priorityc%1.png'>&nbsp;").arg(stars)), stars);
            QCOMPARE(page.count(QStringLiteral("/priorityc0.png'>&nbsp;")), 5 - stars);
        }
        // On paper the address is escaped text without a link.
        QVERIFY(page.contains(QStringLiteral("<font color=\"#000000\">http://example.com/&lt;x&gt;</td></tr></table>\n</br>\n")));
        QVERIFY(page.contains(QStringLiteral("<b>Start date : </b></font><font>2006-04-01</font></td></tr></table>")));
        // The task was due on 4 April and the clock stands at 5 April, so the warning image
        // follows the date.
        QVERIFY(page.contains(QStringLiteral("<b>Due date : </b></font><font>2006-04-04</font></td><td><img src='") + image
                              + QStringLiteral("/warning.png'></td></tr></table>")));
        // A print page lists the contact's name without the company that the display page adds.
        // The unknown second id leaves no empty list item.
        QVERIFY(page.contains(QStringLiteral("<b>Linked contacts : </b></font></td></tr></table>\n\n<font><ul><li><i>&lt;b&gt;Tom&lt;/b&gt; "
                                             "&amp; Jerry</i></li>\n</ul></font>")));
        QVERIFY(page.contains(QStringLiteral("<font color='#000000' >a<br>b<br>c</font></td></tr></table></body></html>")));
    }

    void printPageShowsOnlyChosenProperties()
    {
        const QVKCalendarTodoPtr task = taskWith({{kQVKSummaryProperty, QStringLiteral("Done")},
                                                  {kQVKPriorityProperty, QStringLiteral("9")},
                                                  {kQVKStatusProperty, QStringLiteral("COMPLETED")},
                                                  {kQVKDueProperty, april(1)},
                                                  {kQVKCompletedProperty, april(2)},
                                                  {kQVKContactIdProperty, QStringList{QStringLiteral("Z:ABPerson")}}});
        // Title, priority and percentage are not chosen. The word Done is the title of this task,
        // so its absence shows that the title is left out.
        QString page = readText(QVKTodoPrintPages::createHtmlPrintStringWithPropertiesWithIndexFont(
            *task, {kQVKDueProperty, kQVKCompletedProperty, kQVKContactIdProperty}, 0));
        QVERIFY(!page.contains(QStringLiteral("Done")));
        QVERIFY(!page.contains(QStringLiteral("priorityc")));
        QVERIFY(!page.contains(QStringLiteral("Percent complete")));
        QVERIFY(!page.contains(QStringLiteral("warning.png"))); // a completed task is never late
        QVERIFY(page.contains(QStringLiteral("<b>Completed date : </b></font><font>2006-04-02</font>")));
        // The heading stands although no contact is known.
        QVERIFY(page.contains(QStringLiteral("<b>Linked contacts : </b></font></td></tr></table>\n\n<font><ul></ul></font>")));

        page = readText(QVKTodoPrintPages::createHtmlPrintStringWithPropertiesWithIndexFont(*task, {kQVKSummaryProperty}, 0));
        // The check box comes with the title: with only the summary chosen, a completed task shows
        // the checked image.
        QVERIFY(page.contains(QStringLiteral("/checked.png'></td>")));
        QVERIFY(!page.contains(QStringLiteral("<table><tr><td><b><font color=\"#666666\">")));
    }

    void printPageOfSeveralTasks()
    {
        const QString start = QStringLiteral("<td width='30%' align='left'><font color='#000000'><b>Start date : </b>2006-04-01</font></td>");
        const QString emptyCell = QStringLiteral("<td width='30%'></td>");
        // This task has a due date that is not among the chosen properties below, so the page must
        // leave it out. It has no title, which tests the No Title text in the list.
        const QVKCalendarTodoPtr first = taskWith({{kQVKDTStartProperty, april(1)},
                                                   {kQVKDueProperty, april(2)},
                                                   {kQVKPriorityProperty, QStringLiteral("7")}});
        const QVKCalendarTodoPtr second = taskWith({{kQVKSummaryProperty, QStringLiteral("<Second>")},
                                                    {kQVKURLProperty, QStringLiteral("http://example.com")},
                                                    {kQVKDescriptionProperty, QStringLiteral("x\ny")},
                                                    {kQVKContactIdProperty, QStringList{QStringLiteral("A:ABPerson")}}});

        const QString path = QVKTodoPrintPages::createHtmlPrintWithTasksAndPropertiesWithIndexFont(
            {first, second}, {kQVKDTStartProperty, kQVKURLProperty, kQVKContactIdProperty, kQVKDescriptionProperty}, 1);
        // A page for several tasks belongs to no single identifier, so only the start and the end
        // of its path can be checked.
        QVERIFY(path.startsWith(m_cache + u'/'));
        QVERIFY(path.endsWith(QStringLiteral("-task-Print.html")));
        const QString page = readText(path);
        QVERIFY(page.contains(QStringLiteral("font-size:12px}\n")));
        // Title and priority whatever is chosen; the priority by name only.
        QVERIFY(page.contains(QStringLiteral("<b><i>No Title</i></b></td>\n<td align='left'>\n<font color='#000000'>High "
                                             "Priority</font></td></tr></table>\n")));
        // The second task has no priority, and its row ends after the title cell.
        QVERIFY(page.contains(QStringLiteral("<b>&lt;Second&gt;</b></td>\n</tr></table>\n")));
        // One date cell chosen and present: two empty cells keep the columns; none: an empty row.
        QVERIFY(page.contains(QStringLiteral("<tr>") + start + emptyCell + emptyCell + QStringLiteral("\n</tr></table>\n")));
        QVERIFY(page.contains(QStringLiteral("<table width='100%' cellspacing='5'><tr>\n</tr></table>\n")));
        QVERIFY(!page.contains(QStringLiteral("Due date")));
        QVERIFY(page.contains(QStringLiteral("<table><tr><td align='left'><b>Url: </b></td><td>http://example.com</td></tr></table>\n")));
        // Contacts and description are two rows of one table, followed by a rule. The description
        // has its line feed turned into a break, as on the page for one task.
        QVERIFY(page.contains(QStringLiteral("<table width='100%' cellspacing='5'><tr><td><font color='#000000'><b>Linked contacts : "
                                             " </b><br><ul><li>Ann Lee</li>\n</ul></font></td></tr>\n<tr><td><font "
                                             "color='#000000'><b>Description : </b><br>x<br>y</td></tr></table><hr size='1'>")));
        // One rule after each of the two tasks, the last one included.
        QCOMPARE(page.count(QStringLiteral("<hr size='1'>")), 2);
        QVERIFY(page.endsWith(QStringLiteral("<hr size='1'>\n</body></html>")));

        // A second print of the same tasks gets another name, so it does not overwrite a page that
        // may still be in use.
        const QString again = QVKTodoPrintPages::createHtmlPrintWithTasksAndPropertiesWithIndexFont({first, second}, {}, 1);
        QVERIFY(again != path);
        QVERIFY(QFileInfo::exists(path));

        // Without tasks the result is still a complete page, with nothing in its body.
        const QString empty = readText(QVKTodoPrintPages::createHtmlPrintWithTasksAndPropertiesWithIndexFont({}, AllPrinted, 1));
        QVERIFY(empty.endsWith(QStringLiteral("</style></head>\n<body>\n</body></html>")));
    }

    // On the page for several tasks a missing percentage is printed as 0 % once that property is
    // chosen. The expected text can come only from the second task, because the first one prints
    // 30 %.
    void percentageOnPrintPages()
    {
        const QVKCalendarTodoPtr task = taskWith({{kQVKPercentCompleteProperty, QStringLiteral("30")}});
        const QVKCalendarTodoPtr none = taskWith({});
        const QSet<QString> chosen = {kQVKPercentCompleteProperty};
        QVERIFY(readText(QVKTodoPrintPages::createHtmlPrintStringWithPropertiesWithIndexFont(*task, chosen, 0))
                    .contains(QStringLiteral("Percent complete: </font></b></td><td align='left'>30 %</td></tr></table>\n")));
        QVERIFY(readText(QVKTodoPrintPages::createHtmlPrintWithTasksAndPropertiesWithIndexFont({task, none}, chosen, 0))
                    .contains(QStringLiteral("<td align='right'>Percent complete: 0 %</td></tr></table>\n")));
    }

    void pagesRenderInTheHtmlView()
    {
        const QVKCalendarTodoPtr task = taskWith({{kQVKSummaryProperty, QStringLiteral("Call Ann été")},
                                                  {kQVKPriorityProperty, QStringLiteral("5")},
                                                  {kQVKURLProperty, QStringLiteral("https://example.com")},
                                                  {kQVKDueProperty, april(1)},
                                                  {kQVKContactIdProperty, QStringList{QStringLiteral("A:ABPerson")}},
                                                  {kQVKDescriptionProperty, QStringLiteral("first line\nsecond line")}});
        QVKTodoPageCache::createCssWithSize(12);
        // Any warning logged from here on fails the test, for example one about an image the view
        // cannot load. It has to be set before the view exists, or early messages would be missed.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        HtmlView view;
        view.resize(500, 600);
        view.show();

        QVERIFY(view.showFile(QVKTodoPageCache::todoURL(*task).toLocalFile()));
        QVERIFY2(view.toPlainText().contains(QStringLiteral("Call Ann été")), qPrintable(view.toPlainText()));
        QVERIFY(view.toPlainText().contains(QStringLiteral("Ann Lee Initech")));
        QVERIFY(view.toPlainText().contains(QStringLiteral("second line")));
        // The page names the image without a folder, so a valid resource shows that the view
        // resolves it against the folder of the page.
        QVERIFY(view.document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("task64.png"))).isValid());
        // Grabbing paints the widget, so painting is covered as well as loading.
        QVERIFY(!view.grab().isNull());

        QVERIFY(view.showFile(QVKTodoPrintPages::createHtmlPrintStringWithPropertiesWithIndexFont(*task, AllPrinted, 1)));
        QVERIFY(view.toPlainText().contains(QStringLiteral("Call Ann été")));
        QVERIFY(view.toPlainText().contains(QStringLiteral("Description : ")));
        // Print pages name their images by full address, so the resource is asked for in that
        // form. Priority 5 uses the images of level 3.
        QVERIFY(view.document()->resource(QTextDocument::ImageResource,
                                          QUrl::fromLocalFile(m_cache + QStringLiteral("/priorityc3.png"))).isValid());

        QVERIFY(view.showFile(QVKTodoPageCache::manyTodoURL().toLocalFile()));
        QVERIFY(view.toPlainText().contains(QStringLiteral("Multiple Tasks Selected")));
        QVERIFY(!view.grab().isNull());
    }

    // With the page folder full, a page is never shown cut or outdated: its write fails whole,
    // the old page goes, and showing it says why; with room again it is made when shown.
    void aFullFolderShowsNoBlankPage()
    {
        // Puts a file system of 64 KiB at the page folder, small enough to fill quickly. It is
        // declared first and so destroyed last, after the view and the filler file.
        const SmallFileSystem disk(m_cache, 64 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        auto task = std::make_shared<QVKCalendarTodo>();
        task->setObjectForKey(QStringLiteral("Before"), kQVKSummaryProperty);
        // With room left the first page is written. It is the outdated page that must not survive
        // the failed write further down.
        QVERIFY(QVKTodoDisplayPage::creationOfHtmlDisplay(*task, QVKTodoDisplayPage::Ordinary));
        const QString page = QVKTodoPageCache::displayPagePath(*task, QVKTodoDisplayPage::Ordinary);
        QFile filler(m_cache + QStringLiteral("/filler"));
        // Appends blocks of 4096 bytes until no more fit. QFile buffers its writes, so a full disk
        // may show only in flush, which is why both results are checked. Opening in append mode
        // lets a later call go on where the first one ended.
        const auto fill = [&filler] {
            QVERIFY(filler.open(QIODevice::Append));
            while (filler.write(QByteArray(4096, 'x')) > 0 && filler.flush()) {
            }
            filler.close();
        };
        fill();

        // A write that fails leaves neither a cut page nor the outdated one.
        task->setObjectForKey(QStringLiteral("After"), kQVKSummaryProperty);
        QVERIFY(!QVKTodoDisplayPage::creationOfHtmlDisplay(*task, QVKTodoDisplayPage::Ordinary));
        QVERIFY(!QFileInfo::exists(page));
        // The filler must be the only file left. Hidden files are listed too, so a temporary file
        // left behind by the failed write would be found.
        QCOMPARE(QDir(m_cache).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("filler")});

        // Shown while it cannot be made: the view is told why.
        fill(); // the room the old page left
        const Expected<QUrl> shown = QVKTodoPageCache::shownPageURL(*task, QVKTodoDisplayPage::Ordinary);
        QVERIFY(!shown);
        // The error has to carry the reason the system gave, because the view shows this text to
        // the user in place of the page.
        QVERIFY2(shown.error().contains(QStringLiteral("No space left on device")), qPrintable(shown.error()));
        QVERIFY(!QFileInfo::exists(page));
        HtmlView view;
        // The explanation is handed to the view as a string and not as a file, since the full
        // folder could not take another page.
        view.showHtml(QVKTodoPageCache::unshownPageHtml(shown.error()));
        QVERIFY(view.toPlainText().contains(QStringLiteral("This task cannot be shown")));
        QVERIFY(view.toPlainText().contains(QStringLiteral("No space left on device")));

        // Deleting the filler gives the room back. Showing the task again then makes the page
        // without any other call, and with the current title, because no old file is left to be
        // reused.
        QVERIFY(filler.remove());
        const Expected<QUrl> again = QVKTodoPageCache::shownPageURL(*task, QVKTodoDisplayPage::Ordinary);
        QVERIFY(again);
        QVERIFY(readText(again.value().toLocalFile()).contains(QStringLiteral("After")));
        // Neither the failed writes nor the repeated one may leave work waiting in the shared
        // batch.
        QCOMPARE(QVKTaskFileBatch::sharedInstance()->pendingCount(), 0);
    }
};

CW_TEST_MAIN(TestQVKTaskPages)
#include "tst_QVKTaskPages.moc"

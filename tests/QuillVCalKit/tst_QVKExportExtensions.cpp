/*
 * Checks the export of task lists to separated text and to an HTML table by writing real files and
 * comparing their whole content. Two sample tasks and one set of columns feed most of the tests,
 * while the quoting and encoding tests build their own task. The files go to a temporary folder
 * that the test object owns, and exports that cannot open their target must answer false. The
 * expected text fixes the date format, so the one test that changes the user's short date format
 * puts the default back.
 */
#include "Platform/UserDefaults.h"
#include "QuillVCalKit/Classes/QVKExportExtensions.h"
#include "TaskPageFixtures.h"
#include "TestMain.h"

#include <QTemporaryDir>

namespace {

const QStringList Columns = {kQVKSummaryProperty, kQVKDueProperty, kQVKContactIdProperty};

} // namespace

class TestQVKExportExtensions : public QObject
{
    Q_OBJECT

private:
    // QTemporaryDir deletes the folder when the test object goes. The rows of the quoting test
    // share note.txt, so an export has to replace an existing file: appended text would break the
    // comparison of the whole content.
    QTemporaryDir m_dir;
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

    // The second task has no due date and no contacts, which gives missing values, and its title
    // holds the characters that HTML must escape. Its priority is in none of the shared columns,
    // so it must not turn up in the output.
    QList<QVKCalendarTodoPtr> tasks() const
    {
        return {taskWith({{kQVKSummaryProperty, QStringLiteral("Call Ann")},
                          {kQVKDueProperty, april(5, 14)},
                          {kQVKContactIdProperty, QStringList{QStringLiteral("A:ABPerson")}}}),
                taskWith({{kQVKSummaryProperty, QStringLiteral("Bread & <butter>")}, {kQVKPriorityProperty, QStringLiteral("7")}})};
    }

private slots:
    void separatedText()
    {
        QVERIFY(QVKExportExtensions::csvExportTasksWithTemplateWithSeparatorToFile(tasks(), Columns, QStringLiteral("\t"),
                                                                                   path("tasks.tsv")));
        // The header has a separator after every label, each task line one fewer; dates in the
        // short date format, contact ids and missing values empty.
        QCOMPARE(readText(path("tasks.tsv")), QStringLiteral("SUMMARY\tDUE\tX-CONTACT-ID\t\r\n"
                                                             "Call Ann\t2006-04-05\t\r\n"
                                                             "Bread & <butter>\t\t\r\n"));

        UserDefaults::standardUserDefaults()->setObjectForKey(QStringLiteral("%A %e %B"), QStringLiteral("NSShortDateFormatString"));
        QVERIFY(QVKExportExtensions::csvExportTasksWithTemplateWithSeparatorToFile(tasks().mid(0, 1), {kQVKDueProperty, kQVKPriorityProperty},
                                                                                   QStringLiteral(";"), path("dates.csv")));
        // Removed before the comparison, because a failing QCOMPARE returns at once and would
        // leave the changed format to the tests that follow.
        UserDefaults::standardUserDefaults()->removeObjectForKey(QStringLiteral("NSShortDateFormatString"));
        QCOMPARE(readText(path("dates.csv")), QStringLiteral("DUE;PRIORITY;\r\nWednesday 5 April;\r\n"));
    }

    // A field is quoted when it holds a line break, the separator in use or a double quote. Quotes
    // inside are doubled, so say "hi" becomes "say ""hi""". A tab in a comma file and apostrophes
    // need no quoting.
    void fieldsThatWouldSplitARowAreQuoted_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("field");
        QTest::newRow("line feed") << QStringLiteral("\t") << QStringLiteral("one\ntwo") << QStringLiteral("\"one\ntwo\"");
        QTest::newRow("carriage return") << QStringLiteral("\t") << QStringLiteral("one\r\ntwo") << QStringLiteral("\"one\r\ntwo\"");
        QTest::newRow("separator") << QStringLiteral(",") << QStringLiteral("one, two") << QStringLiteral("\"one, two\"");
        QTest::newRow("tab in a comma file") << QStringLiteral(",") << QStringLiteral("one\ttwo") << QStringLiteral("one\ttwo");
        QTest::newRow("double quote") << QStringLiteral("\t") << QStringLiteral("say \"hi\"") << QStringLiteral("\"say \"\"hi\"\"\"");
        QTest::newRow("nothing special") << QStringLiteral("\t") << QStringLiteral("plain 'text'") << QStringLiteral("plain 'text'");
    }

    void fieldsThatWouldSplitARowAreQuoted()
    {
        QFETCH(QString, separator);
        QFETCH(QString, note);
        QFETCH(QString, field);
        // The note is the first column and the title the second, so a wrongly quoted note would
        // also show in where the title lands.
        const QVKCalendarTodoPtr task = taskWith({{kQVKSummaryProperty, QStringLiteral("Title")}, {kQVKDescriptionProperty, note}});
        QVERIFY(QVKExportExtensions::csvExportTasksWithTemplateWithSeparatorToFile({task}, {kQVKDescriptionProperty, kQVKSummaryProperty},
                                                                                   separator, path("note.txt")));
        QCOMPARE(readText(path("note.txt")), QStringLiteral("DESCRIPTION") + separator + QStringLiteral("SUMMARY") + separator
                                                 + QStringLiteral("\r\n") + field + separator + QStringLiteral("Title\r\n"));
    }

    // Unlike the text export, the table has no heading row. Contact ids and missing values still
    // give an empty cell, which keeps the columns aligned.
    void htmlTable()
    {
        QVERIFY(QVKExportExtensions::htmlExportTasksWithTemplateToFile(tasks(), Columns, path("tasks.html")));
        QCOMPARE(readText(path("tasks.html")), QStringLiteral("<meta charset=\"utf-8\">\n<table border='1'>\n"
                                                              "<tr><td>Call Ann</td>\n<td>2006-04-05</td>\n<td></td>\n</tr>\n"
                                                              "<tr><td>Bread &amp; &lt;butter&gt;</td>\n<td></td>\n<td></td>\n</tr>\n"
                                                              "</table>\n"));
    }

    void emptyListsAndTemplates()
    {
        QVERIFY(QVKExportExtensions::htmlExportTasksWithTemplateToFile({}, Columns, path("none.html")));
        QVERIFY(readText(path("none.html")).endsWith(QStringLiteral("<table border='1'>\n</table>\n")));
        QVERIFY(QVKExportExtensions::csvExportTasksWithTemplateWithSeparatorToFile({}, Columns, QStringLiteral("\t"), path("none.tsv")));
        QCOMPARE(readText(path("none.tsv")), QStringLiteral("SUMMARY\tDUE\tX-CONTACT-ID\t\r\n"));

        // Without columns the two outputs differ: HTML keeps one empty row for each of the two
        // tasks, while the text file holds only the line end of its empty header.
        QVERIFY(QVKExportExtensions::htmlExportTasksWithTemplateToFile(tasks(), {}, path("bare.html")));
        QCOMPARE(readText(path("bare.html")).count(QStringLiteral("<tr></tr>\n")), 2);
        QVERIFY(QVKExportExtensions::csvExportTasksWithTemplateWithSeparatorToFile(tasks(), {}, QStringLiteral("\t"), path("bare.tsv")));
        QCOMPARE(readText(path("bare.tsv")), QStringLiteral("\r\n"));
    }

    void textIsUtf8()
    {
        const QVKCalendarTodoPtr task = taskWith({{kQVKSummaryProperty, QStringLiteral("Réunion ✓")}});
        QVERIFY(QVKExportExtensions::csvExportTasksWithTemplateWithSeparatorToFile({task}, {kQVKSummaryProperty},
                                                                                   QStringLiteral("\t"), path("utf8.tsv")));
        // Read as raw bytes, so that a byte order mark or another encoding would be noticed.
        QFile file(path("utf8.tsv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("SUMMARY\t\r\nR\xc3\xa9union \xe2\x9c\x93\r\n"));
    }

    void unwritableFileFails()
    {
        // The parent folders do not exist, and the export must fail rather than create them.
        const QString missing = m_dir.filePath(QStringLiteral("no/such/folder/tasks.tsv"));
        QVERIFY(!QVKExportExtensions::csvExportTasksWithTemplateWithSeparatorToFile(tasks(), Columns, QStringLiteral("\t"), missing));
        QVERIFY(!QVKExportExtensions::htmlExportTasksWithTemplateToFile(tasks(), Columns, missing));
        QVERIFY(!QVKExportExtensions::htmlExportTasksWithTemplateToFile(tasks(), Columns, m_dir.path())); // a folder
    }
};

// The moc output is included below because a class with Q_OBJECT is declared in this source file
// and not in a header.
CW_TEST_MAIN(TestQVKExportExtensions)
#include "tst_QVKExportExtensions.moc"

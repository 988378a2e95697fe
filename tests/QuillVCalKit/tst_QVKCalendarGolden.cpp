#include "FakeClock.h"
#include "GoldenFile.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "TestMain.h"

#include <QDir>
#include <QTemporaryDir>

// The calendar writer's exact form: the store's calendar file and each task's own iCalendar
// text, for calendars as programs write them (inputs and expected outputs under data/golden).
class TestQVKCalendarGolden : public QObject
{
    Q_OBJECT

private:
    static QString golden(const QString &name) { return QStringLiteral(QVK_TEST_DATA "/golden/") + name; }

    static QString expected(const QString &input, const QString &form)
    {
        // For an input "a.vcs" and the form "tasks" this gives "a.tasks.expected.ics", so inputs
        // that differ only in their suffix would share one expected file.
        return golden(input.left(input.lastIndexOf(u'.')) + u'.' + form + QStringLiteral(".expected.ics"));
    }

    static void inputs()
    {
        QTest::addColumn<QString>("input");
        const QStringList names = QDir(golden(QString())).entryList({QStringLiteral("*.ics"), QStringLiteral("*.vcs")}, QDir::Files, QDir::Name);
        for (const QString &name : names) {
            // Expected outputs also match *.ics and lie in the same folder; without this check
            // they would become inputs themselves.
            if (!name.endsWith(QLatin1String(".expected.ics")))
                QTest::newRow(qPrintable(name)) << name;
        }
    }

    // Read at a fixed time: it is every task's DTSTAMP and the calendar's LAST-MODIFIED.
    static QDateTime readingTime() { return QDateTime(QDate(2026, 12, 1), QTime(10, 15), Qt::LocalTime); }

private slots:
    void calendarFile_data() { inputs(); }

    void calendarFile()
    {
        QFETCH(QString, input);
        // In place before the file is read, because the reading time ends up in the text compared
        // below.
        FakeClock clock(readingTime());
        const auto store = QVKCalendarTodoManager::initWithContentsOfFile(golden(input));
        QVERIFY2(store, qPrintable(store ? QString() : store.error()));
        QTemporaryDir folder;
        const QString written = folder.filePath(QStringLiteral("written.ics"));
        QVERIFY(store.value()->saveToIcsFile(written).ok());
        CW_COMPARE_GOLDEN(QString::fromUtf8(TestFiles::read(written)), expected(input, QStringLiteral("calendar")));
    }

    void taskTexts_data() { inputs(); }

    void taskTexts()
    {
        QFETCH(QString, input);
        FakeClock clock(readingTime());
        const auto store = QVKCalendarTodoManager::initWithContentsOfFile(golden(input));
        QVERIFY2(store, qPrintable(store ? QString() : store.error()));
        QString written;
        for (const QVKCalendarTodoPtr &todo : store.value()->todoArray())
            written += todo->icsStringRepresentation();
        CW_COMPARE_GOLDEN(written, expected(input, QStringLiteral("tasks")));
    }
};

CW_TEST_MAIN(TestQVKCalendarGolden)
#include "tst_QVKCalendarGolden.moc"

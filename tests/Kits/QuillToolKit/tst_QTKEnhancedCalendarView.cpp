/*
 * Checks a calendar widget with All, Day, Week and Month modes: which days a period covers, when a
 * notice is posted, which dates are looked up in a data source, and whether the first weekday and
 * the weekday names suit the locale. Apart from the period rows, which call a static function, the
 * tests build a view, drive it, and read back signals, notices or grid cells. Tests that change
 * the default locale put it back through a scope guard, because the whole process shares it.
 */
#include "TestMain.h"

#include "Kits/QuillToolKit/QTKEnhancedCalendarView.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QLocale>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Answers three tasks for the 15th of a month and none for other days, and keeps the dates it was
// asked about.
class CountingSource : public QTKEnhancedCalendarViewDataSource
{
public:
    QList<QDate> asked;
    int numberOfTasksForCalendarDate(const QDate &date) override
    {
        asked.append(date);
        return date.day() == 15 ? 3 : 0;
    }
};

} // namespace

class tst_QTKEnhancedCalendarView : public QObject
{
    Q_OBJECT

private slots:
    void periodDays_data();
    void periodDays();
    void modesReportAndNotify();
    void dateChangeNotifiesInDatedModesOnly();
    void dayCountsAskedForShownDays();
    void weekDoubleClick();
    void firstDayOfTheWeek_data();
    void firstDayOfTheWeek();
    void dayNamesFit_data();
    void dayNamesFit();
};

// Each row gives a mode, a date and whether weeks begin on Monday, then the expected first day,
// last day and length. For Wednesday 2026-04-01 a Monday week goes back two days to March 30, and
// a Sunday week goes back three to March 29.
void tst_QTKEnhancedCalendarView::periodDays_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("monday");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<int>("count");
    // 2026-04-01 is a Wednesday.
    QTest::newRow("week from Monday across a month end")
        << "Week" << QDate(2026, 4, 1) << true << QDate(2026, 3, 30) << QDate(2026, 4, 5) << 7;
    QTest::newRow("week from Sunday across a month end")
        << "Week" << QDate(2026, 4, 1) << false << QDate(2026, 3, 29) << QDate(2026, 4, 4) << 7;
    QTest::newRow("a Sunday, weeks from Monday") << "Week" << QDate(2026, 4, 5) << true << QDate(2026, 3, 30)
                                                 << QDate(2026, 4, 5) << 7;
    QTest::newRow("a Sunday, weeks from Sunday") << "Week" << QDate(2026, 4, 5) << false << QDate(2026, 4, 5)
                                                 << QDate(2026, 4, 11) << 7;
    QTest::newRow("month") << "Month" << QDate(2028, 2, 10) << true << QDate(2028, 2, 1) << QDate(2028, 2, 29) << 29;
    QTest::newRow("day has no period") << "Day" << QDate(2026, 4, 1) << true << QDate() << QDate() << 0;
}

void tst_QTKEnhancedCalendarView::periodDays()
{
    QFETCH(QString, mode);
    QFETCH(QDate, date);
    QFETCH(bool, monday);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(int, count);
    const QList<QDate> days = QTKEnhancedCalendarView::periodDays(mode, date, monday);
    QCOMPARE(days.size(), count);
    // On an empty list value(0) returns a null date rather than failing, which matches the null
    // dates of the Day row.
    QCOMPARE(days.value(0), first);
    QCOMPARE(days.isEmpty() ? QDate() : days.last(), last);
    // The ends and the count alone would miss a repeated or swapped day inside the period, so
    // neighbours must be one day apart.
    for (int i = 1; i < days.size(); ++i)
        QCOMPARE(days.at(i - 1).addDays(1), days.at(i));
}

// Counts signals and notices separately: each accepted mode is reported, but here a notice is
// posted on entering Week or Month, not All or Day.
void tst_QTKEnhancedCalendarView::modesReportAndNotify()
{
    QTKEnhancedCalendarView view(true);
    view.setCalendarDate(QDate(2026, 4, 1));
    QSignalSpy reported(&view, &QTKEnhancedCalendarView::periodeModeActivated);
    int notices = 0;
    QObject observer;
    NotificationCenter::defaultCenter()->addObserver(&observer, QString::fromLatin1(QTKCalendarDateChanged), &view,
                                                     [&](const Notification &) { ++notices; });
    // The period action moves the date while reporting: still one notice.
    connect(&view, &QTKEnhancedCalendarView::periodeModeActivated, &observer, [&](const QString &mode) {
        // The handler runs inside setActivateMode(), wipes the period and moves the date, so the
        // view must end up with a period built from the new date without posting twice.
        if (mode == QTKEnhancedCalendarView::WeekMode) {
            view.clearPeriodeCalendarDate();
            view.setCalendarDate(QDate(2026, 5, 20));
        }
    });

    view.setActivateMode(QStringLiteral("All"));
    view.setCalendarEnabled(false);
    QVERIFY(view.periodPopup()->isEnabled());
    QCOMPARE(notices, 0);
    view.setActivateMode(QStringLiteral("Week"));
    QVERIFY(view.isCalendarEnabled());
    QCOMPARE(notices, 1);
    // May 20, 2026 is a Wednesday, so its Monday week begins on May 18; April 1, the date before
    // the handler ran, would have given March 30.
    QCOMPARE(view.periodeCalendarDate().value(0), QDate(2026, 5, 18));
    view.setActivateMode(QStringLiteral("Month"));
    QCOMPARE(notices, 2);
    QCOMPARE(view.periodeCalendarDate().size(), 31);
    view.setActivateMode(QStringLiteral("Day"));
    QCOMPARE(notices, 2);
    // An unknown mode is ignored: the mode stays Day and no signal is sent, which is why five
    // calls give four reports.
    view.setActivateMode(QStringLiteral("Year"));
    QCOMPARE(view.activateMode(), QStringLiteral("Day"));

    QCOMPARE(reported.size(), 4);
    QCOMPARE(reported.at(1).at(0).toString(), QStringLiteral("Week"));
    // Emits the combo box signal directly, since a change of index made in code does not send
    // activated(); index 1 must come out as Month.
    view.periodPopup()->activated(1);
    QCOMPARE(reported.last().at(0).toString(), QStringLiteral("Month"));
}

// The final count of three is one for the date set in Day, one for entering Week and one for the
// date set in Week; the date set in All adds none. Weeks start on Sunday here, so Thursday, April
// 9 gives a period from April 5.
void tst_QTKEnhancedCalendarView::dateChangeNotifiesInDatedModesOnly()
{
    QTKEnhancedCalendarView view(false);
    int notices = 0;
    QObject observer;
    NotificationCenter::defaultCenter()->addObserver(&observer, QString::fromLatin1(QTKCalendarDateChanged), &view,
                                                     [&](const Notification &) { ++notices; });
    view.setActivateMode(QStringLiteral("All"));
    view.setCalendarDate(QDate(2026, 4, 1));
    QCOMPARE(notices, 0);
    view.setActivateMode(QStringLiteral("Day"));
    view.setCalendarDate(QDate(2026, 4, 2));
    QCOMPARE(notices, 1);
    QVERIFY(view.periodeCalendarDate().isEmpty());
    view.setActivateMode(QStringLiteral("Week"));
    view.setCalendarDate(QDate(2026, 4, 9));
    QCOMPARE(notices, 3);
    QCOMPARE(view.periodeCalendarDate().value(0), QDate(2026, 4, 5));
}

void tst_QTKEnhancedCalendarView::dayCountsAskedForShownDays()
{
    CountingSource source;
    QTKEnhancedCalendarView view(true);
    view.setDataSource(&source);
    view.setCalendarDate(QDate(2026, 4, 1));
    view.resize(227, 239);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // grab() paints the widget at once, so the cells have asked for their counts before the
    // checks. March 30 belongs to the first week shown with April, so days of the neighbouring
    // month count too.
    view.grab();
    QVERIFY(source.asked.contains(QDate(2026, 4, 15)));
    QVERIFY(source.asked.contains(QDate(2026, 3, 30)));
}

void tst_QTKEnhancedCalendarView::weekDoubleClick()
{
    QTKEnhancedCalendarView view(true);
    view.setCalendarDate(QDate(2026, 4, 1));
    view.resize(300, 260);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy weeks(&view, &QTKEnhancedCalendarView::weekDoubleClicked);
    // The grid is an inner child of QCalendarWidget with no accessor, so it is looked up by type.
    auto *grid = view.calendarWidget()->findChild<QTableView *>();
    QVERIFY(grid);
    // Row 2 of the grid is the second week shown: April 2026 starts on a Wednesday, so the first
    // week begins on March 30 and the second on April 6.
    const QPoint weekNumber = grid->visualRect(grid->model()->index(2, 0)).center();
    // visualRect() works in viewport coordinates, so the click goes to the viewport; column 0
    // holds the week numbers.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, weekNumber);
    QCOMPARE(weeks.size(), 1);
    QCOMPARE(view.calendarDateFromWeekDoubleClick(), QDate(2026, 4, 6));
}

// Without a setting of the user's, the locale decides; a setting wins.
void tst_QTKEnhancedCalendarView::firstDayOfTheWeek_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("monday");
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << QVariant() << false;
    QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France) << QVariant() << true;
    QTest::newRow("fr_FR, set to Sunday") << QLocale(QLocale::French, QLocale::France) << QVariant(false) << false;
    QTest::newRow("en_US, set to Monday") << QLocale(QLocale::English, QLocale::UnitedStates) << QVariant(true) << true;
}

void tst_QTKEnhancedCalendarView::firstDayOfTheWeek()
{
    QFETCH(QLocale, locale);
    QFETCH(QVariant, stored);
    QFETCH(bool, monday);
    const QLocale before;
    QLocale::setDefault(locale);
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    const QString key = QStringLiteral("WeekStartsOnMonday");
    if (stored.isValid())
        defaults->setBoolForKey(stored.toBool(), key);
    // QCOMPARE returns from the function on failure, so the guard is what keeps the locale and the
    // stored setting from leaking into the next row.
    const auto restore = qScopeGuard([&] {
        QLocale::setDefault(before);
        defaults->removeObjectForKey(key);
    });
    QCOMPARE(QTKEnhancedCalendarView::weekStartsOnMondaySetting(), monday);
    QTKEnhancedCalendarView view(QTKEnhancedCalendarView::weekStartsOnMondaySetting());
    QCOMPARE(view.calendarWidget()->firstDayOfWeek(), monday ? Qt::Monday : Qt::Sunday);
}

// Every weekday name in the header fits its column, in the narrow left pane and wider.
void tst_QTKEnhancedCalendarView::dayNamesFit_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("width");
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::French, QLocale::France),
                                  QLocale(QLocale::German, QLocale::Germany)}) {
        for (int width : {180, 227, 420})
            QTest::addRow("%s %d", qPrintable(locale.name()), width) << locale << width;
    }
}

void tst_QTKEnhancedCalendarView::dayNamesFit()
{
    QFETCH(QLocale, locale);
    QFETCH(int, width);
    const QLocale before;
    QLocale::setDefault(locale);
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    // In a pane of that width, as the modes' left panes hold it.
    QWidget pane;
    pane.setFixedSize(width, 239);
    auto *layout = new QVBoxLayout(&pane);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *shown = new QTKEnhancedCalendarView(true);
    QTKEnhancedCalendarView &view = *shown;
    layout->addWidget(shown);
    view.setCalendarDate(QDate(2026, 4, 1));
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    // A view with a larger minimum width could stick out of the fixed pane, and its columns would
    // then be measured too wide.
    QVERIFY(view.width() <= width);
    auto *grid = view.calendarWidget()->findChild<QTableView *>();
    QVERIFY(grid);
    const QFontMetrics metrics(view.calendarWidget()->font());
    // Row 0 holds the weekday names, and columns 1 to 7 are the days, after the week numbers in
    // column 0.
    for (int column = 1; column <= 7; ++column) {
        const QString name = grid->model()->index(0, column).data().toString();
        QVERIFY(!name.isEmpty());
        QVERIFY2(metrics.horizontalAdvance(name) <= grid->columnWidth(column),
                 qPrintable(QStringLiteral("%1 in %2 px").arg(name).arg(grid->columnWidth(column))));
    }
    if (width == 227) {
        // Saving an image does not create folders, so the path is made first; there is one picture
        // per locale, such as calendar-fr_FR.png.
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        QVERIFY(pane.grab().save(QStringLiteral(SCREENSHOT_DIR "/calendar-%1.png").arg(locale.name())));
    }
}

CW_TEST_MAIN(tst_QTKEnhancedCalendarView)
#include "tst_QTKEnhancedCalendarView.moc"

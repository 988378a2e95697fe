/*
 * Joins a month grid that shows a count per day with a pop-up that picks the period. A choice in
 * the pop-up goes through setActivateMode, which stores the mode, emits the signal, then fills the
 * period's days and posts the notification. A new date in the grid reaches dateChanged, which ends
 * in the same two steps. The flag m_activating silences that second path while receivers of the
 * signal run, so a date they set is not announced twice. Double clicks store their date before
 * their signal goes out, so that receivers can read it.
 */
#include "Kits/QuillToolKit/QTKEnhancedCalendarView.h"

#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QVBoxLayout>

// These are fixed identifiers, while the pop-up shows translated words. The two are matched by
// position, so the order All, Month, Week, Day must be the same in the constructor's item list,
// its lambda and setActivateMode.
const QString QTKEnhancedCalendarView::AllMode = QStringLiteral("All");
const QString QTKEnhancedCalendarView::MonthMode = QStringLiteral("Month");
const QString QTKEnhancedCalendarView::WeekMode = QStringLiteral("Week");
const QString QTKEnhancedCalendarView::DayMode = QStringLiteral("Day");

// The month grid with each day's count drawn in a corner of its cell.
class QTKDayCountCalendar : public QCalendarWidget
{
public:
    using QCalendarWidget::QCalendarWidget;
    using QCalendarWidget::updateCells;

    // Not deleted here. It is asked for each painted cell, so it must stay alive while set; null
    // draws no counts.
    QTKEnhancedCalendarViewDataSource *dataSource = nullptr;

    // Short day names where they fit in a column, else one letter each, so that none is cut.
    void fitDayNames()
    {
        const auto *grid = findChild<QTableView *>();
        if (!grid)
            return;
        // With week numbers shown, the grid's first column is theirs and is taken off before the
        // rest is shared by seven days: a viewport of 240 with a week column of 30 leaves 30 for
        // each day.
        const int headerWidth = verticalHeaderFormat() == NoVerticalHeader ? 0 : grid->columnWidth(0);
        const int column = (grid->viewport()->width() - headerWidth) / 7;
        const QFontMetrics metrics(font());
        int widest = 0;
        for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
            widest = qMax(widest, metrics.horizontalAdvance(locale().dayName(day, QLocale::ShortFormat)));
        // The cell keeps a little room on each side of its text.
        const HorizontalHeaderFormat format = widest + 4 <= column ? ShortDayNames : SingleLetterDayNames;
        // Set on a change alone, so that a resize which keeps the format does not make the
        // calendar update again.
        if (format != horizontalHeaderFormat())
            setHorizontalHeaderFormat(format);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QCalendarWidget::resizeEvent(event);
        fitDayNames();
    }

    void showEvent(QShowEvent *event) override
    {
        QCalendarWidget::showEvent(event);
        fitDayNames();
    }

    void paintCell(QPainter *painter, const QRect &rect, QDate date) const override
    {
        // The base class paints the whole cell, so it must go first or it would cover the count.
        QCalendarWidget::paintCell(painter, rect, date);
        const int count = dataSource ? dataSource->numberOfTasksForCalendarDate(date) : 0;
        if (count <= 0)
            return;
        // The painter is shared with the cells that follow, so the smaller font and the other pen
        // must not leak out of this one.
        painter->save();
        QFont font = painter->font();
        font.setPointSizeF(font.pointSizeF() * 0.7);
        painter->setFont(font);
        painter->setPen(palette().color(QPalette::Highlight));
        painter->drawText(rect.adjusted(1, 0, -2, 0), Qt::AlignRight | Qt::AlignTop, QString::number(count));
        painter->restore();
    }
};

QTKEnhancedCalendarView::QTKEnhancedCalendarView(bool weekStartsOnMonday, QWidget *parent)
    : QWidget(parent), m_calendar(new QTKDayCountCalendar(this)), m_popup(new QComboBox(this))
{
    m_popup->addItems({tr("All"), tr("Month"), tr("Week"), tr("Day")});
    m_popup->setAccessibleName(tr("Period"));
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    setWeekStartsOnMonday(weekStartsOnMonday);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_popup);
    layout->addWidget(m_calendar, 1);

    // QComboBox emits activated for the user's choice and not for setCurrentIndex, so
    // setActivateMode can move the pop-up without being called again from here.
    connect(m_popup, &QComboBox::activated, this, [this](int index) {
        setActivateMode(QStringList{AllMode, MonthMode, WeekMode, DayMode}.value(index));
    });
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, &QTKEnhancedCalendarView::dateChanged);
    connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate date) {
        m_dayClicked = date;
        emit dayDoubleClicked();
    });
    // A table view gets its mouse events through its viewport, so the filter has to sit there and
    // not on the table.
    if (auto *grid = m_calendar->findChild<QTableView *>())
        grid->viewport()->installEventFilter(this);
}

bool QTKEnhancedCalendarView::weekStartsOnMondaySetting()
{
    const QString key = QStringLiteral("WeekStartsOnMonday");
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    // Presence is tested first because a stored false is a real answer and must win over the
    // locale.
    if (defaults->objectForKey(key).isValid())
        return defaults->boolForKey(key);
    return localeWeekStartsOnMonday();
}

bool QTKEnhancedCalendarView::localeWeekStartsOnMonday()
{
    return QLocale().firstDayOfWeek() == Qt::Monday;
}

QList<QDate> QTKEnhancedCalendarView::periodDays(const QString &mode, const QDate &date, bool weekStartsOnMonday)
{
    QList<QDate> days;
    if (!date.isValid())
        return days;
    QDate first;
    // Stays 0 for "All", "Day" and unknown modes, which gives an empty list.
    int count = 0;
    if (mode == MonthMode) {
        first = QDate(date.year(), date.month(), 1);
        count = date.daysInMonth();
    } else if (mode == WeekMode) {
        const int firstDay = weekStartsOnMonday ? Qt::Monday : Qt::Sunday;
        // Goes back to the week's first day; adding 7 keeps the remainder from turning negative.
        // For a Wednesday (3) and weeks from Sunday (7), (3 - 7 + 7) % 7 = 3 days back; with weeks
        // from Monday (1) it is 2.
        first = date.addDays(-((date.dayOfWeek() - firstDay + 7) % 7));
        count = 7;
    }
    for (int i = 0; i < count; ++i)
        days.append(first.addDays(i));
    return days;
}

void QTKEnhancedCalendarView::setDataSource(QTKEnhancedCalendarViewDataSource *dataSource)
{
    m_calendar->dataSource = dataSource;
    redraw();
}

void QTKEnhancedCalendarView::setWeekStartsOnMonday(bool monday)
{
    m_monday = monday;
    m_calendar->setFirstDayOfWeek(monday ? Qt::Monday : Qt::Sunday);
}

void QTKEnhancedCalendarView::setActivateMode(const QString &mode)
{
    // A mode that is not in the list gives -1 and is ignored, with the old mode, the pop-up and
    // the grid left as they were.
    const int index = int(QStringList{AllMode, MonthMode, WeekMode, DayMode}.indexOf(mode));
    if (index < 0)
        return;
    // Stored before the signal, so that a receiver asking for activateMode gets the new one.
    m_mode = mode;
    m_popup->setCurrentIndex(index);
    if (mode != AllMode)
        setCalendarEnabled(true);
    m_activating = true; // the period action may set the date: one notice for both
    emit periodeModeActivated(mode);
    m_activating = false;
    // Comes after the signal, so the days are worked out from the date a receiver may just have
    // set.
    if (mode == MonthMode || mode == WeekMode) {
        fillPeriode();
        NotificationCenter::defaultCenter()->postNotification(QString::fromLatin1(QTKCalendarDateChanged), this);
    }
}

void QTKEnhancedCalendarView::setCalendarEnabled(bool enabled)
{
    m_calendar->setEnabled(enabled);
}

bool QTKEnhancedCalendarView::isCalendarEnabled() const
{
    return m_calendar->isEnabled();
}

QDate QTKEnhancedCalendarView::calendarDate() const
{
    return m_calendar->selectedDate();
}

void QTKEnhancedCalendarView::setCalendarDate(const QDate &date)
{
    // An invalid date or the one already selected changes nothing and posts nothing.
    if (!date.isValid() || date == m_calendar->selectedDate())
        return;
    m_calendar->setSelectedDate(date); // selectionChanged does the rest
}

void QTKEnhancedCalendarView::dateChanged()
{
    // "All" has no date to report, and during a switch setActivateMode fills the period and posts
    // by itself. In "Day" the notification still goes out, with an empty list of days.
    if (m_mode == AllMode || m_activating)
        return;
    fillPeriode();
    NotificationCenter::defaultCenter()->postNotification(QString::fromLatin1(QTKCalendarDateChanged), this);
}

void QTKEnhancedCalendarView::fillPeriode()
{
    m_periode = periodDays(m_mode, m_calendar->selectedDate(), m_monday);
}

void QTKEnhancedCalendarView::redraw()
{
    m_calendar->updateCells();
}

QCalendarWidget *QTKEnhancedCalendarView::calendarWidget() const
{
    return m_calendar;
}

bool QTKEnhancedCalendarView::eventFilter(QObject *watched, QEvent *event)
{
    // A double click on a week number (the grid's first column) picks that week's first shown day.
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto *grid = m_calendar->findChild<QTableView *>();
        if (grid && watched == grid->viewport()) {
            // The event's position is relative to the viewport, which is what indexAt expects. Row
            // 0 holds the day names, so weeks start at row 1.
            const QModelIndex cell = grid->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            if (cell.isValid() && cell.column() == 0 && cell.row() > 0) {
                // The grid always shows some days of the month before, a whole week when the
                // month starts on the week's first day.
                const QDate shown(m_calendar->yearShown(), m_calendar->monthShown(), 1);
                // Column of the month's first day, counted from the week's first day. In a month
                // that starts on Wednesday, with weeks from Monday, it is (3 - 1 + 7) % 7 = 2, so
                // the grid begins two days before the 1st. A double click in row 3 adds 14 days
                // and gives the 13th. With column 0 the grid begins a full week earlier.
                const int column = (shown.dayOfWeek() - int(m_calendar->firstDayOfWeek()) + 7) % 7;
                const QDate firstShown = shown.addDays(-(column == 0 ? 7 : column));
                m_weekClicked = firstShown.addDays(7 * (cell.row() - 1));
                emit weekDoubleClicked();
                // The event ends here, while double clicks on day cells go on to the calendar and
                // come back through its activated signal.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

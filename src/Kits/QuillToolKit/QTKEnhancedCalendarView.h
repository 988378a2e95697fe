#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

class QCalendarWidget;
class QComboBox;
class QTKDayCountCalendar;

// Answers the count drawn in a day cell of the calendar; 0 draws none.
class QTKEnhancedCalendarViewDataSource
{
public:
    virtual ~QTKEnhancedCalendarViewDataSource() = default;

    virtual int numberOfTasksForCalendarDate(const QDate &date) = 0;
};

// Posted by the calendar (the sender) after a switch to "Month" or "Week" and after its date
// changed.
inline constexpr const char QTKCalendarDateChanged[] = "QTKCalendarDateChanged";

// A month calendar with a period pop-up ("All", "Month", "Week", "Day"). Choosing a period, or
// setting one with setActivateMode, reports it through periodeModeActivated; the period's days
// ("Month": the shown month, "Week": the shown week) are kept in date order.
class QTKEnhancedCalendarView : public QWidget
{
    Q_OBJECT

public:
    static const QString AllMode;
    static const QString MonthMode;
    static const QString WeekMode;
    static const QString DayMode;

    explicit QTKEnhancedCalendarView(bool weekStartsOnMonday, QWidget *parent = nullptr);

    // The setting "WeekStartsOnMonday" when the user has one, else whether the weeks of the
    // user's locale start on Monday.
    static bool weekStartsOnMondaySetting();
    static bool localeWeekStartsOnMonday();

    // The days of a "Month" or "Week" period around `date`, in date order; nothing for other modes.
    static QList<QDate> periodDays(const QString &mode, const QDate &date, bool weekStartsOnMonday);

    void setDataSource(QTKEnhancedCalendarViewDataSource *dataSource);
    void setWeekStartsOnMonday(bool monday);
    bool weekStartsOnMonday() const { return m_monday; }

    // Disables or enables the day grid only: the period pop-up stays usable, so that "All" can
    // be left.
    void setCalendarEnabled(bool enabled);
    bool isCalendarEnabled() const;

    // Selects the mode in the pop-up and reports it; a dated mode enables the calendar again.
    void setActivateMode(const QString &mode);
    QString activateMode() const { return m_mode; }

    QDate calendarDate() const;
    // Shows the date; in "Month" or "Week" the period follows and QTKCalendarDateChanged is posted.
    void setCalendarDate(const QDate &date);

    QList<QDate> periodeCalendarDate() const { return m_periode; }
    void clearPeriodeCalendarDate() { m_periode.clear(); }

    // The dates of the last double clicks on a day and on a week number.
    QDate calendarDateFromDoubleClick() const { return m_dayClicked; }
    QDate calendarDateFromWeekDoubleClick() const { return m_weekClicked; }

    // Draws the day counts again.
    void redraw();

    QCalendarWidget *calendarWidget() const;
    QComboBox *periodPopup() const { return m_popup; }

signals:
    void periodeModeActivated(const QString &mode);
    void dayDoubleClicked();
    void weekDoubleClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dateChanged();
    void fillPeriode();

    QTKDayCountCalendar *m_calendar = nullptr;
    QComboBox *m_popup = nullptr;
    QString m_mode;
    QList<QDate> m_periode;
    QDate m_dayClicked;
    QDate m_weekClicked;
    bool m_monday = true;
    bool m_activating = false;
};

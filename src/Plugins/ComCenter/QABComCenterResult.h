#pragma once

#include "Contracts/ContractTypes.h"
#include "Platform/DelayedPerform.h"
#include "Plugins/ComCenter/ComRecordCache.h"
#include "Plugins/ComCenter/ComRecordTable.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class ComResultTableModel;
class QABComWebViewController;
class QABPluginView;
class ComSpinner;
class QTKEnhancedCalendarView;

// The result list of the communications mode: the records of the mode's last query, newest
// first, restricted to the calendar's period or to the matches of the main window's search,
// with the actions on them (add, open, edit, remove, print, categorise) and a status line.
class QABComCenterResult : public QObject, public ComRecordTableOwner
{
    Q_OBJECT

public:
    using Answer = QHash<QString, QList<QCMKRecordPtr>>;

    explicit QABComCenterResult(QObject *parent = nullptr);
    ~QABComCenterResult() override;

    // The pane (buttons, status line, table), built on the first call.
    QWidget *resultView();
    // The period calendar, built on the first call.
    QTKEnhancedCalendarView *calendarView();
    void setComWebViewController(QABComWebViewController *preview);

    void setSelectedNodeClass(const QString &recordClass) { m_selectedNodeClass = recordClass; }
    QString selectedNodeClass() const { return m_selectedNodeClass; }
    // Titles the pane after the node, with the period outside "All".
    void setSelectedNodeName(const QString &name);
    QString title() const;

    void clearResultView();
    // A new answer: kept, then shown under the calendar's current period.
    void setResults(const Answer &results);
    const Answer &results() const { return m_results; }
    // The records shown, date-ascending (the table shows them newest first).
    const QList<QCMKRecordPtr> &shownRecords() const;
    QDateTime startDate() const { return m_startDate; }
    QDateTime endDate() const { return m_endDate; }
    QString statusText() const;

    // The busy state: the spinner turns and the status line reads "Loading data...".
    void startQueryAnimation();
    void stopQueryAnimation();
    ComSpinner *loadProgress() const;
    // The records of the selected rows, newest first.
    QList<QCMKRecordPtr> selectedObjects() const;
    // The search field's text (the sender is the field; null reads an empty text).
    void searchActivated(QObject *sender);
    void searchText(const QString &text);
    // The search that narrows the records shown; empty while they are the whole answer or its
    // period (a period or a new answer drops the search). The shared field shows it while the
    // list is on screen.
    QString shownSearch() const { return m_shownSearch; }
    // Opens a new, unsaved record for editing in its own window.
    void addNewRecord(const QCMKRecordPtr &record);
    void loadColumns();
    void saveColumns();
    // A selection change: the work is done 0.2 s after the last one.
    void tableViewSelectionDidChange();
    void delayedTableViewSelectionDidChange();

    // Mode name "All", "Month", "Week" or "Day".
    void periodePopupButtonActivated(const QString &mode);
    void comCalendarDateChanged();

    // The new-record commands: records linked to nobody.
    void addChatRecord(QObject *sender = nullptr);
    void addFaxRecord(QObject *sender = nullptr);
    void addMailingRecord(QObject *sender = nullptr);
    void addCallRecord(QObject *sender = nullptr);

    // The table with its buttons, menus and record actions.
    ComRecordTable *recordTable() const { return m_recordTable; }
    QTKTableView *tableView() const;
    ComResultTableModel *model() const;
    bool removeButtonEnabled() const;
    // Answers the menu bar's Print item when it has one, else the page's own shortcut.
    void installPrintShortcut();

    // ComRecordTableOwner
    QString listedRecordClass() const override { return m_selectedNodeClass; }
    void addNewRecordOfClass(const QString &className) override;
    void recordSelectionChanged() override { tableViewSelectionDidChange(); }

private:
    void setShown(const QList<QCMKRecordPtr> &records);
    QList<QCMKRecordPtr> answerArray() const;
    void applyPeriod(const QList<QDate> &days, const QDate &fallback);
    void setStatus(const QString &text);
    QString shownCountText();
    QString durationTextOf(const QList<QCMKRecordPtr> &records);
    QString nodeName() const;
    // The records are no longer narrowed by a search: the shared field says so while the list
    // is on screen; a mode not on screen leaves it alone.
    void dropSearch();

    ComRecordTable *m_recordTable = nullptr;
    QPointer<QABPluginView> m_resultView;
    QPointer<QTKEnhancedCalendarView> m_comCalendarView;
    QPointer<QABComWebViewController> m_preview;

    Answer m_results;
    QDateTime m_startDate;
    QDateTime m_endDate;
    QList<QDate> m_periodDays;
    QString m_selectedNodeClass = QStringLiteral("QCMKRecord");
    QString m_shownSearch;
    bool m_periodApplied = false;
    DelayedPerform m_selectionDelay;
    ComRecordCache m_recordCache;
};

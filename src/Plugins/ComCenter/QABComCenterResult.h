#pragma once

#include "Contracts/ContractTypes.h"
#include "Platform/DelayedPerform.h"
#include "Plugins/ComCenter/ComRecordCache.h"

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
class QAction;
class QFKMenuItem;
class QLabel;
class QMenu;
class ComSpinner;
class QTKEnhancedCalendarView;
class QTKTableView;
class QToolButton;

// The result list of the communications mode: the records of the mode's last query, newest
// first, restricted to the calendar's period or to the matches of the main window's search,
// with the actions on them (add, open, edit, remove, print, categorise) and a status line.
class QABComCenterResult : public QObject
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

    // The busy state: the spinner turns and the status line reads "Loading data...", both drawn
    // at once since the query that follows holds the event loop.
    void startQueryAnimation();
    void stopQueryAnimation();
    ComSpinner *loadProgress() const { return m_loadProgress; }
    // The records of the selected rows, newest first.
    QList<QCMKRecordPtr> selectedObjects() const;
    // The search field's text (the sender is the field; null reads an empty text).
    void searchActivated(QObject *sender);
    void searchText(const QString &text);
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

    // Actions of the buttons, menus and table.
    Q_INVOKABLE void addChatRecord(QObject *sender = nullptr);
    Q_INVOKABLE void addFaxRecord(QObject *sender = nullptr);
    Q_INVOKABLE void addMailingRecord(QObject *sender = nullptr);
    Q_INVOKABLE void addCallRecord(QObject *sender = nullptr);
    Q_INVOKABLE void openRecord(QObject *sender = nullptr);
    Q_INVOKABLE void editRecord(QObject *sender = nullptr);
    Q_INVOKABLE void removeRecord(QObject *sender = nullptr);
    Q_INVOKABLE void printRecord(QObject *sender = nullptr);
    Q_INVOKABLE void openInSeparateWindow(QObject *sender = nullptr);
    Q_INVOKABLE void edit(QObject *sender) { editRecord(sender); }
    Q_INVOKABLE void delete_(QObject *sender) { removeRecord(sender); }
    Q_INVOKABLE void print(QObject *sender) { printRecord(sender); }
    // The category menu's items: a key, or none for "No Category".
    void markComWithLabelActivated(const QString &key);
    Q_INVOKABLE void markComWithLabelActivated(QObject *item);
    // The delete key: a beep while the e-mail kind is listed, else removeRecord.
    void deleteItemsForTableView();
    // The summary cell's open button on that row.
    void openRecordFromCell(int row);
    // The menu of a document's files: one item per path, a missing file disabled.
    QMenu *fileMenuForRecord(const QCMKRecordPtr &record, QWidget *parent);
    void openFile(const QString &path);

    // Whether the command of that action applies to the selection; marks the category items.
    bool validateAction(const QByteArray &action, QAction *item = nullptr);
    bool removeButtonEnabled() const { return m_removeEnabled; }
    // The date column's format follows its width.
    void tableViewColumnDidResize(int width);

    QTKTableView *tableView() const { return m_table; }
    ComResultTableModel *model() const { return m_model; }
    QMenu *popComMenu() const { return m_popComMenu; }
    QMenu *addComMenu() const { return m_addComMenu; }
    QMenu *categoryComMenu() const { return m_categoryComMenu; }
    // Answers the menu bar's Print item when it has one, else the page's own shortcut.
    void installPrintShortcut();

private:
    void buildMenus();
    void labelChanged();
    void setShown(const QList<QCMKRecordPtr> &records);
    QList<QCMKRecordPtr> answerArray() const;
    void applyPeriod(const QList<QDate> &days, const QDate &fallback);
    void setStatus(const QString &text);
    QString shownCountText();
    QString durationTextOf(const QList<QCMKRecordPtr> &records);
    void setRemoveButtonEnabled(bool enabled);
    QString nodeName() const;
    void clearShellSearch();
    void newRecordOfKind(const QString &className);

    ComResultTableModel *m_model = nullptr;
    QPointer<QABPluginView> m_resultView;
    QTKTableView *m_table = nullptr;
    QPointer<QTKEnhancedCalendarView> m_comCalendarView;
    QToolButton *m_addRecordButton = nullptr;
    QToolButton *m_removeRecordButton = nullptr;
    QToolButton *m_actionsRecordButton = nullptr;
    QLabel *m_searchFoundTextField = nullptr;
    ComSpinner *m_loadProgress = nullptr;
    QMenu *m_popComMenu = nullptr;
    QMenu *m_addComMenu = nullptr;
    QMenu *m_categoryComMenu = nullptr;
    QPointer<QABComWebViewController> m_preview;

    Answer m_results;
    QDateTime m_startDate;
    QDateTime m_endDate;
    QList<QDate> m_periodDays;
    QString m_selectedNodeClass = QStringLiteral("QCMKRecord");
    QString m_status;
    bool m_removeEnabled = false;
    bool m_periodApplied = false;
    DelayedPerform m_selectionDelay;
    ComRecordCache m_recordCache;
};

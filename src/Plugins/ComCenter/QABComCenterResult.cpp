/*
 * Keeps the last answer of a record query and shows it in a table whole, cut to a calendar period,
 * or reduced to the matches of a search. setResults() stores the answer and runs
 * periodePopupButtonActivated(), which shows all of it or leads to applyPeriod(); both start from
 * the stored answer, so a period can be widened again. A search may narrow the shown rows instead,
 * and applying a period ends it. A changed selection reaches the preview, the status line and the
 * remove button after a delay of 200 ms.
 */
#include "Plugins/ComCenter/QABComCenterResult.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Contracts/Shell.h"
#include "Kits/QuillABPluginBaseKit/QABComWebViewController.h"
#include "Kits/QuillABPluginBaseKit/QABPluginView.h"
#include "Kits/QuillComKit/QCMKKindManager.h"
#include "Kits/QuillComKit/QCMKRecordManager.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKEnhancedCalendarView.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/CalendarDateFormat.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Clock.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Plugins/ComCenter/ComCenterRules.h"
#include "Plugins/ComCenter/ComSpinner.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKChat.h"
#include "QuillComKit/Classes/QCMKDocument.h"
#include "QuillComKit/Classes/QCMKFax.h"
#include "Platform/StringTables.h"
#include "Plugins/ComCenter/ComCenterServices.h"
#include "Widgets/QABMainWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The calendar mode without a period: the calendar is disabled and the whole answer is shown.
const QString AllMode = QStringLiteral("All");

MainWindowController *shell()
{
    return ClassRegistry::find<MainWindowController>(ClassName::QABController);
}

// The last search is the store's, shared with the mode.
QCMKKindManager *allRecordsManager()
{
    return QCMKRecordManager::manager(QCMKRecord::ClassName);
}

} // namespace

QABComCenterResult::QABComCenterResult(QObject *parent) : QObject(parent)
{
    m_recordTable = new ComRecordTable(this,
                                       {{QStringLiteral("2.0_ComResultTableViewColumns"),
                                         QStringLiteral("2.0_ComResultTableViewColumnsSize"),
                                         QStringLiteral("2.0_ComResultTableViewHighlightedColumn"),
                                         QStringLiteral("ComResultTableViewOrder")},
                                        "ComStrings",
                                        true},
                                       this);
}

QABComCenterResult::~QABComCenterResult()
{
    // The calendar's callback holds a bare this and must not outlive it. The pane and the calendar
    // are separate widgets, so each is tested on its own and deleted here only if it has no
    // parent.
    NotificationCenter::defaultCenter()->removeObserver(this);
    if (m_resultView && !m_resultView->parent())
        delete m_resultView.data();
    if (m_comCalendarView && !m_comCalendarView->parent())
        delete m_comCalendarView.data();
}

// Views.

QWidget *QABComCenterResult::resultView()
{
    if (m_resultView)
        return m_resultView;
    m_recordTable->buildViews();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(2, 2, 2, 2);
    bar->addWidget(m_recordTable->addRecordButton());
    bar->addWidget(m_recordTable->removeRecordButton());
    bar->addWidget(m_recordTable->actionsRecordButton());
    bar->addWidget(m_recordTable->searchFoundTextField(), 1);
    bar->addWidget(m_recordTable->loadProgress());
    column->addLayout(bar);
    column->addWidget(new QABPluginView(comText("Communication Results"), m_recordTable->tableView()), 1);

    // The title starts as the bare node name; setSelectedNodeName() adds a period later. Before
    // the pane exists, a title set there is dropped.
    m_resultView = new QABPluginView(nodeName(), content);
    m_resultView->setObjectName(QStringLiteral("resultView"));
    return m_resultView;
}

void QABComCenterResult::installPrintShortcut()
{
    // m_resultView is null until resultView() has run, so the pane has to be built before this
    // call.
    m_recordTable->installPrintShortcut(m_resultView);
}

QTKTableView *QABComCenterResult::tableView() const
{
    return m_recordTable->tableView();
}

ComResultTableModel *QABComCenterResult::model() const
{
    return m_recordTable->model();
}

ComSpinner *QABComCenterResult::loadProgress() const
{
    return m_recordTable->loadProgress();
}

bool QABComCenterResult::removeButtonEnabled() const
{
    return m_recordTable->removeButtonEnabled();
}

QTKEnhancedCalendarView *QABComCenterResult::calendarView()
{
    // Made on first use by whichever caller comes first. setResults() and searchText() also ask
    // for it, so a mode and a date exist even when the calendar has not been placed in a window.
    if (m_comCalendarView)
        return m_comCalendarView;
    m_comCalendarView = new QTKEnhancedCalendarView(QTKEnhancedCalendarView::weekStartsOnMondaySetting());
    m_comCalendarView->setObjectName(QStringLiteral("comCalendarView"));
    // The starting state agrees with the "All" branch of periodePopupButtonActivated(): no period
    // and a disabled calendar. It is set before the signal and the notice are connected below, so
    // setting it calls nothing back.
    m_comCalendarView->setActivateMode(AllMode);
    m_comCalendarView->setCalendarDate(Clock::now().toLocalTime().date());
    m_comCalendarView->setCalendarEnabled(false);
    connect(m_comCalendarView, &QTKEnhancedCalendarView::periodeModeActivated, this,
            &QABComCenterResult::periodePopupButtonActivated);
    NotificationCenter::defaultCenter()->addObserver(this, QString::fromLatin1(QTKCalendarDateChanged),
                                                     m_comCalendarView, [this](const Notification &) {
                                                         comCalendarDateChanged();
                                                     });
    return m_comCalendarView;
}

void QABComCenterResult::setComWebViewController(QABComWebViewController *preview)
{
    m_preview = preview;
}

// The shown records.

const QList<QCMKRecordPtr> &QABComCenterResult::shownRecords() const
{
    return m_recordTable->shownRecords();
}

QList<QCMKRecordPtr> QABComCenterResult::answerArray() const
{
    // Depends on m_selectedNodeClass, which has to name the class of the new answer before
    // setResults() is called. A class missing from the answer gives an empty list.
    return m_results.value(m_selectedNodeClass);
}

void QABComCenterResult::setShown(const QList<QCMKRecordPtr> &records)
{
    m_recordTable->setShown(records);
}

// Empties the table alone: m_results stays, so choosing a period or clearing the search brings the
// records back.
void QABComCenterResult::clearResultView()
{
    setShown({});
}

void QABComCenterResult::setResults(const Answer &results)
{
    // Stored first because answerArray() reads it. The calendar's current mode is then applied as
    // if it had just been chosen, so a period carries over to the new answer while a search does
    // not.
    m_results = results;
    m_recordCache.prune(answerArray().size());
    periodePopupButtonActivated(calendarView()->activateMode());
}

QString QABComCenterResult::statusText() const
{
    return m_recordTable->statusText();
}

void QABComCenterResult::setStatus(const QString &text)
{
    m_recordTable->setStatus(text);
}

QString QABComCenterResult::durationTextOf(const QList<QCMKRecordPtr> &records)
{
    return ComCenterRules::durationText(m_recordCache.sumDurations(records));
}

// Counts what the table holds now, so a caller that changes the rows has to run setShown() first.
QString QABComCenterResult::shownCountText()
{
    const QList<QCMKRecordPtr> &shown = shownRecords();
    return shown.isEmpty() ? ComCenterRules::noCommunicationText()
                           : ComCenterRules::countText(shown.size(), durationTextOf(shown));
}

QString QABComCenterResult::nodeName() const
{
    // The name is empty when there is no source list or no node is selected.
    auto *list = ClassRegistry::find<SourceList>(ClassName::QABComPluginController);
    const QFKNodePtr node = list ? list->selectedNode() : nullptr;
    return node ? node->nodeData().value(QStringLiteral("Name")).toString() : QString();
}

void QABComCenterResult::dropSearch()
{
    m_shownSearch.clear();
    MainWindowController *main = shell();
    if (!main)
        return;
    // With a main window, tintin() is called only while the result pane lies inside it and is not
    // hidden there, so a new answer arriving behind another page leaves the shell alone.
    // isVisibleTo() does not ask whether the window itself is shown, so a hidden window still
    // counts. Without a window the call is made regardless.
    if (const QWidget *window = main->mainWindow();
        window && !(m_resultView && window->isAncestorOf(m_resultView) && m_resultView->isVisibleTo(window)))
        return;
    main->tintin(QString());
}

void QABComCenterResult::startQueryAnimation()
{
    m_recordTable->startQueryAnimation();
}

void QABComCenterResult::stopQueryAnimation()
{
    m_recordTable->stopQueryAnimation();
}

// Periods.

void QABComCenterResult::periodePopupButtonActivated(const QString &mode)
{
    dropSearch();
    setStatus(QString());
    QTKEnhancedCalendarView *calendar = calendarView();
    // Read before clearPeriodeCalendarDate() below, since the new period is anchored on the first
    // day of the old one. Going from a week of 10 to 16 June to another mode anchors it on 10
    // June; without an old period the calendar's own date is used.
    const QList<QDate> period = calendar->periodeCalendarDate();
    const QDate anchor = period.isEmpty() ? calendar->calendarDate() : period.first();
    calendar->clearPeriodeCalendarDate();
    if (mode == AllMode) {
        m_recordTable->clearSelection();
        calendar->setCalendarEnabled(false);
        // Null bounds and an empty day list mean that no period is set, so the title made below
        // has no dates in it.
        m_startDate = m_endDate = QDateTime();
        m_periodDays.clear();
        setShown(answerArray());
        setStatus(shownCountText());
        setSelectedNodeName(nodeName());
        return;
    }
    calendar->setCalendarEnabled(true);
    // Lowered before the date is set: a notice sent during setCalendarDate() runs applyPeriod(),
    // which raises it again, and the period is not applied a second time. If
    // comCalendarDateChanged() ignores the notice because the calendar is still in "All" mode, the
    // flag stays down and the period is applied directly.
    m_periodApplied = false;
    calendar->setCalendarDate(anchor);
    // The calendar posts its notice only when its date moved; the period is applied all the same.
    if (!m_periodApplied)
        applyPeriod(QTKEnhancedCalendarView::periodDays(mode, anchor, calendar->weekStartsOnMonday()), anchor);
}

void QABComCenterResult::comCalendarDateChanged()
{
    QTKEnhancedCalendarView *calendar = calendarView();
    if (calendar->activateMode() == AllMode)
        return;
    // The period's records replace a search's matches.
    dropSearch();
    applyPeriod(calendar->periodeCalendarDate(), calendar->calendarDate());
}

void QABComCenterResult::applyPeriod(const QList<QDate> &days, const QDate &fallback)
{
    m_periodApplied = true;
    // Holds at least one day, the fallback if need be, so the title can use its first and last
    // entries. It is set before setSelectedNodeName() below, which reads it.
    m_periodDays = days.isEmpty() ? QList<QDate>{fallback} : days;
    const auto [low, high] = ComCenterRules::periodBounds(days, fallback);
    m_startDate = low;
    m_endDate = high;
    setSelectedNodeName(nodeName());
    m_recordTable->clearSelection();
    // Filters the whole answer and not the shown rows. Otherwise, going from 10 June to 11 June
    // would look among the records of the 10th and find none.
    setShown(ComCenterRules::filterRecordsFromDateToDate(answerArray(), low, high));
    const QList<QCMKRecordPtr> &shown = shownRecords();
    setStatus(shown.isEmpty() ? ComCenterRules::noCommunicationText()
                              : ComCenterRules::periodCountText(shown.size(), durationTextOf(shown)));
}

void QABComCenterResult::setSelectedNodeName(const QString &name)
{
    QString title = name;
    // Tests the member instead of calling calendarView(), so that setting a title does not create
    // a calendar.
    if (m_comCalendarView && m_comCalendarView->activateMode() != AllMode && !m_periodDays.isEmpty()) {
        const QString format = shortDateFormat();
        const auto day = [&format](const QDate &date) { return CalendarDateFormat::format(date.startOfDay(), format, QLocale()); };
        // A week from 10 to 16 June puts both ends in the brackets after the name, a single day
        // just that day. The wording and order come from the translated formats, the dates from
        // the short date format.
        const QString period = m_periodDays.size() > 1
                                   ? Strings::format(comText("%@ - %@"), day(m_periodDays.first()), day(m_periodDays.last()))
                                   : day(m_periodDays.first());
        title = Strings::format(comText("%@ (%@)"), name, period);
    }
    if (m_resultView)
        m_resultView->setTitle(title);
}

QString QABComCenterResult::title() const
{
    return m_resultView ? m_resultView->title() : QString();
}

// Search.

void QABComCenterResult::searchActivated(QObject *sender)
{
    auto *field = qobject_cast<QLineEdit *>(sender);
    // A sender that is not a QLineEdit counts as empty text, which ends the search.
    searchText(field ? field->text() : QString());
}

void QABComCenterResult::searchText(const QString &text)
{
    setStatus(QString());
    QCMKKindManager *store = allRecordsManager();
    // Ending a search goes back through the calendar's current mode, so an active period is
    // applied again to the whole answer.
    if (text.isEmpty()) {
        setShown(answerArray());
        periodePopupButtonActivated(calendarView()->activateMode());
    } else {
        const QString last = store ? store->lastResearch() : QString();
        // If the new text extends the last one, its matches are sought among the shown rows.
        // Otherwise the search starts from the whole answer, so matches may lie outside the
        // calendar's period.
        const bool narrows = ComCenterRules::searchExtendsLast(text, last);
        const QList<QCMKRecordPtr> matches =
            m_recordCache.search(narrows ? shownRecords() : answerArray(), text);
        setShown(matches);
        m_recordTable->clearSelection();
        setStatus(shownCountText());
        m_shownSearch = text;
    }
    // Stored last because the comparison above needs the former text. Empty text is stored too.
    if (store)
        store->setLastResearch(text);
}

// Selection.

QList<QCMKRecordPtr> QABComCenterResult::selectedObjects() const
{
    return m_recordTable->selectedObjects();
}

void QABComCenterResult::tableViewSelectionDidChange()
{
    // The selection is read when the wait ends, not when it starts, so the preview gets the
    // records selected at that moment.
    m_selectionDelay.schedule(200, [this] { delayedTableViewSelectionDidChange(); });
}

void QABComCenterResult::delayedTableViewSelectionDidChange()
{
    const QList<QCMKRecordPtr> selected = selectedObjects();
    // An empty selection is passed on as well, so the preview does not keep the records selected
    // before.
    if (m_preview)
        m_preview->displayOwners(selected);
    // With 3 records selected among 20 shown, the text is made from 3, 20 and the durations of
    // those 3. The total is that of the shown rows, so under a period or a search it can be
    // smaller than the answer.
    setStatus(selected.isEmpty() ? shownCountText()
                                 : ComCenterRules::selectionText(selected.size(), shownRecords().size(),
                                                                 durationTextOf(selected)));
    m_recordTable->updateRemoveButton();
}

// Records.

void QABComCenterResult::addNewRecord(const QCMKRecordPtr &record)
{
    // Opened as unedited, since no contacts are linked here; QABComCenterForContactController
    // passes true when it has linked some.
    if (ComWindowManager *windows = recordWindows())
        windows->editInSeparateWindowIsEdited(record, false);
}

void QABComCenterResult::addNewRecordOfClass(const QString &className)
{
    addNewRecord(ComRecordTable::newRecordOfClass(className));
}

// The sender is not used by this command or the three below, which differ only in the record
// class.
void QABComCenterResult::addChatRecord(QObject *)
{
    addNewRecordOfClass(QString(QCMKChat::ClassName));
}

void QABComCenterResult::addFaxRecord(QObject *)
{
    addNewRecordOfClass(QString(QCMKFax::ClassName));
}

void QABComCenterResult::addMailingRecord(QObject *)
{
    addNewRecordOfClass(QString(QCMKDocument::ClassName));
}

void QABComCenterResult::addCallRecord(QObject *)
{
    addNewRecordOfClass(QString(QCMKCall::ClassName));
}

// The table loads and saves its layout itself, with the settings keys given to it in the
// constructor.
void QABComCenterResult::loadColumns()
{
    m_recordTable->loadColumns();
}

void QABComCenterResult::saveColumns()
{
    m_recordTable->saveColumns();
}

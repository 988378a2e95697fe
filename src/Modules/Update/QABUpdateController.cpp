/*
 * Keeps the update settings, their pane and the timer in step, and runs the checks. A check goes
 * from startCheck to runCheck on a thread of its own, which stores the date, fetches the version
 * list and, for a greater version, the notes; handOver then brings the result to report on the
 * main thread, where the caller decides what is shown. The settings are the shared state: most
 * methods read them afresh, so a handler must store a new value before it refreshes the timer or
 * the labels.
 */
#include "Modules/Update/QABUpdateController.h"

#include "Contracts/ClassNames.h"
#include "QuillFoundationKit/QFKCalendarDate.h"
#include "Platform/CalendarDateFormat.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Clock.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/HtmlView.h"
#include "Platform/Gui/Sheet.h"
#include "Platform/Log.h"
#include "Platform/Network/HttpClient.h"
#include "Platform/PropertyList.h"
#include "Platform/Strings.h"
#include "Platform/Threads.h"
#include "Platform/Timer.h"
#include "Platform/UserDefaults.h"
#include "Modules/Update/UpdateCheck.h"
#include "Platform/StringTables.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>

CW_REGISTER_SHARED_CLASS(QABUpdateController, UpdateService, ApplicationLifecycle, QABPreferencesProtocol);

const QString QABUpdateController::UploadTypeKey = QStringLiteral("uploadType");
const QString QABUpdateController::UploadIntervalKey = QStringLiteral("uploadInterval");
const QString QABUpdateController::LastUploadDateKey = QStringLiteral("lastUploadDate");
const QString QABUpdateController::ServerKey = QStringLiteral("UpdateServerURL");
const QString QABUpdateController::IdentificationResource = QStringLiteral(":/Cardwell/QuillIdentifier.plist");

namespace {

// Small answers only: a version list and one page of notes.
constexpr qint64 MaxVersionListBytes = 64 * 1024;
constexpr qint64 MaxReleaseNotesBytes = 1024 * 1024;

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

// Both fetches of a check use these options and differ only in the size limit: 65536 bytes for the
// version list, 1048576 for the notes.
HttpOptions secureOptions(qint64 maxBytes)
{
    HttpOptions options;
    options.httpsOnly = true;
    options.maxBytes = maxBytes;
    options.connectTimeoutMs = 15000;
    options.timeoutMs = 30000;
    return options;
}

// Also compared with the label's text in updateMatrixActivated, so both must come from here.
QString neverChecked()
{
    return cw7Text("Last update : never checked");
}

// Written as text in the form lastUploadDate parses. Called from the threads of the checks as well
// as from the main thread.
void storeNow()
{
    defaults()->setObjectForKey(CalendarDateFormat::description(Clock::now()), QABUpdateController::LastUploadDateKey);
}

} // namespace

QABUpdateController *QABUpdateController::sharedInstance()
{
    static QRecursiveMutex mutex;
    static QABUpdateController *instance = nullptr;
    // Two threads asking for the first time at once get the same instance. That first call builds
    // widgets, so it belongs on the main thread.
    QMutexLocker lock(&mutex);
    if (!instance)
        instance = new QABUpdateController; // never destroyed
    return instance;
}

QABUpdateController::QABUpdateController()
    : prefIconbarItem(cw7Text("Update"))
{
    prefIconbarItem.setTitle(cw7Text("Update"));
    prefIconbarItem.setCategoryName(cw7Text("General"));
    prefIconbarItem.setImage(QIcon::fromTheme(QStringLiteral("system-software-update"),
                                              QIcon(QStringLiteral(":/Cardwell/Update.png"))));
    // The panel is loaded apart from the pane, since a timed check may need it when the
    // preferences window was never opened.
    m_pane.loadPanel();
    connect(m_pane.thereIsNewUpdateCancelButton, &QPushButton::clicked, this,
            [this] { thereIsNewUpdateCancelButtonActivated(m_pane.thereIsNewUpdateCancelButton); });
    connect(m_pane.thereIsNewUpdateDownloadButton, &QPushButton::clicked, this,
            [this] { thereIsNewUpdateDownloadButtonActivated(m_pane.thereIsNewUpdateDownloadButton); });
    const auto open = [this](const QUrl &url) {
        Desktop::openUrl(url, this, Alert::failureTeller(m_pane.thereIsNewUpdatePanel, cw7Text("The link cannot be opened.")));
    };
    for (const char *scheme : {"http", "https", "mailto"})
        m_pane.thereIsNewUpdateWebView->setLinkHandler(QString::fromLatin1(scheme), open);
    preferencesClientView();
}

QWidget *QABUpdateController::preferencesClientView()
{
    // Built once and then reused. The pointer clears itself when the widget is destroyed, and the
    // next call builds and connects a new pane.
    if (prefView)
        return prefView;
    m_pane.loadPane();
    prefView = m_pane.prefView;
    connect(m_pane.checkButton, &QPushButton::clicked, this, [this] { checkButtonActivated(m_pane.checkButton); });
    // The signals used here come from the user's action only, so loadPreferences can set the
    // controls without setting off the handlers.
    connect(m_pane.frequencyChoicePopupButton, &QComboBox::activated, this,
            [this] { frequencyChoiceActivated(m_pane.frequencyChoicePopupButton); });
    connect(m_pane.updateTypeChoiceMatrix, &QButtonGroup::idClicked, this,
            [this] { updateMatrixActivated(m_pane.updateTypeChoiceMatrix); });
    loadPreferences();
    return prefView;
}

QDateTime QABUpdateController::lastUploadDate() const
{
    // Two stored forms are accepted, a real date value and the description text that storeNow
    // writes.
    const QVariant stored = defaults()->objectForKey(LastUploadDateKey);
    if (!stored.isValid())
        return {};
    // In local time, so that the next check keeps the hour of the user's clock across a change
    // of daylight saving time.
    if (stored.typeId() == QMetaType::QDateTime && stored.toDateTime().isValid())
        return stored.toDateTime().toLocalTime();
    const QDateTime date = CalendarDateFormat::dateFromDescription(stored.toString()).toLocalTime();
    if (!date.isValid()) {
        // Told once per stored text, however often it is read.
        if (m_reportedUnreadableDate != stored.toString()) {
            m_reportedUnreadableDate = stored.toString();
            Log::line("QABUpdateController: the last check date \"%@\" cannot be read; it counts as none",
                      stored.toString());
        }
    }
    return date;
}

QString QABUpdateController::dateText(const QDateTime &date) const
{
    QString format = defaults()->stringForKey(QStringLiteral("NSDateFormatString"));
    if (format.isEmpty())
        format = QStringLiteral("%A %e %B %Y");
    return QFK::descriptionWithLocalizedCalendarFormat(date, format);
}

bool QABUpdateController::automatic() const
{
    // An unset type, 0, is not automatic here; it becomes so once loadPreferences has stored the
    // default.
    return defaults()->integerForKey(UploadTypeKey) == UpdatePane::AutomaticRow;
}

void QABUpdateController::loadPreferences()
{
    if (!prefView)
        return;
    // The stored interval is also the index in the pop-up: 1 selects its second entry.
    const qint64 interval = defaults()->integerForKey(UploadIntervalKey);
    if (interval != 0)
        m_pane.frequencyChoicePopupButton->setCurrentIndex(int(interval));
    else
        defaults()->setIntegerForKey(0, UploadIntervalKey);

    const QDateTime last = lastUploadDate();
    if (last.isValid()) {
        m_pane.updateDateTextField->setText(Strings::format(QStringLiteral("%@ : %@"), cw7Text("Last check"), dateText(last)));
    } else {
        // With no readable date the label says so, but the present time is stored as a starting
        // point. The next check is then counted from now, and startTimer does not fire at once.
        m_pane.updateDateTextField->setText(neverChecked());
        storeNow();
    }

    // The default has to be stored before setNextDateTextFields below, which reads the setting
    // again through automatic().
    qint64 type = defaults()->integerForKey(UploadTypeKey);
    if (type == 0) {
        type = UpdatePane::AutomaticRow;
        defaults()->setIntegerForKey(type, UploadTypeKey);
    }
    // Any row but the automatic one is manual.
    m_pane.updateTypeChoiceMatrix->button(type == UpdatePane::AutomaticRow ? UpdatePane::AutomaticRow : UpdatePane::ManualRow)
        ->setChecked(true);

    m_pane.frequencyChoicePopupButton->setEnabled(type == UpdatePane::AutomaticRow);
    setNextDateTextFields();
}

void QABUpdateController::updateDateTextField()
{
    if (prefView) {
        const QDateTime last = lastUploadDate();
        m_pane.updateDateTextField->setText(
            last.isValid() ? Strings::format(QStringLiteral("%@ : %@"), cw7Text("Last check"), dateText(last)) : neverChecked());
    }
    // Done even without a pane: once checking is manual, a timer still running is stopped here.
    if (!automatic())
        invalidateTimer();
}

void QABUpdateController::setNextDateTextFields()
{
    if (!prefView)
        return;
    const QDateTime last = lastUploadDate();
    // A next date makes sense only for automatic checks with a last date to count from; otherwise
    // the field is emptied.
    if (automatic() && last.isValid()) {
        const QDateTime next = UpdateCheck::nextCheckDate(last, defaults()->integerForKey(UploadIntervalKey));
        m_pane.nextUpdateDateTextField->setText(Strings::format(QStringLiteral("%@ : %@"), cw7Text("Next check"), dateText(next)));
    } else {
        m_pane.nextUpdateDateTextField->clear();
    }
}

void QABUpdateController::startTimer()
{
    QDateTime fireDate = lastUploadDate();
    const qint64 interval = defaults()->integerForKey(UploadIntervalKey);
    // Without a usable date the timer is due immediately, and the present time is stored as the
    // date to count from. This method does not ask whether checking is automatic; that is left to
    // its callers.
    if (!fireDate.isValid()) {
        fireDate = Clock::now();
        storeNow();
    } else {
        fireDate = UpdateCheck::nextCheckDate(fireDate, interval);
    }
    // A live timer is moved to the new date, so there is at most one.
    if (m_timer && m_timer->isValid()) {
        m_timer->setFireDate(fireDate);
        return;
    }
    invalidateTimer();
    m_timer = new Timer(fireDate, UpdateCheck::periodSeconds(interval) * 1000, true, this);
    connect(m_timer, &Timer::fired, this, &QABUpdateController::timerLaunchedCheck);
}

void QABUpdateController::invalidateTimer()
{
    if (!m_timer)
        return;
    m_timer->invalidate();
    // Deletion is deferred because this can run inside the timer's own fired signal, through
    // timerLaunchedCheck and updateDateTextField; deleting it directly would destroy the sender
    // during its signal.
    m_timer->deleteLater();
    m_timer = nullptr;
}

void QABUpdateController::timerLaunchedCheck()
{
    updateDateTextField();
    setNextDateTextFields();
    startCheck(Caller::Timer);
}

void QABUpdateController::checkMenuActivated(QObject *)
{
    startCheck(Caller::Menu);
    if (automatic())
        startTimer();
}

void QABUpdateController::checkButtonActivated(QObject *)
{
    // Shown before the check starts; runCheck hides it again once the version list has arrived or
    // failed.
    if (prefView)
        m_pane.downloadProgressIndicator->show();
    startCheck(Caller::Pane);
    if (automatic())
        startTimer();
}

void QABUpdateController::frequencyChoiceActivated(QObject *)
{
    if (!prefView)
        return;
    // Stored first, as startTimer and setNextDateTextFields both read the interval from the
    // settings.
    defaults()->setIntegerForKey(m_pane.frequencyChoicePopupButton->currentIndex(), UploadIntervalKey);
    startTimer();
    setNextDateTextFields();
}

void QABUpdateController::updateMatrixActivated(QObject *)
{
    if (!prefView)
        return;
    const int row = m_pane.updateTypeChoiceMatrix->checkedId();
    defaults()->setIntegerForKey(row, UploadTypeKey);
    if (row == UpdatePane::AutomaticRow) {
        m_pane.frequencyChoicePopupButton->setEnabled(true);
        // 0 stands for unset as well as for the first entry, so the choice visible in the pop-up
        // is stored.
        if (defaults()->integerForKey(UploadIntervalKey) == 0)
            defaults()->setIntegerForKey(m_pane.frequencyChoicePopupButton->currentIndex(), UploadIntervalKey);
        startTimer();
        // The label is asked and not the stored date, because loadPreferences stores a date even
        // when no check has taken place.
        if (m_pane.updateDateTextField->text() != neverChecked())
            setNextDateTextFields();
    } else {
        m_pane.frequencyChoicePopupButton->setEnabled(false);
        invalidateTimer();
        // The type is already stored as manual, so this empties the field.
        setNextDateTextFields();
    }
}

void QABUpdateController::thereIsNewUpdateDownloadButtonActivated(QObject *)
{
    Desktop::openUrl(UpdateCheck::downloadUrl(defaults()->stringForKey(ServerKey)), this,
                     Alert::failureTeller(m_pane.thereIsNewUpdatePanel, cw7Text("The download page cannot be opened.")));
}

void QABUpdateController::thereIsNewUpdateCancelButtonActivated(QObject *)
{
    if (m_pane.thereIsNewUpdatePanel->isVisible())
        Sheet::end(m_pane.thereIsNewUpdatePanel, 0);
}

void QABUpdateController::showCustomSheet(const QString &releaseNotes, QWidget *window)
{
    const QString server = defaults()->stringForKey(ServerKey);
    // Relative addresses in the notes resolve on the server, so nothing of theirs is loaded.
    m_pane.thereIsNewUpdateWebView->showHtml(
        releaseNotes, UpdateCheck::releaseNotesUrl(server, cw7Text("en")));
    if (m_pane.thereIsNewUpdatePanel->isVisible())
        return; // a second check finding the same update shows it in the panel already open
    (void)Sheet::begin(m_pane.thereIsNewUpdatePanel, window);
}

void QABUpdateController::applicationIsTerminating()
{
    m_terminating = true;
}

QWidget *QABUpdateController::paneWindow() const
{
    if (!prefView)
        return nullptr;
    QWidget *window = prefView->window();
    // A pane not yet placed in a window is its own window(). In that case, or when the window is
    // hidden, the null result makes the message free-standing.
    return window != prefView && window->isVisible() ? window : nullptr;
}

void QABUpdateController::handOver(const std::function<void()> &work)
{
    // Tested twice: here, so that a check does not wait for a main thread that is quitting, and
    // again on the main thread, as the quit may begin while the work is queued.
    if (m_terminating)
        return;
    Threads::performOnMainThreadAndWait([this, work] {
        if (!m_terminating)
            work();
    });
}

void QABUpdateController::startCheck(Caller caller)
{
    // Server and language are read once, before the thread starts, so both requests of a check use
    // the same ones even if a setting changes meanwhile.
    const QString server = defaults()->stringForKey(ServerKey);
    const QString language = cw7Text("en");
    // Counted before the thread exists, so runningChecks() includes the check as soon as this
    // returns. Nothing refuses a second check while one runs; their threads may overlap.
    ++m_runningChecks;
    Threads::detachNewThread([this, caller, server, language] {
        runCheck(caller, server, language);
        --m_runningChecks;
    });
}

void QABUpdateController::runCheck(Caller caller, const QString &server, const QString &language)
{
    if (m_terminating)
        return;
    // Stored before the fetch, so a failed check counts as the last one too.
    storeNow();
    const Expected<HttpResponse> fetched =
        HttpClient::get(UpdateCheck::versionListUrl(server), secureOptions(MaxVersionListBytes));
    // A failed fetch passes its error on, so from here list.ok() means both fetched and parsed. An
    // answer that is not a property list ends in the same alert as a network failure.
    Expected<QVariant> list = fetched.ok() ? PropertyList::fromData(fetched.value().body)
                                           : Expected<QVariant>::failure(fetched.error());
    if (fetched.ok() && !list.ok())
        Log::line("QABUpdateController: the version list is not a property list: %@", list.error());
    handOver([this] {
        if (prefView)
            m_pane.downloadProgressIndicator->hide();
    });
    // The quit may have begun during the fetch; the second request is then spared.
    if (m_terminating)
        return;

    bool newer = false;
    QString releaseNotes;
    if (list.ok()) {
        const Expected<QVariant> identification = PropertyList::readFile(IdentificationResource);
        if (!identification.ok())
            Log::line("QABUpdateController: our identification file cannot be read: %@", identification.error());
        // If our own version cannot be read it counts as 0, and any version above 0 on the server
        // is newer. The comparison is strict: equal versions are no update.
        const qint64 local = identification.ok() ? UpdateCheck::versionOf(identification.value()) : 0;
        newer = UpdateCheck::versionOf(list.value()) > local;
        if (newer) {
            const Expected<HttpResponse> notes =
                HttpClient::get(UpdateCheck::releaseNotesUrl(server, language), secureOptions(MaxReleaseNotesBytes));
            // Failing to get the notes does not fail the check; the panel then opens with empty
            // notes.
            if (notes.ok())
                releaseNotes = QString::fromUtf8(notes.value().body);
        }
    }
    // Report and signal run in one piece of work on the main thread, so listeners to checkFinished
    // find the interface already updated. Neither happens once the quit has begun.
    handOver([this, caller, fetched = list.ok(), newer, releaseNotes] {
        report(caller, fetched, newer, releaseNotes);
        emit checkFinished(caller);
    });
}

void QABUpdateController::report(Caller caller, bool fetched, bool newer, const QString &releaseNotes)
{
    // A timed check was not asked for by the user, so it stays silent on failure or when nothing
    // is new, and shows an update free-standing.
    if (caller == Caller::Timer) {
        if (fetched && newer)
            showCustomSheet(releaseNotes, nullptr);
        return;
    }
    if (!fetched) {
        // On the pane's window for the menu's checks too, unlike the other reports.
        Alert alert;
        alert.title = cw7Text("There is a network problem.");
        alert.message = cw7Text("An error occured when Cardwell checked new release.");
        alert.defaultButton = cw7Text("OK");
        alert.begin(paneWindow());
        return;
    }
    // Brings the label to the date runCheck stored at its start; after a failure this is not
    // reached.
    updateDateTextField();
    QWidget *window = caller == Caller::Pane ? paneWindow() : nullptr;
    if (newer) {
        showCustomSheet(releaseNotes, window);
    } else {
        Alert alert;
        alert.title = cw7Text("There is no new update available.");
        alert.defaultButton = cw7Text("OK");
        alert.begin(window);
    }
}

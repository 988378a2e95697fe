#pragma once

#include "Contracts/Shell.h"
#include "Kits/QuillPrefKit/QABPreferencesProtocol.h"
#include "Modules/Update/UpdatePane.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>

#include "Platform/Timer.h"

// The update check: fetches the version list from the update server (https only), compares it
// with our identification file and, when the server offers a greater version, shows the release
// notes with a Download button that opens the download address in the browser. Checks run on
// a thread of their own and hand every change of the interface to the main thread; they start
// from the Update pane, the menu and the About window, and from a repeating timer while
// checking is automatic.
class QABUpdateController : public QObject, public QABPreferencesProtocol, public UpdateService
{
    Q_OBJECT

public:
    // Settings.
    static const QString UploadTypeKey;     // 1 automatic, 2 (or anything else) manual; 0 unset
    static const QString UploadIntervalKey; // 0 daily, 1 weekly, 2 monthly
    static const QString LastUploadDateKey; // the last check started, in the description form
    static const QString ServerKey;         // the https base of the update server
    // Our identification file.
    static const QString IdentificationResource;

    // Who asked for a check, and so where it reports.
    enum class Caller { Pane, Menu, Timer };
    Q_ENUM(Caller)

    static QABUpdateController *sharedInstance();

    // QABPreferencesProtocol: every change is stored at once, so saving has nothing to do.
    void setupPreferences() override {}
    void loadPreferences() override;
    void savePreferences() override {}
    void defaultsActivated(QObject *) override {}
    QWidget *preferencesClientView() override;
    QPKIconbarPrefItem iconbarPrefItem() const override { return prefIconbarItem; }

    // UpdateService
    void startTimer() override;
    void checkMenuActivated(QObject *sender) override;
    // A check still running no longer touches the interface once the quit has begun.
    void applicationIsTerminating() override;

    void checkButtonActivated(QObject *sender);
    void frequencyChoiceActivated(QObject *sender);
    void updateMatrixActivated(QObject *sender);
    void thereIsNewUpdateDownloadButtonActivated(QObject *sender);
    void thereIsNewUpdateCancelButtonActivated(QObject *sender);

    // The release notes shown in the panel, as a sheet on `window` or free-standing.
    void showCustomSheet(const QString &releaseNotes, QWidget *window);

    // Outlets, for the preferences window and the tests.
    const UpdatePane &outlets() const { return m_pane; }
    Timer *timer() const { return m_timer; }
    // Checks whose threads have not ended yet.
    int runningChecks() const { return m_runningChecks; }
    // The last check's date, or an invalid date when none is stored or it cannot be read.
    QDateTime lastUploadDate() const;

signals:
    // A check has reported (or found there was nothing to report); on the main thread.
    void checkFinished(QABUpdateController::Caller caller);

private:
    QABUpdateController();

    void updateDateTextField();
    void setNextDateTextFields();
    void timerLaunchedCheck();
    void invalidateTimer();
    void startCheck(Caller caller);
    void runCheck(Caller caller, const QString &server, const QString &language);
    void report(Caller caller, bool fetched, bool newer, const QString &releaseNotes);
    // Runs `work` on the main thread and waits, unless the quit has begun.
    void handOver(const std::function<void()> &work);
    QWidget *paneWindow() const;
    QString dateText(const QDateTime &date) const;
    bool automatic() const;

    UpdatePane m_pane;
    QPointer<QWidget> prefView; // the preferences window owns it once shown there
    QPKIconbarPrefItem prefIconbarItem;
    QPointer<Timer> m_timer;
    std::atomic<bool> m_terminating{false};
    std::atomic<int> m_runningChecks{0};
    mutable QString m_reportedUnreadableDate;
};

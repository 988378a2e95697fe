#pragma once

#include "Contracts/Shell.h"

#include <QApplication>
#include <QImage>
#include <QStringList>

#include <functional>

class QABApplicationDelegate;
class QABExceptionHandlerDelegate;

// The application object. It drives the launch and the quit through its delegate, announces
// every change of the modifier keys to the rest of the program, and catches exceptions that
// escape an event handler (Qt cannot carry them through its event loop). A session manager that
// asks before a logout (commitDataRequest) gets the same quit; when an edited window cancels it,
// the logout is cancelled too.
class QABApplication : public QApplication, public ApplicationTermination
{
    Q_OBJECT

public:
    // Posted before a modifier key (Shift, Control, Alt, Meta, Super, AltGr, Caps Lock) that went
    // down or up reaches any window; the user info holds the keys down afterwards under
    // ModifierFlagsKey (Qt::KeyboardModifiers as an int), the sender is the window.
    static const QString SomeModifierKeysPressedNotification;
    static const QString ModifierFlagsKey;

    QABApplication(int &argc, char **argv);
    ~QABApplication() override;

    // The application object when it is a QABApplication, else nullptr.
    static QABApplication *sharedInstance();

    void setDelegate(QABApplicationDelegate *delegate) { m_delegate = delegate; }
    QABApplicationDelegate *delegate() const { return m_delegate; }
    void setExceptionHandlerDelegate(QABExceptionHandlerDelegate *delegate) { m_exceptionDelegate = delegate; }

    // The launch: the delegate's applicationWillFinishLaunching, the documents of the launch
    // handed over one by one, then applicationDidFinishLaunching.
    void finishLaunching(const QStringList &documents);
    // True once finishLaunching has returned: the start's own work is done (what it scheduled for
    // later, as the queued documents' opening, may still wait).
    bool hasFinishedLaunching() const { return m_finishedLaunching; }

    // A document handed over by the desktop. One the delegate cannot open is logged and the
    // user told, as the desktop would.
    Q_INVOKABLE bool openFile(const QString &path);
    // A later launch without documents (the single-instance hand-over).
    Q_INVOKABLE void reopen();
    // Asks the delegate whether to quit and, when it answers now, leaves every event loop: the
    // program ends whatever windows are still open. Window managers that cancelled a quit for
    // an edited window call it again once that window has closed.
    Q_INVOKABLE void terminate(QObject *sender) override;
    // True once a quit was decided: the stop hooks ran and the event loop is ending.
    bool isTerminating() const { return m_terminating; }
    // Ends a quit the delegate answered later to: leaves every event loop.
    void finishTerminating();
    // A stop asked by a signal (a logout, a service manager). While a quit waits on the user it
    // ends the program, after the writes given to setLastWrites are tried once more; else it is
    // terminate().
    void terminateOnSignal();
    // What a quit waiting on the user tries once more before a signal ends it.
    void setLastWrites(std::function<void()> writes) { m_lastWrites = std::move(writes); }

    // The application's icon: the program's windows show it. The plain one is "Cardwell.icns"
    // of the application's images; badges are drawn on copies of it.
    static QImage plainApplicationIconImage();
    static QImage applicationIconImage();
    static void setApplicationIconImage(const QImage &image);

    bool notify(QObject *receiver, QEvent *event) override;

signals:
    // The quit can no longer be cancelled (every separate window has closed) and its writing
    // begins: a later launch no longer hands over to this program but waits for its end.
    void quitBegan();

private:
    void exceptionRaised(const QString &name, const QString &reason);

    QABApplicationDelegate *m_delegate = nullptr;
    QABExceptionHandlerDelegate *m_exceptionDelegate = nullptr;
    bool m_terminating = false;
    bool m_askingDelegate = false;
    bool m_finishedLaunching = false;
    std::function<void()> m_lastWrites;
};

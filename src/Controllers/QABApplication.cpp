#include "Controllers/QABApplication.h"

#include "Controllers/QABApplicationDelegate.h"
#include "Controllers/QABExceptionHandlerDelegate.h"
#include "Controllers/RefusedDocuments.h"
#include "Controllers/ShippedStrings.h"
#include "QuillFoundationKit/QFKImage.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Widgets/MainMenu.h"

#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QSessionManager>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <typeinfo>
#include <utility>

CW_REGISTER_SHARED_CLASS(QABApplication, ApplicationTermination);

// The application's images and resources ("the main bundle").
static const bool cw_mainBundleRegistered =
    (QFK::registerBundleForClass(QStringLiteral("QABApplication"), QStringLiteral(":/Cardwell")), true);

const QString QABApplication::SomeModifierKeysPressedNotification = QStringLiteral("QABSomeModifierKeysPressed");
const QString QABApplication::ModifierFlagsKey = QStringLiteral("modifierFlags");

namespace {

QImage &currentIconImage()
{
    static QImage image;
    return image;
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

QString demangled(const char *name)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && readable ? readable.get() : name);
}

} // namespace

QABApplication::QABApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // The program quits through terminate() alone, closing the main window included.
    setQuitOnLastWindowClosed(false);
    setDesktopFileName(QStringLiteral("com.cobaltwren.Cardwell"));
    setApplicationIconImage(plainApplicationIconImage());
    installTranslator(new ShippedStrings({QStringLiteral("CW7Strings")}, this));
#ifndef QT_NO_SESSIONMANAGER
    connect(this, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        terminate(nullptr);
        // An edited window asks its user; the logout waits for another try.
        if (!m_terminating && manager.allowsInteraction()) {
            manager.cancel();
            manager.release();
        }
    });
#endif
}

QABApplication::~QABApplication() = default;

QABApplication *QABApplication::sharedInstance()
{
    return qobject_cast<QABApplication *>(QCoreApplication::instance());
}

void QABApplication::finishLaunching(const QStringList &documents)
{
    if (m_delegate) {
        m_delegate->applicationWillFinishLaunching();
        for (const QString &path : documents)
            openFile(path);
        m_delegate->applicationDidFinishLaunching();
    }
    m_finishedLaunching = true;
}

bool QABApplication::openFile(const QString &path)
{
    if (m_delegate && m_delegate->applicationOpenFile(path))
        return true;
    Log::line(QStringLiteral("QABApplication: cannot open %@: not a kind of document Cardwell opens"), path);
    RefusedDocuments::add(path);
    return false;
}

void QABApplication::reopen()
{
    bool hasVisibleWindows = false;
    for (const QWidget *window : topLevelWidgets())
        hasVisibleWindows = hasVisibleWindows || window->isVisible();
    if (m_delegate)
        m_delegate->applicationShouldHandleReopenHasVisibleWindows(hasVisibleWindows);
}

void QABApplication::terminate(QObject *)
{
    // Decided already, or being asked (a request that arrives while windows are being closed
    // for it): the hooks must not run twice.
    if (m_terminating || m_askingDelegate)
        return;
    auto reply = QABApplicationDelegate::TerminateNow;
    if (m_delegate) {
        m_askingDelegate = true;
        reply = m_delegate->applicationShouldTerminate();
        m_askingDelegate = false;
        if (reply == QABApplicationDelegate::TerminateCancel)
            return;
    }
    m_terminating = true;
    // The stores and settings are written. Windows still open (an assistant, a progress or
    // import window) hold nothing left to keep; Qt's own quit would ask each to close, and one
    // that refuses would keep the program running, so they are hidden and the loops left.
    for (QWidget *window : topLevelWidgets())
        window->hide();
    if (reply != QABApplicationDelegate::TerminateLater)
        exit(0);
}

void QABApplication::finishTerminating()
{
    if (m_terminating)
        exit(0);
}

void QABApplication::terminateOnSignal()
{
    // Nobody answers an alert for a logout or a service manager: the quit that waits on one ends.
    if (m_terminating) {
        if (const std::function<void()> writes = std::exchange(m_lastWrites, {}))
            writes();
        finishTerminating();
        return;
    }
    terminate(nullptr);
}

QImage QABApplication::plainApplicationIconImage()
{
    return QFK::imageNamedInBundleForClass(QStringLiteral("Cardwell.icns"), QStringLiteral("QABApplication"));
}

QImage QABApplication::applicationIconImage()
{
    return currentIconImage();
}

void QABApplication::setApplicationIconImage(const QImage &image)
{
    currentIconImage() = image;
    setWindowIcon(QIcon(QPixmap::fromImage(image)));
}

bool QABApplication::notify(QObject *receiver, QEvent *event)
{
    // A key event reaches its window first and is then handed to the focus widget: announcing
    // it for the window alone makes one notification per change, before any view sees it.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && receiver->isWindowType()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (isModifierKey(key->key()) && !key->isAutoRepeat()) {
            NotificationCenter::defaultCenter()->postNotification(SomeModifierKeysPressedNotification, receiver,
                                                                  {{ModifierFlagsKey, int(key->modifiers())}});
        }
    }
    // The menu's Quit keys reach no menu while the main window is hidden or a modal window
    // stands over it: the key then comes to the active window, and quits from there.
    static const QList<QKeySequence> quitKeys = MainMenu::quitKeys();
    if (event->type() == QEvent::KeyPress && receiver->isWindowType() &&
        quitKeys.contains(QKeySequence(static_cast<QKeyEvent *>(event)->keyCombination()))) {
        terminate(nullptr);
        return true;
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (abi::__forced_unwind &) {
        throw; // a thread being cancelled must unwind
    } catch (const std::exception &exception) {
        exceptionRaised(demangled(typeid(exception).name()), QString::fromLocal8Bit(exception.what()));
    } catch (...) {
        exceptionRaised(QStringLiteral("unknown exception"), QString());
    }
    return false;
}

void QABApplication::exceptionRaised(const QString &name, const QString &reason)
{
    if (!m_exceptionDelegate || m_exceptionDelegate->exceptionHandlerShouldLogException(name, reason))
        Log::line(QStringLiteral("QABApplication: an exception escaped an event handler: %@, %@"), name, reason);
    if (m_exceptionDelegate && m_exceptionDelegate->exceptionHandlerShouldHandleException(name, reason))
        std::terminate();
}

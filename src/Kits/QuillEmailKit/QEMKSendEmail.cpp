/*
 * Checks an e-mail and hands it to a sender, either on the calling thread or on a worker made for
 * this one message. Refusals and results alike go through finish(), which logs a failure and then
 * calls `done` if there is one.
 */
#include "Kits/QuillEmailKit/QEMKSendEmail.h"

#include "Platform/Log.h"
#include "Platform/Strings.h"
#include "QuillComKit/Classes/QCMKEmail.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace {

QString text(const char *key)
{
    return Strings::localized("ABStrings", QString::fromLatin1(key));
}

void finish(const QEMKSendEmail::Done &done, const QEMKSendEmailController::Result &result)
{
    if (!result.ok())
        Log::line(QStringLiteral("QEMKSendEmail: the e-mail was not sent: %@"), result.reason);
    if (done)
        done(result);
}

} // namespace

void QEMKSendEmail::sendEmail(const QCMKEmail &email, std::shared_ptr<QEMKSendEmailController> sender, Done done)
{
    using Result = QEMKSendEmailController::Result;
    using State = QEMKSendEmailController::State;
    const MailMessage message = QEMKSendEmailController::messageFromEmail(email);
    if (!sender) {
        finish(done, Result{State::NotSent, text("No way of sending e-mails is set up: choose one in Emails Preferences.")});
        return;
    }
    if (!message.hasRecipients()) {
        finish(done, Result{State::Refused, text("The e-mail has no recipient.")});
        return;
    }
    if (const Status checked = message.check(); !checked) {
        finish(done, Result{State::Refused, checked.error()});
        return;
    }
    // A sender that composes in a mail program may go without an address.
    if (!sender->composesInMailProgram() && message.sender.address.isEmpty()) {
        finish(done, Result{State::Refused, text("The e-mail has no sender address.")});
        return;
    }
    // Here `done` runs before sendEmail() returns.
    if (!sender->worksOffMainThread()) {
        finish(done, sender->sendMessage(message));
        return;
    }
    // Captured by value: the worker outlives this call, and its share keeps the sender alive.
    QThread *worker = QThread::create([sender, message, done] {
        const Result result = sender->sendMessage(message);
        // Queued to the application object, so `done` runs on that object's thread once its event
        // loop gets there, not on the worker.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [done, result] { finish(done, result); },
                                  Qt::QueuedConnection);
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

/*
 * Turns a template and a list of contacts into one message per recipient, then sends them in order
 * and records how each one fared. plan() does the preparation without sending, and its recipients
 * are handed to a QMEKMailing, whose start() runs the loop on a worker thread or in place, as the
 * sender requires. The journal is shared between that loop and its readers, so a lock guards it
 * once sending has begun. Progress and the end are posted to the object's own thread through its
 * event loop.
 */
#include "Kits/QuillMessageKit/QMEKMailing.h"

#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillMessageKit/QMEKTemplateFiller.h"
#include "Platform/Log.h"
#include "Platform/Strings.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "Kits/QuillMessageKit/QMEKStrings.h"

namespace {

QString primaryEmail(const QCKPerson &person)
{
    // A property that is unset or not a multi-value gives an empty address, which plan() treats as
    // having none. Trimming makes an address of blanks count as empty too.
    const QVariant value = person.valueForProperty(kABEmailProperty);
    if (!value.canConvert<QCKMultiValue>())
        return {};
    return value.value<QCKMultiValue>().primaryValue().toString().trimmed();
}

QMEKMailing::Entry::State stateOf(QEMKSendEmailController::State state)
{
    switch (state) {
    case QEMKSendEmailController::State::Sent:
        return QMEKMailing::Entry::State::Sent;
    case QEMKSendEmailController::State::Refused:
        return QMEKMailing::Entry::State::Refused;
    case QEMKSendEmailController::State::MayHaveGoneOut:
        return QMEKMailing::Entry::State::MayHaveGoneOut;
    case QEMKSendEmailController::State::NotSent:
        break;
    }
    return QMEKMailing::Entry::State::NotSent;
}

} // namespace

// Contacts without an address are listed by name so that they can be reported, while null entries
// are skipped silently. Order is kept and duplicates are not merged: two contacts sharing an
// address get a message each.
QMEKMailing::Plan QMEKMailing::plan(const QCMKEmail &templateEmail, const QList<QCKPersonPtr> &contacts,
                                    const MailAddress &sender, const QDateTime &now)
{
    const MailMessage base = QEMKSendEmailController::messageFromEmail(templateEmail);
    // A stored mode of 2 or more puts the recipient in Bcc. Modes 0 and 1, and a missing value,
    // which converts to 0, use To.
    const bool bcc = templateEmail.valueForProperty(kQCMKEmailSendModeProperty).toLongLong() >= 2;
    QMEKTemplateValues values;
    values.setDates(now);
    values.subject = base.subject;
    values.fromAddress = templateEmail.valueForProperty(kQCMKEmailSenderProperty).toString();
    values.fromName = templateEmail.valueForProperty(kQCMKEmailSenderNameProperty).toString();

    Plan plan;
    for (const QCKPersonPtr &person : contacts) {
        if (!person)
            continue;
        const QString address = primaryEmail(*person);
        if (address.isEmpty()) {
            plan.withoutAddress.append(person->displayName());
            continue;
        }
        // The same values object serves every contact, so each field that depends on the contact
        // must be assigned every time, even with an empty string. A skipped one would put the
        // previous contact's data into this message.
        values.organization = person->valueForProperty(kABOrganizationProperty).toString();
        values.title = person->valueForProperty(kABTitleProperty).toString();
        values.firstname = person->valueForProperty(kABFirstNameProperty).toString();
        values.lastname = person->valueForProperty(kABLastNameProperty).toString();
        values.fullname = person->displayFullName();
        values.email = address;

        Recipient recipient{person->displayName(), address, base};
        recipient.message.sender = sender;
        // The copy of base brings along the template's own addressees. Without clearing them, they
        // would receive a copy of every recipient's message.
        recipient.message.to.clear();
        recipient.message.cc.clear();
        recipient.message.bcc.clear();
        (bcc ? recipient.message.bcc : recipient.message.to).append({values.fullname, address});
        recipient.message.textBody = QMEKTemplateFiller::fill(base.textBody, values, false);
        recipient.message.htmlBody = QMEKTemplateFiller::fill(base.htmlBody, values, true);
        plan.recipients.append(recipient);
    }
    return plan;
}

QMEKMailing::QMEKMailing(std::shared_ptr<QEMKSendEmailController> sender, QList<Recipient> recipients, QObject *parent)
    : QObject(parent), m_sender(std::move(sender)), m_recipients(std::move(recipients))
{
    // The journal gets one entry per recipient in the same order, so one index serves both lists.
    for (const Recipient &recipient : m_recipients)
        m_journal.append({recipient.name, recipient.address, Entry::State::Waiting, {}});
}

// The worker uses this object's members, so it has to end before they are destroyed.
QMEKMailing::~QMEKMailing()
{
    stopAndWait();
}

void QMEKMailing::start()
{
    if (m_running || !m_sender)
        return;
    m_running = true;
    if (m_sender->worksOffMainThread()) {
        m_worker = std::thread([this] {
            run();
            // Queued so that end() runs on the object's thread, since a thread cannot join itself.
            QMetaObject::invokeMethod(this, [this] { end(); }, Qt::QueuedConnection);
        });
    } else {
        run();
        // Queued here as well, so finished() arrives after start() has returned, just as it does
        // with a worker.
        QMetaObject::invokeMethod(this, [this] { end(); }, Qt::QueuedConnection);
    }
}

void QMEKMailing::cancel()
{
    m_cancelled = true;
}

void QMEKMailing::stopAndWait()
{
    cancel();
    // Blocks until the message in flight is done, as the flag is looked at only between messages.
    // The end() already queued then finds nothing left to join.
    if (m_worker.joinable())
        m_worker.join();
}

QList<QMEKMailing::Entry> QMEKMailing::journal() const
{
    std::lock_guard<std::mutex> locked(m_lock);
    return m_journal;
}

void QMEKMailing::run()
{
    for (int index = 0; index < count(); ++index) {
        // Checked before each message, so cancelling ahead of the first marks the whole list as
        // not sent.
        if (m_cancelled) {
            stopRest(index, qmekText(QStringLiteral("Not sent: the mailing was stopped.")));
            return;
        }
        if (!sendOne(index))
            return;
    }
}

// Sends one message and returns whether the mailing may go on. willSendMessage is called on the
// thread that runs the loop, which is the worker when there is one.
bool QMEKMailing::sendOne(int index)
{
    if (willSendMessage)
        willSendMessage(index);
    const MailMessage &message = m_recipients.at(index).message;
    QEMKSendEmailController::Result result;
    // A message that fails its own check never reaches the sender. It counts as refused, which
    // concerns this recipient alone, so the loop continues.
    if (const Status checked = message.check(); !checked)
        result = {QEMKSendEmailController::State::Refused, checked.error()};
    else
        result = m_sender->sendMessage(message);
    {
        // The block releases the lock before stopRest() takes it again; a std::mutex locked twice
        // by one thread would deadlock.
        std::lock_guard<std::mutex> locked(m_lock);
        m_journal[index].state = stateOf(result.state);
        m_journal[index].reason = result.reason;
    }
    const int total = count();
    QMetaObject::invokeMethod(this, [this, index, total] { emit progressed(index + 1, total); }, Qt::QueuedConnection);
    // NotSent and MayHaveGoneOut end the mailing. With five recipients and such a result at index
    // 2, that entry keeps its own state and reason, indexes 3 and 4 become NotSent, and the first
    // two stay as they were.
    const bool goOn = result.state == QEMKSendEmailController::State::Sent
                      || result.state == QEMKSendEmailController::State::Refused;
    if (!goOn) {
        Log::line("QMEKMailing: stopped after message %@ of %@", index + 1, total);
        stopRest(index + 1, qmekText(QStringLiteral("Not sent: the mailing stopped after a failure.")));
    }
    return goOn;
}

void QMEKMailing::stopRest(int from, const QString &reason)
{
    std::lock_guard<std::mutex> locked(m_lock);
    for (int index = from; index < m_journal.size(); ++index) {
        m_journal[index].state = Entry::State::NotSent;
        m_journal[index].reason = reason;
    }
}

void QMEKMailing::end()
{
    // run() has returned by the time this call was queued, so the join is short. m_running is
    // cleared before the signal, so a slot on finished() sees the mailing as ended.
    if (m_worker.joinable())
        m_worker.join();
    m_running = false;
    emit finished();
}

// The iCalendar form of a task: a VTODO with its VALARMs, read and built through libical.

#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include "Platform/Clock.h"
#include "Platform/Log.h"
#include "QuillVCalKit/Classes/QVKCalendarDate.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "Platform/Strings.h"

#include <QStringDecoder>

#include <libical/ical.h>

#include <cstdio>

namespace {

// Stored under STATUS when a VTODO with that status is read. The two writers test only whether the
// STATUS key is there, not for this text.
const QString CompletedStatus = QStringLiteral("COMPLETED");
// Stripped from an ATTENDEE when an alarm is read and put back in front when one is written, so a
// reminder holds the bare address.
const QString MailtoScheme = QStringLiteral("mailto:");

// Text handed out by libical, which should be UTF-8. Bytes that are not are shown as U+FFFD
// rather than dropping the whole value, and logged.
QString fromIcal(const char *utf8)
{
    // Callers pass libical's getters straight in, and those return null for a property that is not
    // there; that becomes a null QString.
    if (!utf8)
        return {};
    // Stateless makes a character cut off at the very end count as an error at once. Otherwise the
    // decoder would hold its bytes back for a next call that does not come.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder returns a lazy result, and turning it into a QString is what runs the decoding.
    // Keep the type spelled out here: with `auto`, hasError() below would be asked before a byte
    // was decoded.
    QString text = decoder(QByteArrayView(utf8));
    if (decoder.hasError())
        Log::line(QStringLiteral("QVKCalendarTodo: text that is not UTF-8 read with replacement characters: %@"), text);
    return text;
}

// Takes a buffer from one of libical's "_r" functions.
QString takeIcalString(char *buffer)
{
    // The buffer belongs to the caller and the QString is a copy, so the text is taken first and
    // the buffer freed after. A null buffer gives an empty text and frees nothing.
    const QString text = fromIcal(buffer);
    if (buffer)
        icalmemory_free_buffer(buffer);
    return text;
}

// This resets the component's own property cursor, which icalcomponent_get_next_property then
// moves on. Inside a loop that walks a component's properties, calling this on the same component
// would restart or derail the walk.
icalproperty *firstProperty(icalcomponent *component, icalproperty_kind kind)
{
    return icalcomponent_get_first_property(component, kind);
}

// The text of an ATTACH given as a URI (inline data has no text to use).
QString attachText(icalproperty *property)
{
    // A missing property, a property without a value and inline data all end as an empty text, so
    // callers need no checks of their own.
    icalattach *attach = property ? icalproperty_get_attach(property) : nullptr;
    return attach && icalattach_get_is_url(attach) ? fromIcal(icalattach_get_url(attach)) : QString();
}

// Logs the lines libical could not read (its X-LIC-ERROR properties) in a component.
void logUnreadable(icalcomponent *component, const QString &uid)
{
    for (icalproperty *error = firstProperty(component, ICAL_XLICERROR_PROPERTY); error;
         error = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
        Log::line(QStringLiteral("QVKCalendarTodo: task %@: a line could not be read and is left out: %@"), uid,
                  fromIcal(icalproperty_get_xlicerror(error)));
    }
}

// Lines up to this length (without their CRLF) are written directly: libical folds longer ones.
constexpr qsizetype PlainLineLimit = 72;

// Appends `value` escaped as iCalendar text, as libical escapes it. False for bytes whose
// escaping is left to libical (quotes and control characters other than a line break).
bool appendEscapedText(QByteArray &text, QByteArrayView value)
{
    // `plain` marks the start of the run not yet copied and `at` scans ahead; a run is copied
    // whole when a character needing a backslash ends it. For `a,b` the comma copies "a", then a
    // backslash and the comma go in, and the last append adds "b", giving `a\,b`.
    const char *plain = value.data();
    const char *end = plain + value.size();
    for (const char *at = plain; at != end; ++at) {
        const char c = *at;
        if (c != '\n' && c != ',' && c != ';' && c != '\\') {
            // The cast matters: where char is signed, the bytes of non-ASCII UTF-8 are negative
            // and would pass for control characters. Returning here can leave part of the value in
            // `text`; appendLine cuts it off again.
            if (c == '"' || uchar(c) < 0x20 || c == 0x7f)
                return false;
            continue;
        }
        text.append(plain, at - plain);
        text.append('\\');
        // A line break becomes the letter n after the backslash; the other three characters stand
        // for themselves.
        text.append(c == '\n' ? 'n' : c);
        plain = at + 1;
    }
    text.append(plain, end - plain);
    return true;
}

// Appends one property line: `head` (name, parameters and colon) and the value as `write`
// appends it, when that gives a line libical leaves whole; otherwise the line of the property
// `make` builds, as libical writes it.
template <typename Write, typename Make>
void appendLine(QByteArray &text, QByteArrayView head, const Write &write, const Make &make)
{
    // The length is measured from here, so text already in the buffer does not count towards the
    // limit.
    const qsizetype start = text.size();
    text.append(head);
    // The value must be written before the size is taken. The limit counts bytes after escaping,
    // not characters: "SUMMARY:" takes 8, so a value of 64 bytes is written directly and one of 65
    // goes through libical.
    if (write(text) && text.size() - start <= PlainLineLimit) {
        text.append("\r\n", 2);
        return;
    }
    // Removes the head along with whatever `write` managed to append, since libical's line brings
    // its own name and parameters.
    text.truncate(start);
    icalproperty *property = make();
    // libical's text already ends in a line break, so none is added. The property was not put into
    // a component, so both it and the buffer are freed here.
    char *written = icalproperty_as_ical_string_r(property);
    text.append(written);
    icalmemory_free_buffer(written);
    icalproperty_free(property);
}

} // namespace

QVKCalendarTodoPtr QVKCalendarTodo::initWithVCalObject(icalcomponent *vtodo)
{
    return initWithVCalObject(vtodo, Clock::now());
}

QVKCalendarTodoPtr QVKCalendarTodo::initWithVCalObject(icalcomponent *vtodo, const QDateTime &dtstamp)
{
    return initWithVCalObject(vtodo, dtstamp, QVK::localZone());
}

QVKCalendarTodoPtr QVKCalendarTodo::initWithVCalObject(icalcomponent *vtodo, const QDateTime &dtstamp, const QTimeZone &localZone)
{
    auto todo = std::make_shared<QVKCalendarTodo>(QFKDecoding{}); // the VTODO's UID, or none
    // Set before reading, and it stays, because readProperties does not look at the VTODO's own
    // DTSTAMP. With a null component the task comes back holding this one property.
    todo->m_coreTodo.insert(kQVKDTStampProperty, dtstamp);
    todo->readVCalObject(vtodo, localZone);
    return todo;
}

// Nothing is cleared first. A key the VTODO lacks generally keeps its old value, though STATUS and
// COMPLETED are removed unless the VTODO is completed, and reminders from its alarms are added
// after those already in the list.
void QVKCalendarTodo::setVCalObject(icalcomponent *vtodo)
{
    readVCalObject(vtodo, QVK::localZone());
}

void QVKCalendarTodo::readVCalObject(icalcomponent *vtodo, const QTimeZone &localZone)
{
    if (!vtodo)
        return;
    // The order matters: readAlarms works out relative triggers from the DUE stored here, and the
    // reminders are then given the UID, summary and priority that were read.
    readProperties(vtodo, localZone);
    // readProperties inserts into m_coreTodo directly, so m_uid has to be brought in line before
    // it is handed to the reminders below.
    keepUid();
    readAlarms(vtodo, localZone);
    // "0" stands for no priority. A task read from a VTODO therefore has the key, and a priority
    // it already held is left alone.
    if (!m_coreTodo.contains(kQVKPriorityProperty))
        m_coreTodo.insert(kQVKPriorityProperty, QStringLiteral("0"));
    const QString &uid = m_uid;
    const QString summary = m_coreTodo.value(kQVKSummaryProperty).toString();
    const int priority = Strings::leadingInteger(m_coreTodo.value(kQVKPriorityProperty).toString());
    // Runs over the whole list, so reminders the task had before this read are refreshed too.
    // as_const keeps the loop from detaching the shared list.
    for (const QVKCalendarReminderPtr &reminder : std::as_const(m_reminders)) {
        reminder->setReferenceUID(uid);
        reminder->setDisplayString(summary);
        reminder->setPriority(priority);
    }
}

void QVKCalendarTodo::readProperties(icalcomponent *vtodo, const QTimeZone &localZone)
{
    // A null value leaves the key as it was. An empty text that is present is stored, but the
    // writers leave it out.
    const auto storeText = [this](const QString &key, const char *value) {
        if (value)
            m_coreTodo.insert(key, fromIcal(value));
    };
    // Numbers are kept in the dictionary as text, so the value is taken in its written form. The
    // value is checked first because a property can exist without one.
    const auto storeValueText = [this](const QString &key, icalproperty *property) {
        if (property && icalproperty_get_value(property))
            m_coreTodo.insert(key, takeIcalString(icalproperty_get_value_as_string_r(property)));
    };
    // Neither a null time nor one that converts to an invalid date is stored, so a date key
    // present after reading came from a usable value or was there before.
    const auto storeDate = [this, &localZone](const QString &key, const icaltimetype &time) {
        if (icaltime_is_null_time(time))
            return;
        const QDateTime date = QVK::calendarDateWithIcaltime(time, localZone);
        if (date.isValid())
            m_coreTodo.insert(key, date);
    };

    logUnreadable(vtodo, fromIcal(icalcomponent_get_uid(vtodo)));
    storeText(kQVKUIDProperty, icalcomponent_get_uid(vtodo));
    storeText(kQVKSummaryProperty, icalcomponent_get_summary(vtodo));
    // libical gives 0 both for SEQUENCE:0 and for no SEQUENCE, so neither stores anything.
    if (const int sequence = icalcomponent_get_sequence(vtodo))
        m_coreTodo.insert(kQVKSequenceProperty, QString::number(sequence));
    // Read from the property rather than as a plain number, so that a written 0 is stored as "0"
    // while a missing line stores nothing.
    storeValueText(kQVKPercentCompleteProperty, firstProperty(vtodo, ICAL_PERCENTCOMPLETE_PROPERTY));
    storeText(kQVKDescriptionProperty, icalcomponent_get_description(vtodo));
    storeValueText(kQVKPriorityProperty, firstProperty(vtodo, ICAL_PRIORITY_PROPERTY));
    storeDate(kQVKDTStartProperty, icalcomponent_get_dtstart(vtodo));
    // Without a DUE line, libical derives this date from DTSTART plus DURATION when the VTODO has
    // a DURATION.
    storeDate(kQVKDueProperty, icalcomponent_get_due(vtodo));
    if (icalproperty *completed = firstProperty(vtodo, ICAL_COMPLETED_PROPERTY))
        storeDate(kQVKCompletedProperty, icalproperty_get_completed(completed));
    // Must follow the COMPLETED date above, which the else branch takes out again. The writers
    // treat the mere presence of STATUS as done, so another status such as IN-PROCESS must leave
    // no key behind.
    if (icalcomponent_get_status(vtodo) == ICAL_STATUS_COMPLETED) {
        m_coreTodo.insert(kQVKStatusProperty, CompletedStatus);
    } else {
        m_coreTodo.remove(kQVKStatusProperty);
        m_coreTodo.remove(kQVKCompletedProperty);
    }
    storeText(kQVKLocationProperty, icalcomponent_get_location(vtodo));
    icalproperty *url = firstProperty(vtodo, ICAL_URL_PROPERTY);
    if (url && icalproperty_get_value(url))
        storeText(kQVKURLProperty, icalproperty_get_url(url));
    // The contact links the writer puts in X-CONTACT-ID lines, in their order.
    QStringList contactIds;
    // This walk uses the component's own cursor; nothing in the body may ask `vtodo` for another
    // property.
    for (icalproperty *x = firstProperty(vtodo, ICAL_X_PROPERTY); x;
         x = icalcomponent_get_next_property(vtodo, ICAL_X_PROPERTY)) {
        const char *name = icalproperty_get_x_name(x);
        icalvalue *value = icalproperty_get_value(x);
        if (name && value && qstricmp(name, "X-CONTACT-ID") == 0) {
            // Our writer marks the value as TEXT; other writers leave it unmarked.
            const QString id = icalvalue_isa(value) == ICAL_TEXT_VALUE ? fromIcal(icalvalue_get_text(value))
                                                                       : takeIcalString(icalvalue_as_ical_string_r(value));
            // Repeats are dropped and the first position kept: ids A, B, A are stored as A, B.
            if (!id.isEmpty() && !contactIds.contains(id))
                contactIds.append(id);
        }
    }
    // Without any link in the VTODO, ids the task already holds stay.
    if (!contactIds.isEmpty())
        m_coreTodo.insert(kQVKContactIdProperty, contactIds);
}

// Needs the task's UID, for the log, and its DUE in the dictionary already. Each alarm with an
// action handled below gives one new reminder, added in the order of the VTODO.
void QVKCalendarTodo::readAlarms(icalcomponent *vtodo, const QTimeZone &localZone)
{
    for (icalcomponent *alarm = icalcomponent_get_first_component(vtodo, ICAL_VALARM_COMPONENT); alarm;
         alarm = icalcomponent_get_next_component(vtodo, ICAL_VALARM_COMPONENT)) {
        logUnreadable(alarm, m_coreTodo.value(kQVKUIDProperty).toString());
        icalproperty *action = firstProperty(alarm, ICAL_ACTION_PROPERTY);
        if (!action || !icalproperty_get_value(action))
            continue;
        icalproperty *attach = firstProperty(alarm, ICAL_ATTACH_PROPERTY);
        icalproperty *attendee = firstProperty(alarm, ICAL_ATTENDEE_PROPERTY);
        // Held only by this pointer until addReminder at the end, so a `continue` before that
        // discards it.
        auto reminder = std::make_shared<QVKCalendarReminder>();
        switch (icalproperty_get_action(action)) {
        case ICAL_ACTION_AUDIO:
            reminder->setReminderMode(QVKCalendarReminder::Sound);
            reminder->setPathToFileString(attachText(attach));
            break;
        case ICAL_ACTION_DISPLAY:
            reminder->setReminderMode(QVKCalendarReminder::Message);
            break;
        case ICAL_ACTION_EMAIL: {
            reminder->setReminderMode(QVKCalendarReminder::Email);
            // Without an ATTENDEE, the ATTACH URI is used as the address, exactly as written: the
            // scheme is stripped from an attendee only.
            QString address = attendee ? fromIcal(icalproperty_get_attendee(attendee)) : attachText(attach);
            // The scheme's case does not matter ("MAILTO:" is common).
            if (attendee && address.startsWith(MailtoScheme, Qt::CaseInsensitive))
                address.remove(0, MailtoScheme.size());
            reminder->setEmailString(address);
            break;
        }
        case ICAL_ACTION_PROCEDURE:
            reminder->setReminderMode(QVKCalendarReminder::Open);
            reminder->setPathToFileString(attachText(attach));
            break;
        default:
            // Inside the switch, `continue` goes on to the next alarm, skipping the trigger and
            // addReminder.
            continue; // an action of no kind we raise: no reminder
        }
        // An alarm without a TRIGGER still becomes a reminder; it is just given no fire time here.
        if (icalproperty *triggerProperty = firstProperty(alarm, ICAL_TRIGGER_PROPERTY)) {
            // A trigger libical reads as null (no time, and a duration of nothing such as
            // "PT0S") gives no fire time.
            const icaltriggertype trigger = icalproperty_get_trigger(triggerProperty);
            // A trigger carries both a duration and a time, and the one not in use is null. The
            // duration goes on as text, such as "-PT15M" for a quarter of an hour before the due
            // date.
            if (!icaldurationtype_is_null_duration(trigger.duration)) {
                // Always relative to the due date, whatever RELATED says.
                reminder->computeRunTimeCalendarDateWithTrigger(
                    m_coreTodo.value(kQVKDueProperty).toDateTime(),
                    takeIcalString(icaldurationtype_as_ical_string_r(trigger.duration)));
            } else if (!icaltime_is_null_time(trigger.time)) {
                reminder->setRunTimeCalendarDate(QVK::calendarDateWithIcaltime(trigger.time, localZone));
            }
        }
        addReminder(reminder);
    }
}

icalcomponent *QVKCalendarTodo::vcalObject()
{
    buildVTodo();
    return m_vtodoObject;
}

QString QVKCalendarTodo::icsStringRepresentation()
{
    // The alarms below go into the task's own m_vtodoObject, so this rebuild also clears those of
    // an earlier call. It frees the previous component, which ends any pointer vcalObject()
    // returned before.
    buildVTodo();
    for (const QVKCalendarReminderPtr &reminder : std::as_const(m_reminders)) {
        icalcomponent *alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
        // Writes no ATTACH for an empty path; attachText then gives an empty text when the alarm
        // is read back.
        const auto addAttach = [alarm](const QString &uri) {
            if (uri.isEmpty())
                return;
            icalattach *attach = icalattach_new_from_url(uri.toUtf8().constData());
            icalcomponent_add_property(alarm, icalproperty_new_attach(attach));
            icalattach_unref(attach); // the property holds its own reference
        };
        // The counterpart of the switch in readAlarms: Sound and AUDIO, Message and DISPLAY, Email
        // and EMAIL, Open and PROCEDURE must stay paired in both for reminders to survive being
        // written and read.
        switch (reminder->reminderMode()) {
        case QVKCalendarReminder::Sound:
            icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_AUDIO));
            addAttach(reminder->pathToFileString());
            break;
        case QVKCalendarReminder::Message:
            icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
            break;
        case QVKCalendarReminder::Email:
            icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_EMAIL));
            if (!reminder->emailString().isEmpty())
                icalcomponent_add_property(
                    alarm, icalproperty_new_attendee((MailtoScheme + reminder->emailString()).toUtf8().constData()));
            break;
        case QVKCalendarReminder::Open:
            icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_PROCEDURE));
            addAttach(reminder->pathToFileString());
            break;
        default:
            break;
        }
        // An absolute, floating date-time; libical writes it with VALUE=DATE-TIME. Without a fire
        // time the trigger is null, written "PT0S", and reads back as no fire time.
        icaltriggertype trigger;
        // The struct starts uninitialized, so both fields have to be set. The null duration is
        // what sends the reader on to the time.
        trigger.time = QVK::convertToIcaltime(reminder->runTimeCalendarDate());
        trigger.duration = icaldurationtype_null_duration();
        icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
        // From here the alarm belongs to m_vtodoObject and is freed with it.
        icalcomponent_add_component(m_vtodoObject, alarm);
    }
    return takeIcalString(icalcomponent_as_ical_string_r(m_vtodoObject));
}

void QVKCalendarTodo::buildVTodo()
{
    // Frees the old component with everything in it, alarms included. The pointer is null until
    // the first build.
    if (m_vtodoObject)
        icalcomponent_free(m_vtodoObject);
    m_vtodoObject = newVCalObject();
}

// Leaves m_vtodoObject alone, so components handed out by vcalObject() stay valid. A property
// added, moved or dropped here needs the same change in appendVTodoText, whose text must match
// this component's.
icalcomponent *QVKCalendarTodo::newVCalObject() const
{
    icalcomponent *vtodo = icalcomponent_new(ICAL_VTODO_COMPONENT);

    // Texts are written only when present and not empty, dates only when present.
    const auto text = [this](const QString &key) { return m_coreTodo.value(key).toString().toUtf8(); };
    // `value` keeps the bytes alive while `make` reads them; libical copies the string into the
    // property, and the component then owns the property.
    const auto addText = [&](const QString &key, icalproperty *(*make)(const char *)) {
        const QByteArray value = text(key);
        if (!value.isEmpty())
            icalcomponent_add_property(vtodo, make(value.constData()));
    };
    const auto addNumber = [&](const QString &key, icalproperty *(*make)(int)) {
        const QByteArray value = text(key);
        if (!value.isEmpty())
            icalcomponent_add_property(vtodo, make(Strings::leadingInteger(QString::fromUtf8(value))));
    };
    // An absent key converts to an invalid date, so this one test covers both missing and unusable
    // values.
    const auto addDate = [&](const QString &key, icalproperty *(*make)(icaltimetype)) {
        const QDateTime date = m_coreTodo.value(key).toDateTime();
        if (date.isValid())
            icalcomponent_add_property(vtodo, make(QVK::convertToIcaltime(date)));
    };

    addText(kQVKSummaryProperty, icalproperty_new_summary);
    addText(kQVKRelatedToProperty, icalproperty_new_relatedto);
    addNumber(kQVKPercentCompleteProperty, icalproperty_new_percentcomplete);
    addText(kQVKLocationProperty, icalproperty_new_location);
    const QByteArray url = text(kQVKURLProperty);
    if (!url.isEmpty()) {
        icalproperty *property = icalproperty_new_url(url.constData());
        icalproperty_add_parameter(property, icalparameter_new_value(ICAL_VALUE_URI));
        icalcomponent_add_property(vtodo, property);
    }
    addDate(kQVKDueProperty, icalproperty_new_due);
    addDate(kQVKDTStartProperty, icalproperty_new_dtstart);
    addDate(kQVKDTStampProperty, icalproperty_new_dtstamp);
    if (m_coreTodo.contains(kQVKStatusProperty)) {
        // Any STATUS the task holds means done.
        icalcomponent_add_property(vtodo, icalproperty_new_status(ICAL_STATUS_COMPLETED));
        // Inside the STATUS branch, so a COMPLETED date held without STATUS is not written.
        addDate(kQVKCompletedProperty, icalproperty_new_completed);
    }
    addNumber(kQVKPriorityProperty, icalproperty_new_priority);
    addNumber(kQVKSequenceProperty, icalproperty_new_sequence);
    addText(kQVKDescriptionProperty, icalproperty_new_description);
    addText(kQVKUIDProperty, icalproperty_new_uid);
    // One line per id, in list order. An absent key gives an empty list and so no lines.
    for (const QString &contactId : m_coreTodo.value(kQVKContactIdProperty).toStringList()) {
        if (contactId.isEmpty())
            continue;
        icalproperty *property = icalproperty_new(ICAL_X_PROPERTY);
        icalproperty_set_x_name(property, "X-CONTACT-ID");
        // A text value, not a plain X value: libical escapes it, and readProperties recognises the
        // type and takes the text back unescaped.
        icalproperty_set_value(property, icalvalue_new_text(contactId.toUtf8().constData()));
        icalcomponent_add_property(vtodo, property);
    }
    return vtodo;
}

void QVKCalendarTodo::appendVTodoText(QByteArray &text) const
{
    // The properties and their order are those of newVCalObject.
    text.append("BEGIN:VTODO\r\n");
    const auto utf8 = [this](const QString &key) { return m_coreTodo.value(key).toString().toUtf8(); };
    // `make` runs only when appendLine cannot use the direct line. The lambdas may hold `value` by
    // reference because appendLine calls them before it returns.
    const auto addText = [&](const QString &key, QByteArrayView head, icalproperty *(*make)(const char *)) {
        const QByteArray value = utf8(key);
        if (!value.isEmpty())
            appendLine(
                text, head, [&value](QByteArray &into) { return appendEscapedText(into, value); },
                [&value, make] { return make(value.constData()); });
    };
    const auto addNumber = [&](const QString &key, QByteArrayView head, icalproperty *(*make)(int)) {
        const QByteArray value = utf8(key);
        if (value.isEmpty())
            return;
        const int number = Strings::leadingInteger(QString::fromUtf8(value));
        // The comma expression makes this writer report success every time, so only the length
        // limit could send a number to libical.
        appendLine(
            text, head, [number](QByteArray &into) { return into.append(QByteArray::number(number)), true; },
            [number, make] { return make(number); });
    };
    const auto addDate = [&](const QString &key, QByteArrayView head, icalproperty *(*make)(icaltimetype)) {
        const QDateTime date = m_coreTodo.value(key).toDateTime();
        if (!date.isValid())
            return;
        // Converted once, so the direct line and libical's fallback start from the same time.
        const icaltimetype time = QVK::convertToIcaltime(date);
        appendLine(
            text, head,
            [&time](QByteArray &into) {
                if (time.year < 1 || time.year > 9999)
                    return false; // years of other widths as libical prints them
                // Eight date digits, the T and six time digits make 15 characters, plus the
                // terminating null. 5 March 2024, 09:07:00 becomes "20240305T090700". The year
                // check above keeps the year at four digits, which the fixed 15 below relies on.
                char digits[16];
                std::snprintf(digits, sizeof digits, "%04d%02d%02dT%02d%02d%02d", time.year, time.month, time.day,
                              time.hour, time.minute, time.second);
                into.append(digits, 15);
                return true;
            },
            [&time, make] { return make(time); });
    };

    addText(kQVKSummaryProperty, "SUMMARY:", icalproperty_new_summary);
    addText(kQVKRelatedToProperty, "RELATED-TO:", icalproperty_new_relatedto);
    addNumber(kQVKPercentCompleteProperty, "PERCENT-COMPLETE:", icalproperty_new_percentcomplete);
    addText(kQVKLocationProperty, "LOCATION:", icalproperty_new_location);
    const QByteArray url = utf8(kQVKURLProperty);
    // The writer returns false without appending, so the "URL:" head is cut off again and the line
    // comes from the property built here, the same as in newVCalObject.
    if (!url.isEmpty()) {
        // A URI's own characters are libical's to write.
        appendLine(
            text, "URL:", [](QByteArray &) { return false; },
            [&url] {
                icalproperty *property = icalproperty_new_url(url.constData());
                icalproperty_add_parameter(property, icalparameter_new_value(ICAL_VALUE_URI));
                return property;
            });
    }
    addDate(kQVKDueProperty, "DUE:", icalproperty_new_due);
    addDate(kQVKDTStartProperty, "DTSTART:", icalproperty_new_dtstart);
    addDate(kQVKDTStampProperty, "DTSTAMP:", icalproperty_new_dtstamp);
    // Tests for the key alone, as newVCalObject does, so whatever STATUS holds is written as
    // completed.
    if (m_coreTodo.contains(kQVKStatusProperty)) {
        text.append("STATUS:COMPLETED\r\n");
        addDate(kQVKCompletedProperty, "COMPLETED:", icalproperty_new_completed);
    }
    addNumber(kQVKPriorityProperty, "PRIORITY:", icalproperty_new_priority);
    addNumber(kQVKSequenceProperty, "SEQUENCE:", icalproperty_new_sequence);
    addText(kQVKDescriptionProperty, "DESCRIPTION:", icalproperty_new_description);
    addText(kQVKUIDProperty, "UID:", icalproperty_new_uid);
    for (const QString &contactId : m_coreTodo.value(kQVKContactIdProperty).toStringList()) {
        if (contactId.isEmpty())
            continue;
        // The head below takes 24 bytes, which leaves 48 for the escaped id: a 36-character UUID
        // gives a line of 60 and is written directly, while a longer id is folded by libical.
        const QByteArray value = contactId.toUtf8();
        appendLine(
            text, "X-CONTACT-ID;VALUE=TEXT:", [&value](QByteArray &into) { return appendEscapedText(into, value); },
            [&value] {
                // Must build the same property as newVCalObject. Its text value is why the direct
                // head carries VALUE=TEXT.
                icalproperty *property = icalproperty_new(ICAL_X_PROPERTY);
                icalproperty_set_x_name(property, "X-CONTACT-ID");
                icalproperty_set_value(property, icalvalue_new_text(value.constData()));
                return property;
            });
    }
    text.append("END:VTODO\r\n");
}

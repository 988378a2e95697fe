/*
 * Holds what one alarm needs, works out its fire time from an iCalendar duration, and moves it to
 * and from two archived forms. Object setters pass through the keep helpers, while copying and
 * reading assign the fields directly, so a missing text there really ends up null. Each archived
 * form has a writer and a reader that must agree on order and types. Both readers refuse a
 * reminder without a UID, since the scheduler files its timers under it.
 */
#include "QuillVCalKit/Classes/QVKCalendarReminder.h"

#include "QuillFoundationKit/QFKArchiver.h"
#include "QuillFoundationKit/QFKString.h"
#include "QuillFoundationKit/QFKUnarchiver.h"
#include "Platform/CalendarDateFormat.h"
#include "Platform/Strings.h"

#include <QDataStream>
#include <QVariantMap>

namespace {

// Keys of the archived texts.
const QString AudioKey = QStringLiteral("Audio");
const QString EmailKey = QStringLiteral("Email");
const QString NoteKey = QStringLiteral("Note");
const QString DisplayKey = QStringLiteral("Display");
const QString PathKey = QStringLiteral("Path");

// Tests for null, not for empty: an empty but non-null text does replace the field, which is how a
// setter can blank a text, while QString() leaves it alone.
void keep(QString &field, const QString &value)
{
    if (!value.isNull())
        field = value;
}

void keep(QDateTime &field, const QDateTime &value)
{
    if (value.isValid())
        field = value;
}

} // namespace

QVKCalendarReminder::QVKCalendarReminder()
    : m_reminderUID(QFK::uniqueString())
{
}

QVKCalendarReminderPtr QVKCalendarReminder::initWithReminder(const QVKCalendarReminder &source)
{
    // The constructor has already made a new reminder UID. Were the source's UID copied too, the
    // scheduler would take the copy for a reminder it already holds and not arm it.
    auto copy = std::make_shared<QVKCalendarReminder>();
    copy->m_priority = source.m_priority;
    copy->m_reminderMode = source.m_reminderMode;
    copy->m_runTimeCalendarDate = source.m_runTimeCalendarDate;
    copy->m_audioContentPathString = source.m_audioContentPathString;
    copy->m_emailString = source.m_emailString;
    copy->m_noteString = source.m_noteString;
    copy->m_displayString = source.m_displayString;
    copy->m_pathToFileString = source.m_pathToFileString;
    return copy;
}

// Each part is read only when its letter occurs in the trigger. "-PT15M" has neither D nor H, so
// only the minutes count: they become -15, and the base moves by -900 seconds.
void QVKCalendarReminder::computeRunTimeCalendarDateWithTrigger(const QDateTime &base, const QString &trigger)
{
    if (!base.isValid())
        return;
    const auto part = [&trigger](const char *pattern) {
        return Strings::leadingInteger(QFK::findRegexFirstString(trigger, QString::fromLatin1(pattern)).value_or(QString()));
    };
    // Decides where the minutes begin. In "PT1H30M" they follow the H; a match starting at the T
    // would begin with the digits of the hours.
    const bool hasHours = trigger.contains(u'H');
    qint64 days = trigger.contains(u'D') ? part("P*D") : 0;
    qint64 hours = hasHours ? part("T*H") : 0;
    qint64 minutes = trigger.contains(u'M') ? part(hasHours ? "H*M" : "T*M") : 0;
    // One leading minus turns all three parts: "-P1DT2H" gives days -1 and hours -2, so a base of
    // 12:00 on the 10th becomes 10:00 on the 9th.
    if (trigger.startsWith(u'-')) {
        days = -days;
        hours = -hours;
        minutes = -minutes;
    }
    // Days are calendar days (the same clock time across a change of daylight saving time);
    // hours and minutes are time that runs.
    keep(m_runTimeCalendarDate, base.addDays(days).addSecs(hours * 3600 + minutes * 60));
}

void QVKCalendarReminder::setReferenceUID(const QString &uid)
{
    keep(m_refUID, uid);
}

void QVKCalendarReminder::setRunTimeCalendarDate(const QDateTime &date)
{
    keep(m_runTimeCalendarDate, date);
}

void QVKCalendarReminder::setSnoozeTimeCalendarDate(const QDateTime &date)
{
    keep(m_snoozeTimeCalendarDate, date);
}

void QVKCalendarReminder::setAudioContentPathString(const QString &path)
{
    keep(m_audioContentPathString, path);
}

void QVKCalendarReminder::setEmailString(const QString &address)
{
    keep(m_emailString, address);
}

void QVKCalendarReminder::setNoteString(const QString &note)
{
    keep(m_noteString, note);
}

void QVKCalendarReminder::setDisplayString(const QString &title)
{
    keep(m_displayString, title);
}

void QVKCalendarReminder::setPathToFileString(const QString &path)
{
    keep(m_pathToFileString, path);
}

QString QVKCalendarReminder::description() const
{
    return Strings::format(QStringLiteral("UID:%@\nRun:%@ \nMode:%d\nTitle %@\nNote:%@\nPriority:%d\n"),
                           m_reminderUID, CalendarDateFormat::description(m_runTimeCalendarDate), m_reminderMode,
                           m_displayString, m_noteString, m_priority);
}

void QVKCalendarReminder::encodeWithCoder(QDataStream &out) const
{
    QVariantMap texts;
    // A null text is left out, so that after reading, a text never set stays null and one set to
    // empty stays empty.
    const auto add = [&texts](const QString &key, const QString &value) {
        if (!value.isNull())
            texts.insert(key, value);
    };
    add(AudioKey, m_audioContentPathString);
    add(EmailKey, m_emailString);
    add(NoteKey, m_noteString);
    add(DisplayKey, m_displayString);
    add(PathKey, m_pathToFileString);
    // initWithCoder reads these six values in the same order and with the same types; the casts to
    // qint32 fix the width of the two numbers.
    out << qint32(m_reminderMode) << m_refUID << m_reminderUID << qint32(m_priority) << m_runTimeCalendarDate << texts;
}

// Everything is read into locals first and assigned only after the check, so a damaged archive
// leaves the reminder as it was.
bool QVKCalendarReminder::initWithCoder(QDataStream &in)
{
    qint32 mode = 0;
    qint32 priority = 0;
    QString refUID;
    QString reminderUID;
    QDateTime runTime;
    QVariantMap texts;
    in >> mode >> refUID >> reminderUID >> priority >> runTime >> texts;
    // One check after all six reads is enough, because a QDataStream keeps its error status until
    // it is reset.
    if (in.status() != QDataStream::Ok || reminderUID.isEmpty())
        return false;
    // A missing key gives an invalid variant and so a null text. A value of another type also
    // counts as not set; toString alone would turn the number 5 into "5".
    const auto text = [&texts](const QString &key) {
        const QVariant value = texts.value(key);
        return value.metaType().id() == QMetaType::QString ? value.toString() : QString();
    };
    m_reminderMode = mode;
    m_refUID = refUID;
    m_reminderUID = reminderUID;
    m_priority = priority;
    m_runTimeCalendarDate = runTime;
    // These two are not in the archive, so they are reset rather than left over from the object's
    // earlier use.
    m_snoozeTimeCalendarDate = QDateTime();
    m_repeatCount = 0;
    m_audioContentPathString = text(AudioKey);
    m_emailString = text(EmailKey);
    m_noteString = text(NoteKey);
    m_displayString = text(DisplayKey);
    m_pathToFileString = text(PathKey);
    return true;
}

namespace {

// The texts of the compact form, each marked by a bit when set, in this order.
constexpr int TextCount = 5;

} // namespace

void QVKCalendarReminder::encodeWithCoder(QFKArchiver &coder) const
{
    // The place in this array is the text's bit and its order in the archive. decodeWithCoder
    // lists the same fields in the same order; changing one list alone would put texts into the
    // wrong fields.
    const QString *texts[TextCount] = {&m_audioContentPathString, &m_emailString, &m_noteString, &m_displayString,
                                       &m_pathToFileString};
    // With only the e-mail address and the title set, bits 1 and 3 give 2 + 8 = 10, and exactly
    // two strings follow that number.
    quint64 set = 0;
    for (int i = 0; i < TextCount; ++i)
        set |= texts[i]->isNull() ? 0 : 1u << i;
    coder.encodeInteger(m_reminderMode);
    coder.encodeString(m_refUID);
    coder.encodeString(m_reminderUID);
    coder.encodeInteger(m_priority);
    coder.encodeDateTime(m_runTimeCalendarDate);
    coder.encodeCount(set);
    for (int i = 0; i < TextCount; ++i) {
        if (set & (1u << i))
            coder.encodeString(*texts[i]);
    }
}

QVKCalendarReminderPtr QVKCalendarReminder::decodeWithCoder(QFKUnarchiver &coder)
{
    // Built without a UID, since the archive supplies it. The constructor used is private, which
    // std::make_shared could not call, hence the plain new.
    QVKCalendarReminderPtr reminder(new QVKCalendarReminder(Blank{}));
    qint64 mode = 0;
    qint64 priority = 0;
    quint64 set = 0;
    if (!coder.decodeInteger(mode) || !coder.decodeString(reminder->m_refUID)
        || !coder.decodeString(reminder->m_reminderUID) || !coder.decodeInteger(priority)
        || !coder.decodeDateTime(reminder->m_runTimeCalendarDate) || !coder.decodeCount(set))
        return nullptr;
    // A reminder is known by its UID; numbers beyond an int and unknown texts are damage.
    if (reminder->m_reminderUID.isEmpty() || mode != qint32(mode) || priority != qint32(priority)
        || set >= (1u << TextCount)) {
        // The reads themselves succeeded, so the stream is marked by hand for whoever checks its
        // status. Five texts allow masks up to 31; 32 would already end here.
        coder.stream().setStatus(QDataStream::ReadCorruptData);
        return nullptr;
    }
    QString *texts[TextCount] = {&reminder->m_audioContentPathString, &reminder->m_emailString,
                                 &reminder->m_noteString, &reminder->m_displayString, &reminder->m_pathToFileString};
    for (int i = 0; i < TextCount; ++i) {
        // A text whose bit is clear has no bytes in the archive, so nothing is read for it and the
        // field stays null.
        if ((set & (1u << i)) && !coder.decodeString(*texts[i]))
            return nullptr;
    }
    // The range check above has passed, so narrowing to int loses nothing.
    reminder->m_reminderMode = int(mode);
    reminder->m_priority = int(priority);
    return reminder;
}

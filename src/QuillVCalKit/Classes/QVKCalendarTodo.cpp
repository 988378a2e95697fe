/*
 * Keeps a task as a map from property key to value plus a list of reminders, and derives copies,
 * labels, search metadata and the archived form from them. The UID is held twice, in the map and
 * in m_uid, and every change to the map's UID must be carried over. Setting a status or a date
 * does not refresh the state code; updateSequenceValue has to be called afterwards. Copies come in
 * two kinds: duplicates become new tasks with new UIDs, while a snapshot keeps the identity of
 * task and reminders.
 */
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include "QuillFoundationKit/QFKArchiver.h"
#include "QuillFoundationKit/QFKString.h"
#include "QuillFoundationKit/QFKUnarchiver.h"
#include "Platform/Strings.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"
#include "QuillVCalKit/Classes/QVKContactDirectory.h"

#include <QDateTime>

#include <libical/ical.h>

QFK_REGISTER_NODE_CLASS(QVKCalendarTodo);

namespace {

// Here the text is the value of STATUS, not the property key of the same spelling that holds the
// completion date.
const QString Completed = QStringLiteral("COMPLETED");

// The keys a duplicate takes, in this order.
const QStringList &duplicatedKeys()
{
    // Built on the first call. A list at namespace scope could be built before the key constants,
    // which live in another source file, as C++ sets no order between the two. The UID is not
    // listed, so a duplicate keeps its own.
    static const QStringList keys = {
        kQVKPriorityProperty, kQVKSequenceProperty, kQVKStatusProperty,      kQVKDTStartProperty,
        kQVKLocationProperty, kQVKPercentCompleteProperty, kQVKURLProperty, kQVKRelatedToProperty,
        kQVKDueProperty,      kQVKCompletedProperty, kQVKDescriptionProperty, kQVKSummaryProperty,
        kQVKDTStampProperty,  kQVKContactIdProperty,
    };
    return keys;
}

// The order of the table carries meaning: number2stars and stars2number use an entry's place as
// the star count, so "7", the fourth entry, is four stars.
struct PriorityName
{
    const char *digit;
    const char *name;
};

// Digits on the ascending scale, with their name keys in "TasksStrings".
constexpr PriorityName PriorityNames[] = {
    {"1", "Lowest Priority"}, {"3", "Low Priority"}, {"5", "Normal Priority"},
    {"7", "High Priority"},   {"9", "Highest Priority"},
};

QString tasksString(const char *key)
{
    return Strings::localized("TasksStrings", QString::fromLatin1(key));
}

QString qvkString(const QString &key)
{
    return Strings::localized("QVKStrings", key);
}

} // namespace

QVKCalendarTodo::QVKCalendarTodo()
{
    m_coreTodo.insert(kQVKUIDProperty, QFK::uniqueString());
    keepUid();
}

// Makes no UID; initWithCoder and snapshot fill in the map and m_uid themselves.
QVKCalendarTodo::QVKCalendarTodo(QFKDecoding)
{
}

// The task owns its libical component. duplicate and snapshot do not hand the pointer to the copy,
// which would otherwise free it a second time.
QVKCalendarTodo::~QVKCalendarTodo()
{
    if (m_vtodoObject)
        icalcomponent_free(m_vtodoObject);
}

QVKCalendarTodoPtr QVKCalendarTodo::duplicate(const QVKCalendarTodo &source)
{
    auto copy = std::make_shared<QVKCalendarTodo>();
    for (const QString &key : duplicatedKeys()) {
        // A key the source lacks stays absent instead of being stored empty. This matters for
        // STATUS, whose mere presence makes the metadata say completed.
        const auto it = source.m_coreTodo.constFind(key);
        if (it != source.m_coreTodo.cend())
            copy->m_coreTodo.insert(key, *it);
    }
    copy->keepUid();
    // Each copied reminder has a new UID and no task reference, so the caller must still set the
    // reference to the new task's UID.
    for (const QVKCalendarReminderPtr &reminder : source.m_reminders)
        copy->m_reminders.append(QVKCalendarReminder::initWithReminder(*reminder));
    return copy;
}

// The property map is implicitly shared, so taking it is cheap until either side writes. The
// reminders are copied as objects, UIDs included, so later changes to the live ones do not reach
// the snapshot.
QVKCalendarTodoPtr QVKCalendarTodo::snapshot() const
{
    auto copy = std::make_shared<QVKCalendarTodo>(QFKDecoding{});
    copy->nodeData() = nodeData();
    copy->m_coreTodo = m_coreTodo;
    copy->m_uid = m_uid;
    copy->m_reminders.reserve(m_reminders.size());
    for (const QVKCalendarReminderPtr &reminder : m_reminders)
        copy->m_reminders.append(std::make_shared<QVKCalendarReminder>(*reminder));
    return copy;
}

QVKCalendarTodoPtr QVKCalendarTodo::initWithTodo(const QVKCalendarTodo &source)
{
    return duplicate(source);
}

// Spells out the task's contacts in its note, one line each. With no translated entry in the
// table, the note "Call" and a contact named Ann give "Call", a line break and "- With Ann".
QVKCalendarTodoPtr QVKCalendarTodo::initWithLossyTodo(const QVKCalendarTodo &source)
{
    QVKCalendarTodoPtr copy = duplicate(source);
    const QVariant contacts = source.objectForKey(kQVKContactIdProperty);
    if (!contacts.isValid())
        return copy;
    QString note = source.objectForKey(kQVKDescriptionProperty).toString();
    const QVKContactDirectory *directory = QVKContactDirectory::sharedDirectory();
    for (const QString &contactId : contacts.toStringList()) {
        // Stays empty when no directory is set as well as when the directory has no name for the
        // id; both end as "Unknown Contact".
        std::optional<QString> name;
        if (directory)
            name = directory->nameWithOrganization(contactId);
        // A contact the address book no longer knows still gets its line.
        note += Strings::format(qvkString(QStringLiteral("\n- With %@")),
                                name.value_or(qvkString(QStringLiteral("Unknown Contact"))));
    }
    copy->m_coreTodo.insert(kQVKDescriptionProperty, note);
    return copy;
}

void QVKCalendarTodo::setObjectForKey(const QVariant &value, const QString &key)
{
    // An invalid variant is ignored rather than clearing the key; use removeObjectForKey for that.
    // A variant holding a null QString is valid and is stored.
    if (!value.isValid())
        return;
    m_coreTodo.insert(key, value);
    if (key == kQVKUIDProperty)
        keepUid();
}

// Must follow each change of the UID in the map, or m_uid goes on naming the old one. Without a
// UID in the map it becomes empty.
void QVKCalendarTodo::keepUid()
{
    m_uid = m_coreTodo.value(kQVKUIDProperty).toString();
}

void QVKCalendarTodo::removeObjectForKey(const QString &key)
{
    m_coreTodo.remove(key);
    if (key == kQVKUIDProperty)
        m_uid.clear();
}

QString QVKCalendarTodo::description() const
{
    QString text = QStringLiteral("{\n");
    for (auto it = m_coreTodo.cbegin(); it != m_coreTodo.cend(); ++it) {
        const QVariant &value = it.value();
        QString shown = value.toString();
        if (value.metaType().id() == QMetaType::QDateTime)
            shown = value.toDateTime().toString(Qt::ISODate);
        else if (value.metaType().id() == QMetaType::QStringList || value.metaType().id() == QMetaType::QVariantList)
            shown = QLatin1Char('(') + value.toStringList().join(QStringLiteral(", ")) + QLatin1Char(')');
        // Passing both texts to one arg call fills the two places in a single pass, so a key or
        // value that itself contains "%2" is left as it stands.
        text += QStringLiteral("    %1 = %2;\n").arg(it.key(), shown);
    }
    return text + QLatin1Char('}');
}

void QVKCalendarTodo::addReminder(const QVKCalendarReminderPtr &reminder)
{
    // Compares pointers, so the same object is not listed twice, but two objects with equal UIDs
    // are. Null is kept out because copying and archiving dereference each entry unchecked.
    if (reminder && !m_reminders.contains(reminder))
        m_reminders.append(reminder);
}

// Stores "2" for a completed task, "3" for a start with a later due date, "4" for a start without
// one, and "1" when there is no valid start. Equal start and due dates give "4"; a due date alone
// gives "1".
void QVKCalendarTodo::updateSequenceValue()
{
    // The dates are read only when they decide: thousands of tasks are saved at once.
    QString code = QStringLiteral("1");
    if (m_coreTodo.value(kQVKStatusProperty).toString() == Completed) {
        code = QStringLiteral("2");
    } else if (const QDateTime start = m_coreTodo.value(kQVKDTStartProperty).toDateTime(); start.isValid()) {
        const QDateTime due = m_coreTodo.value(kQVKDueProperty).toDateTime();
        code = due.isValid() && start < due ? QStringLiteral("3") : QStringLiteral("4");
    }
    // The same code again leaves the properties shared with the copy a save took.
    if (const auto kept = m_coreTodo.constFind(kQVKSequenceProperty);
        kept != m_coreTodo.cend() && kept->typeId() == QMetaType::QString && kept->toString() == code)
        return;
    // Also reached when the kept value is not a QString: a stored number 3 is replaced by the text
    // "3". Only this insert detaches the map from a snapshot that shares it; the lookups above are
    // read-only.
    m_coreTodo.insert(kQVKSequenceProperty, code);
}

QVariantMap QVKCalendarTodo::metaDataRepresentation() const
{
    return metaDataRepresentation(metaDataSource());
}

// Gathers the properties and the contacts' names, so that the static overload needs neither the
// task nor the contact directory. Contacts without a name are left out here, unlike in
// initWithLossyTodo.
QVKCalendarTodo::MetadataSource QVKCalendarTodo::metaDataSource() const
{
    QStringList attendees;
    if (const QVKContactDirectory *directory = QVKContactDirectory::sharedDirectory()) {
        for (const QString &contactId : m_coreTodo.value(kQVKContactIdProperty).toStringList()) {
            if (const std::optional<QString> name = directory->displayName(contactId))
                attendees.append(*name);
        }
    }
    return {m_coreTodo, attendees};
}

// Works on its own copy of the source, so the labels written over the raw values do not touch the
// task.
QVariantMap QVKCalendarTodo::metaDataRepresentation(MetadataSource source)
{
    QVariantMap &metadata = source.properties;
    if (!metadata.contains(kQVKSummaryProperty))
        metadata.insert(kQVKSummaryProperty, qvkString(QStringLiteral("No Subject")));
    const auto priority = metadata.constFind(kQVKPriorityProperty);
    if (priority != metadata.cend())
        metadata.insert(kQVKPriorityProperty, qvkString(number2priority(priority->toString())));
    // Presence alone decides, whatever the value, so a task that is reopened must have STATUS
    // removed, not set to another text.
    const bool completed = metadata.contains(kQVKStatusProperty);
    metadata.insert(kQVKStatusProperty, qvkString(completed ? QStringLiteral("METADATA_STATUS_COMPLETED")
                                                            : QStringLiteral("METADATA_STATUS_UNCOMPLETED")));
    metadata.insert(kQVKAttendeesProperty, source.attendees);
    return metadata;
}

QString QVKCalendarTodo::number2priority(const QString &digit)
{
    for (const PriorityName &entry : PriorityNames) {
        if (digit == QLatin1String(entry.digit))
            return tasksString(entry.name);
    }
    return tasksString("None");
}

// Compares with the names in the current language; a name kept from another language is not found
// and gives "0", as does any unknown text.
QString QVKCalendarTodo::priority2number(const QString &name)
{
    for (const PriorityName &entry : PriorityNames) {
        if (name == tasksString(entry.name))
            return QString::fromLatin1(entry.digit);
    }
    return QStringLiteral("0");
}

int QVKCalendarTodo::number2stars(const QString &digit)
{
    // For "5" the match is at index 2, which makes three stars. Digits not in the table, such as
    // "0" or "4", give none.
    for (int i = 0; i < int(std::size(PriorityNames)); ++i) {
        if (digit == QLatin1String(PriorityNames[i].digit))
            return i + 1;
    }
    return 0;
}

QString QVKCalendarTodo::stars2number(int stars)
{
    // The range is tested before the table is indexed: 1 gives "1", 5 gives "9", and 0 or 6 gives
    // "0".
    return stars >= 1 && stars <= int(std::size(PriorityNames)) ? QString::fromLatin1(PriorityNames[stars - 1].digit)
                                                                : QStringLiteral("0");
}

// Turns the scale round, as iCalendar counts 1 as the highest priority: 9 becomes 1 and 3 becomes
// 7. Applying it twice gives the first number back; values outside the five become 0, no priority.
int QVKCalendarTodo::convertPriority(int priority)
{
    switch (priority) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 9:
        return 10 - priority;
    default:
        return 0;
    }
}

void QVKCalendarTodo::encodeWithCoder(QFKArchiver &coder) const
{
    QFKNode::encodeWithCoder(coder);
    coder.encodeVariantMap(m_coreTodo); // fails the write for a value no archive can hold
    // The count goes before the reminders because initWithCoder relies on it to know how many to
    // read.
    coder.encodeCount(quint64(m_reminders.size()));
    for (const QVKCalendarReminderPtr &reminder : m_reminders)
        reminder->encodeWithCoder(coder);
}

bool QVKCalendarTodo::initWithCoder(QFKUnarchiver &coder)
{
    if (!QFKNode::initWithCoder(coder))
        return false;
    // The task's own fields are replaced only once everything has been decoded, so a failure half
    // way does not leave new properties beside old reminders.
    QVariantMap properties;
    quint64 reminderCount = 0;
    if (!coder.decodeVariantMap(properties) || !coder.decodeCount(reminderCount))
        return false;
    QList<QVKCalendarReminderPtr> reminders;
    // No space is reserved from the archived count; if it is too high, reading stops at the first
    // reminder that cannot be decoded.
    for (quint64 i = 0; i < reminderCount; ++i) {
        QVKCalendarReminderPtr reminder = QVKCalendarReminder::decodeWithCoder(coder);
        if (!reminder)
            return false;
        reminders.append(std::move(reminder));
    }
    m_coreTodo = std::move(properties);
    // Has to come after the new map is in place, since it reads the UID from there.
    keepUid();
    m_reminders = std::move(reminders);
    return true;
}

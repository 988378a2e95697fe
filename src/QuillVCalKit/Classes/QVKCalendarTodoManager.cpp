/*
 * Holds tasks in one ordered list and keeps hash indexes over the same shared objects, by UID,
 * start date, due date and contact. A change goes through in a fixed order: list, member set and
 * indexes are brought up to date first, then the change counter rises, then observers are called,
 * so an observer sees a store that already agrees with the news. Tasks don't report their own
 * edits; whoever edits one in place must call reloadTodo or reloadTodos, or its date keys go
 * stale. Exact day, month, contact and UID queries read an index, while range and property queries
 * walk the list. Lossy copies are built as separate stores, and the parent tree is derived on
 * request.
 */
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include "QuillFoundationKit/QFKString.h"
#include "Platform/AtomicFile.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"
#include "QuillVCalKit/Classes/QVKFileNames.h"
#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"
#include "QuillVCalKit/Classes/QVKTodoDisplayPage.h"
#include "QuillVCalKit/Classes/QVKTodoPageCache.h"
#include "Platform/Strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <libical/ical.h>

#include <algorithm>
#include <mutex>
#include <optional>

namespace {

// Class set-up: the folder of the search-metadata files, made once per process.
void setUpClass()
{
    // The lambda returns normally even when the folder could not be made, so the flag counts as
    // done: the failure is logged once and later stores of the process do not try again.
    static std::once_flag once;
    std::call_once(once, [] {
        if (const Status made = AtomicFile::makeFolder(Paths::taskMetadataFolder()); !made)
            Log::line(QStringLiteral("QVKCalendarTodoManager: %@"), made.error());
    });
}

// Appends the task to the list under `key` unless it is there already.
void addToIndex(QHash<QString, QList<QVKCalendarTodoPtr>> &index, const QString &key, const QVKCalendarTodoPtr &todo)
{
    // operator[] makes an empty list for a new key. The look before appending matters when a task
    // names the same contact twice: it is still listed once.
    QList<QVKCalendarTodoPtr> &list = index[key];
    if (!list.contains(todo))
        list.append(todo);
}

// Takes the tasks `leaving` answers for out of every list of the index, dropping the lists it
// empties. The keys a task was indexed under may no longer be its own, so every list is looked at.
template <class Leaving>
void removeFromIndex(QHash<QString, QList<QVKCalendarTodoPtr>> &index, Leaving leaving)
{
    // The loop header has no increment because erase() already answers the next entry; stepping
    // again after it would skip one.
    for (auto it = index.begin(); it != index.end();) {
        it->removeIf([&leaving](const QVKCalendarTodoPtr &listed) { return leaving(listed.get()); });
        it = it->isEmpty() ? index.erase(it) : std::next(it);
    }
}

// The sign is set after the padding, so year 987 gives "0987" and year -44 gives "-0044" rather
// than "0-44". Years above 9999 keep all their digits.
QString yearText(int year)
{
    const QString digits = QString::number(qAbs(year)).rightJustified(4, u'0');
    return year < 0 ? u'-' + digits : digits;
}

// The fixed width keeps joined keys apart: 11 January ends in "0111" and 1 November in "1101",
// where unpadded numbers would both give "111".
QString twoDigits(int number)
{
    return QString::number(number).rightJustified(2, u'0');
}

// 7 March 2024 gives "202403"; callers that need the day add "07" to it.
QString monthKeyOf(const QDate &day)
{
    return yearText(day.year()) + twoDigits(day.month());
}

// Lists the task twice in one index, under its day and under its month, so that a single hash
// answers both kinds of query. Unlike addToIndex it does not look for the task first: a task
// already listed must be unindexed before it comes here, or it would appear twice.
void addDateToIndex(QHash<QString, QList<QVKCalendarTodoPtr>> &index, const QVKCalendarTodoPtr &todo,
                    const QString &key)
{
    // A property that is absent or does not convert to a date gives an invalid QDateTime, and the
    // task is then left out of this index.
    const QDateTime date = todo->objectForKey(key).toDateTime();
    if (!date.isValid())
        return;
    // The day once: in local time, finding it is the costly part.
    const QDate day = date.date();
    const QString month = monthKeyOf(day);
    index[month + twoDigits(day.day())].append(todo);
    index[month].append(todo);
}

// A task without the property gives an empty list, so loops over the answer simply do nothing.
QStringList contactIds(const QVKCalendarTodo &todo)
{
    return todo.objectForKey(kQVKContactIdProperty).toStringList();
}


} // namespace

QVKCalendarTodoManager::QVKCalendarTodoManager(QObject *parent) : QObject(parent)
{
    setUpClass();
}

QVKCalendarTodoManager::~QVKCalendarTodoManager()
{
    if (m_checkDropped)
        *m_checkDropped = true; // its worker stops; nothing of it is delivered
    // The tasks go in the list's order, the order they were made in, by the list last: freed
    // in an index's order they are reached all over memory, and the freed pieces are scattered.
    m_todoUIDDictionary.clear();
    m_todoStartDateDictionary.clear();
    m_todoDueDateDictionary.clear();
    m_todoContactDictionary.clear();
    m_treeArray.clear();
    // The set holds bare pointers, so it goes while the tasks still live. m_todoArray is not
    // cleared here: as a member it is destroyed after this body has run, which makes it the last
    // of the store's containers to let go of the tasks.
    m_members.clear();
}

icaltimezone *QVKCalendarTodoManager::localtimezone()
{
    // Looked up on the first call and kept for the life of the process, a null answer included.
    // The message is therefore logged at most once, and a later change of the system's time zone
    // is not noticed.
    static icaltimezone *const zone = [] {
        const QByteArray name = QTimeZone::systemTimeZoneId();
        icaltimezone *found = icaltimezone_get_builtin_timezone(name.constData());
        if (!found)
            Log::line(QStringLiteral("QVKCalendarTodoManager: libical has no time zone named %@"), QString::fromUtf8(name));
        return found;
    }();
    return zone;
}

// Must build the same text as addDateToIndex, since its result is used to look up the date
// indexes. No zone conversion takes place: 23:30 on 7 March 2024 gives "20240307" whatever zone
// the date carries.
QString QVKCalendarTodoManager::dayKey(const QDateTime &date)
{
    const QDate day = date.date();
    return monthKeyOf(day) + twoDigits(day.day());
}

QString QVKCalendarTodoManager::monthKey(const QDateTime &date)
{
    return monthKeyOf(date.date());
}

void QVKCalendarTodoManager::indexContacts(const QVKCalendarTodoPtr &todo)
{
    for (const QString &contactId : contactIds(*todo))
        addToIndex(m_todoContactDictionary, contactId, todo);
}

// Expects a task that the date indexes do not list yet, because they append without looking.
// insert() replaces an earlier value, so of two tasks with the same UID the one indexed last is
// the one findTodoWithId answers.
void QVKCalendarTodoManager::indexTodo(const QVKCalendarTodoPtr &todo)
{
    indexContacts(todo);
    // A task without UID has no key in the UID index; the other indexes list it.
    if (QVKTaskMetadataFiles::hasUID(*todo))
        m_todoUIDDictionary.insert(todo->uid(), todo);
    addDateToIndex(m_todoStartDateDictionary, todo, kQVKDTStartProperty);
    addDateToIndex(m_todoDueDateDictionary, todo, kQVKDueProperty);
}

// Even for one task this walks every list of three indexes. For several tasks, unindexTodos with a
// set costs the same single walk, which is why the batch methods do not loop over this one.
void QVKCalendarTodoManager::unindexTodo(const QVKCalendarTodo *todo)
{
    unindexTodos({todo}, [todo](const QVKCalendarTodo *listed) { return listed == todo; });
}

template <class Leaving>
void QVKCalendarTodoManager::unindexTodos(const QList<const QVKCalendarTodo *> &todos, Leaving leaving)
{
    removeFromIndex(m_todoContactDictionary, leaving);
    // Only under its own UID: a later task with the same UID may have taken the key.
    for (const QVKCalendarTodo *todo : todos) {
        const auto it = m_todoUIDDictionary.constFind(todo->uid());
        if (it != m_todoUIDDictionary.cend() && it->get() == todo)
            m_todoUIDDictionary.erase(it);
    }
    removeFromIndex(m_todoStartDateDictionary, leaving);
    removeFromIndex(m_todoDueDateDictionary, leaving);
}

// Checks nothing and tells nobody: callers have to rule out null and tasks already held, and
// notify afterwards. m_members repeats the list as a set of pointers so that containsTodo need not
// search the list.
void QVKCalendarTodoManager::appendTodo(const QVKCalendarTodoPtr &todo)
{
    m_todoArray.append(todo);
    m_members.insert(todo.get());
    indexTodo(todo);
}

void QVKCalendarTodoManager::addTodo(const QVKCalendarTodoPtr &todo)
{
    if (!todo || containsTodo(todo))
        return;
    appendTodo(todo);
    notifyAdded(todo);
}

void QVKCalendarTodoManager::addTodos(const QList<QVKCalendarTodoPtr> &todos)
{
    QList<QVKCalendarTodoPtr> added;
    for (const QVKCalendarTodoPtr &todo : todos) {
        // Each task is appended before the next is looked at, so this test also catches a task
        // given twice in the same batch.
        if (!todo || containsTodo(todo))
            continue;
        appendTodo(todo);
        added.append(todo);
    }
    if (added.isEmpty())
        return;
    // A batch raises the count by one, whatever its size. The count shows that something changed,
    // not how many tasks did.
    ++m_changeCount;
    for (QVKCalendarTodoManagerObserver *observer : m_observers)
        observer->todosAdded(*this, added);
}

// containsTodo answers false for null, so a null pointer ends here too.
void QVKCalendarTodoManager::removeTodo(const QVKCalendarTodoPtr &todo)
{
    if (!containsTodo(todo))
        return;
    unindexTodo(todo.get());
    m_todoArray.removeOne(todo);
    m_members.remove(todo.get());
    notifyRemoved(todo);
}

QVKCalendarTodoManager::Members QVKCalendarTodoManager::membersAmong(const QList<QVKCalendarTodoPtr> &todos) const
{
    // Holds the same tasks in three forms: the set answers "is it one of them" during an index
    // walk, the bare pointers feed unindexTodos, and the shared pointers go to the observers.
    Members members;
    for (const QVKCalendarTodoPtr &todo : todos) {
        // With A and B in the store and X not, the input A, B, A, X gives A, B.
        if (!containsTodo(todo) || members.set.contains(todo.get()))
            continue;
        members.set.insert(todo.get());
        members.order.append(todo.get());
        members.todos.append(todo);
    }
    return members;
}

void QVKCalendarTodoManager::removeTodos(const QList<QVKCalendarTodoPtr> &todos)
{
    const Members leaving = membersAmong(todos);
    if (leaving.todos.isEmpty())
        return;
    const auto isLeaving = [&leaving](const QVKCalendarTodo *listed) { return leaving.set.contains(listed); };
    unindexTodos(leaving.order, isLeaving);
    m_todoArray.removeIf([&isLeaving](const QVKCalendarTodoPtr &listed) { return isLeaving(listed.get()); });
    for (const QVKCalendarTodo *todo : leaving.order)
        m_members.remove(todo);
    ++m_changeCount;
    for (QVKCalendarTodoManagerObserver *observer : m_observers)
        observer->todosRemoved(*this, leaving.todos);
}

// The old dates of the task are no longer known, so it is searched out of the indexes by identity.
// When its due date moves from 7 March to 12 April 2024, it leaves "20240307" and "202403" and is
// appended to "20240412" and "202404". It keeps its place in m_todoArray but moves to the end of
// its index lists.
void QVKCalendarTodoManager::reloadTodo(const QVKCalendarTodoPtr &todo)
{
    if (!containsTodo(todo))
        return;
    unindexTodo(todo.get());
    indexTodo(todo);
    notifyChanged(todo);
}

void QVKCalendarTodoManager::reloadTodos(const QList<QVKCalendarTodoPtr> &todos)
{
    const Members changing = membersAmong(todos);
    if (changing.todos.isEmpty())
        return;
    // One pass over each index for all of them, rather than one per task.
    unindexTodos(changing.order, [&changing](const QVKCalendarTodo *listed) { return changing.set.contains(listed); });
    // Runs only after every changed task has left the indexes. They come back in the order given,
    // behind the tasks that were not reloaded.
    for (const QVKCalendarTodoPtr &todo : changing.todos)
        indexTodo(todo);
    ++m_changeCount;
    for (QVKCalendarTodoManagerObserver *observer : m_observers)
        observer->todosChanged(*this, changing.todos);
}

void QVKCalendarTodoManager::replaceTodoWithTodo(const QVKCalendarTodoPtr &oldTodo, const QVKCalendarTodoPtr &newTodo)
{
    // The same object as both old and new is allowed and amounts to indexing it again. Another
    // task already held is refused, since the list would then hold it twice.
    if (!newTodo || !containsTodo(oldTodo) || (newTodo != oldTodo && containsTodo(newTodo)))
        return;
    unindexTodo(oldTodo.get());
    indexTodo(newTodo);
    // Assigning into the slot keeps the task's place in the list. indexOf finds it because
    // containsTodo(oldTodo) held above.
    m_todoArray[m_todoArray.indexOf(oldTodo)] = newTodo;
    // Removal comes before insertion: when both are the same object, the other order would leave a
    // listed task out of m_members.
    m_members.remove(oldTodo.get());
    m_members.insert(newTodo.get());
    ++m_changeCount;
}

QList<QVKCalendarTodoPtr> QVKCalendarTodoManager::removeContactsFromTasks(const QStringList &gone)
{
    // Their entries are read and dropped in one look each.
    QList<QVKCalendarTodoPtr> changed;
    QSet<const QVKCalendarTodo *> seen;
    for (const QString &contactId : gone) {
        const auto entry = m_todoContactDictionary.constFind(contactId);
        if (entry == m_todoContactDictionary.cend())
            continue;
        for (const QVKCalendarTodoPtr &todo : *entry) {
            // A set does not grow when it already holds the value, so comparing sizes tells a new
            // task from a known one with one insertion instead of a lookup and an insertion.
            const qsizetype known = seen.size();
            seen.insert(todo.get());
            if (seen.size() > known)
                changed.append(todo);
        }
        // The whole entry goes, so an id given twice finds nothing the second time. The tasks were
        // copied into `changed` before this.
        m_todoContactDictionary.erase(entry);
    }
    if (changed.isEmpty())
        return changed;
    const QSet<QString> leaving(gone.cbegin(), gone.cend());
    // Each task is rewritten once, however many of its contacts go: ids a, b, c with a and c
    // leaving become b. The index entry of b still holds and needs no work.
    for (const QVKCalendarTodoPtr &todo : changed) {
        QStringList ids = contactIds(*todo);
        ids.removeIf([&leaving](const QString &id) { return leaving.contains(id); });
        todo->setObjectForKey(ids, kQVKContactIdProperty);
    }
    ++m_changeCount;
    for (QVKCalendarTodoManagerObserver *observer : m_observers)
        observer->todosChanged(*this, changed);
    return changed;
}

void QVKCalendarTodoManager::addContactToTodosWithTodos(const QString &contactId, const QList<QVKCalendarTodoPtr> &todos)
{
    if (contactId.isEmpty())
        return;
    for (const QVKCalendarTodoPtr &given : todos) {
        // The given tasks serve only for their UIDs, so they may be copies. The change is made to
        // this store's own task, and a UID it does not know is passed over.
        const QVKCalendarTodoPtr todo = given ? findTodoWithId(given->uid()) : nullptr;
        if (!todo)
            continue;
        QStringList ids = contactIds(*todo);
        if (ids.contains(contactId))
            continue;
        ids.append(contactId);
        todo->setObjectForKey(ids, kQVKContactIdProperty);
        addToIndex(m_todoContactDictionary, contactId, todo);
        notifyChanged(todo);
    }
}

QList<QVKCalendarTodoPtr> QVKCalendarTodoManager::contactsRenamed(const QStringList &contactIds)
{
    const QList<QVKCalendarTodoPtr> linked = findTodoWithContactsId(contactIds);
    if (linked.isEmpty())
        return linked;
    // No task property has changed, yet the count rises, so that a comparison of changeCount()
    // shows the rename as well.
    ++m_changeCount;
    for (QVKCalendarTodoManagerObserver *observer : m_observers)
        observer->todosChanged(*this, linked);
    return linked;
}

void QVKCalendarTodoManager::removeRemindersFromTasks()
{
    QVKCalendarReminderManager *scheduler = QVKCalendarReminderManager::sharedInstance();
    // as_const keeps the loop from detaching: a plain range-for over a non-const QList copies the
    // list first when its data is shared.
    for (const QVKCalendarTodoPtr &todo : std::as_const(m_todoArray)) {
        for (const QVKCalendarReminderPtr &reminder : todo->reminders())
            scheduler->removeReminder(reminder);
    }
}

QVKCalendarTodoPtr QVKCalendarTodoManager::findTodoWithId(const QString &uid) const
{
    return m_todoUIDDictionary.value(uid);
}

// Day and month keys share one hash and differ in length: "20240307" answers one day, "202403" the
// whole month.
QList<QVKCalendarTodoPtr> QVKCalendarTodoManager::findTodoWithDatePropertyAndValue(const QString &key,
                                                                                   const QString &dayOrMonth) const
{
    const Index &index = key == kQVKDTStartProperty ? m_todoStartDateDictionary : m_todoDueDateDictionary;
    return index.value(dayOrMonth);
}

QList<QVKCalendarTodoPtr> QVKCalendarTodoManager::findTodoBeforeDatePropertyAndValue(const QString &key,
                                                                                     const QString &day) const
{
    QList<QVKCalendarTodoPtr> found;
    const bool strictly = key == kQVKCompletedProperty;
    // `strictly` already stands for the completion key, so this lets three keys through and
    // answers an empty list for any other.
    if (!strictly && key != kQVKDTStartProperty && key != kQVKDueProperty)
        return found;
    // Day texts compare as numbers, as they always have.
    const int limit = Strings::leadingInteger(day);
    // Walks the list because a hash has no order to cut a range from, and completion dates have no
    // index at all.
    for (const QVKCalendarTodoPtr &todo : m_todoArray) {
        const QDateTime date = todo->objectForKey(key).toDateTime();
        if (!date.isValid())
            continue;
        // With the day "20240310", a task due on 10 March 2024 is found because equality counts,
        // while one completed on that day is not; one completed on 9 March is.
        const int value = Strings::leadingInteger(dayKey(date));
        if (value < limit || (!strictly && value == limit))
            found.append(todo);
    }
    return found;
}

QList<QVKCalendarTodoPtr> QVKCalendarTodoManager::findTodoWithContactsId(const QStringList &contactIds) const
{
    QList<QVKCalendarTodoPtr> found;
    // A task linked to several of the contacts is kept at its first place: with A, B under the
    // first id and B, C under the second, the answer is A, B, C.
    QSet<const QVKCalendarTodo *> seen;
    for (const QString &contactId : contactIds) {
        for (const QVKCalendarTodoPtr &todo : m_todoContactDictionary.value(contactId)) {
            if (!seen.contains(todo.get())) {
                seen.insert(todo.get());
                found.append(todo);
            }
        }
    }
    return found;
}

QStringList QVKCalendarTodoManager::findTodoIdWithContactsId(const QStringList &contactIds) const
{
    QStringList uids;
    for (const QVKCalendarTodoPtr &todo : findTodoWithContactsId(contactIds)) {
        const QString uid = todo->uid();
        // findTodoWithContactsId drops repeated objects, but two different tasks can carry the
        // same UID, so the texts are compared once more.
        if (!uids.contains(uid))
            uids.append(uid);
    }
    return uids;
}

QList<QVKCalendarTodoPtr> QVKCalendarTodoManager::findTodoWithPropertyAndValue(const QString &key,
                                                                               const QString &value) const
{
    QList<QVKCalendarTodoPtr> found;
    for (const QVKCalendarTodoPtr &todo : m_todoArray) {
        const QVariant stored = todo->objectForKey(key);
        // The stored type is tested first because toString() would also convert dates and numbers;
        // a number 5 does not match the text "5".
        if (stored.metaType().id() == QMetaType::QString && stored.toString() == value)
            found.append(todo);
    }
    return found;
}

QList<QVKCalendarTodoPtr> QVKCalendarTodoManager::findTodoWithDatePropertyAndValueWithContactId(
    const QString &key, const QString &day, const QString &contactId) const
{
    QList<QVKCalendarTodoPtr> found;
    for (const QVKCalendarTodoPtr &todo : m_todoArray) {
        const QDateTime date = todo->objectForKey(key).toDateTime();
        // isValid() has to come first: an invalid date has year, month and day 0, and would give
        // the key "00000000".
        if (date.isValid() && dayKey(date) == day && contactIds(*todo).contains(contactId))
            found.append(todo);
    }
    return found;
}

void QVKCalendarTodoManager::creationOfHtmlDisplay() const
{
    for (const QVKCalendarTodoPtr &todo : m_todoArray)
        QVKTodoDisplayPage::createHtmlDisplayString(*todo);
}

// Adding, removing and reloading tasks leave m_treeArray as it is, so it shows the store as of the
// last call. Parents are found through the UID index, so a child may stand before its parent in
// the list.
void QVKCalendarTodoManager::buildTreeArray()
{
    m_treeArray.clear();
    for (const QVKCalendarTodoPtr &todo : std::as_const(m_todoArray)) {
        const QVariant parentUID = todo->objectForKey(kQVKRelatedToProperty);
        const QVKCalendarTodoPtr parent = parentUID.isValid() ? findTodoWithId(parentUID.toString()) : nullptr;
        // A task naming itself or its own descendant stays at the top rather than vanish.
        if (!parent || !parent->appendChild(todo))
            m_treeArray.append(todo);
    }
}

// Takes two passes because a child may be copied before its parent, whose new UID is not known
// until then. If C names P as its parent and the copies get the UIDs C2 and P2, the second pass
// makes C2 name P2.
QVKCalendarTodoManager::Ptr QVKCalendarTodoManager::lossyCopyOf(const QList<QVKCalendarTodoPtr> &todos) const
{
    auto copy = std::make_unique<QVKCalendarTodoManager>();
    QHash<QString, QString> newUIDs;
    for (const QVKCalendarTodoPtr &todo : todos) {
        const QVKCalendarTodoPtr lossy = QVKCalendarTodo::initWithLossyTodo(*todo);
        newUIDs.insert(todo->uid(), lossy->uid());
        // The new store has no observers yet, so adding the copies notifies nobody.
        copy->addTodo(lossy);
    }
    // Parents that were not copied keep their old UID, which names no task of the copy.
    for (const QVKCalendarTodoPtr &lossy : std::as_const(copy->m_todoArray)) {
        const QVariant parentUID = lossy->objectForKey(kQVKRelatedToProperty);
        const auto mapped = newUIDs.constFind(parentUID.toString());
        // The parent link is not indexed, so it can be set on a task already in the store without
        // a reloadTodo.
        if (parentUID.isValid() && mapped != newUIDs.cend())
            lossy->setObjectForKey(*mapped, kQVKRelatedToProperty);
    }
    // Has to follow the second pass, since the tree looks parents up by the UIDs of the copies.
    copy->buildTreeArray();
    return copy;
}

QList<QVKCalendarTodoPtr> QVKCalendarTodoManager::tasksOnDays(const QString &key, const QList<QDateTime> &dates) const
{
    QList<QVKCalendarTodoPtr> todos;
    for (const QDateTime &date : dates) {
        // An invalid date is skipped here instead of being turned into a key of zeros. The answer
        // follows the order of `dates`, and within a day the order of the index.
        if (date.isValid())
            todos += findTodoWithDatePropertyAndValue(key, dayKey(date));
    }
    return todos;
}

QVKCalendarTodoManager::Ptr QVKCalendarTodoManager::lossyCopy() const
{
    return lossyCopyOf(m_todoArray);
}

QVKCalendarTodoManager::Ptr QVKCalendarTodoManager::lossyCopyWithDueDates(const QList<QDateTime> &dates) const
{
    return lossyCopyOf(tasksOnDays(kQVKDueProperty, dates));
}

QVKCalendarTodoManager::Ptr QVKCalendarTodoManager::lossyCopyWithStartDates(const QList<QDateTime> &dates) const
{
    return lossyCopyOf(tasksOnDays(kQVKDTStartProperty, dates));
}

void QVKCalendarTodoManager::setMustCreateMetadata(bool create)
{
    // Without this return, a second "true" would replace the metadata object while m_observers
    // still pointed to the old one.
    if (create == mustCreateMetadata())
        return;
    if (create) {
        m_metadataFiles = std::make_unique<QVKTaskMetadataFiles>();
        m_observers.append(m_metadataFiles.get()); // the files of the tasks held already are left as they are
    } else {
        // Taken off the list before reset() destroys it; m_observers holds bare pointers and would
        // otherwise keep one to a dead object.
        m_observers.removeOne(m_metadataFiles.get());
        m_metadataFiles.reset();
    }
}

void QVKCalendarTodoManager::addObserver(QVKCalendarTodoManagerObserver *observer)
{
    if (!observer || m_observers.contains(observer))
        return;
    m_observers.append(observer);
    observer->todosLoaded(*this, m_todoArray);
}

void QVKCalendarTodoManager::removeObserver(QVKCalendarTodoManagerObserver *observer)
{
    m_observers.removeOne(observer);
}

void QVKCalendarTodoManager::notifyAdded(const QVKCalendarTodoPtr &todo) const
{
    // Raised before the calls, so an observer that reads changeCount() gets the number that
    // includes this change. The member is mutable because the notify methods are const.
    ++m_changeCount;
    for (QVKCalendarTodoManagerObserver *observer : m_observers)
        observer->todosAdded(*this, {todo});
}

void QVKCalendarTodoManager::notifyChanged(const QVKCalendarTodoPtr &todo) const
{
    ++m_changeCount;
    for (QVKCalendarTodoManagerObserver *observer : m_observers)
        observer->todoChanged(*this, todo);
}

// Leaves the change count alone, since saving alters no task.
void QVKCalendarTodoManager::notifySaved() const
{
    for (QVKCalendarTodoManagerObserver *observer : m_observers)
        observer->todosSaved(*this);
}

// Called when the task has already left the list and the indexes: an observer can read the task it
// is handed but no longer finds it in the store.
void QVKCalendarTodoManager::notifyRemoved(const QVKCalendarTodoPtr &todo) const
{
    ++m_changeCount;
    for (QVKCalendarTodoManagerObserver *observer : m_observers)
        observer->todosRemoved(*this, {todo});
}

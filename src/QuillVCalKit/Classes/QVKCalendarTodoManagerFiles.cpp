// The files of the task store: iCalendar and vCalendar text read and written through libical,
// and the store's archive.

#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include "QuillFoundationKit/QFKArchiver.h"
#include "QuillFoundationKit/QFKString.h"
#include "QuillFoundationKit/QFKUnarchiver.h"
#include "Platform/Archive.h"
#include "Platform/AtomicFile.h"
#include "Platform/Clock.h"
#include "Platform/DamagedFile.h"
#include "Platform/Log.h"
#include "Platform/Strings.h"
#include "Platform/TextEncoding.h"
#include "Platform/Threads.h"
#include "QuillVCalKit/Classes/QVKCalendarDate.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QTimeZone>
#include <QtConcurrentRun>

#include <libical/ical.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

const QByteArray ArchiveKind = QByteArrayLiteral("CardwellTodo");
constexpr quint32 ArchiveVersion = 1;
constexpr qint64 MaxCalendarSize = 256LL * 1024 * 1024;

const QString TodoArrayKey = QStringLiteral("todoArray");
const QString UIDIndexKey = QStringLiteral("todoUIDDictionary");
const QString StartIndexKey = QStringLiteral("todoStartDateDictionary");
const QString DueIndexKey = QStringLiteral("todoDueDateDictionary");
const QString ContactIndexKey = QStringLiteral("todoContactDictionary");

using TodoList = QList<QVKCalendarTodoPtr>;
using Index = QHash<QString, TodoList>;

// ---- Files this process could not read ----------------------------------------------------

// A store file that could not be read stays as it is for the user: no store of this process
// writes over it until it has been read. Once it is gone (set aside, or removed) its path is a
// fresh target: what is written there afterwards is the store's own.
// Archives are written on a thread of their own while the main thread reads files.
QMutex &unreadFilesMutex()
{
    static QMutex mutex;
    return mutex;
}

QSet<QString> &unreadFiles()
{
    static QSet<QString> files;
    return files;
}

QString absolute(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

void noteRead(const QString &path, bool read)
{
    const QMutexLocker lock(&unreadFilesMutex());
    if (read)
        unreadFiles().remove(absolute(path));
    else
        unreadFiles().insert(absolute(path));
}

Status refuseUnread(const QString &path)
{
    const QMutexLocker lock(&unreadFilesMutex());
    if (!unreadFiles().contains(absolute(path)))
        return Status::success();
    if (!QFileInfo::exists(path)) {
        unreadFiles().remove(absolute(path));
        return Status::success();
    }
    const Status refused =
        Status::failure(QStringLiteral("%1 could not be read, so it is not written over").arg(path));
    Log::line(QStringLiteral("QVKCalendarTodoManager: %@"), refused.error());
    return refused;
}

// ---- Reading calendar text ----------------------------------------------------------------

bool isVCalendarPath(const QString &path)
{
    return path.endsWith(QStringLiteral(".vcs"), Qt::CaseInsensitive);
}

// The value of a vCalendar alarm ("run time;snooze time;repeat count;file or address…") as a
// VALARM that libical reads.
QString alarmBlock(const QString &action, const QString &value, const QString &zone)
{
    const QStringList fields = value.split(u';');
    QString block = QStringLiteral("BEGIN:VALARM\nACTION:") + action + u'\n';
    const QString runTime = fields.value(0).trimmed();
    // libical drops an absolute trigger with a zone unless VALUE says DATE-TIME.
    if (!runTime.isEmpty())
        block += QStringLiteral("TRIGGER;VALUE=DATE-TIME;TZID=") + zone + u':' + runTime + u'\n';
    const QString content = fields.value(3).trimmed();
    if (!content.isEmpty())
        block += QStringLiteral("ATTACH;VALUE=URI:") + content + u'\n';
    return block + QStringLiteral("END:VALARM");
}

// vCalendar 1.0 text rewritten as iCalendar: "TZ=" parameters become "TZID=", and the alarm
// lines without parameters (AALARM, DALARM, MALARM, PALARM) become VALARMs. Values are left as
// they are; an alarm line with parameters is left for libical to refuse.
QString convertVCalendarText(const QString &text)
{
    static const QHash<QString, QString> actions = {
        {QStringLiteral("AALARM"), QStringLiteral("AUDIO")},
        {QStringLiteral("DALARM"), QStringLiteral("DISPLAY")},
        {QStringLiteral("MALARM"), QStringLiteral("EMAIL")},
        {QStringLiteral("PALARM"), QStringLiteral("PROCEDURE")},
    };
    static const QRegularExpression zoneParameter(QStringLiteral("TZ="), QRegularExpression::CaseInsensitiveOption);
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(u':');
        if (colon <= 0 || line.at(0).isSpace())
            continue; // a folded continuation, or no property
        QString head = line.left(colon);
        const auto action = actions.constFind(head.toUpper());
        if (action != actions.cend()) {
            line = alarmBlock(*action, line.mid(colon + 1), zone);
            continue;
        }
        if (head.contains(zoneParameter)) {
            head.replace(zoneParameter, QStringLiteral("TZID="));
            line = head + line.mid(colon);
        }
    }
    return lines.join(u'\n');
}

// Calendar text for libical: iCalendar as stored (a byte-order mark taken off, UTF-16
// re-encoded), vCalendar converted in memory, in UTF-8 unless it is not, then Windows-1252.
Expected<QByteArray> calendarText(const QString &path)
{
    using Result = Expected<QByteArray>;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result::failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    if (file.size() > MaxCalendarSize)
        return Result::failure(QStringLiteral("%1 is too large (%2 bytes)").arg(path).arg(file.size()));
    QByteArray bytes = file.readAll();
    const std::optional<TextEncoding::Encoding> marked = TextEncoding::encodingFromByteOrderMark(bytes);
    if (!isVCalendarPath(path) && (!marked || *marked == TextEncoding::UTF8))
        return marked ? bytes.mid(3) : bytes;
    Expected<QString> text = TextEncoding::decode(bytes, marked.value_or(TextEncoding::UTF8));
    if (!text && !marked) {
        text = TextEncoding::decode(bytes, TextEncoding::WindowsLatin1);
        if (text)
            Log::line(QStringLiteral("QVKCalendarTodoManager: %@ is not UTF-8 and is read as Windows-1252"), path);
    }
    if (!text)
        return Result::failure(QStringLiteral("%1: %2").arg(path, text.error()));
    if (!isVCalendarPath(path))
        return text.value().toUtf8();
    Log::line(QStringLiteral("*** vcs file must be converted before parsing ***"));
    return convertVCalendarText(text.value()).toUtf8();
}

// libical's line reader over text in memory: the next line, its end kept, at most size - 1 bytes.
struct LineSource
{
    const char *position;
    const char *end;
};

char *nextLine(char *buffer, size_t size, void *data)
{
    auto *source = static_cast<LineSource *>(data);
    if (source->position >= source->end || size < 2)
        return nullptr;
    const size_t available = std::min(size_t(source->end - source->position), size - 1);
    const void *newline = std::memchr(source->position, '\n', available);
    const size_t length = newline ? size_t(static_cast<const char *>(newline) - source->position) + 1 : available;
    std::memcpy(buffer, source->position, length);
    buffer[length] = '\0';
    source->position += length;
    return buffer;
}

QString errorText(icalproperty *error)
{
    return QString::fromUtf8(icalproperty_get_xlicerror(error));
}

bool breaksARule(icalproperty *error)
{
    icalparameter *type = icalproperty_get_first_parameter(error, ICAL_XLICERRORTYPE_PARAMETER);
    return type && icalparameter_get_xlicerrortype(type) == ICAL_XLICERRORTYPE_INVALIDITIP;
}

// Takes out the restriction errors libical's check put in a component and those below it, and
// answers how many there were; `first` receives the first one's text.
int takeBrokenRules(icalcomponent *component, QString &first)
{
    QList<icalproperty *> broken;
    for (icalproperty *error = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY); error;
         error = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
        if (breaksARule(error))
            broken.append(error);
    }
    if (!broken.isEmpty() && first.isEmpty())
        first = errorText(broken.first());
    for (icalproperty *error : std::as_const(broken)) {
        icalcomponent_remove_property(component, error);
        icalproperty_free(error);
    }
    int count = int(broken.size());
    for (icalcomponent *child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        count += takeBrokenRules(child, first);
    return count;
}

// The tasks of one top-level component: its VTODO children in order, or itself when it is a
// VTODO. A calendar that breaks libical's restriction tables, as those this store writes do,
// still gives its tasks; what it breaks is logged in one line, and taken out of the components
// first so that it is not reported as unreadable lines. Lines of the calendar itself that
// libical could not read are logged here, those of the tasks by the task reader. Each VTODO is
// freed once read, so that a large calendar is not held whole beside its tasks.
void takeTodos(icalcomponent *component, const QString &source, const std::function<void(icalcomponent *)> &take)
{
    if (icalcomponent_isa(component) == ICAL_VTODO_COMPONENT) {
        take(component);
        return;
    }
    QString first;
    int broken = 0;
    if (icalcomponent_isa(component) == ICAL_VCALENDAR_COMPONENT && !icalcomponent_check_restrictions(component))
        broken = takeBrokenRules(component, first);
    for (icalproperty *error = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY); error;
         error = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY))
        Log::line(QStringLiteral("QVKCalendarTodoManager: %@: a line could not be read and is left out: %@"), source,
                  errorText(error));
    while (icalcomponent *todo = icalcomponent_get_first_component(component, ICAL_VTODO_COMPONENT)) {
        take(todo);
        icalcomponent_remove_component(component, todo);
        icalcomponent_free(todo);
    }
    if (broken)
        Log::line(QStringLiteral("QVKCalendarTodoManager: %@ breaks %d of iCalendar's rules, its tasks are read all the "
                                 "same (first: %@)"),
                  source, broken, first);
}

// Parses iCalendar text one top-level component at a time, handing each VTODO to `take`. An
// error when the text holds no complete component.
Status parseTodos(const QByteArray &text, const QString &source, const std::function<void(icalcomponent *)> &take)
{
    // Malformed lines become X-LIC-ERROR properties rather than stop the program.
    icalerror_set_error_state(ICAL_PARSE_ERROR, ICAL_ERROR_NONFATAL);
    LineSource lines{text.constData(), text.constData() + text.size()};
    icalparser *parser = icalparser_new();
    icalparser_set_gen_data(parser, &lines);
    int components = 0;
    bool inside = false;
    while (char *line = icalparser_get_line(parser, nextLine)) {
        const bool blank = *line == '\0';
        // The line stays ours, whatever libical's header says: its own loop frees it too.
        icalcomponent *component = icalparser_add_line(parser, line);
        icalmemory_free_buffer(line);
        if (component) {
            ++components;
            inside = false;
            takeTodos(component, source, take);
            icalcomponent_free(component);
        } else if (!blank) {
            const icalparser_state state = icalparser_get_state(parser);
            inside = state == ICALPARSER_BEGIN_COMP || state == ICALPARSER_END_COMP || state == ICALPARSER_IN_PROGRESS;
        }
    }
    icalparser_free(parser);
    if (inside)
        Log::line(QStringLiteral("QVKCalendarTodoManager: %@ ends inside a component, which is left out"), source);
    if (!components)
        return Status::failure(inside ? QStringLiteral("%1 ends before its first component is complete").arg(source)
                                      : QStringLiteral("%1 holds no iCalendar component").arg(source));
    return Status::success();
}

// The complete tasks of a calendar whose structure may be damaged (a download cut short, END or
// BEGIN lines lost or garbled, a stretch of junk), as a calendar libical reads whole, and how
// many tasks were left out. A task is complete from its BEGIN:VTODO to its END:VTODO with only
// content lines between, its own components closed. Left out and counted: a task another
// BEGIN:VTODO or the end of the text cuts short, one holding junk, one whose BEGIN line is
// garbled, a task ended early by a stray END:VTODO (its rest follows it), an unreadable stretch
// between tasks. The calendar's own lines and other components are kept.
struct SalvagedCalendar
{
    QByteArray text;
    int leftOut = 0;
    bool cutShort = false; // the text ends inside a task
};

// A name (printable, without spaces: writers put underscores and the like in theirs), then its
// parameters or its value.
bool isContentLine(QByteArrayView line)
{
    qsizetype i = 0;
    while (i < line.size() && line[i] > ' ' && line[i] < 0x7f && line[i] != ':' && line[i] != ';' && line[i] != '"')
        ++i;
    return i > 0 && i < line.size() && (line[i] == ':' || line[i] == ';');
}

SalvagedCalendar salvageTodos(const QByteArray &text)
{
    static const QList<QByteArray> Components{"VCALENDAR", "VTODO",    "VEVENT",   "VJOURNAL", "VFREEBUSY",
                                              "VTIMEZONE", "STANDARD", "DAYLIGHT", "VALARM",   "VAVAILABILITY",
                                              "AVAILABLE"};
    SalvagedCalendar salvaged;
    QList<QByteArray> open; // the components begun and not ended, outermost first
    QByteArray task;        // the lines of the task under way
    qsizetype taskDepth = -1; // its place in `open`; -1: none
    bool taskDamaged = false;
    bool taskHasContent = false;
    qsizetype lastTaskAt = -1; // where the last task kept begins in the text, while nothing follows it
    bool strayLines = false;   // lines between tasks that belong to none
    bool strayJunk = false;
    bool afterTask = false;

    const auto dropTask = [&] {
        ++salvaged.leftOut;
        task.clear();
        open.resize(taskDepth);
        taskDepth = -1;
    };
    const auto settleStray = [&](bool countJunk) {
        if (strayJunk && countJunk)
            ++salvaged.leftOut;
        strayLines = strayJunk = false;
    };
    const auto startTask = [&](const QByteArray &line, bool damaged) {
        settleStray(true);
        taskDepth = open.size();
        open.append("VTODO");
        task = line;
        taskDamaged = damaged;
        taskHasContent = false;
    };

    qsizetype position = 0;
    while (position < text.size()) {
        // One content line with its folded continuations, and the soft line breaks of a
        // quoted-printable value (vCalendar 1.0).
        qsizetype end = position;
        const auto softBreak = [&] {
            const QByteArrayView sofar = QByteArrayView(text).sliced(position, end - position).trimmed();
            return sofar.endsWith('=') && QByteArray(sofar.data(), sofar.size()).toUpper().contains("QUOTED-PRINTABLE");
        };
        do {
            const qsizetype newline = text.indexOf('\n', end);
            end = newline < 0 ? text.size() : newline + 1;
        } while (end < text.size() && (text[end] == ' ' || text[end] == '\t' || softBreak()));
        const QByteArray line = text.mid(position, end - position);
        position = end;
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QByteArray upper = trimmed.toUpper();
        const bool begins = upper.startsWith("BEGIN:");
        const bool ends = upper.startsWith("END:");
        const QByteArray name = begins ? upper.mid(6).trimmed() : ends ? upper.mid(4).trimmed() : QByteArray();
        const bool known = Components.contains(name) || name.startsWith("X-");

        if (taskDepth >= 0) {
            if (begins && name == "VTODO") {
                dropTask(); // its END is lost
                startTask(line, false);
            } else if (ends && name == "VTODO") {
                taskDamaged = taskDamaged || open.size() != taskDepth + 1; // a component of its own left open
                const bool kept = taskHasContent && !taskDamaged;
                open.resize(taskDepth);
                taskDepth = -1;
                if (kept) {
                    lastTaskAt = salvaged.text.size();
                    salvaged.text += task + line;
                } else {
                    ++salvaged.leftOut;
                    lastTaskAt = -1;
                }
                task.clear();
                afterTask = true;
            } else if (ends && open.lastIndexOf(name) >= 0 && open.lastIndexOf(name) < taskDepth) {
                dropTask(); // the calendar ends inside it
                open.resize(open.lastIndexOf(name));
                salvaged.text += line;
            } else if (begins && known) {
                open.append(name);
                task += line;
            } else if (ends && open.lastIndexOf(name) > taskDepth) {
                taskDamaged = taskDamaged || open.last() != name;
                open.resize(open.lastIndexOf(name));
                task += line;
            } else {
                taskDamaged = taskDamaged || !isContentLine(trimmed) || begins || ends;
                taskHasContent = true;
                task += line;
            }
            continue;
        }

        if (begins && name == "VTODO") {
            startTask(line, false);
        } else if (ends && name == "VTODO") {
            if (strayLines && lastTaskAt >= 0) {
                // The task before ended early: these lines were its rest.
                salvaged.text.truncate(lastTaskAt);
                ++salvaged.leftOut;
                strayJunk = false;
            }
            settleStray(true);
            lastTaskAt = -1;
        } else if ((begins && !known) || (!ends && upper.endsWith(":VTODO"))) {
            startTask(line, true); // a task's garbled BEGIN line
            taskHasContent = true;
        } else if (begins) {
            settleStray(true);
            open.append(name);
            salvaged.text += line;
            lastTaskAt = -1;
        } else if (ends && open.contains(name)) {
            settleStray(true);
            open.resize(open.lastIndexOf(name));
            salvaged.text += line;
            lastTaskAt = -1;
        } else if (open.isEmpty() || ends) {
            continue; // outside every component, or a stray END: nothing to read
        } else if (afterTask && open.size() == 1) {
            strayLines = true; // between tasks, belonging to none
            strayJunk = strayJunk || !isContentLine(trimmed);
        } else if (isContentLine(trimmed)) {
            salvaged.text += line;
        }
    }
    if (taskDepth >= 0) {
        dropTask();
        salvaged.cutShort = true;
    }
    settleStray(true);
    // What the text leaves open is closed, so that what it holds is read.
    for (qsizetype i = open.size() - 1; i >= 0; --i)
        salvaged.text += "END:" + open.at(i) + "\r\n";
    return salvaged;
}

// A task read from a file: one without UID (or with an empty one) gets a fresh one, and its
// reminders refer to it.
QVKCalendarTodoPtr readTodo(icalcomponent *vtodo, const QDateTime &dtstamp, const QTimeZone &zone, bool freshUID)
{
    const QVKCalendarTodoPtr todo = QVKCalendarTodo::initWithVCalObject(vtodo, dtstamp, zone);
    if (!freshUID && !todo->uid().isEmpty())
        return todo;
    const QString uid = QFK::uniqueString();
    todo->setObjectForKey(uid, kQVKUIDProperty);
    for (const QVKCalendarReminderPtr &reminder : todo->reminders())
        reminder->setReferenceUID(uid);
    return todo;
}

// ---- Writing calendar text ----------------------------------------------------------------

icalproperty *textProperty(const char *form, const QString &value)
{
    icalproperty *property = icalproperty_new_from_string(form);
    icalproperty_set_value(property, icalvalue_new_text(value.toUtf8().constData()));
    return property;
}

icalcomponent *newCalendar()
{
    icalcomponent *calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(calendar, icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar, icalproperty_new_prodid("-//QuillTech //QuillVCalKit 2.0//EN"));
    icalcomponent_add_property(calendar, icalproperty_new_calscale("GREGORIAN"));
    icalcomponent_add_property(calendar, icalproperty_new_from_string("X-WR-CALNAME;VALUE=TEXT:Cardwell"));
    icalcomponent_add_property(
        calendar, textProperty("X-WR-CALDESC;VALUE=TEXT:-",
                               Strings::localized("QVKStrings", QStringLiteral("Cardwell Tasks synchronization with iCal."))));
    icalcomponent_add_property(calendar, icalproperty_new_method(ICAL_METHOD_PUBLISH));
    // Today at midnight, floating: libical prints a DATE here as zeros, or with a VALUE=DATE it
    // then refuses to read back.
    const QDateTime today(Clock::now().toLocalTime().date(), QTime(0, 0), Qt::LocalTime);
    icalcomponent_add_property(calendar, icalproperty_new_lastmodified(QVK::convertToIcaltime(today)));
    return calendar;
}

// ---- The archive --------------------------------------------------------------------------

void encodeList(QFKArchiver &coder, const TodoList &todos)
{
    coder.stream() << quint32(todos.size());
    for (const QVKCalendarTodoPtr &todo : todos)
        coder.encodeNode(todo.get());
}

// Keys in order, so that the same store always gives the same archive.
void encodeIndex(QFKArchiver &coder, const Index &index)
{
    QStringList keys = index.keys();
    keys.sort();
    coder.stream() << quint32(keys.size());
    for (const QString &key : std::as_const(keys)) {
        coder.stream() << key;
        encodeList(coder, index.value(key));
    }
}

// Named entries; each task is written once and referenced from the indexes.
Status writeArchiveFile(const QString &path, const TodoList &todos, const QHash<QString, QVKCalendarTodoPtr> &uidIndex,
                        const Index &startIndex, const Index &dueIndex, const Index &contactIndex)
{
    const Status allowed = refuseUnread(path);
    if (!allowed)
        return allowed;
    const Status written = Archive::write(path, ArchiveKind, ArchiveVersion, [&](QDataStream &out) {
        QFKArchiver coder(out);
        coder.setLocalZone(QVK::localZone());
        out << quint32(5) << TodoArrayKey;
        encodeList(coder, todos);
        out << UIDIndexKey;
        QStringList uids = uidIndex.keys();
        uids.sort();
        out << quint32(uids.size());
        for (const QString &uid : std::as_const(uids)) {
            out << uid;
            coder.encodeNode(uidIndex.value(uid).get());
        }
        out << StartIndexKey;
        encodeIndex(coder, startIndex);
        out << DueIndexKey;
        encodeIndex(coder, dueIndex);
        out << ContactIndexKey;
        encodeIndex(coder, contactIndex);
    });
    if (!written)
        Log::line(QStringLiteral("QVKCalendarTodoManager: the tasks archive cannot be written: %@"), written.error());
    return written;
}

// The copy of a task for an archive written elsewhere, with the copies of its children; a task
// met twice (in the list and under its parent) is copied once.
QVKCalendarTodoPtr copyForArchive(const QVKCalendarTodoPtr &todo, QHash<const QVKCalendarTodo *, QVKCalendarTodoPtr> &copies)
{
    if (!todo)
        return nullptr;
    const auto found = copies.constFind(todo.get());
    if (found != copies.cend())
        return *found;
    const QVKCalendarTodoPtr copy = todo->snapshot();
    copies.insert(todo.get(), copy);
    for (int i = 0; i < todo->numberOfChildren(); ++i) {
        const auto child = std::dynamic_pointer_cast<QVKCalendarTodo>(todo->childAtIndex(i));
        if (child)
            copy->appendChild(copyForArchive(child, copies));
    }
    return copy;
}

QVKCalendarTodoPtr decodeTodo(QFKUnarchiver &coder)
{
    std::shared_ptr<QFKNode> node = coder.decodeNode();
    if (!dynamic_cast<QVKCalendarTodo *>(node.get())) {
        coder.stream().setStatus(QDataStream::ReadCorruptData); // nil, or a node of another class
        return nullptr;
    }
    return std::static_pointer_cast<QVKCalendarTodo>(std::move(node));
}

// Room for `count` entries of at least `entrySize` bytes each, as far as the archive can hold
// them (a damaged count must not reserve gigabytes).
qsizetype roomFor(QFKUnarchiver &coder, quint32 count, qint64 entrySize)
{
    return qsizetype(qMin<qint64>(count, coder.bytesLeft() / entrySize));
}

bool decodeList(QFKUnarchiver &coder, TodoList &todos)
{
    quint32 count = 0;
    if (!coder.decodeStreamUInt32(count))
        return false;
    todos.reserve(todos.size() + roomFor(coder, count, 1));
    for (quint32 i = 0; i < count && coder.status() == QDataStream::Ok; ++i)
        todos.append(decodeTodo(coder));
    return coder.status() == QDataStream::Ok;
}

// The tasks of the UID index are taken in the order they were read, not in the order of their
// UIDs: with many tasks, reaching each in memory order is much the cheaper. A UID given twice
// is damage, as a date or contact given twice is in the other indexes.
bool decodeUIDIndex(QFKUnarchiver &coder, QHash<QString, QVKCalendarTodoPtr> &index)
{
    QDataStream &in = coder.stream();
    quint32 count = 0;
    in >> count;
    std::vector<std::pair<qsizetype, QString>> entries;
    entries.reserve(size_t(roomFor(coder, count, 5)));
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString uid;
        if (!coder.decodeStreamString(uid))
            break;
        const qsizetype number = coder.decodeNodeNumber();
        if (number < 0)
            break;
        entries.emplace_back(number, std::move(uid));
    }
    if (in.status() != QDataStream::Ok || entries.size() != count) {
        in.setStatus(QDataStream::ReadCorruptData); // damaged, or a nil task
        return false;
    }
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    index.reserve(qsizetype(entries.size()));
    for (auto &[number, uid] : entries) {
        const std::shared_ptr<QFKNode> &node = coder.nodeNumbered(number);
        const qsizetype before = index.size();
        if (!dynamic_cast<QVKCalendarTodo *>(node.get()))
            break;
        index.insert(std::move(uid), std::static_pointer_cast<QVKCalendarTodo>(node));
        if (index.size() == before)
            break;
    }
    if (index.size() != qsizetype(entries.size())) {
        in.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    return true;
}

bool decodeIndex(QFKUnarchiver &coder, Index &index)
{
    quint32 count = 0;
    if (!coder.decodeStreamUInt32(count))
        return false;
    index.reserve(roomFor(coder, count, 8)); // a key and a count at least
    for (quint32 i = 0; i < count && coder.status() == QDataStream::Ok; ++i) {
        QString key;
        TodoList todos;
        if (!coder.decodeStreamString(key) || !decodeList(coder, todos))
            return false;
        const qsizetype before = index.size();
        index.insert(std::move(key), std::move(todos));
        if (index.size() == before)
            return false; // a key given twice
    }
    return coder.status() == QDataStream::Ok;
}

} // namespace

Expected<QVKCalendarTodoManager::Ptr> QVKCalendarTodoManager::readCalendar(const QByteArray &text,
                                                                           const QString &source,
                                                                           const QString &icsPath)
{
    Ptr store = std::make_unique<QVKCalendarTodoManager>();
    store->m_icsPath = icsPath;
    QVKCalendarTodoManager *target = store.get();
    const QDateTime now = Clock::now(); // the DTSTAMP of every task read
    const QTimeZone zone = QVK::localZone();
    const Status parsed = parseTodos(text, source, [target, &now, &zone](icalcomponent *vtodo) {
        target->appendTodo(readTodo(vtodo, now, zone, false));
    });
    if (!parsed)
        return Expected<Ptr>::failure(parsed.error());
    return store;
}

Expected<QVKCalendarTodoManager::Ptr> QVKCalendarTodoManager::initWithContentsOfFile(const QString &path)
{
    Expected<QByteArray> text = calendarText(path);
    Expected<Ptr> store =
        text ? readCalendar(text.value(), path, path) : Expected<Ptr>::failure(text.error());
    noteRead(path, store.ok());
    if (!store)
        Log::line(QStringLiteral("QVKCalendarTodoManager: tasks cannot be read: %@"), store.error());
    return store;
}

Expected<QString> QVKCalendarTodoManager::setUnreadFileAside(const QString &path)
{
    const Expected<QString> moved = DamagedFile::moveAside(path);
    const QMutexLocker lock(&unreadFilesMutex());
    if (moved)
        unreadFiles().remove(absolute(path));
    return moved;
}

Expected<QVKCalendarTodoManager::Ptr> QVKCalendarTodoManager::initWithVCalStringRepresentation(const QString &text)
{
    return readCalendar(text.toUtf8(), QStringLiteral("calendar text"), QString());
}

Expected<QList<QVKCalendarTodoPtr>> QVKCalendarTodoManager::todoFromICalFile(const QString &path)
{
    return todoFromICalFile(path, nullptr);
}

Expected<QList<QVKCalendarTodoPtr>> QVKCalendarTodoManager::todoFromICalFile(const QString &path, int *unreadTodos)
{
    using Result = Expected<QList<QVKCalendarTodoPtr>>;
    const Expected<QByteArray> text = calendarText(path);
    QList<QVKCalendarTodoPtr> todos;
    const QDateTime now = Clock::now();
    const QTimeZone zone = QVK::localZone();
    const SalvagedCalendar salvaged = text ? salvageTodos(text.value()) : SalvagedCalendar();
    if (salvaged.cutShort)
        Log::line(QStringLiteral("QVKCalendarTodoManager: %@ ends inside a task, which is left out"), path);
    Status parsed =
        text ? parseTodos(salvaged.text, path,
                          [&todos, &now, &zone](icalcomponent *vtodo) { todos.append(readTodo(vtodo, now, zone, true)); })
             : Status::failure(text.error());
    // Nothing whole left to import: the file cannot be read, rather than read in part.
    if (parsed && todos.isEmpty() && salvaged.leftOut > 0)
        parsed = Status::failure(salvaged.cutShort ? QStringLiteral("%1 ends before its first task is complete").arg(path)
                                                   : QStringLiteral("%1 holds no task that can be read").arg(path));
    if (!parsed) {
        Log::line(QStringLiteral("QVKCalendarTodoManager: tasks cannot be read: %@"), parsed.error());
        return Result::failure(parsed.error());
    }
    const int unread = salvaged.leftOut;
    if (unread)
        Log::line(QStringLiteral("QVKCalendarTodoManager: %@: %d of its tasks could not be read, the %d others are kept"),
                  path, unread, int(todos.size()));
    if (unreadTodos)
        *unreadTodos = unread;
    return todos;
}

namespace {

// The calendar's text is its own lines, then each task's, then its end, as libical writes a
// calendar holding the tasks. Tasks write their own text, so that a large store is never built
// a second time as components.
QByteArray calendarTextOf(const QList<QVKCalendarTodoPtr> &tasks)
{
    icalcomponent *calendar = newCalendar();
    char *head = icalcomponent_as_ical_string_r(calendar);
    icalcomponent_free(calendar);
    static const QByteArray End = QByteArrayLiteral("END:VCALENDAR\r\n");
    QByteArray text(head, qsizetype(std::strlen(head)) - End.size());
    icalmemory_free_buffer(head);
    for (const QVKCalendarTodoPtr &task : tasks) {
        if (task)
            task->appendVTodoText(text);
    }
    text.append(End);
    return text;
}

} // namespace

Status QVKCalendarTodoManager::saveToIcsFile(const QString &path, const QList<QVKCalendarTodoPtr> &tasks)
{
    const Status written = AtomicFile::write(path, calendarTextOf(tasks));
    if (!written)
        Log::line(QStringLiteral("QVKCalendarTodoManager: %@"), written.error());
    return written;
}

Status QVKCalendarTodoManager::save() const
{
    if (m_icsPath.isEmpty())
        return Status::failure(QStringLiteral("the task store has no calendar file"));
    const Status allowed = refuseUnread(m_icsPath);
    if (!allowed)
        return allowed;
    const Status written = saveToIcsFile(m_icsPath);
    if (written)
        notifySaved();
    return written;
}

void QVKCalendarTodoManager::threadedSave()
{
    Log::line(QStringLiteral("threadedSave deprecated..."));
}

struct QVKArchiveSave::Content
{
    const QVKCalendarTodoManager *store = nullptr;
    QString path;
    QString icsPath;
    TodoList todos;
    QHash<QString, QVKCalendarTodoPtr> uidIndex;
    Index startIndex;
    Index dueIndex;
    Index contactIndex;
    QList<QVKTaskMetadataFiles::Taken> metadata; // the files that wait for this archive
};

QVKArchiveSave::QVKArchiveSave() : m_content(std::make_unique<Content>())
{
}

QVKArchiveSave::~QVKArchiveSave() = default;

QString QVKArchiveSave::path() const
{
    return m_content->path;
}

Status QVKArchiveSave::write() const
{
    const Content &content = *m_content;
    return writeArchiveFile(content.path, content.todos, content.uidIndex, content.startIndex, content.dueIndex,
                            content.contactIndex);
}

Status QVKArchiveSave::writeWithCalendar(Status &calendarWritten) const
{
    const Content &content = *m_content;
    if (content.icsPath.isEmpty()) {
        calendarWritten = Status::failure(QStringLiteral("the task store has no calendar file"));
        return write();
    }
    // The copy is only read from here on: its calendar text is made meanwhile on another thread.
    QFuture<QByteArray> text =
        QtConcurrent::run(Threads::longJobs(), [&content] { return calendarTextOf(content.todos); });
    const Status archived = write();
    text.waitForFinished();
    if (!archived) {
        calendarWritten = Status::failure(QStringLiteral("the archive was not written"));
        return archived;
    }
    calendarWritten = refuseUnread(content.icsPath);
    if (calendarWritten)
        calendarWritten = AtomicFile::write(content.icsPath, text.result());
    if (!calendarWritten)
        Log::line(QStringLiteral("QVKCalendarTodoManager: %@"), calendarWritten.error());
    return archived;
}

Expected<std::shared_ptr<QVKArchiveSave>> QVKCalendarTodoManager::beginArchiveSave()
{
    using Result = Expected<std::shared_ptr<QVKArchiveSave>>;
    if (m_archivePath.isEmpty())
        return Result::failure(QStringLiteral("the task store has no archive file"));
    if (const Status allowed = refuseUnread(m_archivePath); !allowed)
        return Result::failure(allowed.error());
    std::shared_ptr<QVKArchiveSave> save(new QVKArchiveSave);
    QVKArchiveSave::Content &content = *save->m_content;
    content.store = this;
    content.path = m_archivePath;
    content.icsPath = m_icsPath;
    QHash<const QVKCalendarTodo *, QVKCalendarTodoPtr> copies;
    copies.reserve(m_todoArray.size());
    const auto copyOf = [&copies](const QVKCalendarTodoPtr &todo) { return copyForArchive(todo, copies); };
    const auto copyIndex = [&copyOf](const Index &index) {
        Index copy;
        copy.reserve(index.size());
        for (auto it = index.cbegin(); it != index.cend(); ++it) {
            TodoList &list = copy[it.key()];
            list.reserve(it->size());
            for (const QVKCalendarTodoPtr &todo : *it)
                list.append(copyOf(todo));
        }
        return copy;
    };
    content.todos.reserve(m_todoArray.size());
    for (const QVKCalendarTodoPtr &todo : std::as_const(m_todoArray))
        content.todos.append(copyOf(todo));
    content.uidIndex.reserve(m_todoUIDDictionary.size());
    for (auto it = m_todoUIDDictionary.cbegin(); it != m_todoUIDDictionary.cend(); ++it)
        content.uidIndex.insert(it.key(), copyOf(*it));
    content.startIndex = copyIndex(m_todoStartDateDictionary);
    content.dueIndex = copyIndex(m_todoDueDateDictionary);
    content.contactIndex = copyIndex(m_todoContactDictionary);
    if (m_metadataFiles)
        content.metadata = m_metadataFiles->takeWaiting(*this, copyOf);
    return save;
}

void QVKCalendarTodoManager::endArchiveSave(const QVKArchiveSave &save, const Status &written)
{
    const QVKArchiveSave::Content &content = *save.m_content;
    if (content.store != this)
        return;
    if (m_metadataFiles)
        written ? m_metadataFiles->saved(content.metadata) : m_metadataFiles->notSaved(content.metadata);
    if (written)
        notifySaved();
}

Status QVKCalendarTodoManager::saveToArchive()
{
    if (m_archivePath.isEmpty())
        return Status::failure(QStringLiteral("the task store has no archive file"));
    const QList<QVKTaskMetadataFiles::Taken> metadata =
        m_metadataFiles ? m_metadataFiles->takeWaiting(*this, [](const QVKCalendarTodoPtr &todo) { return todo; })
                        : QList<QVKTaskMetadataFiles::Taken>();
    const Status written = writeArchiveFile(m_archivePath, m_todoArray, m_todoUIDDictionary, m_todoStartDateDictionary,
                                            m_todoDueDateDictionary, m_todoContactDictionary);
    if (m_metadataFiles)
        written ? m_metadataFiles->saved(metadata) : m_metadataFiles->notSaved(metadata);
    if (written)
        notifySaved();
    return written;
}

Expected<QVKCalendarTodoManager::Ptr> QVKCalendarTodoManager::initWithArchiveFile(const QString &path)
{
    Ptr store = std::make_unique<QVKCalendarTodoManager>();
    store->m_archivePath = path;
    if (!QFileInfo::exists(path)) {
        noteRead(path, true);
        return store;
    }
    QVKCalendarTodoManager *target = store.get();
    const Status read = Archive::read(path, ArchiveKind, ArchiveVersion, [target](QDataStream &in, quint32) {
        QFKUnarchiver coder(in);
        coder.setLocalZone(QVK::localZone()); // once per read: no look at the zone file per date
        quint32 entries = 0;
        coder.stream() >> entries;
        QSet<QString> seen;
        for (quint32 i = 0; i < entries && in.status() == QDataStream::Ok; ++i) {
            QString key;
            coder.stream() >> key;
            if (seen.contains(key))
                return false;
            seen.insert(key);
            bool decoded = false;
            if (key == TodoArrayKey) {
                decoded = decodeList(coder, target->m_todoArray);
            } else if (key == UIDIndexKey) {
                decoded = decodeUIDIndex(coder, target->m_todoUIDDictionary);
            } else if (key == StartIndexKey) {
                decoded = decodeIndex(coder, target->m_todoStartDateDictionary);
            } else if (key == DueIndexKey) {
                decoded = decodeIndex(coder, target->m_todoDueDateDictionary);
            } else if (key == ContactIndexKey) {
                decoded = decodeIndex(coder, target->m_todoContactDictionary);
            }
            if (!decoded)
                return false; // damaged, or an entry this version does not know
        }
        // A task is held once in the list.
        target->m_members.reserve(target->m_todoArray.size());
        for (const QVKCalendarTodoPtr &todo : std::as_const(target->m_todoArray)) {
            if (target->m_members.contains(todo.get()))
                return false;
            target->m_members.insert(todo.get());
        }
        return in.status() == QDataStream::Ok;
    });
    noteRead(path, read.ok());
    if (!read) {
        Log::line(QStringLiteral("QVKCalendarTodoManager: the tasks archive is left as it is: %@"), read.error());
        return Expected<Ptr>::failure(read.error());
    }
    return store;
}

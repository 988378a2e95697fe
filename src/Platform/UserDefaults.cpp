/*
 * Stores the program's settings as a property list and answers typed lookups from memory. The
 * application's own domain is loaded on first use into m_domain, and objectForKey() falls back to
 * the registered defaults for keys it lacks. A change marks the map dirty and queues one
 * synchronize() on the object's thread, which writes the map or, with nothing to write, picks up a
 * file changed from outside. One mutex guards the maps and flags, and loadIfNeeded(), reload() and
 * damagedFileOutOfTheWay() expect the caller to hold it. Other domains are read from and written
 * to their files directly.
 */
#include "Platform/UserDefaults.h"

#include "Platform/AtomicFile.h"
#include "Platform/DamagedFile.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

// The one domain kept in memory; the methods that take a domain name compare with it to choose
// between the map and a file.
const QString UserDefaults::ApplicationDomain = QStringLiteral("com.cobaltwren.Cardwell");

namespace {

QString domainFile(const QString &domain)
{
    return Paths::preferencesFile(domain);
}

// A Bool counts as a number, so a stored true reads as 1 through integerValue() and doubleValue().
bool isNumber(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The leading number of a text: blanks, an optional sign, then digits (and, for reals, a
// fraction and an exponent); what follows is ignored, as with "12abc" → 12.
QString leadingNumber(const QString &text, bool real)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    auto digits = [&] {
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            ++i;
    };
    digits();
    if (real && i < text.size() && text[i] == u'.') {
        ++i;
        digits();
    }
    if (real && i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        // The mark is kept only if digits follow: "12e5x" gives "12e5", while "12e" and "12e+" go
        // back to the mark and give "12".
        const qsizetype mark = i++;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        const qsizetype expStart = i;
        digits();
        if (i == expStart)
            i = mark;
    }
    return text.mid(start, i - start);
}

// What tells one state of the domain file from another: a digest of its content, null when
// there is no file. A rewrite within the file system's clock tick keeps the modification time,
// and a replacement may even reuse the inode and the size.
QByteArray contentStamp(const QByteArray &content)
{
    // Empty content has a digest too, so a null stamp stands for a missing file and nothing else.
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256);
}

// The domain file read once, so that its stamp and its values come from the same content.
struct DomainFile
{
    QByteArray stamp;
    Expected<QVariantMap> values = QVariantMap();
};

DomainFile readDomainFile(const QString &path)
{
    QFile file(path);
    // Leaves the stamp null and the values an empty map: a missing file is no error.
    if (!file.exists())
        return {};
    // The stamp of empty content is not null, so reload() treats this as a file with an error and
    // not as a missing one.
    if (!file.open(QIODevice::ReadOnly))
        return {contentStamp({}), Expected<QVariantMap>::failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()))};
    // One byte more than allowed is enough to tell that a file is too large without reading all of
    // it.
    const QByteArray content = file.read(PropertyList::DefaultMaxSize + 1);
    DomainFile domain{contentStamp(content)};
    if (content.size() > PropertyList::DefaultMaxSize) {
        domain.values = Expected<QVariantMap>::failure(QStringLiteral("%1 is too large").arg(path));
        return domain;
    }
    const Expected<QVariant> value = PropertyList::fromData(content);
    if (!value)
        domain.values = Expected<QVariantMap>::failure(QStringLiteral("%1: %2").arg(path, value.error()));
    else if (value.value().metaType().id() != QMetaType::QVariantMap)
        domain.values = Expected<QVariantMap>::failure(
            QStringLiteral("%1 holds %2 where a dictionary was expected").arg(path, PropertyList::typeName(value.value())));
    else
        domain.values = value.value().toMap();
    return domain;
}

} // namespace

UserDefaults::UserDefaults() = default;

UserDefaults *UserDefaults::standardUserDefaults()
{
    // Runs once, on the first call. An application object that exists by then gives the defaults
    // its thread, so that queued saves run in its event loop, and a last save when it quits.
    static UserDefaults *defaults = [] {
        auto *d = new UserDefaults; // never destroyed while running
        if (QCoreApplication *app = QCoreApplication::instance()) {
            d->moveToThread(app->thread());
            QObject::connect(app, &QCoreApplication::aboutToQuit, d, [d] { d->synchronize(); });
        }
        return d;
    }();
    return defaults;
}

// Reals are cut towards zero by the cast, where QVariant's toLongLong() would round: 2.9 gives 2.
// Text uses its leading integer, so "12abc" gives 12; text without digits or beyond the range of
// qint64 gives 0, as does a value of another type.
qint64 UserDefaults::integerValue(const QVariant &value)
{
    if (isNumber(value))
        return value.metaType().id() == QMetaType::Double ? qint64(value.toDouble()) : value.toLongLong();
    if (value.metaType().id() == QMetaType::QString) {
        bool ok = false;
        const qint64 n = leadingNumber(value.toString(), false).toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

// Text may have a fraction and an exponent: "1.5e2 mm" gives 150. Text that does not start with a
// number, and other types, give 0.
double UserDefaults::doubleValue(const QVariant &value)
{
    if (isNumber(value))
        return value.toDouble();
    if (value.metaType().id() == QMetaType::QString) {
        bool ok = false;
        const double d = leadingNumber(value.toString(), true).toDouble(&ok);
        return ok ? d : 0.0;
    }
    return 0.0;
}

bool UserDefaults::boolValue(const QVariant &value)
{
    // Compared as a real, so that 0.5 is true and not cut to 0 first.
    if (isNumber(value))
        return value.toDouble() != 0.0;
    if (value.metaType().id() != QMetaType::QString)
        return false;
    // "YES", "true", "y" and any number other than zero count as true.
    const QString text = value.toString();
    // Skips blanks, one sign and leading zeros, then lets the next character decide: "007" comes
    // to 7 and is true, "000" runs out and is false, "no" stops at n and is false.
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    while (i < text.size() && text[i] == u'0')
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text[i];
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

void UserDefaults::loadIfNeeded() const
{
    if (!m_loaded)
        reload();
}

void UserDefaults::reload() const
{
    const QString path = domainFile(ApplicationDomain);
    const DomainFile file = readDomainFile(path);
    // Unchanged content keeps the map without replacing it. m_loaded is tested as well because
    // m_fileStamp starts out null, which is also the stamp of a missing file.
    if (m_loaded && file.stamp == m_fileStamp)
        return;
    m_loaded = true;
    m_fileStamp = file.stamp;
    // The file is gone or was never there, so the values held from it go too.
    if (file.stamp.isNull()) {
        m_domain.clear();
        return;
    }
    const Expected<QVariantMap> &read = file.values;
    if (read) {
        m_domain = read.value();
        return;
    }
    // Keep the unreadable file for the user: our next save must not destroy it.
    const Expected<QString> aside = DamagedFile::moveAside(path);
    // Remembered for synchronize(), which must not write while the damaged file is still there.
    m_damagedInPlace = !aside;
    if (aside)
        Log::line(QStringLiteral("UserDefaults: %1; moved aside to %2").arg(read.error(), aside.value()));
    else
        Log::line(QStringLiteral("UserDefaults: %1; %2, so it is not written over").arg(read.error(), aside.error()));
    m_domain.clear();
    // Null matches a missing file, so after a successful move the next reload() finds nothing new.
    // If the file stayed in place, its stamp differs and the next reload() tries again.
    m_fileStamp = QByteArray();
}

// False while a damaged domain file is still in place and cannot be moved aside now.
bool UserDefaults::damagedFileOutOfTheWay() const
{
    if (!m_damagedInPlace)
        return true;
    const QString path = domainFile(ApplicationDomain);
    // The file may have been removed or mended since; it is moved only if it is still there and
    // still unreadable.
    if (QFileInfo::exists(path) && !PropertyList::readDictionary(path)) {
        const Expected<QString> aside = DamagedFile::moveAside(path);
        if (!aside) {
            Log::line(QStringLiteral("UserDefaults: not saved: %1").arg(aside.error()));
            return false;
        }
        Log::line(QStringLiteral("UserDefaults: moved the unreadable %1 aside to %2").arg(path, aside.value()));
    }
    m_damagedInPlace = false;
    return true;
}

QVariant UserDefaults::objectForKey(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    loadIfNeeded();
    // A lookup by iterator tells a missing key from a stored value, so a stored 0 or empty text
    // hides the registered default.
    const auto it = m_domain.constFind(key);
    if (it != m_domain.cend())
        return *it;
    return m_registered.value(key);
}

QString UserDefaults::stringForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    // Numbers are returned as text, but a Bool is left out and gives an empty string, like the
    // other types.
    if (v.metaType().id() == QMetaType::QString || (isNumber(v) && v.metaType().id() != QMetaType::Bool))
        return v.toString();
    return {};
}

qint64 UserDefaults::integerForKey(const QString &key) const
{
    return integerValue(objectForKey(key));
}

double UserDefaults::doubleForKey(const QString &key) const
{
    return doubleValue(objectForKey(key));
}

bool UserDefaults::boolForKey(const QString &key) const
{
    return boolValue(objectForKey(key));
}

QVariantList UserDefaults::arrayForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    return v.metaType().id() == QMetaType::QVariantList ? v.toList() : QVariantList();
}

QStringList UserDefaults::stringArrayForKey(const QString &key) const
{
    QStringList out;
    for (const QVariant &item : arrayForKey(key)) {
        // One item that is not a string makes the whole answer empty; no partial list is returned.
        if (item.metaType().id() != QMetaType::QString)
            return {};
        out.append(item.toString());
    }
    return out;
}

QVariantMap UserDefaults::dictionaryForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    return v.metaType().id() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

QByteArray UserDefaults::dataForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    return v.metaType().id() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

QDateTime UserDefaults::dateForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    return v.metaType().id() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
}

void UserDefaults::setObjectForKey(const QVariant &value, const QString &key)
{
    // An invalid value means removal, after which the registered default shows through again.
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    // Done before the lock is taken. A value a property list cannot hold is logged, and the
    // earlier value of the key stays.
    const Expected<QVariant> stored = PropertyList::normalized(value);
    if (!stored) {
        Log::line(QStringLiteral("UserDefaults: value for key %1 not stored: %2").arg(key, stored.error()));
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        loadIfNeeded();
        m_domain.insert(key, stored.value());
        m_dirty = true;
    }
    // scheduleSave() takes the mutex itself, so the block above has to release it first.
    scheduleSave();
}

void UserDefaults::removeObjectForKey(const QString &key)
{
    {
        QMutexLocker lock(&m_mutex);
        loadIfNeeded();
        // A key that was not stored changes nothing, so no save is queued.
        if (!m_domain.remove(key))
            return;
        m_dirty = true;
    }
    scheduleSave();
}

// Adds to what was registered before, a later value replacing an earlier one for the same key.
// These values stay out of m_domain and do not mark it dirty, so registering them writes nothing.
void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    const QVariant stored = PropertyList::normalized(defaults).valueOr(defaults);
    QMutexLocker lock(&m_mutex);
    const QVariantMap map = stored.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVariantMap UserDefaults::registeredDefaults() const
{
    QMutexLocker lock(&m_mutex);
    return m_registered;
}

// Changes reach the disk on the next turn of the main event loop, whichever thread made them.
void UserDefaults::scheduleSave()
{
    {
        QMutexLocker lock(&m_mutex);
        // Changes made while a save is waiting share it: ten values set in one turn of the event
        // loop lead to one write.
        if (m_saveScheduled)
            return;
        m_saveScheduled = true;
    }
    QMetaObject::invokeMethod(this, [this] { synchronize(); }, Qt::QueuedConnection);
}

bool UserDefaults::synchronize()
{
    QMutexLocker lock(&m_mutex);
    // Cleared before the work, so that a change made after this call queues a save of its own even
    // if this one fails.
    m_saveScheduled = false;
    // With nothing of ours to write, the file is compared with the last known stamp and read again
    // if its content differs.
    if (!m_dirty) {
        reload();
        return true;
    }
    const QString path = domainFile(ApplicationDomain);
    if (!damagedFileOutOfTheWay())
        return false;
    const Expected<QByteArray> content = PropertyList::toData(m_domain);
    const Status written = content ? AtomicFile::write(path, content.value())
                                   : Status::failure(QStringLiteral("cannot write %1: %2").arg(path, content.error()));
    // m_dirty stays set on failure, so the next synchronize() tries the write again.
    if (!written) {
        Log::line(QStringLiteral("UserDefaults: %1").arg(written.error()));
        return false;
    }
    m_dirty = false;
    // The stamp of what was just written, so that the next reload() does not take our own save for
    // a change from outside.
    m_fileStamp = contentStamp(content.value());
    return true;
}

QVariantMap UserDefaults::persistentDomainForName(const QString &domain) const
{
    // Answers from memory, with changes not yet saved but without the registered defaults. Other
    // domains are read from the disk on each call, and an unreadable one is logged and comes back
    // empty.
    if (domain == ApplicationDomain) {
        QMutexLocker lock(&m_mutex);
        loadIfNeeded();
        return m_domain;
    }
    const QString path = domainFile(domain);
    if (!QFileInfo::exists(path))
        return {};
    const Expected<QVariantMap> read = PropertyList::readDictionary(path);
    if (!read)
        Log::line(QStringLiteral("UserDefaults: %1").arg(read.error()));
    return read.valueOr({});
}

bool UserDefaults::setPersistentDomainForName(const QVariantMap &values, const QString &domain)
{
    if (domain == ApplicationDomain) {
        {
            QMutexLocker lock(&m_mutex);
            // The map is replaced as a whole, and the flag keeps a later loadIfNeeded() from
            // reading the file over the new values.
            m_loaded = true;
            m_domain = values;
            m_dirty = true;
        }
        // Saves at once instead of queueing, so that the caller learns the outcome; the lock is
        // released first because synchronize() takes it.
        return synchronize();
    }
    // Another application's file we cannot read is theirs to mend: set it aside, never replace it.
    const QString path = domainFile(domain);
    if (QFileInfo::exists(path)) {
        const Expected<QVariantMap> current = PropertyList::readDictionary(path);
        if (!current) {
            const Expected<QString> aside = DamagedFile::moveAside(path);
            if (!aside) {
                Log::line(QStringLiteral("UserDefaults: %1; %2, so it is not written over").arg(current.error(), aside.error()));
                return false;
            }
            Log::line(QStringLiteral("UserDefaults: %1; moved aside to %2").arg(current.error(), aside.value()));
        }
    }
    const Status written = PropertyList::writeFile(path, values);
    if (!written)
        Log::line(QStringLiteral("UserDefaults: %1").arg(written.error()));
    return written.ok();
}

bool UserDefaults::removePersistentDomainForName(const QString &domain)
{
    // Our own domain is emptied, not deleted: the map becomes empty and is written out as an empty
    // dictionary.
    if (domain == ApplicationDomain)
        return setPersistentDomainForName({}, domain);
    const QString path = domainFile(domain);
    // A file that does not exist counts as removed.
    return !QFileInfo::exists(path) || QFile::remove(path);
}

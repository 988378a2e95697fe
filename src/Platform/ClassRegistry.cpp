/*
 * Keeps a mutex-guarded table from class names to the functions that reach or make their objects,
 * and calls operations on objects by name. Look-ups copy an entry under the lock and run its
 * functions after releasing it, so those functions may use the registry themselves. Calling by
 * name works on Qt's meta-object alone and does not touch the table. Loading plug-ins holds no
 * lock either, which lets their static initialisers register classes.
 */
#include "Platform/ClassRegistry.h"

#include <QDir>
#include <QHash>
#include <QLibrary>
#include <QMetaMethod>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>

#include <array>

// A default-made entry, with null pointers and empty functions, is also what a look-up of an
// absent name yields; callers test the member they need.
struct ClassRegistry::Entry
{
    const QMetaObject *metaObject = nullptr;
    ClassRegistry::SharedInstance sharedInstance;
    ClassRegistry::Interfaces interfaces;
    ClassRegistry::Factory factory;
    // Compared by address only, never followed, so it may outlast the object.
    const QObject *object = nullptr; // the one object registered, if any
};

namespace {

struct Registry
{
    QMutex mutex;
    QHash<QString, ClassRegistry::Entry> classes;
};

// Function-local so that libraries registering during their static initialisation find it ready.
Registry &registry()
{
    static Registry r;
    return r;
}

// QMetaMethod::invoke takes at most ten arguments.
constexpr int MaxArguments = 10;

// Brings one argument to the type the parameter wants; false makes invoke try another declaration.
// The text "42" fits an int parameter as 42, and an invalid variant becomes 0.
bool convertArgument(const QVariant &given, QMetaType wanted, QVariant &out)
{
    if (wanted.id() == QMetaType::QVariant) {
        out = given;
        return true;
    }
    out = given;
    if (out.metaType() == wanted)
        return true;
    if (!given.isValid()) {
        out = QVariant(wanted); // nil becomes the empty value of the type
        return true;
    }
    return out.convert(wanted);
}

} // namespace

void ClassRegistry::registerClass(const QString &name, const QMetaObject *metaObject, SharedInstance sharedInstance,
                                  Interfaces interfaces, Factory factory)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.classes.insert(name, Entry{metaObject, std::move(sharedInstance), std::move(interfaces), std::move(factory)});
}

void ClassRegistry::registerInstance(const QString &name, const QMetaObject *metaObject, QObject *object,
                                     Interfaces interfaces, std::function<void()> onLookUp)
{
    QPointer<QObject> guard(object);
    // The guard is read after the callback and turns null when the object dies, so a look-up then
    // answers null even if the entry is still there.
    SharedInstance instance = [guard, onLookUp = std::move(onLookUp)]() -> QObject * {
        if (onLookUp)
            onLookUp();
        return guard.data();
    };
    Registry &r = registry();
    {
        QMutexLocker lock(&r.mutex);
        r.classes.insert(name, Entry{metaObject, std::move(instance), std::move(interfaces), {}, object});
    }
    // A dead object's entry would hand out a dangling pointer; a later registration under the
    // same name stays.
    QObject::connect(object, &QObject::destroyed, [name, object] {
        Registry &r = registry();
        QMutexLocker lock(&r.mutex);
        const auto found = r.classes.constFind(name);
        // The address tells this object's entry from a later one under the same name. Entries from
        // registerClass have a null object and are left alone too.
        if (found != r.classes.cend() && found->object == object)
            r.classes.erase(found);
    });
}

// The copy keeps its functions callable after the lock is gone, even if another thread unregisters
// the class meanwhile.
ClassRegistry::Entry ClassRegistry::entry(const QString &name)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.classes.value(name);
}

void ClassRegistry::unregisterClass(const QString &name)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.classes.remove(name);
}

bool ClassRegistry::hasClass(const QString &name)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.classes.contains(name);
}

const QMetaObject *ClassRegistry::metaObjectForClass(const QString &name)
{
    return entry(name).metaObject;
}

QObject *ClassRegistry::sharedInstance(const QString &name)
{
    // Made outside the lock: creating an instance may look up other classes.
    const SharedInstance make = entry(name).sharedInstance;
    // Empty for an absent class and for one registered with a factory only.
    return make ? make() : nullptr;
}

// The object must be of the class registered under this name: the casters use static_cast, which
// checks nothing at run time.
void *ClassRegistry::cast(const QString &name, const QByteArray &interface, QObject *object)
{
    if (!object)
        return nullptr;
    const Caster caster = entry(name).interfaces.value(interface);
    return caster ? caster(object) : nullptr;
}

// Makes a new object on each call and keeps no hold of it; `create` takes it over, or deletes it
// when the cast fails.
QObject *ClassRegistry::makeInstance(const QString &name)
{
    const Factory make = entry(name).factory;
    return make ? make() : nullptr;
}

// An empty answer can mean a refused call as well as an operation without a result; respondsTo
// tells whether the name exists.
QVariant ClassRegistry::invoke(QObject *target, const char *method, const QVariantList &args)
{
    if (!target || !method || args.size() > MaxArguments)
        return {};
    const QMetaObject *mo = target->metaObject();
    // Newest declarations first, so that a subclass's operation wins.
    for (int i = mo->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod m = mo->method(i);
        // The count must match exactly. Default arguments still work, since moc lists a shorter
        // variant of the method for each.
        if (m.methodType() == QMetaMethod::Signal || !isOperationNamed(m.name(), method) ||
            m.parameterCount() != args.size())
            continue;
        // Holds the values that the generic arguments point into, so it must live until the call
        // returns.
        std::array<QVariant, MaxArguments> converted;
        bool fits = true;
        for (int j = 0; j < args.size() && fits; ++j)
            fits = convertArgument(args.at(j), m.parameterMetaType(j), converted[j]);
        if (!fits)
            continue;
        std::array<QGenericArgument, MaxArguments> generic;
        for (int j = 0; j < args.size(); ++j) {
            // A QVariant parameter needs the address of the variant itself; other types need the
            // address of the value inside it.
            const bool asVariant = m.parameterMetaType(j).id() == QMetaType::QVariant;
            generic[j] = QGenericArgument(asVariant ? "QVariant" : converted[j].typeName(),
                                          asVariant ? static_cast<const void *>(&converted[j]) : converted[j].constData());
        }
        QVariant result;
        QGenericReturnArgument returned;
        const QMetaType returnType = m.returnMetaType();
        if (returnType.id() == QMetaType::QVariant) {
            returned = QGenericReturnArgument("QVariant", &result);
        } else if (returnType.isValid() && returnType.id() != QMetaType::Void) {
            // The variant is made with the return type first, so that the call has storage to
            // write its result into.
            result = QVariant(returnType);
            returned = QGenericReturnArgument(returnType.name(), result.data());
        }
        // A direct call runs in the caller's thread and ends before the local storage goes. Unused
        // arguments are left empty, which ends the list.
        if (!m.invoke(target, Qt::DirectConnection, returned, generic[0], generic[1], generic[2], generic[3],
                      generic[4], generic[5], generic[6], generic[7], generic[8], generic[9]))
            return {};
        return result;
    }
    return {};
}

bool ClassRegistry::isOperationNamed(const QByteArray &declared, const char *method)
{
    if (!method)
        return false;
    const qsizetype length = qsizetype(qstrlen(method));
    // "delete" finds "delete_", which is just one character longer, but not "delete__" or
    // "deleteAll".
    return declared == method ||
           (declared.size() == length + 1 && declared.endsWith('_') && declared.startsWith(QByteArrayView(method, length)));
}

// Looks at names only, so invoke can still find no declaration that fits the arguments.
bool ClassRegistry::respondsTo(const QObject *target, const char *method)
{
    if (!target || !method)
        return false;
    const QMetaObject *mo = target->metaObject();
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.methodType() != QMetaMethod::Signal && isOperationNamed(m.name(), method))
            return true;
    }
    return false;
}

QList<ClassRegistry::LoadFailure> ClassRegistry::loadPlugins(const QString &folder)
{
    QList<LoadFailure> failures;
    const QDir dir(folder);
    // Hidden and system entries and subfolders are listed too, so whatever cannot be loaded is
    // reported instead of passed over.
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (entry == QLatin1String(".DS_Store"))
            continue;
        const QString path = QStringLiteral("%1/%2").arg(folder, entry);
        QLibrary library(path);
        if (!library.load())
            failures.append(LoadFailure{path, library.errorString()});
        // A loaded library stays loaded: its classes must remain reachable.
    }
    return failures;
}

#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <typeinfo>

// Classes reached by name at run time, typed by the interfaces (src/Contracts) they implement.
// A class registers under its own name with its shared instance or a way to make one, and the
// interfaces it answers; plug-ins register theirs when their library is loaded. A look-up of a
// class that is absent, or that does not implement the interface asked for, answers null, so the
// caller does nothing.
//
// `invoke` by operation name is kept for names that come from data at run time only (a menu
// item's action).
class ClassRegistry
{
public:
    struct Entry; // what is registered for a class
    using SharedInstance = std::function<QObject *()>;
    using Factory = std::function<QObject *()>;
    // Turns the registered object into a pointer to one interface it implements.
    using Caster = void *(*)(QObject *);
    using Interfaces = QHash<QByteArray, Caster>;

    // Registers (or replaces, as tests do with fakes) the class known as `name`.
    static void registerClass(const QString &name, const QMetaObject *metaObject, SharedInstance sharedInstance = {},
                              Interfaces interfaces = {}, Factory factory = {});
    static void unregisterClass(const QString &name);

    static bool hasClass(const QString &name);
    static const QMetaObject *metaObjectForClass(const QString &name);
    static QObject *sharedInstance(const QString &name);

    // The shared instance of the class `name` as an `Interface`; null while the class is absent
    // or does not implement it.
    template <class Interface>
    static Interface *find(const QString &name)
    {
        return static_cast<Interface *>(cast(name, interfaceKey<Interface>(), sharedInstance(name)));
    }
    template <class Interface>
    static Interface *find(const char *name)
    {
        return find<Interface>(QString::fromLatin1(name));
    }
    // The shared instances of the classes named, in the order given, that are present and
    // implement `Interface`.
    template <class Interface>
    static QList<Interface *> all(std::initializer_list<const char *> names)
    {
        QList<Interface *> found;
        for (const char *name : names) {
            if (Interface *instance = find<Interface>(QLatin1String(name)))
                found.append(instance);
        }
        return found;
    }
    // A new instance of the class `name`, for classes made per use; null while absent.
    template <class Interface>
    static std::unique_ptr<Interface> create(const char *name)
    {
        const QString className = QString::fromLatin1(name);
        QObject *made = makeInstance(className);
        if (!made)
            return nullptr;
        auto *typed = static_cast<Interface *>(cast(className, interfaceKey<Interface>(), made));
        if (!typed)
            delete made;
        return std::unique_ptr<Interface>(typed);
    }
    // The table of `Implemented...` for objects of `Class`. An interface's own bases are listed
    // too when callers look the class up by them.
    template <class Class, class... Implemented>
    static Interfaces interfaceTable()
    {
        static_assert((std::is_base_of_v<Implemented, Class> && ...), "a class registers only interfaces it implements");
        Interfaces table;
        (table.insert(interfaceKey<Implemented>(),
                      [](QObject *object) -> void * {
                          return static_cast<Implemented *>(static_cast<Class *>(object));
                      }),
         ...);
        return table;
    }
    // Registers `Class` under `name` with its static sharedInstance() and the interfaces given.
    template <class Class, class... Implemented>
    static void registerShared(const QString &name)
    {
        registerClass(name, &Class::staticMetaObject,
                      [] { return static_cast<QObject *>(Class::sharedInstance()); },
                      interfaceTable<Class, Implemented...>());
    }
    // Registers `Class` under `name` as a class made per use (`create`).
    template <class Class, class... Implemented>
    static void registerCreatable(const QString &name)
    {
        registerClass(name, &Class::staticMetaObject, {}, interfaceTable<Class, Implemented...>(),
                      [] { return static_cast<QObject *>(new Class); });
    }
    // Registers one object of `Class` as the shared instance of the class `name`; tests use it
    // to stand in for a class with a fake. The class leaves the registry when the object dies.
    template <class Class, class... Implemented>
    static void registerObject(const QString &name, Class *object, std::function<void()> onLookUp = {})
    {
        registerInstance(name, &Class::staticMetaObject, object, interfaceTable<Class, Implemented...>(),
                         std::move(onLookUp));
    }

    // Runs the Q_INVOKABLE operation (or slot) `method` with `args`, converted to its parameter
    // types; answers its result, or an empty QVariant when the target, the operation or a
    // fitting signature is absent. Only for operations named by data.
    // An operation whose name is a C++ keyword is declared with a trailing underscore
    // ("delete_"), and the name without it ("delete") finds it.
    static QVariant invoke(QObject *target, const char *method, const QVariantList &args = {});
    static bool respondsTo(const QObject *target, const char *method);
    // Whether the operation `declared` answers to the name `method` (see invoke).
    static bool isOperationNamed(const QByteArray &declared, const char *method);

    struct LoadFailure
    {
        QString path;
        QString reason;
    };
    // Loads every shared library in `folder` (".DS_Store" is skipped without a word) and answers
    // the entries that failed, in name order.
    static QList<LoadFailure> loadPlugins(const QString &folder);

private:
    // Mangled names, not type_info addresses: the program and its plug-ins each hold a copy.
    template <class Interface>
    static QByteArray interfaceKey()
    {
        return QByteArray(typeid(Interface).name());
    }
    static void registerInstance(const QString &name, const QMetaObject *metaObject, QObject *object,
                                 Interfaces interfaces, std::function<void()> onLookUp);
    static Entry entry(const QString &name); // a copy; empty when the class is absent
    static void *cast(const QString &name, const QByteArray &interface, QObject *object);
    static QObject *makeInstance(const QString &name);
};

// Registers `Class` and its static sharedInstance() under the class's own name, with the
// interfaces it implements.
#define CW_REGISTER_SHARED_CLASS(Class, ...)                                                              \
    static const bool cw_registered_##Class =                                                             \
        (ClassRegistry::registerShared<Class __VA_OPT__(, ) __VA_ARGS__>(QStringLiteral(#Class)), true)

// Registers `Class`, made per use, under its own name with the interfaces it implements.
#define CW_REGISTER_CREATABLE_CLASS(Class, ...)                                                           \
    static const bool cw_registered_##Class =                                                             \
        (ClassRegistry::registerCreatable<Class __VA_OPT__(, ) __VA_ARGS__>(QStringLiteral(#Class)), true)

#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

// Classes reached by name at run time. A class registers its meta-object and, when it has one,
// its shared instance; plug-ins register theirs when their library is loaded. Calls to a class
// or an operation that is absent do nothing and answer an empty QVariant.
class ClassRegistry
{
public:
    using SharedInstance = std::function<QObject *()>;

    // Registers (or replaces, as tests do with fakes) the class known as `name`.
    static void registerClass(const QString &name, const QMetaObject *metaObject, SharedInstance sharedInstance = {});
    static void unregisterClass(const QString &name);

    static bool hasClass(const QString &name);
    static const QMetaObject *metaObjectForClass(const QString &name);
    static QObject *sharedInstance(const QString &name);

    // Runs the Q_INVOKABLE operation (or slot) `method` with `args`, converted to its parameter
    // types; answers its result, or an empty QVariant when the target, the operation or a
    // fitting signature is absent.
    static QVariant invoke(QObject *target, const char *method, const QVariantList &args = {});
    static QVariant invoke(const QString &className, const char *method, const QVariantList &args = {});
    static bool respondsTo(const QObject *target, const char *method);

    struct LoadFailure
    {
        QString path;
        QString reason;
    };
    // Loads every shared library in `folder` (".DS_Store" is skipped without a word) and answers
    // the entries that failed, in name order.
    static QList<LoadFailure> loadPlugins(const QString &folder);
};

// Registers `Class` and its static sharedInstance() under the class's own name.
#define CW_REGISTER_SHARED_CLASS(Class)                                                                    \
    static const bool cw_registered_##Class = (ClassRegistry::registerClass(                               \
        QStringLiteral(#Class), &Class::staticMetaObject, [] { return static_cast<QObject *>(Class::sharedInstance()); }), \
        true)

// Registers `Class` without a shared instance.
#define CW_REGISTER_CLASS(Class)                                                                            \
    static const bool cw_registered_##Class =                                                              \
        (ClassRegistry::registerClass(QStringLiteral(#Class), &Class::staticMetaObject), true)

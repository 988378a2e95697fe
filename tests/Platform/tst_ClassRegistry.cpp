#include "Platform/ClassRegistry.h"
#include "TestMain.h"

#include <QFile>
#include <QTemporaryDir>

class RecordingController : public QObject
{
    Q_OBJECT

public:
    static RecordingController *sharedInstance()
    {
        static auto *instance = new RecordingController;
        return instance;
    }

    QStringList calls;

    Q_INVOKABLE int add(int a, int b) { return a + b; }
    Q_INVOKABLE QString echo(const QString &text) { return text; }
    Q_INVOKABLE void importTasksWithFilenames(const QStringList &paths) { calls << paths.join(u','); }
    Q_INVOKABLE QVariant anything(const QVariant &value) { return value; }
    Q_INVOKABLE bool isEdited() const { return true; }
    Q_INVOKABLE void takeObject(QObject *object) { calls << object->objectName(); }
};

CW_REGISTER_SHARED_CLASS(RecordingController);

class TestClassRegistry : public QObject
{
    Q_OBJECT

private slots:
    void lookUpByName()
    {
        QVERIFY(ClassRegistry::hasClass(QStringLiteral("RecordingController")));
        QCOMPARE(ClassRegistry::metaObjectForClass(QStringLiteral("RecordingController")), &RecordingController::staticMetaObject);
        QCOMPARE(ClassRegistry::sharedInstance(QStringLiteral("RecordingController")), RecordingController::sharedInstance());
        QVERIFY(!ClassRegistry::hasClass(QStringLiteral("QABTrashController")));
        QVERIFY(!ClassRegistry::sharedInstance(QStringLiteral("QABTrashController")));
    }

    void invokeByName()
    {
        const QString name = QStringLiteral("RecordingController");
        QCOMPARE(ClassRegistry::invoke(name, "add", {2, 3}), QVariant(5));
        QCOMPARE(ClassRegistry::invoke(name, "add", {QStringLiteral("4"), 1}), QVariant(5));
        QCOMPARE(ClassRegistry::invoke(name, "echo", {QStringLiteral("%@ as text")}), QVariant(QStringLiteral("%@ as text")));
        QCOMPARE(ClassRegistry::invoke(name, "isEdited"), QVariant(true));
        QCOMPARE(ClassRegistry::invoke(name, "anything", {QVariantMap{{QStringLiteral("k"), 1}}}).toMap().value(QStringLiteral("k")), QVariant(1));

        RecordingController::sharedInstance()->calls.clear();
        const QVariant none = ClassRegistry::invoke(name, "importTasksWithFilenames", {QStringList{QStringLiteral("a.ics"), QStringLiteral("b.vcs")}});
        QVERIFY(!none.isValid());
        QObject named;
        named.setObjectName(QStringLiteral("named"));
        ClassRegistry::invoke(name, "takeObject", {QVariant::fromValue(&named)});
        QCOMPARE(RecordingController::sharedInstance()->calls, (QStringList{QStringLiteral("a.ics,b.vcs"), QStringLiteral("named")}));
    }

    void absentClassesAndOperationsDoNothing()
    {
        QVERIFY(!ClassRegistry::invoke(QStringLiteral("QABPhoneController"), "applicationIsStarting").isValid());
        QVERIFY(!ClassRegistry::invoke(QStringLiteral("RecordingController"), "noSuchOperation").isValid());
        QVERIFY(!ClassRegistry::invoke(QStringLiteral("RecordingController"), "add", {1}).isValid());
        QVERIFY(!ClassRegistry::invoke(nullptr, "add", {1, 2}).isValid());
        QVERIFY(ClassRegistry::respondsTo(RecordingController::sharedInstance(), "isEdited"));
        QVERIFY(!ClassRegistry::respondsTo(RecordingController::sharedInstance(), "windowShouldClose"));
        QVERIFY(!ClassRegistry::respondsTo(nullptr, "isEdited"));
    }

    void fakesReplaceAndUnregister()
    {
        const QString name = QStringLiteral("QABTaskController");
        ClassRegistry::registerClass(name, &RecordingController::staticMetaObject, [] { return RecordingController::sharedInstance(); });
        QCOMPARE(ClassRegistry::invoke(name, "add", {1, 1}), QVariant(2));
        ClassRegistry::unregisterClass(name);
        QVERIFY(!ClassRegistry::invoke(name, "add", {1, 1}).isValid());
    }

    void loadsPluginsAndReportsFailures()
    {
        QTemporaryDir folder;
        QVERIFY(QFile::copy(QStringLiteral(SAMPLE_PLUGIN_PATH), folder.filePath(QStringLiteral("SamplePlugin.so"))));
        QFile dsStore(folder.filePath(QStringLiteral(".DS_Store")));
        QVERIFY(dsStore.open(QIODevice::WriteOnly));
        dsStore.write("finder junk");
        dsStore.close();
        QFile notPlugin(folder.filePath(QStringLiteral("ReadMe.txt")));
        QVERIFY(notPlugin.open(QIODevice::WriteOnly));
        notPlugin.write("not a library");
        notPlugin.close();

        QVERIFY(!ClassRegistry::hasClass(QStringLiteral("SamplePluginController")));
        const QList<ClassRegistry::LoadFailure> failures = ClassRegistry::loadPlugins(folder.path());
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().path, folder.filePath(QStringLiteral("ReadMe.txt")));
        QVERIFY(!failures.first().reason.isEmpty());
        QCOMPARE(ClassRegistry::invoke(QStringLiteral("SamplePluginController"), "greeting"), QVariant(QStringLiteral("hello from the plug-in")));

        QVERIFY(ClassRegistry::loadPlugins(folder.filePath(QStringLiteral("missing"))).isEmpty());
    }
};

CW_TEST_MAIN(TestClassRegistry)
#include "tst_ClassRegistry.moc"

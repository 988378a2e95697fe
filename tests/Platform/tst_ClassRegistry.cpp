/*
 * Drives ClassRegistry through two classes registered at file scope, one shared and one made per
 * use, then through objects registered at run time and a plug-in loaded from a temporary folder. A
 * lookup names a class by string and asks for an interface; it gives null when the class is absent
 * or was not registered with that interface. The tests share one registry and one
 * RecordingController, whose `calls` list records what reached it, so a test that reads the list
 * clears it first.
 */
#include "Platform/ClassRegistry.h"
#include "SampleGreeter.h"
#include "TestMain.h"

#include <QFile>
#include <QTemporaryDir>

// Two small interfaces, as the contracts between subsystems are.
class Adder
{
public:
    virtual ~Adder() = default;
    virtual int add(int a, int b) = 0;
};

class Importer
{
public:
    virtual ~Importer() = default;
    virtual void importTasksWithFilenames(const QStringList &paths) = 0;
};

// moc requires QObject to be the first base. Adder and Importer then sit at other addresses within
// the object, so the registry must convert the pointer for each interface and cannot just
// reinterpret it.
class RecordingController : public QObject, public Adder, public Importer
{
    Q_OBJECT

public:
    static RecordingController *sharedInstance()
    {
        // Made on first use and not deleted here, so pointers handed out by the registry stay
        // valid until the process ends.
        static auto *instance = new RecordingController;
        return instance;
    }

    QStringList calls;

    int add(int a, int b) override { return a + b; }
    void importTasksWithFilenames(const QStringList &paths) override { calls << paths.join(u','); }

    // Operations a menu item may name.
    Q_INVOKABLE QString echo(const QString &text) { return text; }
    // Takes a QVariant as such, so invoke must pass the argument on without first unpacking it to
    // the type it holds.
    Q_INVOKABLE QVariant anything(const QVariant &value) { return value; }
    Q_INVOKABLE bool isEdited() const { return true; }
    Q_INVOKABLE void takeObject(QObject *object) { calls << object->objectName(); }
};

// The interfaces listed here are those that find can give for this class.
CW_REGISTER_SHARED_CLASS(RecordingController, Adder, Importer);

// Made per use; counts what is alive, so a test sees it released.
class Checker : public QObject, public Adder
{
    Q_OBJECT

public:
    static int alive;
    Checker() { ++alive; }
    ~Checker() override { --alive; }
    // Multiplies where RecordingController adds: 2 and 3 give 6 instead of 5, which tells the
    // tests which class answered.
    int add(int a, int b) override { return a * b; }
};

int Checker::alive = 0;

CW_REGISTER_CREATABLE_CLASS(Checker, Adder);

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

    void presentClassIsFoundThroughItsInterfaces()
    {
        Adder *adder = ClassRegistry::find<Adder>("RecordingController");
        // The static_cast gives the true address of the Adder part; a lookup that skipped the
        // conversion would return another one.
        QCOMPARE(adder, static_cast<Adder *>(RecordingController::sharedInstance()));
        QCOMPARE(adder->add(2, 3), 5);
        Importer *importer = ClassRegistry::find<Importer>(QStringLiteral("RecordingController"));
        QCOMPARE(importer, static_cast<Importer *>(RecordingController::sharedInstance()));
        RecordingController::sharedInstance()->calls.clear();
        importer->importTasksWithFilenames({QStringLiteral("a.ics"), QStringLiteral("b.vcs")});
        QCOMPARE(RecordingController::sharedInstance()->calls, QStringList{QStringLiteral("a.ics,b.vcs")});
    }

    void absentClassOrInterfaceIsASilentNoOp()
    {
        QVERIFY(!ClassRegistry::find<Adder>("QABPhoneController"));
        QVERIFY(!ClassRegistry::find<Importer>("Checker")); // present, but not an importer
        QVERIFY(!ClassRegistry::create<Importer>("Checker"));
        QCOMPARE(Checker::alive, 0); // the instance made to ask was released
        QVERIFY(!ClassRegistry::create<Adder>("QABMetadataCheckerController"));
        // Absent names are left out of the result and add no null entries, so a caller can use
        // each element without a test.
        QCOMPARE(ClassRegistry::all<Adder>({"QABPhoneController", "RecordingController", "QABTrashController"}),
                 QList<Adder *>{RecordingController::sharedInstance()});
    }

    void classesMadePerUse()
    {
        {
            // The inner scope ends the life of the unique_ptr before the count is read again.
            // Deleting through Adder reaches ~Checker because Adder's destructor is virtual.
            const std::unique_ptr<Adder> checker = ClassRegistry::create<Adder>("Checker");
            QVERIFY(checker);
            QCOMPARE(checker->add(2, 3), 6);
            QCOMPARE(Checker::alive, 1);
            QVERIFY(!ClassRegistry::find<Adder>("Checker")); // no shared instance
        }
        QCOMPARE(Checker::alive, 0);
    }

    void fakesReplaceAndUnregister()
    {
        const QString name = QStringLiteral("QABTaskController");
        RecordingController fake;
        // The name need not be that of the object's class. `fake` is an Importer as well, but only
        // the interfaces given as template arguments can be found.
        ClassRegistry::registerObject<RecordingController, Adder>(name, &fake);
        QCOMPARE(ClassRegistry::find<Adder>(name), static_cast<Adder *>(&fake));
        QVERIFY(!ClassRegistry::find<Importer>(name)); // registered as an adder only
        ClassRegistry::unregisterClass(name);
        QVERIFY(!ClassRegistry::find<Adder>(name));
    }

    void aDeadObjectLeavesTheRegistry()
    {
        const QString name = QStringLiteral("QABTaskController");
        // Declared outside both inner scopes so that it outlives `earlier`, whose death must not
        // remove the newer entry.
        RecordingController replacement;
        {
            RecordingController fake;
            ClassRegistry::registerObject<RecordingController, Adder>(name, &fake);
        }
        // No unregisterClass was called: the destruction of `fake` alone has to clear the name, or
        // the registry would hand out a dangling pointer.
        QVERIFY(!ClassRegistry::hasClass(name));
        QVERIFY(!ClassRegistry::find<Adder>(name));

        // An object replaced under its name takes only its own entry with it.
        {
            RecordingController earlier;
            ClassRegistry::registerObject<RecordingController, Adder>(name, &earlier);
            ClassRegistry::registerObject<RecordingController, Adder>(name, &replacement);
        }
        QCOMPARE(ClassRegistry::find<Adder>(name), static_cast<Adder *>(&replacement));
        ClassRegistry::unregisterClass(name);
    }

    // Operations whose name comes from data (a menu item's action).
    void invokeByName()
    {
        QObject *target = RecordingController::sharedInstance();
        // The text comes back unchanged; the "%@" in it is not treated as a placeholder.
        QCOMPARE(ClassRegistry::invoke(target, "echo", {QStringLiteral("%@ as text")}), QVariant(QStringLiteral("%@ as text")));
        QCOMPARE(ClassRegistry::invoke(target, "isEdited"), QVariant(true));
        // toMap would be empty if the map came back wrapped in a second QVariant, so reading "k"
        // checks that it did not.
        QCOMPARE(ClassRegistry::invoke(target, "anything", {QVariantMap{{QStringLiteral("k"), 1}}}).toMap().value(QStringLiteral("k")), QVariant(1));
        RecordingController::sharedInstance()->calls.clear();
        QObject named;
        named.setObjectName(QStringLiteral("named"));
        // The object's pointer travels inside the QVariant, and the recorded name proves that it
        // arrived intact.
        ClassRegistry::invoke(target, "takeObject", {QVariant::fromValue(&named)});
        QCOMPARE(RecordingController::sharedInstance()->calls, QStringList{QStringLiteral("named")});

        QVERIFY(!ClassRegistry::invoke(target, "noSuchOperation").isValid());
        // echo takes one argument. A wrong count gives an invalid QVariant, as do an unknown
        // operation and a null target, so a name taken from data cannot bring the caller down.
        QVERIFY(!ClassRegistry::invoke(target, "echo", {1, 2}).isValid());
        QVERIFY(!ClassRegistry::invoke(nullptr, "echo", {QString()}).isValid());
        QVERIFY(ClassRegistry::respondsTo(target, "isEdited"));
        QVERIFY(!ClassRegistry::respondsTo(target, "windowShouldClose"));
        QVERIFY(!ClassRegistry::respondsTo(nullptr, "isEdited"));
    }

    void loadsPluginsAndReportsFailures()
    {
        QTemporaryDir folder;
        QVERIFY(QFile::copy(QStringLiteral(SAMPLE_PLUGIN_PATH), folder.filePath(QStringLiteral("SamplePlugin.so"))));
        // A hidden file is no plug-in either, but it must be passed over without a report.
        QFile dsStore(folder.filePath(QStringLiteral(".DS_Store")));
        QVERIFY(dsStore.open(QIODevice::WriteOnly));
        dsStore.write("finder junk");
        dsStore.close();
        QFile notPlugin(folder.filePath(QStringLiteral("ReadMe.txt")));
        QVERIFY(notPlugin.open(QIODevice::WriteOnly));
        notPlugin.write("not a library");
        notPlugin.close();

        // The class must be unknown at this point, or finding it later would not prove that
        // loadPlugins brought it in.
        QVERIFY(!ClassRegistry::hasClass(QStringLiteral("SamplePluginController")));
        const QList<ClassRegistry::LoadFailure> failures = ClassRegistry::loadPlugins(folder.path());
        // Of three files, the library loads, the dot file is ignored and ReadMe.txt is reported.
        // One bad file does not keep the plug-in from loading.
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().path, folder.filePath(QStringLiteral("ReadMe.txt")));
        QVERIFY(!failures.first().reason.isEmpty());
        Greeter *greeter = ClassRegistry::find<Greeter>("SamplePluginController");
        QVERIFY(greeter);
        QCOMPARE(greeter->greeting(), QStringLiteral("hello from the plug-in"));

        // A folder that does not exist counts as having no plug-ins, not as a failure.
        QVERIFY(ClassRegistry::loadPlugins(folder.filePath(QStringLiteral("missing"))).isEmpty());
    }
};

CW_TEST_MAIN(TestClassRegistry)
#include "tst_ClassRegistry.moc"

/*
 * Copies the built print tray plug-in into an empty temporary folder, loads that folder through
 * the class registry and checks that the tray and preferences classes can then be found by name.
 * One name is looked up under several interfaces, so a find has to match the interface as well as
 * the name.
 */
#include "Contracts/ClassNames.h"
#include "Contracts/PrintTray.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillPrefKit/QABPreferencesProtocol.h"
#include "Platform/ClassRegistry.h"

#include "TestMain.h"

#include <QFile>
#include <QTemporaryDir>

// The plug-in as the program loads it: from its plug-ins folder, its classes then answer by name.
class tst_PrintTrayPlugin : public QObject
{
    Q_OBJECT

private slots:
    void loadedFromThePluginsFolderAnswersByName()
    {
        // The name must be unknown before loading; otherwise the finds below would succeed without
        // the plug-in and prove nothing.
        QVERIFY(!ClassRegistry::find<ContactPrintTray>(ClassName::QABPDController));
        QTemporaryDir folder;
        // The folder holds this one file, so the empty result of the load below speaks for this
        // plug-in alone.
        QVERIFY(QFile::copy(QStringLiteral(PRINTTRAY_PLUGIN), folder.filePath(QStringLiteral("PrintTray.so"))));
        QVERIFY(ClassRegistry::loadPlugins(folder.path()).isEmpty());

        ContactPrintTray *contacts = ClassRegistry::find<ContactPrintTray>(ClassName::QABPDController);
        QVERIFY(contacts);
        QVERIFY(ClassRegistry::find<QABPluginProtocol>(ClassName::QABPDController));
        QVERIFY(ClassRegistry::find<SourceDropTarget>(ClassName::QABPDController));
        QCOMPARE(contacts->pluginNode()->nodeData().value(QStringLiteral("Name")).toString(), QStringLiteral("Print Tray"));
        TaskPrintTray *tasks = ClassRegistry::find<TaskPrintTray>(ClassName::QABPDTaskController);
        QVERIFY(tasks);
        QVERIFY(ClassRegistry::find<QABTaskPluginProtocol>(ClassName::QABPDTaskController));
        QVERIFY(ClassRegistry::find<TaskSourceController>(ClassName::QABPDTaskController));
        QVERIFY(ClassRegistry::find<QABPreferencesProtocol>(ClassName::QABPDPrefController));
        // The pane's refresh after a save finds both trays.
        QVERIFY(ClassRegistry::find<TrayPrinting>(ClassName::QABPDController));
        QVERIFY(ClassRegistry::find<TrayPrinting>(ClassName::QABPDTaskController));
    }
};

CW_TEST_MAIN(tst_PrintTrayPlugin)
#include "tst_PrintTrayPlugin.moc"

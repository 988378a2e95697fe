// The tasks mode with the shell's own task source list: the page as the user first sees it.
#include "TestMain.h"

#include "Controllers/QABTaskPluginController.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Plugins/TaskLocal/Controllers/QABTaskController.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"

#include "Kits/QuillToolKit/QTKSplitView.h"
#include "Platform/Gui/PageStack.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Platform/ClassRegistry.h"

#include <QDir>

// The shell as far as the task list reaches it, so that the page stays a window of its own.
class QuietShell : public QObject, public MainWindowController
{
public:
    QABMainWindow *mainWindow() const override { return nullptr; }
    QLineEdit *searchTextField() const override { return nullptr; }
    void tintin(const QString &) override {}
    void resetSearch() override {}
    void enableSearchTextField() override {}
    void findActivated(QObject *) override {}
    void disableSearchTextField() override {}
    void reloadMainWindow() override {}
    void displayBadgeWithNumber(const QString &) override {}
};

class tst_TasksPage : public QObject
{
    Q_OBJECT

    QuietShell m_shell;

private slots:
    void emptyPageShowsTheLocalTasks()
    {
        ClassRegistry::registerObject<QuietShell, MainWindowController>(ClassName::QABController, &m_shell);
        QABTaskPluginController *sourceList = QABTaskPluginController::sharedInstance();
        QABTaskController *tasks = QABTaskController::sharedInstance();
        tasks->applicationIsStarting();

        const QFKNodePtr node = QABTaskLocalModel::sharedInstance()->pluginTaskNode();
        QCOMPARE(node->nodeData().value("Number").toString(), QString("0"));
        QCOMPARE(sourceList->taskPluginOutlineView()->model()->rowCount(), 1);
        QCOMPARE(QABTaskLocalModel::sharedInstance()->todoManager()->archivePath(), QABTaskLocalModel::archivePath());

        QWidget *page = tasks->taskMainView();
        page->resize(737, 528);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        QVERIFY(sourceList->pluginView()->isVisible());
        // The left column keeps its width; the main pages start at x 236.
        QCOMPARE(tasks->horizSplitView()->width(), 227);
        QCOMPARE(tasks->mainTabView()->geometry(), QRect(236, 0, 501, 528));
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        QVERIFY(page->grab().toImage().save(QStringLiteral(SCREENSHOT_DIR "/tasks-page-empty.png")));
        tasks->applicationIsTerminating();
    }
};

CW_TEST_MAIN(tst_TasksPage)
#include "tst_TasksPage.moc"

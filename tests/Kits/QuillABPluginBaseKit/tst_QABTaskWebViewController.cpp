// The task HTML view: which page it shows for none, one or several tasks, and where its links go.
#include "TestMain.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Kits/QuillABPluginBaseKit/QABTaskWebViewController.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/HtmlView.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "RecordingUrlOpener.h"

#include <QFile>
#include <QTemporaryDir>

// The task's UID as text. FakePages names a task's file after it, and the tests look for it in the
// shown page.
QString uid(const QVKCalendarTodoPtr &task)
{
    return task->objectForKey(kQVKUIDProperty).toString();
}

// Page source that writes small real files, each containing its own name, so a test can tell from
// the file name or the shown text which page was asked for. A non-empty problem makes pageForTask
// fail; the pages for none and for several tasks ignore it.
class FakePages : public QABTaskPageSource
{
public:
    explicit FakePages(const QString &folder) : m_folder(folder) {}

    QUrl emptyTaskPage() override { return page(QStringLiteral("empty")); }
    QUrl manyTaskPage() override { return page(QStringLiteral("many")); }
    QString problem; // the reason a task's page cannot be made, when set
    Expected<QUrl> pageForTask(const QVKCalendarTodoPtr &task) override
    {
        return problem.isEmpty() ? Expected<QUrl>(page(uid(task))) : Expected<QUrl>::failure(problem);
    }
    QString unshownTaskPage(const QString &reason) override { return QStringLiteral("<p>unshown: %1</p>").arg(reason); }

    // Writes the file anew at each call and returns its local URL: page("many") puts "<p>many</p>"
    // into many.html in the test's folder.
    QUrl page(const QString &name)
    {
        const QString path = m_folder + u'/' + name + QStringLiteral(".html");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("<p>" + name.toUtf8() + "</p>");
        return QUrl::fromLocalFile(path);
    }

private:
    QString m_folder;
};

// Records the ids of contacts to be opened, in the order of the calls. The two functions that take
// persons leave no trace.
class FakeContactWindows : public QObject, public ContactWindowOpener
{
    Q_OBJECT

public:
    QStringList opened;
    void openInSeparateWindowWithContactId(const QString &uniqueId) override { opened << uniqueId; }
    void editInSeparateWindow(const QList<QCKPersonPtr> &) override {}
    void openInSeparateWindow(const QList<QCKPersonPtr> &) override {}
};

class tst_QABTaskWebViewController : public QObject
{
    Q_OBJECT

private slots:
    void showsThePageForNoneOneOrSeveralTasks()
    {
        QTemporaryDir folder;
        FakePages pages(folder.path());
        // The controller uses pages through a pointer, so pages is declared before it and
        // destroyed after it. The folder, declared first, is removed last.
        QABTaskWebViewController controller(&pages);
        auto first = std::make_shared<QVKCalendarTodo>();
        auto second = std::make_shared<QVKCalendarTodo>();

        controller.displayOwners({});
        QCOMPARE(controller.shownPage().fileName(), QString("empty.html"));
        controller.displayOwners({first});
        QCOMPARE(controller.shownPage().fileName(), uid(first) + ".html");
        QVERIFY(controller.taskView()->toPlainText().contains(uid(first)));
        controller.displayOwners({first, second});
        QCOMPARE(controller.shownPage().fileName(), QString("many.html"));

        // Only the one task shown is shown again.
        controller.displayOwners({first});
        // With its file gone, the task can only be loaded again from a page made anew, which
        // pageForTask does at each call.
        QFile::remove(folder.filePath(uid(first) + ".html"));
        // The second task is not the one on display, so asking for it must leave the first task's
        // page in place.
        controller.displayOwnerIfNecessary(second);
        QVERIFY(controller.taskView()->toPlainText().contains(uid(first)));
        controller.displayOwnerIfNecessary(first);
        QVERIFY(controller.taskView()->toPlainText().contains(uid(first)));

        // A page that cannot be made is not shown blank: the view says why.
        pages.problem = QStringLiteral("No space left on device");
        // On failure no file stands behind the view: shownPage is an empty URL and the text comes
        // from unshownTaskPage, with the reason put in its place.
        controller.displayOwners({second});
        QVERIFY(controller.shownPage().isEmpty());
        QCOMPARE(controller.taskView()->toPlainText(), QStringLiteral("unshown: No space left on device"));
    }

    void contactLinksOpenTheContactAndWebLinksTheDesktop()
    {
        QTemporaryDir folder;
        FakePages pages(folder.path());
        QABTaskWebViewController controller(&pages);
        // Takes the desktop's part, so that a web link ends up in its list of opened URLs.
        RecordingUrlOpener desktop;
        // Without the contact windows nothing happens.
        emit controller.taskView()->anchorClicked(QUrl("contact:A1"));
        FakeContactWindows windows;
        // The controller already exists at this point, and the same link that did nothing before
        // works afterwards. The windows are therefore looked up when a link is clicked, not when
        // the controller is built.
        ClassRegistry::registerObject<FakeContactWindows, ContactWindowOpener>(ClassName::QABContactWindowController,
                                                                               &windows);
        // Emitting the signal directly replaces a mouse click on a link. For both contact schemes
        // the id is what follows the colon, so "mcontact:B2" opens B2.
        emit controller.taskView()->anchorClicked(QUrl("contact:A1"));
        emit controller.taskView()->anchorClicked(QUrl("mcontact:B2"));
        emit controller.taskView()->anchorClicked(QUrl("https://example.org/x"));
        emit controller.taskView()->anchorClicked(QUrl("file:///etc/passwd"));
        // Whole lists are compared, so a link handled in the wrong place would show up as an extra
        // entry. The file link must appear in neither list.
        QCOMPARE(windows.opened, QStringList({"A1", "B2"}));
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl("https://example.org/x")});
        // The registry was given the address of a local object, so the entry has to go before that
        // object does.
        ClassRegistry::unregisterClass(ClassName::QABContactWindowController);
    }
};

CW_TEST_MAIN(tst_QABTaskWebViewController)
#include "tst_QABTaskWebViewController.moc"

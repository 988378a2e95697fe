/*
 * Drives the contact and task attachment panes through the open panel, the URL sheet, the
 * keyboard, drops and the saved property list. initTestCase registers the fakes and installs an
 * open panel that answers from m_chosen, so a test fills that list before it activates the add
 * button. The panes' refreshes of other views land in the shared journal, which tests compare with
 * refreshCalls. Journal and m_chosen are emptied after each test and each data row, but the
 * attachment model is shared, so tests work on owners they have just created.
 */
#include "AttachmentFakes.h"
#include "Contracts/ClassNames.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillToolKit/QTKCompletionTextField.h"
#include "Kits/QuillToolKit/QTKFilePreview.h"
#include "Kits/QuillToolKit/QTKPopUpButton.h"
#include "Kits/QuillToolKit/QTKSLOutlineView.h"
#include "Kits/QuillToolKit/QTKSplitView.h"
#include "Modules/FileAttachment/QABAttachmentModel.h"
#include "Modules/FileAttachment/QABContactAttachmentController.h"
#include "Modules/FileAttachment/QABTaskAttachmentController.h"
#include "Platform/ClassRegistry.h"
#include "Platform/PropertyList.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "RecordingUrlOpener.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QToolButton>

class tst_AttachmentPanes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The three fakes are registered by address, so they are members, which live as long as the
    // test object.
    FakeContactWindows m_contactWindows;
    FakeTaskList m_taskList;
    FakeContactTaskTable m_contactTasks;
    // The open panel's next answer; an empty list stands for a cancelled panel.
    QStringList m_chosen;
    // Title and message of the last panel. cleanup leaves them alone, so a test has to activate
    // the add button before it compares them.
    QStringList m_panelTexts;

    // Returns the path, or an empty string when the file could not be written.
    QString makeFile(const QString &name, const QByteArray &content = "some text")
    {
        const QString path = m_dir.filePath(name);
        return TestFiles::write(path, content) ? path : QString();
    }

    // Returns the common base, so that a data row's flag can run the same checks on either pane.
    static std::unique_ptr<QABAttachmentPane> makePane(bool task)
    {
        if (task)
            return std::make_unique<QABTaskAttachmentController>();
        return std::make_unique<QABContactAttachmentController>();
    }

    // The caller owns the result; Qt's drag and drop events only point to it, so it has to outlive
    // them.
    static QMimeData *filesData(const QStringList &paths)
    {
        auto *data = new QMimeData;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data->setUrls(urls);
        return data;
    }

    // The journal expected from one change of the attachments. A task change reloads two tables,
    // the local list first, and ignores the person; a contact change reloads the view of that one
    // contact.
    static QStringList refreshCalls(bool task, const QCKPersonPtr &person)
    {
        if (task)
            return {"QABTaskLocalController.reloadTaskTableView", "QABTaskForContactController.reloadTaskTableView"};
        return {"QABContactWindowController.reloadSLViewForContact(" + person->uniqueId() + ")"};
    }

    // Returns a visible message box, or null. It can only find one because the pane shows its
    // alert without blocking: the add call has already returned when the test looks.
    static QMessageBox *openAlert()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                return box;
        }
        return nullptr;
    }

    // A failed QVERIFY here marks the test as failed but returns only from this helper, so the
    // calling test carries on.
    static void saveScreenshot(QWidget *view, const QString &name)
    {
        QDir().mkpath(QStringLiteral(SCREENSHOTS));
        QVERIFY(view->grab().save(QStringLiteral(SCREENSHOTS "/%1.png").arg(name)));
    }

private slots:
    void initTestCase()
    {
        ClassRegistry::registerObject<FakeContactWindows, ContactWindowManager>(ClassName::QABContactWindowController,
                                                                              &m_contactWindows);
        ClassRegistry::registerObject<FakeTaskList, TaskListController>(ClassName::QABTaskLocalController, &m_taskList);
        ClassRegistry::registerObject<FakeContactTaskTable, ContactTaskTable>(ClassName::QABTaskForContactController,
                                                                            &m_contactTasks);
        // The texts are stored before the cancel check, so a test can read them from a cancelled
        // panel too. Cancelling returns nullopt rather than an empty list.
        QABAttachmentPane::setOpenPanel([this](QWidget *, const QString &title, const QString &message) -> std::optional<QStringList> {
            m_panelTexts = {title, message};
            if (m_chosen.isEmpty())
                return std::nullopt;
            return m_chosen;
        });
    }

    void cleanup()
    {
        journal().clear();
        m_chosen.clear();
        // Closing a box hides it, so openAlert no longer finds it and the loop comes to an end. An
        // alert left open would otherwise be found by the next test.
        while (QMessageBox *box = openAlert())
            box->done(0);
    }

    // The panes and the list must be creatable from their names alone, without the caller knowing
    // the concrete class.
    void createdByName()
    {
        for (const char *name : {"QABContactAttachmentController", "QABTaskAttachmentController"}) {
            std::unique_ptr<AttachmentPane> pane = ClassRegistry::create<AttachmentPane>(name);
            QVERIFY(pane);
            // Two calls must return the same widget: the view is built once, then reused.
            QCOMPARE(pane->filesAttachmentView(), pane->filesAttachmentView());
        }
        QVERIFY(ClassRegistry::create<AttachmentList>("QABAttachmentManager"));
    }

    void noOwnerOrWrongKind_data()
    {
        QTest::addColumn<bool>("task");
        // The pane must treat an owner of the other kind just as it treats no owner.
        QTest::addColumn<int>("owner"); // 0 none, 1 a contact, 2 a task
        QTest::addColumn<QString>("disabledTitle");
        QTest::newRow("contact pane, none") << false << 0 << "No Contact Selected";
        QTest::newRow("contact pane, a task") << false << 2 << "No Contact Selected";
        QTest::newRow("task pane, none") << true << 0 << "No Task Selected";
        QTest::newRow("task pane, a contact") << true << 1 << "No Task Selected";
    }

    void noOwnerOrWrongKind()
    {
        QFETCH(bool, task);
        QFETCH(int, owner);
        QFETCH(QString, disabledTitle);
        // The wrong kind of owner has attachments of its own, which must not show.
        const QCKPersonPtr person = QCKPerson::create();
        const auto todo = std::make_shared<QVKCalendarTodo>();
        QABAttachmentModel::sharedInstance()->addAttachedFileToContact("/x", person);
        QABAttachmentModel::sharedInstance()->addAttachedFileToTask("/x", todo);
        auto pane = makePane(task);
        pane->filesAttachmentView();
        // Exactly one of three owners is passed: the contact for 1, the task for 2 and an empty
        // one for 0.
        pane->setOwner(owner == 1 ? AttachmentOwner(person) : owner == 2 ? AttachmentOwner(todo) : AttachmentOwner());
        QVERIFY(!pane->hasOwner());
        QVERIFY(pane->attachedFiles().isEmpty());
        // Without an owner there is nothing to attach to, so the button, the preview, dragging and
        // both menu items must all be off.
        QVERIFY(!pane->addFileButton()->isEnabled());
        QVERIFY(!pane->previewView()->isEnabled());
        QCOMPARE(pane->previewView()->shownTitle(), disabledTitle);
        QVERIFY(!pane->canDragFiles());
        QVERIFY(!pane->validateMenuItem(pane->addFileMenuItem()));
        QVERIFY(!pane->validateMenuItem(pane->revealMenuItem()));
        // The model outlives this test, so the entries made above are taken out again.
        QABAttachmentModel::sharedInstance()->clearAttachedFilesForContact(person);
        QABAttachmentModel::sharedInstance()->clearAttachedFilesForTask(todo);
    }

    // The panel's files are added (a duplicate once), saved and told; a cancelled panel does
    // nothing.
    void addingThroughThePanel()
    {
        const QCKPersonPtr person = QCKPerson::create();
        const QString a = makeFile("a.txt");
        const QString b = makeFile("b.txt");
        QABContactAttachmentController pane;
        pane.setOwner(person);
        QVERIFY(pane.validateMenuItem(pane.addFileMenuItem()));
        // m_chosen is still empty, so this panel counts as cancelled: no refresh, though its texts
        // are recorded.
        pane.addFileButtonActivated();
        QVERIFY(journal().isEmpty());
        QCOMPARE(m_panelTexts, QStringList({"Contact File Attachment", "Select the files your want to attach to this contact"}));

        m_chosen = {a, b};
        pane.addFileButtonActivated();
        // b is attached already. The list stays at a and b, but the pane refreshes the contact
        // again, which is why the journal below holds the calls twice.
        m_chosen = {b};
        pane.addFileButtonActivated();
        QCOMPARE(pane.attachedFiles(), QStringList({a, b}));
        QCOMPARE(journal(), refreshCalls(false, person) + refreshCalls(false, person));
        // Reads the file back from disk instead of asking the model, which proves the save. The
        // path runs from the contacts' dictionary through the contact's id to its list.
        QCOMPARE(PropertyList::readDictionary(QABAttachmentModel::defaultPath()).value().value("ContactsAttachments").toMap()
                     .value(person->uniqueId()).toMap().value("All Attachments").toStringList(),
                 QStringList({a, b}));
        QVERIFY(pane.filesOutlineView()->isExpanded(pane.headerIndex()));
        // The number in the header is the count of attached files, here a and b.
        QCOMPARE(pane.headerIndex().data().toString(), QStringLiteral("All Attachments (2)"));
        QVERIFY(pane.headerIndex().data(Qt::DecorationRole).isNull());
    }

    // Removing the last attachment empties the preview; the header is never selected.
    void removingAndSelection()
    {
        const QCKPersonPtr person = QCKPerson::create();
        const QString a = makeFile("r.txt");
        QABContactAttachmentController pane;
        QWidget *view = pane.filesAttachmentView();
        view->resize(500, 300);
        // The clicks below are aimed at row rectangles in the viewport, so the view is given a
        // size and shown first.
        view->show();
        m_chosen = {a};
        pane.setOwner(person);
        pane.addFileButtonActivated();
        QTKSLOutlineView *list = pane.filesOutlineView();

        // Row 0 is the header. Selecting it from code or by mouse must leave the selection at -1,
        // which means no row.
        list->selectRow(0);
        QCOMPARE(list->selectedRow(), -1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(pane.headerIndex()).center());
        QCOMPARE(list->selectedRow(), -1);
        list->selectRow(1);
        QCOMPARE(list->selectedRow(), 1);
        // With a file selected, a click on the header must keep that file selected rather than
        // clear the selection.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(pane.headerIndex()).center());
        QCOMPARE(list->selectedRow(), 1);
        QVERIFY(pane.removeButtonActive());
        QVERIFY(!pane.previewView()->title().isEmpty());

        // Drops the entry made by adding the file, so that the check below sees the refresh caused
        // by the removal alone.
        journal().clear();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
        QVERIFY(pane.attachedFiles().isEmpty());
        QVERIFY(pane.previewView()->image().isNull());
        QVERIFY(!pane.removeButtonActive());
        QCOMPARE(pane.headerIndex().data().toString(), QStringLiteral("All Attachments (0)"));
        QCOMPARE(journal(), refreshCalls(false, person));
        // Once its last attachment is gone, the contact's id disappears from the saved dictionary;
        // no empty list stays behind.
        QVERIFY(!PropertyList::readDictionary(QABAttachmentModel::defaultPath()).value().value("ContactsAttachments").toMap()
                     .contains(person->uniqueId()));
    }

    void keyboardAndMenus()
    {
        const QString a = makeFile("k.txt");
        // Records the URLs that would be opened, so the Return key below can be checked against
        // the file's URL.
        RecordingUrlOpener opener;
        QABContactAttachmentController pane;
        // Nothing listens there: the preview's fetch fails at once, on loopback.
        m_chosen = {a, QStringLiteral("http://127.0.0.1:9/")};
        pane.setOwner(QCKPerson::create());
        pane.addFileButtonActivated();
        QTKSLOutlineView *list = pane.filesOutlineView();
        // Rows count from the header at 0, so row 1 is the file and row 2 the web address.
        list->selectRow(1);
        QVERIFY(pane.validateMenuItem(pane.revealMenuItem()));
        // The menu item carries the selected file's path as its data, which is checked after
        // validating the item.
        QCOMPARE(pane.revealMenuItem()->data().toString(), a);
        QVERIFY(pane.validateMenuItem(pane.sendMenuItem()));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(a)});
        QTest::keyClick(list, Qt::Key_Menu);
        QMenu *menu = nullptr;
        // A popup menu is a top-level widget, so it is looked for among those; the pane offers no
        // direct access to it here.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *shown = qobject_cast<QMenu *>(widget); shown && shown->isVisible())
                menu = shown;
        }
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 2);
        QVERIFY(menu->actions().first()->isEnabled());
        menu->close();

        // A web address can't be revealed as a file, so that item is refused, while adding another
        // URL stays possible because the pane has an owner.
        list->selectRow(2);
        QVERIFY(!pane.validateMenuItem(pane.revealMenuItem()));
        QVERIFY(pane.validateMenuItem(pane.addURLMenuItem()));
    }

    void dropsOnListAndPreview_data()
    {
        QTest::addColumn<bool>("task");
        QTest::newRow("contact") << false;
        QTest::newRow("task") << true;
    }

    // Two files dropped on the preview: both attached, saved once, the second selected.
    void dropsOnListAndPreview()
    {
        QFETCH(bool, task);
        const QCKPersonPtr person = QCKPerson::create();
        const QString a = makeFile("d1.txt");
        const QString b = makeFile("d2.txt");
        auto pane = makePane(task);
        pane->filesAttachmentView();
        // Both kinds of owner must accept drops, so each pane gets the kind it works with.
        if (task)
            pane->setOwner(std::make_shared<QVKCalendarTodo>());
        else
            pane->setOwner(person);
        QVERIFY(pane->canDragFiles());
        std::unique_ptr<QMimeData> data(filesData({a, b}));
        // The events are built by hand and sent synchronously, so whether they were accepted can
        // be read as soon as sendEvent returns.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(pane->previewView(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(pane->previewView(), &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(pane->attachedFiles(), QStringList({a, b}));
        // The header is row 0 and the files are rows 1 and 2, so 2 is the last file dropped.
        QCOMPARE(pane->filesOutlineView()->selectedRow(), 2);
        // Two files arrive in one drop, yet one round of refreshes is expected, not one for each
        // file.
        QCOMPARE(journal(), refreshCalls(task, person));

        journal().clear();
        std::unique_ptr<QMimeData> more(filesData({makeFile("d3.txt")}));
        // Row and column -1 with a valid parent is how Qt describes a drop directly on an item,
        // here the header.
        QVERIFY(pane->dropMimeData(more.get(), Qt::CopyAction, -1, -1, pane->headerIndex()));
        QCOMPARE(pane->attachedFiles().size(), 3);
        QCOMPARE(journal(), refreshCalls(task, person));
    }

    void taskPaneDifferences_data()
    {
        QTest::addColumn<bool>("task");
        // For a task this is its summary. For a contact it is a switch: "company" makes the
        // contact show as a company, and an empty value leaves it a person.
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("panelTexts");
        QTest::addColumn<QString>("sheetTitle");
        QTest::newRow("contact") << false << QString()
                                 << QStringList{"Contact File Attachment", "Select the files your want to attach to this contact"}
                                 << "Attach URL to: Ann Smith";
        QTest::newRow("company") << false << QStringLiteral("company")
                                 << QStringList{"Contact File Attachment", "Select the files your want to attach to this contact"}
                                 << "Attach URL to: Acme";
        QTest::newRow("task") << true << QStringLiteral("Call back")
                              << QStringList{"Task File Attachment", "Select the files your want to attach to this task"}
                              << "Attach URL to: Call back";
        // A task without a summary still needs a name in the sheet's title, so "a Task" takes its
        // place.
        QTest::newRow("task without summary") << true << QString()
                                              << QStringList{"Task File Attachment", "Select the files your want to attach to this task"}
                                              << "Attach URL to: a Task";
    }

    void taskPaneDifferences()
    {
        QFETCH(bool, task);
        QFETCH(QString, summary);
        QFETCH(QStringList, panelTexts);
        QFETCH(QString, sheetTitle);
        auto pane = makePane(task);
        pane->filesAttachmentView();
        if (task) {
            auto todo = std::make_shared<QVKCalendarTodo>();
            // Set only when there is one, so the last row tests a task whose summary is missing
            // rather than empty.
            if (!summary.isEmpty())
                todo->setObjectForKey(summary, kQVKSummaryProperty);
            pane->setOwner(todo);
        } else {
            const QCKPersonPtr person = QCKPerson::create();
            // Person and company names are both filled in for each contact, so the title depends
            // on the company flag alone: "Ann Smith" without it, "Acme" with it.
            QVERIFY(person->setValueForProperty(QStringLiteral("Ann"), kABFirstNameProperty));
            QVERIFY(person->setValueForProperty(QStringLiteral("Smith"), kABLastNameProperty));
            QVERIFY(person->setValueForProperty(QStringLiteral("Acme"), kABOrganizationProperty));
            if (summary == u"company")
                QVERIFY(person->setValueForProperty(kABShowAsCompany, kABPersonFlags));
            pane->setOwner(person);
        }
        // m_chosen is empty, so this attaches nothing and only records the panel's texts.
        pane->addFileButtonActivated();
        QCOMPARE(m_panelTexts, panelTexts);

        pane->addURL();
        QCOMPARE(pane->addURLSheetTitle()->text(), sheetTitle);
        pane->addURLSheetTextField()->setText(QStringLiteral("127.0.0.1:9/page"));
        journal().clear();
        pane->addURLOK();
        QCOMPARE(pane->attachedFiles(), QStringList{"http://127.0.0.1:9/page"});
        QCOMPARE(pane->filesOutlineView()->selectedRow(), 1);
        // One change makes two reloads for a task and one for a contact, as in refreshCalls.
        QCOMPARE(journal().size(), task ? 2 : 1);
        // A sheet left open goes with its window.
        pane->addURL();

        QTKSplitView *split = pane->docSplitView();
        split->resize(600, 200);
        // With a width of 600 the divider may go no further than 600 - 100 = 500, so 550 becomes
        // 500. The lower limit is 150, so 100 becomes 150, and 320 lies between the two and is
        // kept.
        QCOMPARE(pane->splitViewConstrainSplitPositionOfSubviewAt(split, 550, 0), 500.0);
        QCOMPARE(pane->splitViewConstrainSplitPositionOfSubviewAt(split, 100, 0), 150.0);
        QCOMPARE(pane->splitViewConstrainSplitPositionOfSubviewAt(split, 320, 0), 320.0);
        // A drag of the divider goes through the same limits.
        pane->filesAttachmentView()->resize(640, 300);
        pane->filesAttachmentView()->show();
        // Above 300 the upper limit, width - 100, is more than 200 and so clear of the lower limit
        // of 150.
        QVERIFY(split->width() > 300);
        split->dragDividerTo(0, split->width() - 10);
        // The drag aims 10 short of the right edge and is held at 100 short of it: in a split 640
        // wide, 630 becomes 540.
        QCOMPARE(split->sizeOfSubviewAt(0), split->width() - 100.0);
    }

    // A store whose file could not be read keeps it, and the user hears of it once per run.
    void unreadableStoreToldOnce()
    {
        const QString path = makeFile("AttachedPathes.plist", "not a list");
        QABAttachmentModel store(path);
        // The local store takes the shared model's place, so the pane's save meets the unreadable
        // file. The store lives on the stack, so the shared model is registered again before the
        // test ends.
        ClassRegistry::registerObject<QABAttachmentModel, AttachmentModel>(ClassName::QABAttachmentModel, &store);
        QABContactAttachmentController pane;
        pane.setOwner(QCKPerson::create());
        m_chosen = {makeFile("u1.txt")};
        pane.addFileButtonActivated();
        // The alert comes once per run, so it appears here only if no earlier test has met a
        // failed save.
        QMessageBox *alert = openAlert();
        QVERIFY(alert);
        QVERIFY(alert->informativeText().contains(path) || alert->text().contains(path));
        // Closed before the second attempt, so that an alert found afterwards could only be a new
        // one.
        alert->done(0);
        m_chosen = {makeFile("u2.txt")};
        pane.addFileButtonActivated();
        QVERIFY(!openAlert());
        QVERIFY(QABAttachmentPane::toldSaveFailure());
        // The file must keep its bytes exactly: neither attempt to save may overwrite content that
        // could not be read.
        QCOMPARE(TestFiles::read(path), QByteArray("not a list"));
        ClassRegistry::registerShared<QABAttachmentModel, AttachmentModel>(ClassName::QABAttachmentModel);
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("task");
        QTest::newRow("contact") << false;
        QTest::newRow("task") << true;
    }

    void screenshots()
    {
        QFETCH(bool, task);
        QImage picture(240, 160, QImage::Format_RGB32);
        picture.fill(QColor(70, 130, 180));
        const QString photo = m_dir.filePath("photo.png");
        QVERIFY(picture.save(photo));
        auto pane = makePane(task);
        QWidget *view = pane->filesAttachmentView();
        view->resize(640, 300);
        view->show();
        if (task)
            pane->setOwner(std::make_shared<QVKCalendarTodo>());
        else
            pane->setOwner(QCKPerson::create());
        // Four kinds of attachment in one list: a text file, a file that does not exist, a picture
        // and a web address.
        m_chosen = {makeFile("notes.txt"), m_dir.filePath("missing.doc"), photo, QStringLiteral("http://127.0.0.1:9/")};
        pane->addFileButtonActivated();
        // With the header at row 0, row 3 is the photo, the third file chosen.
        pane->filesOutlineView()->selectRow(3);
        QVERIFY(!pane->previewView()->image().isNull());
        saveScreenshot(view, task ? "attachments-task-pane" : "attachments-contact-pane");
    }
};

CW_TEST_MAIN(tst_AttachmentPanes)
#include "tst_AttachmentPanes.moc"

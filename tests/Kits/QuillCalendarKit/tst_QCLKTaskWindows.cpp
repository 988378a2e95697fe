// The task window in display and edit mode (saving, bad input, the save question, read-only)
// and the task print window.
#include "TestMain.h"

#include "FakeClock.h"
#include "Kits/QuillCalendarKit/QCLKTaskDocumentProtocol.h"
#include "Kits/QuillCalendarKit/QCLKTaskKeyNoteController.h"
#include "Kits/QuillCalendarKit/QCLKTaskPrintController.h"
#include "Kits/QuillToolKit/QTKMultiEditableImageCell.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/HtmlView.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"
#include "QuillVCalKit/Classes/QVKTodoPageCache.h"
#include "RecordingUrlOpener.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>

namespace {

// Notes the title the task has at the moment of the call. A save that told its delegate before
// writing the task would therefore record the old title, and the list's length shows how often the
// delegate was called.
class FakeDelegate : public QCLKTaskDocumentProtocol
{
public:
    QStringList saved;
    void saveDocument(QCLKTaskKeyNoteController *controller) override
    {
        saved.append(controller->displayedTask()->objectForKey(kQVKSummaryProperty).toString());
    }
    void editTask(const QVKCalendarTodoPtr &) override {}
};

// Makes a new task on each call, so edits in one test cannot reach another. Start and due lie two
// calendar days apart and priority 7 shows as four stars; the tests rely on both.
QVKCalendarTodoPtr sampleTask()
{
    auto task = std::make_shared<QVKCalendarTodo>();
    task->setObjectForKey(QStringLiteral("Send the quarterly report"), kQVKSummaryProperty);
    task->setObjectForKey(QDateTime(QDate(2026, 3, 10), QTime(18, 0)), kQVKDTStartProperty);
    task->setObjectForKey(QDateTime(QDate(2026, 3, 12), QTime(9, 0)), kQVKDueProperty);
    task->setObjectForKey(QStringLiteral("7"), kQVKPriorityProperty);
    task->setObjectForKey(QStringLiteral("40"), kQVKPercentCompleteProperty);
    task->setObjectForKey(QStringLiteral("https://example.org/report"), kQVKURLProperty);
    task->setObjectForKey(QStringLiteral("Numbers from the sales team first."), kQVKDescriptionProperty);
    return task;
}

// Plays a user who types and leaves the field. setText emits neither of these signals, and the
// form listens to them, so they are sent by hand: first the edit, then the end of editing.
void type(QLineEdit *field, const QString &text)
{
    field->setText(text);
    emit field->textEdited(text);
    emit field->editingFinished();
}

// Clicks the button with exactly this text in the question open on the window. A failed check here
// returns only from this helper, so the calling test runs on to its own checks.
void answer(QWidget *window, const QString &button)
{
    auto *question = window->findChild<QMessageBox *>();
    QVERIFY(question);
    for (QAbstractButton *candidate : question->buttons()) {
        if (candidate->text() == button) {
            candidate->click();
            // The answer is taken once the click has returned; the answered alert goes before
            // the next one is looked for.
            QCoreApplication::sendPostedEvents();
            // Deferred deletes have to be asked for by type; the plain call above leaves them
            // waiting. With the old alert still a child of the window, findChild could return it
            // for the next question.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return;
        }
    }
    QFAIL("no such button");
}

// Leaves the window shown, so callers that are done with it hide or close it themselves.
void screenshot(QWidget *window, const char *name)
{
    window->show();
    // Before the window is exposed its layout and painting may not be finished, and the picture
    // could come out wrong.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    QVERIFY(window->grab().toImage().save(QStringLiteral(SCREENSHOT_DIR "/%1.png").arg(QLatin1String(name))));
}

} // namespace

class tst_QCLKTaskWindows : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeClock> m_clock;

private slots:
    // Each test starts at noon on 10 March 2026. Default reminder times follow from it, and
    // reminders set for later that day or after still lie ahead and get their timers.
    void init() { m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 10), QTime(12, 0))); }
    void cleanup() { m_clock.reset(); }

    void displayAndEditMode()
    {
        // The argument is the read-only flag; false allows editing.
        QCLKTaskKeyNoteController controller(false);
        controller.setDisplayedTask(sampleTask());
        controller.setOriginWithStringWithPicture(QStringLiteral("local"), QStringLiteral("Local Tasks"), QImage());
        controller.changeLabelWithValue(QStringLiteral("No Category"));
        QVERIFY(controller.taskWebView()->toPlainText().contains(QStringLiteral("Send the quarterly report")));
        // The [*] is Qt's place for the mark of unsaved changes, and windowTitle returns it
        // unreplaced.
        QCOMPARE(controller.taskWindow()->windowTitle(), QStringLiteral("Send the quarterly report[*]"));
        screenshot(controller.taskWindow(), "task-window-display");

        controller.editTask(nullptr);
        // Two states that are easy to mix up: isEdited means the window is in edit mode,
        // isDocumentEdited that the form holds unsaved changes. Entering edit mode must set only
        // the first.
        QVERIFY(controller.isEdited());
        QVERIFY(!controller.isDocumentEdited());
        // 10 March 18:00 to 12 March 9:00 is 39 hours but two calendar days.
        QCOMPARE(controller.durationField()->value(), 2);
        QCOMPARE(controller.starsField()->value(), 4);
        QCOMPARE(controller.percentField()->text(), QStringLiteral("40"));
        screenshot(controller.taskWindow(), "task-window-edit");
        controller.taskWindow()->hide();
    }

    // The priority is a row of stars beside its name: a click on a star sets that many, a click
    // on the last one set takes it back, and the save stores the number of the stars.
    void starsSetByAClick()
    {
        FakeDelegate delegate;
        QCLKTaskKeyNoteController controller(false);
        const QVKCalendarTodoPtr task = sampleTask();
        controller.setDisplayedTask(task);
        controller.setDocumentDelegate(&delegate);
        controller.editTask(nullptr);
        controller.taskWindow()->show();
        QVERIFY(QTest::qWaitForWindowExposed(controller.taskWindow()));
        QTKStarView *stars = controller.starsField();
        QCOMPARE(stars->value(), 4);
        // A field narrower than its hint could cut off the last stars, and the clicks below would
        // miss them.
        QVERIFY(stars->width() >= stars->sizeHint().width());
        // The middle of a star as drawn.
        const auto clickStar = [stars](int star) {
            QList<int> columns;
            for (int x = 0; x < stars->width(); ++x) {
                if (QTKMultiEditableImageCell::starAtPosition(stars->rect(), QPoint(x, stars->height() / 2)) == star)
                    columns.append(x);
            }
            QVERIFY(!columns.isEmpty());
            QTest::mouseClick(stars, Qt::LeftButton, {}, QPoint(columns.at(columns.size() / 2), stars->height() / 2));
        };
        clickStar(2);
        QCOMPARE(stars->value(), 2);
        // Two stars are priority 3, and the name beside them has to follow the click at once,
        // before any save.
        QCOMPARE(controller.priorityNameField()->text(), QVKCalendarTodo::number2priority(QStringLiteral("3")));
        QVERIFY(controller.isDocumentEdited());
        // Star 2 is now the last one set, so the click takes back just that star and leaves one.
        clickStar(2);
        QCOMPARE(stars->value(), 1);
        clickStar(5);
        QCOMPARE(stars->value(), 5);
        screenshot(controller.taskWindow(), "task-window-stars");
        controller.saveButton()->click();
        QCOMPARE(delegate.saved.size(), 1);
        // The task object given to the controller is written in place, so it can be read here:
        // five stars are stored as 9.
        QCOMPARE(task->objectForKey(kQVKPriorityProperty).toString(), QStringLiteral("9"));
        controller.taskWindow()->hide();
    }

    // The stars by key, as a user without a mouse sets the priority: a digit sets that many,
    // Home none, End all, the arrows one less or one more within the row; the save stores the
    // priority of the stars shown.
    void starsSetByKey_data()
    {
        QTest::addColumn<QString>("priority");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("stars");
        QTest::addColumn<QString>("saved");
        // Priority 3 means two stars at the start. The last column is the number stored for the
        // stars shown: 0 for none, otherwise 2 x stars - 1.
        QTest::newRow("0") << QStringLiteral("3") << int(Qt::Key_0) << 0 << QStringLiteral("0");
        QTest::newRow("3") << QStringLiteral("3") << int(Qt::Key_3) << 3 << QStringLiteral("5");
        QTest::newRow("5") << QStringLiteral("3") << int(Qt::Key_5) << 5 << QStringLiteral("9");
        QTest::newRow("Home") << QStringLiteral("3") << int(Qt::Key_Home) << 0 << QStringLiteral("0");
        QTest::newRow("End") << QStringLiteral("3") << int(Qt::Key_End) << 5 << QStringLiteral("9");
        QTest::newRow("Left") << QStringLiteral("3") << int(Qt::Key_Left) << 1 << QStringLiteral("1");
        QTest::newRow("Right") << QStringLiteral("3") << int(Qt::Key_Right) << 3 << QStringLiteral("5");
        // At both ends of the row the arrows stop and do not wrap round.
        QTest::newRow("Left at none") << QStringLiteral("0") << int(Qt::Key_Left) << 0 << QStringLiteral("0");
        QTest::newRow("Right at all") << QStringLiteral("9") << int(Qt::Key_Right) << 5 << QStringLiteral("9");
    }

    void starsSetByKey()
    {
        QFETCH(QString, priority);
        QFETCH(int, key);
        QFETCH(int, stars);
        QFETCH(QString, saved);
        FakeDelegate delegate;
        QCLKTaskKeyNoteController controller(false);
        const QVKCalendarTodoPtr task = sampleTask();
        // Replaces the sample's priority before the task is shown, so the form starts from the
        // row's value.
        task->setObjectForKey(priority, kQVKPriorityProperty);
        controller.setDisplayedTask(task);
        controller.setDocumentDelegate(&delegate);
        controller.editTask(nullptr);
        controller.taskWindow()->show();
        QVERIFY(QTest::qWaitForWindowExposed(controller.taskWindow()));
        QTKStarView *field = controller.starsField();
        field->setFocus();
        QTest::keyClick(field, Qt::Key(key));
        QCOMPARE(field->value(), stars);
        QCOMPARE(controller.priorityNameField()->text(), QVKCalendarTodo::number2priority(saved));
        controller.saveButton()->click();
        // Save tells the delegate also when nothing has changed, as in the two rows at the ends of
        // the row of stars.
        QCOMPARE(delegate.saved.size(), 1);
        QCOMPARE(task->objectForKey(kQVKPriorityProperty).toString(), saved);
        controller.taskWindow()->hide();
    }

    // Save writes the form into the task, arms its reminder and tells the delegate once; the
    // window is back in display mode showing the new page.
    void saveWritesAndArms()
    {
        FakeDelegate delegate;
        QCLKTaskKeyNoteController controller(false);
        const QVKCalendarTodoPtr task = sampleTask();
        controller.setDisplayedTask(task);
        controller.setDocumentDelegate(&delegate);
        controller.editTask(nullptr);
        type(controller.titleField(), QStringLiteral("Send the yearly report"));
        QVERIFY(controller.isDocumentEdited());
        controller.durationField()->setValue(3);
        // The new due date is counted from the start and takes its hour, 18:00; the 9:00 of the
        // old due date is lost.
        QCOMPARE(controller.dueField()->text(), QStringLiteral("2026-03-13 18:00"));
        controller.reminderSwitch()->setChecked(true);
        controller.mailSwitch()->setChecked(true);
        controller.saveButton()->click();

        QCOMPARE(delegate.saved, QStringList{QStringLiteral("Send the yearly report")});
        QVERIFY(!controller.isEdited());
        QVERIFY(!controller.isDocumentEdited());
        QCOMPARE(task->objectForKey(kQVKDueProperty).toDateTime(), QDateTime(QDate(2026, 3, 13), QTime(18, 0)));
        // Only mail was switched on by hand; the second reminder comes from the message kind,
        // which is on from the start.
        QCOMPARE(task->reminders().size(), 2);
        for (const QVKCalendarReminderPtr &reminder : task->reminders())
            QVERIFY(QVKCalendarReminderManager::sharedInstance()->timerForReminderUID(reminder->reminderUID()));
        QVERIFY(controller.taskWebView()->toPlainText().contains(QStringLiteral("Send the yearly report")));

        // Completing the task disarms what it had.
        const QList<QVKCalendarReminderPtr> before = task->reminders();
        controller.editTask(nullptr);
        controller.completedField()->setChecked(true);
        // Saves without the button, and has to give the same result.
        controller.saveTask();
        for (const QVKCalendarReminderPtr &reminder : before)
            QVERIFY(!QVKCalendarReminderManager::sharedInstance()->timerForReminderUID(reminder->reminderUID()));
        for (const QVKCalendarReminderPtr &reminder : task->reminders())
            QVERIFY(!QVKCalendarReminderManager::sharedInstance()->timerForReminderUID(reminder->reminderUID()));
    }

    // A saved sound that is not installed shows the first sound of the list; choosing the item
    // shown takes it, though the list's choice does not change.
    void shownSoundChosenOverAMissingOne()
    {
        FakeDelegate delegate;
        QCLKTaskKeyNoteController controller(false);
        const QVKCalendarTodoPtr task = sampleTask();
        auto sound = std::make_shared<QVKCalendarReminder>();
        sound->setReminderMode(QVKCalendarReminder::Sound);
        sound->setRunTimeCalendarDate(QDateTime(QDate(2026, 3, 11), QTime(9, 0)));
        // A name that is not in the list, so the box falls back to its first entry while the task
        // still holds this one.
        sound->setPathToFileString(QStringLiteral("Not Installed"));
        task->addReminder(sound);
        controller.setDisplayedTask(task);
        controller.setDocumentDelegate(&delegate);
        controller.editTask(nullptr);
        QComboBox *sounds = controller.soundField();
        QCOMPARE(sounds->currentIndex(), 0);
        // Picking the entry already shown changes no index, so currentIndexChanged would stay
        // silent; activated is sent for each choice of the user. It is emitted by hand because no
        // popup is opened here.
        emit sounds->activated(0);
        QVERIFY(controller.isDocumentEdited());
        controller.saveButton()->click();

        QCOMPARE(delegate.saved, QStringList{QStringLiteral("Send the quarterly report")});
        QStringList saved;
        for (const QVKCalendarReminderPtr &each : task->reminders()) {
            if (each->reminderMode() == QVKCalendarReminder::Sound)
                saved.append(each->pathToFileString());
            // The shared manager outlives this test, so the timers armed by the save are taken out
            // again.
            QVKCalendarReminderManager::sharedInstance()->removeReminder(each);
        }
        QCOMPARE(saved, QStringList{sounds->itemText(0)});
    }

    // Text that does not read gives each field back its last valid value; nothing is written
    // until Save.
    void badInputTakesBackLastValue()
    {
        QCLKTaskKeyNoteController controller(false);
        const QVKCalendarTodoPtr task = sampleTask();
        controller.setDisplayedTask(task);
        controller.editTask(nullptr);
        type(controller.startField(), QStringLiteral("the day after"));
        QCOMPARE(controller.startField()->text(), QStringLiteral("2026-03-10 18:00"));
        // February has no 31st, so the text is refused even though it fits the pattern, and the
        // old due date returns.
        type(controller.dueField(), QStringLiteral("2026-02-31 10:00"));
        QCOMPARE(controller.dueField()->text(), QStringLiteral("2026-03-12 09:00"));
        type(controller.percentField(), QStringLiteral("150"));
        QCOMPARE(controller.percentField()->text(), QStringLiteral("40"));
        type(controller.reminderTimeField(), QStringLiteral("27:99"));
        // The sample task has no reminder, so the last valid time is the default: the next full
        // hour after the clock's 12:00.
        QCOMPARE(controller.reminderTimeField()->text(), QStringLiteral("13:00"));
        // An empty due field is valid input, unlike the ones above: it clears the date, and the
        // duration drops to 0.
        type(controller.dueField(), QString());
        QCOMPARE(controller.durationField()->value(), 0);
        // The field is empty by now, but the task keeps its date, since the form works on its own
        // values until Save.
        QCOMPARE(task->objectForKey(kQVKDueProperty).toDateTime(), QDateTime(QDate(2026, 3, 12), QTime(9, 0)));
        controller.cancelEditing();
        QCOMPARE(task->objectForKey(kQVKDueProperty).toDateTime(), QDateTime(QDate(2026, 3, 12), QTime(9, 0)));
    }

    void webButtonOpensWithScheme()
    {
        // Has to exist before the click; it records the address in place of a browser being
        // opened.
        RecordingUrlOpener opener;
        QCLKTaskKeyNoteController controller(false);
        controller.setDisplayedTask(sampleTask());
        controller.editTask(nullptr);
        type(controller.urlField(), QStringLiteral("www.example.org"));
        // The button works from the text in the field, with no save needed first.
        controller.urlButton()->click();
        QCOMPARE(opener.opened, QList<QUrl>{QUrl(QStringLiteral("http://www.example.org"))});
    }

    // Closing an edited window asks: Cancel keeps it (and says so), Don't Save drops the edits.
    void closeAsksToSave()
    {
        FakeDelegate delegate;
        auto *controller = new QCLKTaskKeyNoteController(false);
        const QVKCalendarTodoPtr task = sampleTask();
        controller->setDisplayedTask(task);
        controller->setDocumentDelegate(&delegate);
        // The spies must be connected before the first close, or they would miss its signals.
        QSignalSpy cancelled(controller, &QCLKTaskKeyNoteController::closeCancelled);
        QSignalSpy closing(controller, &QCLKTaskKeyNoteController::windowWillClose);
        controller->taskWindow()->show();
        controller->editTask(nullptr);
        type(controller->titleField(), QStringLiteral("changed"));
        // Returns with the question still open: the window refuses to close until an answer
        // arrives, so the answer can be clicked from the same thread.
        controller->taskWindow()->close();
        answer(controller->taskWindow(), QStringLiteral("Cancel"));
        QCOMPARE(cancelled.size(), 1);
        QVERIFY(controller->taskWindow()->isVisible());
        // The edits survived the Cancel, so a second close has to ask again.
        controller->taskWindow()->close();
        answer(controller->taskWindow(), QStringLiteral("Don't Save"));
        // One signal for two attempts: the cancelled close must not announce itself as closing.
        QCOMPARE(closing.size(), 1);
        QVERIFY(delegate.saved.isEmpty());
        QCOMPARE(task->objectForKey(kQVKSummaryProperty).toString(), QStringLiteral("Send the quarterly report"));
        delete controller;
    }

    void saveFromTheQuestion()
    {
        FakeDelegate delegate;
        QCLKTaskKeyNoteController controller(false);
        controller.setDisplayedTask(sampleTask());
        controller.setDocumentDelegate(&delegate);
        QSignalSpy closing(&controller, &QCLKTaskKeyNoteController::windowWillClose);
        controller.taskWindow()->show();
        controller.editTask(nullptr);
        type(controller.titleField(), QStringLiteral("kept"));
        controller.taskWindow()->close();
        answer(controller.taskWindow(), QStringLiteral("Save"));
        // The title is recorded after the form has been written, and only then may the window go;
        // the one answer does both.
        QCOMPARE(delegate.saved, QStringList{QStringLiteral("kept")});
        QCOMPARE(closing.size(), 1);
    }

    void readOnlyNeverEdits()
    {
        QCLKTaskKeyNoteController controller(true);
        controller.setDisplayedTask(sampleTask());
        // The request is ignored in a read-only window; the hidden button alone would not stop a
        // call from code.
        controller.editTask(nullptr);
        QVERIFY(!controller.isEdited());
        // The window is never shown here, so isVisible would be false for the button in any case.
        // isHidden tells whether it was hidden itself.
        QVERIFY(controller.editButton()->isHidden());
        QVERIFY(controller.taskWebView()->toPlainText().contains(QStringLiteral("Send the quarterly report")));
    }

    // The print window is made by name; it shows only the chosen properties and prints to PDF.
    void printWindow()
    {
        std::unique_ptr<TaskPrintWindow> made = ClassRegistry::create<TaskPrintWindow>("QCLKTaskPrintController");
        QVERIFY(made);
        // The registry hands out only the TaskPrintWindow interface; the cast reaches the members
        // checked below.
        auto *printer = dynamic_cast<QCLKTaskPrintController *>(made.get());
        QVERIFY(printer);
        // Before any choice is made, all the printable properties are selected.
        QCOMPARE(printer->properties().size(), QCLKTaskPrintController::printableProperties().size());
        printer->initWithTasks({sampleTask(), sampleTask()});
        printer->setDefaultProperties(QStringList{kQVKSummaryProperty, kQVKDueProperty});
        printer->showWindow();
        made.release(); // the window owns it now
        // The pointer turns null when the window is deleted, which the last check waits for.
        QPointer<QWidget> window = printer->printWindow();
        QVERIFY(printer->document()->toPlainText().contains(QStringLiteral("Send the quarterly report")));
        // The notes are in both tasks but not among the two chosen properties.
        QVERIFY(!printer->document()->toPlainText().contains(QStringLiteral("Numbers from the sales team")));
        screenshot(window, "task-print-window");

        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("tasks.pdf"));
        QVERIFY(printer->writePdf(pdf));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // PDF files begin with these five characters, so an empty file or one of another kind
        // fails here.
        QVERIFY(file.read(5) == "%PDF-");
        // QFile::copy does not overwrite, so a copy left by an earlier run has to go first. The
        // folder exists because screenshot has made it.
        QFile::remove(QStringLiteral(SCREENSHOT_DIR "/task-print.pdf"));
        QVERIFY(QFile::copy(pdf, QStringLiteral(SCREENSHOT_DIR "/task-print.pdf")));
        window->close();
        // The window is deleted some time after close, so the check keeps the event loop running
        // until then. The printer belongs to the window and must not be used from here on.
        QTRY_VERIFY(window.isNull());
    }
};

CW_TEST_MAIN(tst_QCLKTaskWindows)
#include "tst_QCLKTaskWindows.moc"

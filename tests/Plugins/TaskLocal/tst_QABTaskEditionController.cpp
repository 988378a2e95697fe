// The task editing sheet: its openings, its rules between fields, saving and cancelling, and
// its contacts panel, with the local task list as delegate and fakes for the categories and the
// reminder sounds.
#include "TestMain.h"

#include "../../Kits/QuillContactKit/ContactFixtures.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Reminders.h"
#include "FakeClock.h"
#include "Kits/QuillCalendarKit/QCLKTaskKeyNoteController.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillToolKit/QTKEnhancedCalendarView.h"
#include "Kits/QuillToolKit/QTKInfoWindow.h"
#include "Modules/FileAttachment/QABAttachmentModel.h"
#include "Modules/Reminders/QABReminderController.h"
#include "Platform/CalendarDateFormat.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "Plugins/TaskLocal/Controllers/QABTaskContactsPanel.h"
#include "Plugins/TaskLocal/Controllers/QABTaskEditionController.h"
#include "Plugins/TaskLocal/Controllers/QABTaskLocalController.h"
#include "Plugins/TaskLocal/Controllers/TaskContactListModel.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "RecordingReminderOutputs.h"
#include "RecordingUrlOpener.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace {

// Expected dates and times in the tests follow from this moment. A new task's reminder falls on
// the next full hour, so 14:20 gives 15:00 the same day.
const QDateTime Now(QDate(2026, 3, 18), QTime(14, 20));

// Two categories share the name "Work".
class FakeCategories : public QObject, public CategoryService
{
    Q_OBJECT

public:
    // Maps an object's id to its category key. Tests fill it directly to give a task a category
    // and read it back to see whether the link survived.
    QHash<QString, QString> links;
    // Logs addLinkForKey() and removeLink() alone. The other changing methods do nothing and leave
    // no trace here.
    QStringList calls;

    QStringList getContactKeys() override { return {}; }
    QStringList getGroupKeys() override { return {}; }
    // The sheet's popup puts "No Category" before these three, so k1, k2 and k3 stand at indexes
    // 1, 2 and 3 and the popup counts four items.
    QStringList getTaskKeys() override { return {QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3")}; }
    QStringList getRecordKeys() override { return {}; }
    // k1 and k2 both answer "Work", so a category cannot be told by its name. The tests rely on
    // this to show that the sheet goes by key.
    QString nameForKey(const QString &key) override { return key == QLatin1String("k3") ? QStringLiteral("Home") : QStringLiteral("Work"); }
    // Answers k1 whatever the name. If the sheet turned the chosen item's name back into a key,
    // choosing index 2 would log addLink(k1) and the row that expects addLink(k2) would fail.
    QString keyForName(const QString &) override { return QStringLiteral("k1"); }
    QColor colorForKey(const QString &) override { return Qt::red; }
    QColor textColorForKey(const QString &) override { return Qt::black; }
    QImage imageForKey(const QString &) override
    {
        // The constructor leaves the pixels uninitialised, so fill() is needed before the swatch
        // can be drawn.
        QImage swatch(8, 8, QImage::Format_ARGB32);
        swatch.fill(Qt::red);
        return swatch;
    }
    // An id without a link gives an empty string, which is how a task without a category appears
    // to the sheet.
    QString linkForKey(const QString &objectId) override { return links.value(objectId); }
    void addLinkForKey(const QString &key, const QString &objectId) override
    {
        // The log leaves out the object id, so a data row can state the expected call without
        // knowing the id of a task that does not exist yet.
        calls << QStringLiteral("addLink(%1)").arg(key);
        links.insert(objectId, key);
    }
    void addLinkForKeys(const QString &, const QStringList &) override {}
    void removeLink(const QString &objectId) override
    {
        calls << QStringLiteral("removeLink");
        links.remove(objectId);
    }
    void removeLinks(const QStringList &) override {}
    void createNewCategory(QObject *) override {}
    QImage switchImageForKey(const QString &, bool) override { return {}; }
    QImage checkedImageForKey(const QString &, bool) override { return {}; }
    QImage starImageForKey(const QString &) override { return {}; }
    QImage starDefaultImage() override { return {}; }
    int comparePersonsByCategory(const QCKPerson &, const QCKPerson &) override { return 0; }
    bool backupDBToPath(const QString &) override { return true; }
    bool restoreDBFromPath(const QString &) override { return true; }
    void applicationIsStarting() override {}
    void applicationIsTerminating() override {}
};

// Stands in for the sheet's sound preview. It writes down what would be heard and reports success,
// so choosing a sound can be checked without audio. A named sound and spoken text get different
// prefixes.
class FakeSounds : public QObject, public ReminderSoundPreview
{
    Q_OBJECT

public:
    QStringList calls;
    bool playSound(const QString &name) override
    {
        calls << QStringLiteral("play(%1)").arg(name);
        return true;
    }
    bool sayText(const QString &text) override
    {
        calls << QStringLiteral("say(%1)").arg(text);
        return true;
    }
};

// A delegate other than the local task list.
class ForeignDelegate : public TaskSaving
{
public:
    // One entry for a created or an edited task, with its title. This tells a test both that the
    // sheet saved and which of the two saves it took; the two methods with empty bodies leave no
    // entry.
    QStringList calls;
    void saveCreatedTask(const QVKCalendarTodoPtr &task) override { calls << "created(" + title(task) + ")"; }
    void saveEditedTask(const QVKCalendarTodoPtr &task) override { calls << "edited(" + title(task) + ")"; }
    void saveEditedTasks(const QList<QVKCalendarTodoPtr> &) override {}
    void editTask(const QVKCalendarTodoPtr &) override {}
    // A task without a summary yields an empty string, because an invalid QVariant converts to
    // one.
    static QString title(const QVKCalendarTodoPtr &task) { return task->objectForKey(kQVKSummaryProperty).toString(); }
};

// Keeps the order of the list, so comparing the result checks sorting as well as membership. A
// company card without personal names contributes an empty string.
QStringList names(const QList<QCKPersonPtr> &people)
{
    QStringList found;
    for (const QCKPersonPtr &person : people)
        found.append(person->displayFullName());
    return found;
}

// Builds a task that belongs to no store. The title is set first, so a summary given in `values`
// would replace it.
QVKCalendarTodoPtr makeTask(const QString &title, const QVariantMap &values = {})
{
    auto task = std::make_shared<QVKCalendarTodo>();
    task->setObjectForKey(title, kQVKSummaryProperty);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        task->setObjectForKey(it.value(), it.key());
    return task;
}

// Sets the mode and the firing time alone. A caller that needs a sound, a file or an address sets
// it afterwards, and adding the reminder to a task is also left to the caller.
QVKCalendarReminderPtr makeReminder(int mode, const QDateTime &fire)
{
    auto reminder = std::make_shared<QVKCalendarReminder>();
    reminder->setReminderMode(mode);
    reminder->setRunTimeCalendarDate(fire);
    return reminder;
}

// Stands for a user who types and then leaves the field. QLineEdit::setText() does not send
// editingFinished, so without the explicit signal a rule that runs at the end of editing would not
// start.
void type(QLineEdit *field, const QString &text)
{
    field->setText(text);
    emit field->editingFinished();
}

// Takes a snapshot of the task's properties. The map sorts by key, so two snapshots compare equal
// whatever order the task lists its keys in.
QVariantMap propertiesOf(const QVKCalendarTodo &task)
{
    QVariantMap values;
    for (const QString &key : task.keyEnumerator())
        values.insert(key, task.objectForKey(key));
    return values;
}

// The sound of the task's sound reminder; empty without one.
QString soundOf(const QVKCalendarTodo &task)
{
    // The first sound reminder decides; later ones are not looked at.
    for (const QVKCalendarReminderPtr &each : task.reminders())
        if (each->reminderMode() == QVKCalendarReminder::Sound)
            return each->pathToFileString();
    return {};
}

// Lists the reminder modes in the task's own order, so a comparison also fixes which reminder
// comes first.
QList<int> modes(const QVKCalendarTodo &task)
{
    QList<int> found;
    for (const QVKCalendarReminderPtr &each : task.reminders())
        found.append(each->reminderMode());
    return found;
}

} // namespace

// Drives one shared sheet through its widgets and slots, then checks the widgets, the task store
// or the logs of the fakes. initTestCase() registers the fakes and fills the address book before
// it fetches the sheet. As sheet, list and model are shared by all tests, init() resets their
// state before each test and data row, and cleanup() closes what a test left open. A test that
// changes other shared state, such as reminder timers or the warning switch, puts it back itself.
class tst_QABTaskEditionController : public QObject
{
    Q_OBJECT

    FakeClock m_clock{Now};
    FakeCategories m_categories;
    FakeSounds m_sounds;
    // The three recorders take the place of the real alert outputs in
    // soundRemindersSoundAsChosen(). They are members, not locals, because the shared alert
    // controller is handed their addresses and lives longer than one test.
    RecordingSoundPlayer m_player;
    RecordingSpeaker m_speaker;
    RecordingAttention m_attention;
    ForeignDelegate m_foreign;
    // Model and list are shared instances fetched while the test object is built. m_clock is
    // declared above them, so it already exists by then.
    QABTaskLocalModel *m_model = QABTaskLocalModel::sharedInstance();
    QABTaskLocalController *m_list = QABTaskLocalController::sharedInstance();
    // Stays null until the end of initTestCase(), because the sheet must not be created before the
    // fakes are registered.
    QABTaskEditionController *m_sheet = nullptr;
    QABTaskContactsPanel *m_panel = nullptr;
    // Short names used in the data tables, mapped to the people in the address book.
    QMap<QString, QCKPersonPtr> m_people;

    // Uses the form's own date format, so the expected text follows the field if the format
    // changes.
    QString dateText(const QDateTime &date) const { return CalendarDateFormat::format(date, QCLKTaskForm::dateFieldFormat()); }
    // The name must be one of the six filled in by initTestCase(). Any other gives a null pointer,
    // which is dereferenced here.
    QString id(const char *name) const { return m_people.value(QLatin1String(name))->uniqueId(); }
    QCKPersonPtr person(const char *name) const { return m_people.value(QLatin1String(name)); }
    QVKCalendarTodoManager *store() { return m_model->todoManager(); }

    // The sheet's task list: the delegate `which` ("local" or "foreign").
    TaskSaving *delegate(const QString &which) { return which == QLatin1String("foreign") ? static_cast<TaskSaving *>(&m_foreign) : m_list; }

private slots:
    // Runs once, before the first init(). The order matters: services first, then the store's
    // path, then the people, and the sheet last.
    void initTestCase()
    {
        // The sheet's categories and sound previews are looked up by these class names, so the
        // fakes have to be in the registry before the sheet is created below.
        ClassRegistry::registerObject<FakeCategories, CategoryService>(ClassName::QABLabelController, &m_categories);
        ClassRegistry::registerObject<FakeSounds, ReminderSoundPreview>(ClassName::QABReminderController, &m_sounds);
        // The folder has to exist before files can be written to it. mkpath() also succeeds when
        // it is already there, so a repeated run passes.
        QVERIFY(QDir().mkpath(Paths::dataFolder()));
        m_model->setPathForTodoManager(QABTaskLocalModel::calendarPath());

        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        const QList<std::pair<const char *, QCKPersonPtr>> people{
            {"ada", personNamed(QStringLiteral("Ada"), QStringLiteral("Lovelace"))},
            {"mark", personNamed(QStringLiteral("Mark"), QStringLiteral("Twain"))},
            {"mary", personNamed(QStringLiteral("Mary"), QStringLiteral("Shelley"))},
            {"moe", personNamed(QStringLiteral("Moe"), QStringLiteral("Howard"))},
            {"zoe", personNamed(QStringLiteral("Zoe"), QStringLiteral("Quill"))},
            {"initech", personNamed(QString(), QString())},
        };
        // The same shared objects go into the map and into the book, so the properties set after
        // this loop reach the people already added.
        for (const auto &[name, made] : people) {
            m_people.insert(QLatin1String(name), made);
            QVERIFY(book->addRecord(made));
        }
        // Initech has no personal names, and the flag marks it as a company. Its list row
        // therefore shows the organisation, while displayFullName() stays empty.
        person("initech")->setValueForProperty(QStringLiteral("Initech"), kABOrganizationProperty);
        person("initech")->setValueForProperty(qint64(kABShowAsCompany), kABPersonFlags);
        // Gives Mark an organisation as well, but no company flag, for the row form "Mark Twain
        // (Initech)".
        person("mark")->setValueForProperty(QStringLiteral("Initech"), kABOrganizationProperty);
        person("zoe")->setValueForProperty(multiValue({{kABWorkLabel, QStringLiteral("zoe@work.org")},
                                                       {kABHomeLabel, QStringLiteral("zoe@home.org")}}),
                                           kABEmailProperty);
        // Makes Zoe the user's own card, which is where the address choices for e-mail reminders
        // come from.
        QVERIFY(book->setMe(person("zoe")));
        m_sheet = QABTaskEditionController::sharedInstance();
        m_panel = m_sheet->contactsPanel();
    }

    // Qt Test calls this before each test function and, for data-driven tests, before each row, so
    // no row sees the calls, tasks or clock of the one before.
    void init()
    {
        m_clock.setNow(Now);
        m_categories.calls.clear();
        m_categories.links.clear();
        m_sounds.calls.clear();
        m_foreign.calls.clear();
        // Leaves the day view that a newTaskSetup() row may have switched on. In that view a new
        // task starts on the selected day, which would shift the start dates other tests expect.
        m_list->allTasksActivated();
        // With the setting gone, times are shown in 24-hour form, as in "15:00" and "08:45".
        UserDefaults::standardUserDefaults()->removeObjectForKey(QStringLiteral("ShowAMPM"));
        // Walks a copy of the list, because removeTodo() changes the store's own list during the
        // loop.
        for (const QVKCalendarTodoPtr &each : QList<QVKCalendarTodoPtr>(store()->todoArray()))
            store()->removeTodo(each);
    }

    // Runs after a failed test too, so a sheet left open by a failed check does not carry over
    // into the next test.
    void cleanup()
    {
        // The warning comes first: Back closes it and returns to the sheet, which is then
        // cancelled so that nothing is saved.
        if (m_sheet->warningPanel()->isVisible())
            m_sheet->warningBackActivated();
        if (m_sheet->taskPanel()->isVisible())
            m_sheet->panelCancelActivated();
    }

    // Covers both ways of opening the sheet, for a new task and for an existing one. Without a
    // delegate there would be nobody to save to, so the sheet stays hidden.
    void nullDelegateOpensNothing()
    {
        m_sheet->newTaskWithDelegate(nullptr);
        m_sheet->editTaskWithDelegateAndTask(nullptr, makeTask(QStringLiteral("x")));
        QVERIFY(!m_sheet->taskPanel()->isVisible());
    }

    void newTaskSetup_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("dayMode");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<bool>("ampm");
        QTest::addColumn<QStringList>("contacts");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDate>("reminderDay");
        QTest::addColumn<QString>("reminderTime");
        QTest::addColumn<QStringList>("linked");
        QTest::addColumn<bool>("local");
        // Day mode combines the selected day with the current time: 10 March is chosen, the clock
        // says 14:20, so the start is 10 March 14:20.
        const QDateTime onDay(QDate(2026, 3, 10), QTime(14, 20));
        // The start moves to the selected day but the reminder stays on today's date, since it is
        // derived from the clock.
        QTest::newRow("day mode") << "local" << true << QTime(14, 20) << false << QStringList{} << onDay
                                  << Now.date() << "15:00" << QStringList{} << true;
        QTest::newRow("all tasks") << "local" << false << QTime(14, 20) << false << QStringList{} << Now
                                   << Now.date() << "15:00" << QStringList{} << true;
        QTest::newRow("12-hour display") << "local" << false << QTime(14, 20) << true << QStringList{} << Now
                                         << Now.date() << "3:00 PM" << QStringList{} << true;
        // The next full hour after 23:30 is midnight, so the reminder's day must move on to 19
        // March together with the time 00:00.
        QTest::newRow("after 23:00") << "local" << false << QTime(23, 30) << false << QStringList{}
                                     << QDateTime(Now.date(), QTime(23, 30)) << Now.date().addDays(1) << "00:00"
                                     << QStringList{} << true;
        // The people are passed as Mark, Ada and expected as Ada, Mark, which shows that the panel
        // sorts them.
        QTest::newRow("with contacts") << "local" << false << QTime(14, 20) << false << QStringList{"mark", "ada"}
                                       << Now << Now.date() << "15:00" << QStringList{"Ada Lovelace", "Mark Twain"} << true;
        // The selected day belongs to the local list. Another delegate gets the current time as
        // start even while that list is in day mode, and loses categories, contacts and files.
        QTest::newRow("foreign delegate in day mode")
            << "foreign" << true << QTime(14, 20) << false << QStringList{} << Now << Now.date() << "15:00"
            << QStringList{} << false;
    }

    void newTaskSetup()
    {
        QFETCH(QString, which);
        QFETCH(bool, dayMode);
        QFETCH(QTime, now);
        QFETCH(bool, ampm);
        QFETCH(QStringList, contacts);
        QFETCH(QDateTime, start);
        QFETCH(QDate, reminderDay);
        QFETCH(QString, reminderTime);
        QFETCH(QStringList, linked);
        QFETCH(bool, local);
        // Set before the sheet opens, because the default start and reminder are worked out from
        // the clock at that moment.
        m_clock.setNow(QDateTime(Now.date(), now));
        UserDefaults::standardUserDefaults()->setBoolForKey(ampm, QStringLiteral("ShowAMPM"));
        if (dayMode) {
            // The day is picked in the list's own calendar view, the same place a user would
            // choose it.
            m_list->dayTasksActivated();
            m_list->taskCalendarView()->setCalendarDate(QDate(2026, 3, 10));
        }
        QList<QCKPersonPtr> persons;
        for (const QString &name : contacts)
            persons.append(m_people.value(name));

        m_sheet->newTaskWithDelegateWithContacts(delegate(which), persons);

        QVERIFY(m_sheet->taskPanel()->isVisible());
        // The same sheet serves new and existing tasks, so an earlier edit must not leave it in
        // editing state.
        QVERIFY(!m_sheet->isEditing());
        QCOMPARE(m_sheet->taskTitleTextField()->text(), QStringLiteral("New Task"));
        QCOMPARE(m_sheet->taskTitleComboBox()->currentText(), QString());
        QCOMPARE(m_sheet->taskStartCalendarComboBox()->text(), dateText(start));
        QCOMPARE(m_sheet->taskDueCalendarComboBox()->text(), QString());
        QCOMPARE(m_sheet->taskDurationStepper()->value(), 0);
        QCOMPARE(m_sheet->taskPriorityTextField()->text(), QStringLiteral("None"));
        QCOMPARE(m_sheet->taskPercentTextField()->text(), QStringLiteral("0"));
        // The reminder's day is read from the form's values and its time from the text field. Both
        // are needed to tell 00:00 today from 00:00 tomorrow.
        QCOMPARE(m_sheet->formValues().reminderDay, reminderDay);
        QCOMPARE(m_sheet->taskReminderTimeTextField()->text(), reminderTime);
        // The reminder starts off, yet "message" is already ticked and greyed. Switching the
        // reminder on thus begins with one valid mode.
        QVERIFY(!m_sheet->taskReminderSwitchButton()->isChecked());
        QVERIFY(m_sheet->taskReminderMessageSwitchButton()->isChecked());
        QVERIFY(!m_sheet->taskReminderMessageSwitchButton()->isEnabled());
        QCOMPARE(m_sheet->taskReminderEmailComboBox()->count(), 2);
        QCOMPARE(m_sheet->taskReminderEmailComboBox()->currentText(), QStringLiteral("zoe@work.org"));
        // Fifteen sounds fill indexes 0 to 14 and "Voice" comes last at 15. Other tests pick the
        // voice by that position.
        QCOMPARE(m_sheet->taskReminderSoundPopupButton()->count(), 16);
        QCOMPARE(m_sheet->taskReminderSoundPopupButton()->itemText(15), QStringLiteral("Voice"));
        QCOMPARE(m_sheet->taskReminderSoundPopupButton()->currentText(), QStringLiteral("Basso"));

        QCOMPARE(m_panel->contactsButton()->isEnabled(), local);
        QCOMPARE(m_sheet->taskLabelPopupButton()->isEnabled(), local);
        // For a foreign delegate the file tab is taken out of the tab view, so indexOf() answers
        // -1; for the local list it is the second tab.
        QCOMPARE(m_sheet->taskTabView()->indexOf(m_sheet->fileTabViewItem()), local ? 1 : -1);
        QCOMPARE(m_sheet->taskLabelPopupButton()->count(), 4);
        QCOMPARE(m_sheet->taskLabelPopupButton()->itemText(0), QStringLiteral("No Category"));
        QCOMPARE(names(m_panel->selectedContacts()), linked);
        // The book holds six people and a linked person leaves the available list. Two linked
        // contacts leave four.
        QCOMPARE(m_panel->availableContacts().size(), 6 - linked.size());
        // The panel opens by itself when the task starts with contacts, so that they can be seen.
        QCOMPARE(m_panel->contactsButtonImage(),
                 linked.isEmpty() ? QABTaskContactsPanel::CollapsedImage : QABTaskContactsPanel::ExpandedImage);
    }

    void editSetup_data()
    {
        // The reminder modes as numbers: 0 is a message with sound, 1 a message, 2 an e-mail and 3
        // a file.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<bool>>("ticked"); // message, play sound, e-mail, file
        QTest::addColumn<QString>("shown");      // the sound, address or file name shown
        QTest::newRow("message with sound") << 0 << QList<bool>{true, true, false, false} << "Glass";
        // The reminder in this row carries a file path, but the mode has no use for it, so the
        // sound popup keeps its first item, "Basso".
        QTest::newRow("message") << 1 << QList<bool>{true, false, false, false} << "Basso";
        QTest::newRow("e-mail") << 2 << QList<bool>{true, false, true, false} << "me@example.org";
        QTest::newRow("file") << 3 << QList<bool>{true, false, false, true} << "notes.txt";
    }

    void editSetup()
    {
        QFETCH(int, mode);
        QFETCH(QList<bool>, ticked);
        QFETCH(QString, shown);
        const QDateTime fire(QDate(2026, 3, 20), QTime(8, 45));
        // Numbers are stored as strings here, as the sheet must read them. The contact ids include
        // one that is in no address book, and they are not in name order.
        const QVKCalendarTodoPtr task = makeTask(
            QStringLiteral("Call Ada"),
            {{kQVKDTStartProperty, QDateTime(QDate(2026, 3, 10), QTime(18, 0))},
             {kQVKDueProperty, QDateTime(QDate(2026, 3, 11), QTime(9, 0))},
             {kQVKPriorityProperty, QStringLiteral("5")}, {kQVKPercentCompleteProperty, QStringLiteral("40")},
             {kQVKURLProperty, QStringLiteral("example.org")}, {kQVKStatusProperty, QStringLiteral("COMPLETED")},
             {kQVKDescriptionProperty, QStringLiteral("About the engine")},
             {kQVKContactIdProperty, QStringList{id("mark"), QStringLiteral("gone-person"), id("ada")}}});
        const QVKCalendarReminderPtr reminder = makeReminder(mode, fire);
        // The path names the sound of a sound reminder, the file of a file reminder.
        reminder->setPathToFileString(mode == QVKCalendarReminder::Sound ? QStringLiteral("Glass")
                                                                         : QStringLiteral("/home/zoe/notes.txt"));
        // Set in all four rows. The address must appear in the sheet when the mode is e-mail and
        // not influence the other modes' ticks.
        reminder->setEmailString(QStringLiteral("me@example.org"));
        task->addReminder(reminder);
        m_categories.links.insert(task->objectForKey(kQVKUIDProperty).toString(), QStringLiteral("k2"));

        // The local list is the delegate because the category popup and the contacts are enabled
        // for it alone.
        m_sheet->editTaskWithDelegateAndTask(m_list, task);

        QVERIFY(m_sheet->isEditing());
        // The sheet keeps the very task it was given, not a copy. Edits must therefore stay in the
        // controls until the user confirms, which cancelChangesNothing() checks.
        QCOMPARE(m_sheet->tmpTodo(), task);
        QCOMPARE(m_sheet->taskTitleTextField()->text(), QStringLiteral("Edit Task"));
        QCOMPARE(m_sheet->taskTitleComboBox()->currentText(), QStringLiteral("Call Ada"));
        // From 10 March 18:00 to 11 March 09:00 is fifteen hours but one calendar day, and the
        // stepper counts days.
        QCOMPARE(m_sheet->taskDurationStepper()->value(), 1);
        // Stars and priority are tied by priority = 2 × stars − 1, so priority 5 shows three
        // stars. No stars stands for 0, as the rows of saving() show.
        QCOMPARE(m_sheet->taskStarView()->value(), 3);
        QCOMPARE(m_sheet->taskPercentSlider()->value(), 40);
        QCOMPARE(m_sheet->taskURLTextField()->text(), QStringLiteral("example.org"));
        QVERIFY(m_sheet->taskCompletedButton()->isChecked());
        QCOMPARE(m_sheet->descriptionTextView()->toPlainText(), QStringLiteral("About the engine"));
        // The second of the two categories named "Work".
        QCOMPARE(m_sheet->taskLabelPopupButton()->currentIndex(), 2);
        // The unknown id is dropped without an error, and the two remaining people appear sorted
        // by name.
        QCOMPARE(names(m_panel->selectedContacts()), (QStringList{"Ada Lovelace", "Mark Twain"}));
        QCOMPARE(m_panel->contactsButtonImage(), QABTaskContactsPanel::ExpandedImage);

        QVERIFY(m_sheet->taskReminderSwitchButton()->isChecked());
        QCOMPARE(m_sheet->taskReminderTimeTextField()->text(), QStringLiteral("08:45"));
        QCOMPARE(m_sheet->formValues().reminderDay, fire.date());
        const QList<bool> state{m_sheet->taskReminderMessageSwitchButton()->isChecked(),
                                m_sheet->taskReminderPlaySoundSwitchButton()->isChecked(),
                                m_sheet->taskReminderMailSwitchButton()->isChecked(),
                                m_sheet->taskReminderFileSwitchButton()->isChecked()};
        QCOMPARE(state, ticked);
        // A mode's own control is usable just when that mode is ticked, so the popup, the address
        // box and the file button follow the ticks one to one.
        QCOMPARE(m_sheet->taskReminderSoundPopupButton()->isEnabled(), ticked[1]);
        QCOMPARE(m_sheet->taskReminderEmailComboBox()->isEnabled(), ticked[2]);
        QCOMPARE(m_sheet->taskReminderFileChooseButton()->isEnabled(), ticked[3]);
        // Looks at the control that belongs to the row's mode. With neither e-mail nor file
        // ticked, the sound popup is read.
        const QString actual = ticked[2] ? m_sheet->taskReminderEmailComboBox()->currentText()
                               : ticked[3] ? m_sheet->taskReminderFileTextField()->text()
                                           : m_sheet->taskReminderSoundPopupButton()->currentText();
        QCOMPARE(actual, shown);
        // The text field shows the bare file name, while the full path is kept aside for saving.
        if (ticked[3])
            QCOMPARE(m_sheet->reminderFilenameString(), QStringLiteral("/home/zoe/notes.txt"));
    }

    // The duration counts calendar days; a duration typed moves the due date.
    void durationRule_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("due");
        QTest::addColumn<int>("days");
        QTest::newRow("evening to next morning") << QDateTime(QDate(2026, 3, 10), QTime(18, 0))
                                                 << QDateTime(QDate(2026, 3, 11), QTime(9, 0)) << 1;
        QTest::newRow("same day") << QDateTime(QDate(2026, 3, 10), QTime(8, 0)) << QDateTime(QDate(2026, 3, 10), QTime(20, 0)) << 0;
        // From 30 March 18:00 to 2 April 09:00 is 63 hours, less than three full days. Counting
        // dates gives 3, and the month's end must not disturb the count.
        QTest::newRow("over the month's end") << QDateTime(QDate(2026, 3, 30), QTime(18, 0))
                                              << QDateTime(QDate(2026, 4, 2), QTime(9, 0)) << 3;
        QTest::newRow("last day to first day") << QDateTime(QDate(2026, 3, 31), QTime(18, 0))
                                               << QDateTime(QDate(2026, 4, 1), QTime(9, 0)) << 1;
    }

    void durationRule()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, due);
        QFETCH(int, days);
        m_sheet->newTaskWithDelegate(m_list);
        // The start goes in first, so the duration is computed once both ends are known when the
        // due date follows.
        type(m_sheet->taskStartCalendarComboBox(), dateText(start));
        type(m_sheet->taskDueCalendarComboBox(), dateText(due));
        QCOMPARE(m_sheet->taskDurationStepper()->value(), days);

        // The new due date is the start plus five days and takes the start's time of day. With a
        // start of 10 March 18:00 it becomes 15 March 18:00, and the 09:00 typed before is gone.
        m_sheet->taskDurationStepper()->setValue(5);
        QCOMPARE(m_sheet->taskDueCalendarComboBox()->text(), dateText(start.addDays(5)));
        // Writing the due date must not feed back into a different duration.
        QCOMPARE(m_sheet->taskDurationStepper()->value(), 5);
    }

    // Text that does not read gives each field its last valid value back.
    void badInput_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // 150 is refused, not cut down to 100, so the field returns to the 40 set before.
        QTest::newRow("percent above 100") << "percent" << "150" << "40";
        // 100 is the upper limit and still valid.
        QTest::newRow("percent 100") << "percent" << "100" << "100";
        QTest::newRow("percent not a number") << "percent" << "lots" << "40";
        // The last valid time is the default of the new task: the clock stands at 14:20, so 15:00
        // comes back.
        QTest::newRow("time not a time") << "time" << "25:99" << "15:00";
        // Input in 12-hour form is understood even while the display uses 24 hours, and it is
        // rewritten in the display's form.
        QTest::newRow("time in 12-hour form") << "time" << "9:30 PM" << "21:30";
        QTest::newRow("start not a date") << "start" << "someday" << "2026-03-10 18:00";
    }

    void badInput()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        m_sheet->newTaskWithDelegate(m_list);
        // This start and the 40 per cent below are the last valid values that bad text has to
        // bring back.
        type(m_sheet->taskStartCalendarComboBox(), QStringLiteral("2026-03-10 18:00"));
        m_sheet->taskPercentSlider()->setValue(40);
        QCOMPARE(m_sheet->taskPercentTextField()->text(), QStringLiteral("40"));
        QLineEdit *edit = field == QLatin1String("percent") ? m_sheet->taskPercentTextField()
                          : field == QLatin1String("time") ? m_sheet->taskReminderTimeTextField()
                                                           : m_sheet->taskStartCalendarComboBox();
        // The result depends on editingFinished, which type() sends after setting the text.
        type(edit, typed);
        QCOMPARE(edit->text(), shown);
        // Slider and field must agree in both cases: a valid 100 moves the slider, a refused text
        // leaves it at 40.
        if (field == QLatin1String("percent"))
            QCOMPARE(QString::number(m_sheet->taskPercentSlider()->value()), shown);
    }

    void reminderSwitches()
    {
        m_sheet->newTaskWithDelegate(m_list);
        // With the reminder on, the mode switches become usable, but the sound popup still waits
        // for its own tick.
        m_sheet->taskReminderSwitchButton()->setChecked(true);
        QVERIFY(m_sheet->taskReminderMessageSwitchButton()->isEnabled());
        QVERIFY(!m_sheet->taskReminderSoundPopupButton()->isEnabled());
        // The only mode ticked comes back on.
        m_sheet->taskReminderMessageSwitchButton()->setChecked(false);
        QVERIFY(m_sheet->taskReminderMessageSwitchButton()->isChecked());
        m_sheet->taskReminderPlaySoundSwitchButton()->setChecked(true);
        QVERIFY(m_sheet->taskReminderSoundPopupButton()->isEnabled());

        QComboBox *sounds = m_sheet->taskReminderSoundPopupButton();
        // setCurrentIndex() does not send activated, which Qt reserves for a choice by the user,
        // so the signal is sent by hand. Index 6 is "Hero" and is played; index 15 is "Voice" and
        // speaks a sample sentence. Exactly two log entries show that one choice gives one
        // preview.
        for (int index : {6, 15}) {
            sounds->setCurrentIndex(index);
            emit sounds->activated(index);
        }
        QCOMPARE(m_sounds.calls, (QStringList{"play(Hero)", "say(Reminder using a voice !!!)"}));

        // Switching the reminder off must disable the modes and their details together, including
        // those whose mode is still ticked.
        m_sheet->taskReminderSwitchButton()->setChecked(false);
        for (QWidget *widget : std::initializer_list<QWidget *>{
                 m_sheet->taskReminderMessageSwitchButton(), m_sheet->taskReminderPlaySoundSwitchButton(),
                 m_sheet->taskReminderSoundPopupButton(), m_sheet->taskReminderEmailComboBox(),
                 m_sheet->taskReminderFileChooseButton(), m_sheet->taskReminderTimeTextField()})
            QVERIFY(!widget->isEnabled());
    }

    // The file reminder's choice and the attachments' add and remove buttons, through their
    // open panels.
    void filePanels()
    {
        m_sheet->newTaskWithDelegate(m_list);
        m_sheet->taskReminderSwitchButton()->setChecked(true);
        m_sheet->taskReminderFileSwitchButton()->setChecked(true);
        m_sheet->taskReminderFileChooseButton()->click();
        // The click returns while the dialog is still open, so the test can reach it through
        // openPanel() and act as the user. The cast gives null if no file dialog is open.
        auto *choose = qobject_cast<QFileDialog *>(m_sheet->openPanel());
        QVERIFY(choose);
        QCOMPARE(choose->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(choose->directory().absolutePath(), QDir::homePath());
        // Sending the signal directly avoids the need for a real file. reject() then merely closes
        // the dialog, as the choice has already been taken.
        emit choose->fileSelected(QStringLiteral("/home/zoe/agenda.pdf"));
        choose->reject();
        QCOMPARE(m_sheet->reminderFilenameString(), QStringLiteral("/home/zoe/agenda.pdf"));
        QCOMPARE(m_sheet->taskReminderFileTextField()->text(), QStringLiteral("agenda.pdf"));

        m_sheet->taskTabView()->setCurrentWidget(m_sheet->fileTabViewItem());
        m_sheet->addFileButton()->click();
        // openPanel() now has to return the attachments' dialog; the window title below makes sure
        // it is not the earlier one.
        auto *add = qobject_cast<QFileDialog *>(m_sheet->openPanel());
        QVERIFY(add);
        QCOMPARE(add->windowTitle(), QStringLiteral("Task File Attachment"));
        const QString a = QDir::home().filePath(QStringLiteral("a.txt"));
        const QString b = QDir::home().filePath(QStringLiteral("b.txt"));
        // The first file is given twice and must be attached once, keeping the order of first
        // appearance: a, b.
        emit add->filesSelected({a, b, a});
        add->reject();
        QCOMPARE(m_sheet->attachementController()->attachedFiles(), (QStringList{a, b}));

        QTreeView *outline = m_sheet->fileOutlineView();
        // The files are children of a top row in the tree, so a file's index needs that row as its
        // parent. Child 0 is a.txt.
        const QModelIndex header = outline->model()->index(0, 0);
        outline->selectionModel()->select(outline->model()->index(0, 0, header),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Only the selected file goes, so b.txt remains.
        m_sheet->removeFileButton()->click();
        QCOMPARE(m_sheet->attachementController()->attachedFiles(), QStringList{b});
    }

    void webAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<QUrl>>("opened");
        QTest::newRow("no scheme") << "www.example.org" << QList<QUrl>{QUrl("http://www.example.org")};
        QTest::newRow("https") << "https://example.org/a" << QList<QUrl>{QUrl("https://example.org/a")};
        // An empty text means the test leaves the field alone. The task's own example.net is then
        // not opened, since the button works on an address that was edited.
        QTest::newRow("not edited") << "" << QList<QUrl>{};
    }

    void webAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QList<QUrl>, opened);
        // It is handed to nobody: its existence during this test is enough for it to receive the
        // addresses, so no browser starts.
        RecordingUrlOpener opener;
        m_sheet->editTaskWithDelegateAndTask(m_list, makeTask(QStringLiteral("Site"), {{kQVKURLProperty, "example.net"}}));
        if (!typed.isEmpty()) {
            m_sheet->taskURLTextField()->clear();
            // Real key events make QLineEdit report an edit by the user, which setText() does not.
            // The field is cleared first, or the text would be appended to example.net.
            QTest::keyClicks(m_sheet->taskURLTextField(), typed);
        }
        m_sheet->taskURLButton()->click();
        QCOMPARE(opener.opened, opened);
    }

    // Control states → what the saved task holds.
    void saving_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("stars");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QStringList>("reminder"); // the modes ticked: message, sound, voice, mail, file
        QTest::addColumn<int>("category");
        QTest::addColumn<QStringList>("contacts");
        QTest::addColumn<QString>("priority");
        QTest::addColumn<QList<int>>("modes");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<QStringList>("categoryCalls");
        // Three stars give priority 5. "No Category" at index 0 is saved as the removal of any
        // link, even for a new task.
        QTest::newRow("plain") << "Buy milk" << 3 << false << QStringList{} << 0 << QStringList{} << "5" << QList<int>{}
                               << false << QStringList{"removeLink"};
        // Without stars the priority is stored as "0" and is not left out.
        QTest::newRow("no title, no stars") << "" << 0 << false << QStringList{} << 0 << QStringList{} << "0"
                                            << QList<int>{} << false << QStringList{"removeLink"};
        // Message and sound together make one reminder of mode 0, so the four ticks end as three
        // reminders: sound 0, e-mail 2 and file 3.
        QTest::newRow("three modes with voice") << "Ring" << 5 << false << QStringList{"sound", "voice", "mail", "file"} << 0
                                                << QStringList{} << "9" << QList<int>{0, 2, 3} << true << QStringList{"removeLink"};
        // "Message" is ticked by default, so asking for mail alone gives two reminders, 1 and 2.
        // They are kept with the task, but a completed task gets no timers.
        QTest::newRow("completed: nothing armed") << "Ring" << 1 << true << QStringList{"mail"} << 0 << QStringList{}
                                                  << "1" << QList<int>{1, 2} << false << QStringList{"removeLink"};
        // Index 2 is the second category called "Work"; its key k2 has to arrive, not k1.
        QTest::newRow("second category of one name") << "Work" << 2 << false << QStringList{} << 2 << QStringList{} << "3"
                                                     << QList<int>{} << false << QStringList{"addLink(k2)"};
        QTest::newRow("linked contacts") << "Meet" << 4 << false << QStringList{} << 3 << QStringList{"mark", "ada"} << "7"
                                         << QList<int>{} << false << QStringList{"addLink(k3)"};
    }

    void saving()
    {
        QFETCH(QString, title);
        QFETCH(int, stars);
        QFETCH(bool, completed);
        QFETCH(QStringList, reminder);
        QFETCH(int, category);
        QFETCH(QStringList, contacts);
        QFETCH(QString, priority);
        QFETCH(QList<int>, modes);
        QFETCH(bool, armed);
        QFETCH(QStringList, categoryCalls);
        const QString file = QDir::home().filePath(QStringLiteral("plan.txt"));
        QList<QCKPersonPtr> persons;
        for (const QString &name : contacts)
            persons.append(m_people.value(name));

        m_sheet->newTaskWithDelegateWithContacts(m_list, persons);
        m_sheet->taskTitleComboBox()->setEditText(title);
        // A start in the form keeps the missing-date warning away, so confirming below saves at
        // once.
        type(m_sheet->taskStartCalendarComboBox(), QStringLiteral("2026-03-18 09:00"));
        m_sheet->taskStarView()->setValue(stars);
        type(m_sheet->taskPercentTextField(), QStringLiteral("30"));
        m_sheet->taskCompletedButton()->setChecked(completed);
        m_sheet->taskLabelPopupButton()->setCurrentIndex(category);
        m_sheet->attachementController()->addAttachedFile(file);
        // The reminder's main switch goes on before the modes, which are disabled while it is off.
        // "Message" is not touched and stays ticked.
        if (!reminder.isEmpty()) {
            m_sheet->taskReminderSwitchButton()->setChecked(true);
            m_sheet->taskReminderPlaySoundSwitchButton()->setChecked(reminder.contains("sound"));
            if (reminder.contains("voice"))
                m_sheet->taskReminderSoundPopupButton()->setCurrentIndex(15);
            // Stands for the user's choice in the popup, as setCurrentIndex() alone does not send
            // this signal.
            m_sheet->taskReminderSoundPopupButton()->activated(m_sheet->taskReminderSoundPopupButton()->currentIndex());
            m_sheet->taskReminderMailSwitchButton()->setChecked(reminder.contains("mail"));
            m_sheet->taskReminderFileSwitchButton()->setChecked(reminder.contains("file"));
        }
        m_sheet->panelValidActivated();

        QVERIFY(!m_sheet->taskPanel()->isVisible());
        // Once saved, the sheet lets go of the task, so a later opening cannot write into it.
        QVERIFY(!m_sheet->tmpTodo());
        // init() emptied the store, so the single task found here is the one just saved.
        QCOMPARE(store()->todoArray().size(), 1);
        const QVKCalendarTodoPtr saved = store()->todoArray().first();
        // An empty title means the summary is absent from the task, not stored as an empty text.
        QCOMPARE(saved->objectForKey(kQVKSummaryProperty).isValid(), !title.isEmpty());
        QCOMPARE(saved->objectForKey(kQVKSummaryProperty).toString(), title);
        QCOMPARE(saved->objectForKey(kQVKDTStartProperty).toDateTime(), QDateTime(Now.date(), QTime(9, 0)));
        // Due date, address and description were left empty and must likewise leave no property
        // behind.
        QVERIFY(!saved->objectForKey(kQVKDueProperty).isValid());
        QVERIFY(!saved->objectForKey(kQVKURLProperty).isValid());
        QVERIFY(!saved->objectForKey(kQVKDescriptionProperty).isValid());
        QCOMPARE(saved->objectForKey(kQVKPriorityProperty).toString(), priority);
        // Holds for the completed row as well: ticking "completed" does not raise the percentage
        // to 100.
        QCOMPARE(saved->objectForKey(kQVKPercentCompleteProperty).toString(), QStringLiteral("30"));
        QCOMPARE(saved->objectForKey(kQVKStatusProperty).toString(), completed ? QStringLiteral("COMPLETED") : QString());
        // The completion time is the clock's current time, and there is none for an open task.
        QCOMPARE(saved->objectForKey(kQVKCompletedProperty).toDateTime(), completed ? Now : QDateTime());
        QStringList ids;
        for (const QCKPersonPtr &each : persons)
            ids.append(each->uniqueId());
        // Puts Ada's id first, whatever the ids are: the comparison is true just when `a` is Ada
        // and `b` is not. For Mark, Ada this gives Ada, Mark, the sorted order in which the sheet
        // saves them.
        std::sort(ids.begin(), ids.end(), [this](const QString &a, const QString &b) {
            return (a == id("ada")) > (b == id("ada"));
        });
        QCOMPARE(saved->objectForKey(kQVKContactIdProperty).toStringList(), ids);
        // The local variable `modes` hides the helper of that name, so the helper is called with
        // the global scope in front.
        QCOMPARE(::modes(*saved), modes);
        QVKCalendarReminderManager *scheduler = QVKCalendarReminderManager::sharedInstance();
        for (const QVKCalendarReminderPtr &each : saved->reminders()) {
            // The reminder time was not touched, so the reminders carry the default, the next full
            // hour after 14:20.
            QCOMPARE(each->runTimeCalendarDate(), QDateTime(Now.date(), QTime(15, 0)));
            QCOMPARE(each->referenceUID(), saved->objectForKey(kQVKUIDProperty).toString());
            // A timer in the scheduler means the reminder is armed. Rows without reminders skip
            // this loop, so the unarmed case is checked by the completed row.
            QCOMPARE(scheduler->timerForReminderUID(each->reminderUID()) != nullptr, armed);
            if (each->reminderMode() == QVKCalendarReminder::Sound)
                QCOMPARE(each->pathToFileString(), QStringLiteral("Voice"));
            if (each->reminderMode() == QVKCalendarReminder::Email)
                QCOMPARE(each->emailString(), QStringLiteral("zoe@work.org"));
        }
        QCOMPARE(m_categories.calls, categoryCalls);
        // Attachments are kept by their own model and not in the task, so they are looked up
        // there.
        QCOMPARE(QABAttachmentModel::sharedInstance()->attachedFilesForTask(saved), QStringList{file});
        // The scheduler is shared, and a timer left in it could fire when a later test moves the
        // clock.
        for (const QVKCalendarReminderPtr &each : saved->reminders())
            scheduler->removeReminder(each);
    }

    // A saved sound that is not installed shows the first sound of the list; choosing the item
    // shown takes it, though the list's choice does not change.
    void shownSoundChosenOverAMissingOne()
    {
        const QVKCalendarTodoPtr task = makeTask(QStringLiteral("Feed the cat"), {{kQVKDTStartProperty, Now}});
        const QVKCalendarReminderPtr sound = makeReminder(QVKCalendarReminder::Sound, Now.addDays(1));
        sound->setPathToFileString(QStringLiteral("Not Installed"));
        task->addReminder(sound);

        m_sheet->editTaskWithDelegateAndTask(&m_foreign, task);
        QComboBox *sounds = m_sheet->taskReminderSoundPopupButton();
        // The popup cannot show a sound it does not have and falls back to index 0.
        QCOMPARE(sounds->currentIndex(), 0);
        // Index 0 is already current, so no index change is reported and activated is the one sign
        // of the user's choice. Code that watched for changes alone would save "Not Installed"
        // again.
        emit sounds->activated(0);
        m_sheet->panelValidActivated();

        QCOMPARE(m_foreign.calls, QStringList{"edited(Feed the cat)"});
        // Choosing the shown item has replaced the missing sound in the task.
        QCOMPARE(soundOf(*task), sounds->itemText(0));
        QCOMPARE(m_sounds.calls, QStringList{"play(" + sounds->itemText(0) + ")"});
        for (const QVKCalendarReminderPtr &each : task->reminders())
            QVKCalendarReminderManager::sharedInstance()->removeReminder(each);
    }

    // An e-mail reminder alone shows message and e-mail ticked and saves both, at one time; the
    // deleted contact's id goes; the delegate hears of an edited task.
    void editAndConfirm()
    {
        const QDateTime fire(QDate(2026, 3, 20), QTime(8, 45));
        // One contact id points to nobody. It must disappear on saving, while Moe's stays.
        const QVKCalendarTodoPtr task = makeTask(QStringLiteral("Report"),
                                                 {{kQVKDTStartProperty, Now},
                                                  {kQVKContactIdProperty, QStringList{QStringLiteral("gone-person"), id("moe")}}});
        const QVKCalendarReminderPtr mail = makeReminder(QVKCalendarReminder::Email, fire);
        mail->setEmailString(QStringLiteral("me@example.org"));
        task->addReminder(mail);

        m_sheet->editTaskWithDelegateAndTask(&m_foreign, task);
        m_sheet->panelValidActivated();

        QCOMPARE(m_foreign.calls, QStringList{"edited(Report)"});
        // The single e-mail reminder becomes two, the message first, because "message" is ticked
        // along with e-mail when the task is opened.
        QCOMPARE(::modes(*task), (QList<int>{QVKCalendarReminder::Message, QVKCalendarReminder::Email}));
        // The reminder was set for 20 March 08:45. The added message takes over that time and not
        // the default of the next full hour.
        QCOMPARE(task->reminders().first()->runTimeCalendarDate(), fire);
        QCOMPARE(task->reminders().last()->runTimeCalendarDate(), fire);
        QCOMPARE(task->reminders().last()->emailString(), QStringLiteral("me@example.org"));
        QCOMPARE(task->objectForKey(kQVKContactIdProperty).toStringList(), QStringList{id("moe")});
        // A foreign delegate gets no category change.
        QVERIFY(m_categories.calls.isEmpty());
        for (const QVKCalendarReminderPtr &each : task->reminders())
            QVKCalendarReminderManager::sharedInstance()->removeReminder(each);
    }

    // A sound reminder made in either editor sounds as chosen once the clock passes it: a sound
    // is played by its name, "Voice" speaks the task's text. The archive and a calendar file
    // keep the sound, and the editor shows it again.
    void soundRemindersSoundAsChosen_data()
    {
        QTest::addColumn<bool>("window");
        QTest::addColumn<QString>("sound");
        // Four rows: both editors, each with a sound that is played by name and with the spoken
        // one.
        for (const bool window : {false, true})
            for (const char *sound : {"Ping", "Voice"})
                QTest::addRow("%s, %s", window ? "task window" : "sheet", sound) << window << QString::fromLatin1(sound);
    }

    void soundRemindersSoundAsChosen()
    {
        QFETCH(bool, window);
        QFETCH(QString, sound);
        QABReminderController *alerts = QABReminderController::sharedInstance();
        // Connects the whole chain: the scheduler reports a due reminder to the alert controller,
        // which reaches the recorders in place of real sound and speech.
        alerts->setOutputs(&m_player, &m_speaker, &m_attention);
        QVKCalendarReminderManager::sharedInstance()->setDelegate(alerts);
        // The player must claim to have the sounds that the editors offer, so that "Ping" counts
        // as available.
        m_player.available = QCLKTaskForm::soundNames();
        const QString title = QStringLiteral("Call the garage");
        const QString note = QStringLiteral("Ask about the brakes");

        if (window) {
            QCLKTaskKeyNoteController editor(false);
            editor.setDisplayedTask(makeTask(title, {{kQVKDTStartProperty, Now}, {kQVKDescriptionProperty, note}}));
            // The window saves through the same local list as the sheet, so both ways end in the
            // same store and share the checks below.
            editor.setDocumentDelegate(m_list);
            editor.editTask(nullptr);
            editor.reminderSwitch()->setChecked(true);
            editor.playSoundSwitch()->setChecked(true);
            QComboBox *sounds = editor.soundField();
            // "Voice" is taken as the last item and a named sound by its text, which also checks
            // that the voice stands at the end of the list.
            sounds->setCurrentIndex(sound == QCLKTaskForm::VoiceSound ? sounds->count() - 1 : sounds->findText(sound));
            editor.saveButton()->click();
        } else {
            m_sheet->newTaskWithDelegate(m_list);
            m_sheet->taskTitleComboBox()->setEditText(title);
            m_sheet->descriptionTextView()->setPlainText(note);
            m_sheet->taskReminderSwitchButton()->setChecked(true);
            m_sheet->taskReminderPlaySoundSwitchButton()->setChecked(true);
            QComboBox *sounds = m_sheet->taskReminderSoundPopupButton();
            sounds->setCurrentIndex(sound == QCLKTaskForm::VoiceSound ? sounds->count() - 1 : sounds->findText(sound));
            // The sheet takes the user's choice from this signal, so the new index alone would not
            // stand for a choice.
            emit sounds->activated(sounds->currentIndex());
            m_sheet->panelValidActivated();
        }
        QCOMPARE(store()->todoArray().size(), 1);
        const QVKCalendarTodoPtr task = store()->todoArray().first();
        const QString uid = task->objectForKey(kQVKUIDProperty).toString();

        // The reminder is due at 15:00, and one second later it has passed. The clock jumps there,
        // so the test does not wait for 40 minutes.
        m_clock.setNow(QDateTime(Now.date(), QTime(15, 0, 1)));
        // The alert arrives through the event loop. QTRY_COMPARE keeps that loop running until the
        // request shows up or the time limit ends.
        QTRY_COMPARE(m_attention.requests.size(), 1);
        // Exactly one of the two outputs may be used: the voice speaks title and note, a named
        // sound is played without speech.
        if (sound == QCLKTaskForm::VoiceSound) {
            QVERIFY(m_player.played.isEmpty());
            QCOMPARE(m_speaker.said, QStringList{"Don't forget... " + title + "... " + note});
        } else {
            QCOMPARE(m_player.played, QStringList{sound});
            QVERIFY(m_speaker.said.isEmpty());
        }

        // The archive the list wrote, and a calendar file holding the task's text, read back.
        Expected<QVKCalendarTodoManager::Ptr> archive = QVKCalendarTodoManager::initWithArchiveFile(QABTaskLocalModel::archivePath());
        QVERIFY(archive);
        // Reading the archive creates new task objects, so the task is found by its id and not by
        // its pointer.
        const QVKCalendarTodoPtr archived = archive.value()->findTodoWithId(uid);
        QVERIFY(archived);
        QCOMPARE(soundOf(*archived), sound);
        const QString calendar = QDir::home().filePath(QStringLiteral("copied.ics"));
        QFile file(calendar);
        // A previous row leaves its file behind, and Truncate keeps its text from mixing with the
        // new one.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The task gives its own part alone, so the calendar's opening and closing lines are put
        // around it to form a complete file. Lines end in CR LF, as iCalendar requires.
        file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" + task->icsStringRepresentation().toUtf8()
                   + "END:VCALENDAR\r\n");
        // Closing flushes the buffer; the file is read through its path right after this.
        file.close();
        const Expected<QList<QVKCalendarTodoPtr>> read = QVKCalendarTodoManager::todoFromICalFile(calendar);
        QVERIFY(read);
        QCOMPARE(read.value().size(), 1);
        QCOMPARE(soundOf(*read.value().first()), sound);

        // Between them the editors cover both copies: the window reopens the task from the
        // calendar file, the sheet the one from the archive.
        if (window) {
            QCLKTaskKeyNoteController editor(false);
            editor.setDisplayedTask(read.value().first());
            editor.editTask(nullptr);
            QVERIFY(editor.playSoundSwitch()->isChecked());
            QCOMPARE(editor.soundField()->currentText(), sound);
            editor.cancelEditing();
        } else {
            m_sheet->editTaskWithDelegateAndTask(&m_foreign, archived);
            QVERIFY(m_sheet->taskReminderPlaySoundSwitchButton()->isChecked());
            QCOMPARE(m_sheet->taskReminderSoundPopupButton()->currentText(), sound);
            m_sheet->panelCancelActivated();
        }

        for (const QVKCalendarReminderPtr &each : task->reminders())
            QVKCalendarReminderManager::sharedInstance()->removeReminder(each);
        // The fired reminder opened an alert window. It is closed here so that the next row starts
        // without one.
        for (QTKInfoWindow *alert : QTKInfoWindow::openWindows())
            alert->close();
        // Objects marked with deleteLater() are normally destroyed when control returns to the
        // event loop. This call destroys them now, before the next row.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // init() does not clear these recorders, so they are emptied here; otherwise the next row
        // would count this row's alert as well.
        m_player.played.clear();
        m_speaker.said.clear();
        m_attention.requests.clear();
    }

    void cancelChangesNothing()
    {
        const QString file = QDir::home().filePath(QStringLiteral("kept.txt"));
        const QVKCalendarTodoPtr task = makeTask(QStringLiteral("Keep"),
                                                 {{kQVKPriorityProperty, QStringLiteral("3")},
                                                  {kQVKContactIdProperty, QStringList{id("ada")}}});
        task->addReminder(makeReminder(QVKCalendarReminder::Message, Now.addDays(1)));
        const QString uid = task->objectForKey(kQVKUIDProperty).toString();
        m_categories.links.insert(uid, QStringLiteral("k1"));
        QABAttachmentModel::sharedInstance()->addAttachedFileToTask(file, task);
        // Snapshots taken before the sheet opens. The reminder list holds pointers, so the later
        // comparison demands the same objects and not just similar ones.
        const QVariantMap before = propertiesOf(*task);
        const QList<QVKCalendarReminderPtr> reminders = task->reminders();

        m_sheet->editTaskWithDelegateAndTask(&m_foreign, task);
        // Changes one thing in each area: title, priority, reminder, contacts and attachments. A
        // part that wrote through to the task at once would show up below.
        m_sheet->taskTitleComboBox()->setEditText(QStringLiteral("Changed"));
        m_sheet->taskStarView()->setValue(5);
        m_sheet->taskReminderSwitchButton()->setChecked(false);
        m_panel->taskPanelRemoveContactsFromLinkedContacts(m_panel->selectedContacts());
        m_sheet->attachementController()->addAttachedFile(QStringLiteral("/tmp/other.txt"));
        // Escape reaches the sheet as a key event, so this also covers the keyboard route to
        // cancelling.
        QTest::keyClick(m_sheet->taskPanel(), Qt::Key_Escape);

        QVERIFY(!m_sheet->taskPanel()->isVisible());
        QCOMPARE(propertiesOf(*task), before);
        QCOMPARE(task->reminders(), reminders);
        // Category and attachments live outside the task, so they are checked apart from its
        // properties.
        QCOMPARE(m_categories.links.value(uid), QStringLiteral("k1"));
        QCOMPARE(QABAttachmentModel::sharedInstance()->attachedFilesForTask(task), QStringList{file});
        QVERIFY(m_foreign.calls.isEmpty());
    }

    // The start date left empty: the warning first, unless switched off; Back saves nothing.
    void missingStartWarns()
    {
        // The foreign delegate logs its calls, which makes it easy to see that nothing is saved
        // before the user agrees.
        m_sheet->newTaskWithDelegate(&m_foreign);
        m_sheet->taskTitleComboBox()->setEditText(QStringLiteral("Undated"));
        // Empties the start that a new task receives by default. An empty text is accepted here,
        // unlike text that does not read as a date.
        type(m_sheet->taskStartCalendarComboBox(), QString());
        // The first confirmation stops at the warning, and the sheet stays open beneath it.
        m_sheet->panelValidActivated();
        QVERIFY(m_sheet->warningPanel()->isVisible());
        QCOMPARE(m_sheet->warningTitleTextField()->text(), QStringLiteral("Some dates are missing !"));
        QCOMPARE(m_sheet->warningDescriptionTextField()->text(),
                 QStringLiteral("The start date field is empty. Start date will be set to the current date.\n"));
        m_sheet->warningBackActivated();
        QVERIFY(!m_sheet->warningPanel()->isVisible());
        QVERIFY(m_sheet->taskPanel()->isVisible());
        QVERIFY(m_foreign.calls.isEmpty());

        // With the warning switched off, the next confirmation saves at once, although the start
        // is still empty.
        m_sheet->warningSwitchButton()->setChecked(true);
        m_sheet->panelValidActivated();
        QVERIFY(!m_sheet->warningPanel()->isVisible());
        QCOMPARE(m_foreign.calls, QStringList{"created(Undated)"});
        // The sheet is shared, so the switch has to go back or the warning would stay off for
        // later tests.
        m_sheet->warningSwitchButton()->setChecked(false);
    }

    // Contacts panel ---------------------------------------------------------------------------

    void contactRows_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("row");
        QTest::newRow("person with organisation") << "mark" << "Mark Twain (Initech)";
        // A company card shows its organisation alone, without the brackets used for a person who
        // has one.
        QTest::newRow("company card") << "initech" << "Initech";
        QTest::newRow("person") << "ada" << "Ada Lovelace";
    }

    void contactRows()
    {
        QFETCH(QString, who);
        QFETCH(QString, row);
        QCOMPARE(TaskContactListModel::rowName(*m_people.value(who)), row);
    }

    void contactRowsAreCut()
    {
        // 200 wide letters exceed any sensible row. The exact cut depends on the font, so the test
        // asks for the ellipsis and a shorter text, not for a fixed length.
        const QCKPersonPtr longName = personNamed(QString(200, u'W'), QStringLiteral("Smith"));
        const QString row = TaskContactListModel::rowName(*longName);
        QVERIFY(row.endsWith(u'…'));
        QVERIFY(row.size() < 200);
    }

    void contactMoves()
    {
        m_sheet->newTaskWithDelegate(m_list);
        QTableView *all = m_panel->taskAllContactsTableView();
        QTableView *linked = m_panel->taskContactTableView();
        // Sorted by displayed name. The company card has an empty full name here and comes last,
        // at row 5.
        QCOMPARE(names(m_panel->availableContacts()),
                 (QStringList{"Ada Lovelace", "Mark Twain", "Mary Shelley", "Moe Howard", "Zoe Quill", ""}));
        QVERIFY(!m_panel->taskAddContactButton()->isEnabled());
        all->selectRow(1);
        // Adds row 3 to the selection without clearing row 1, so Mark and Moe are chosen while
        // Mary between them is not.
        all->selectionModel()->select(all->model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QVERIFY(m_panel->taskAddContactButton()->isEnabled());
        m_panel->taskAddContactButton()->click();
        QCOMPARE(names(m_panel->selectedContacts()), (QStringList{"Mark Twain", "Moe Howard"}));
        // People who move arrive selected in the other list. That is why the buttons swap: "add"
        // has nothing left to act on, "remove" does.
        QCOMPARE(linked->selectionModel()->selectedRows().size(), 2);
        QVERIFY(!all->selectionModel()->hasSelection());
        QVERIFY(!m_panel->taskAddContactButton()->isEnabled());
        QVERIFY(m_panel->taskRemoveContactButton()->isEnabled());

        // The Delete key does nothing in the all-contacts list.
        all->selectRow(0);
        QTest::keyClick(all, Qt::Key_Delete);
        QCOMPARE(m_panel->selectedContacts().size(), 2);

        // Replaces the selection of two with Mark alone, so that Delete sends back one person.
        linked->selectRow(0);
        QTest::keyClick(linked, Qt::Key_Delete);
        QCOMPARE(names(m_panel->selectedContacts()), QStringList{"Moe Howard"});
        // Ada was selected in this list before the move, and the arriving Mark is added to that
        // selection.
        const QModelIndexList back = all->selectionModel()->selectedRows();
        QCOMPARE(back.size(), 2); // Ada stays selected, Mark joins
        QVERIFY(!linked->selectionModel()->hasSelection());
        QVERIFY(!m_panel->taskRemoveContactButton()->isEnabled());
    }

    void contactDrops_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("linked");
        QTest::newRow("all to linked") << "all" << "linked" << "QABTaskInternal" << true << QStringList{"Ada Lovelace", "Mark Twain"};
        QTest::newRow("all to all") << "all" << "all" << "QABTaskInternal" << false << QStringList{"Mark Twain"};
        QTest::newRow("linked to all") << "linked" << "all" << "QABTaskInternal" << true << QStringList{};
        // A drag from another program has no source widget. It is refused even though its data has
        // the right type.
        QTest::newRow("another process") << "none" << "linked" << "QABTaskInternal" << false << QStringList{"Mark Twain"};
        // The data type is checked as well: the right source does not help if the type differs.
        QTest::newRow("another type") << "all" << "linked" << "QABUIDPerson" << false << QStringList{"Mark Twain"};
    }

    void contactDrops()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, type);
        QFETCH(bool, accepted);
        QFETCH(QStringList, linked);
        // Mark is linked from the start, so row 0 is Ada in the list of all contacts and Mark in
        // the linked one.
        m_sheet->newTaskWithDelegateWithContacts(m_list, {person("mark")});
        QTableView *all = m_panel->taskAllContactsTableView();
        QTableView *linkedView = m_panel->taskContactTableView();
        QTableView *source = from == QLatin1String("all") ? all : from == QLatin1String("linked") ? linkedView : nullptr;
        QTableView *target = to == QLatin1String("all") ? all : linkedView;
        // Without a source the rows are still written from the list of all contacts. The data is
        // then valid, and the missing source is the sole reason for refusal.
        std::unique_ptr<QMimeData> data(m_panel->tableViewWriteRows(source ? source : all, {0}));
        if (type != TaskContactListModel::DragType) {
            data = std::make_unique<QMimeData>();
            data->setData(type, "x");
        }
        // The answer given during the drag and the one at the drop must agree, or the pointer
        // would promise a drop that fails. A refused drop leaves the linked list as it was.
        QCOMPARE(m_panel->tableViewValidateDrop(target, data.get(), source) == Qt::CopyAction, accepted);
        QCOMPARE(m_panel->tableViewAcceptDrop(target, data.get(), source), accepted);
        QCOMPARE(names(m_panel->selectedContacts()), linked);
    }

    void contactSearch()
    {
        QList<QCKPersonPtr> everyone{person("ada"), person("mark"), person("mary"), person("moe")};
        // The function is asked for the people when they are needed and sees `everyone` by
        // reference, so a person appended later can turn up in a new search.
        TaskContactLists lists([&everyone] { return everyone; });
        lists.reset();
        lists.link({person("ada")});
        // Ada is linked and thus not searched. "ma" finds Mark and Mary.
        lists.search(QStringLiteral("ma"));
        QCOMPARE(names(lists.available()), (QStringList{"Mark Twain", "Mary Shelley"}));
        // A person new to the book since: "mar" narrows the list shown, "mo" starts again.
        const QCKPersonPtr marco = personNamed(QStringLiteral("Marco"), QStringLiteral("Morel"));
        everyone.append(marco);
        // "MAR" continues "ma" regardless of case, so the list already shown is narrowed and
        // Marco, added since, is not in it.
        lists.search(QStringLiteral("MAR"));
        QCOMPARE(names(lists.available()), (QStringList{"Mark Twain", "Mary Shelley"}));
        // "mo" does not continue "mar", so the search starts from all people. Marco is found by
        // his family name Morel, Moe by his first name.
        lists.search(QStringLiteral("mo"));
        QCOMPARE(names(lists.available()), (QStringList{"Marco Morel", "Moe Howard"}));
        // A person taken back joins the list shown, match or not.
        lists.unlink({person("ada")});
        QCOMPARE(names(lists.available()), (QStringList{"Ada Lovelace", "Marco Morel", "Moe Howard"}));
        // An empty search shows everyone who is not linked, again in name order.
        lists.search(QString());
        QCOMPARE(names(lists.available()),
                 (QStringList{"Ada Lovelace", "Marco Morel", "Mark Twain", "Mary Shelley", "Moe Howard"}));
    }

    void collapseAndExpand()
    {
        m_sheet->newTaskWithDelegate(m_list);
        QWidget *sheet = m_sheet->taskPanel();
        QVERIFY(!m_panel->contactsBox()->isVisible());
        // The height before opening is the measure for the rest: opening adds the panel's height
        // and closing must return exactly to this value.
        const int closed = sheet->height();
        m_panel->openContactsPanelActivated();
        QCOMPARE(m_panel->contactsButtonImage(), QABTaskContactsPanel::ExpandedImage);
        QVERIFY(m_panel->contactsBox()->isVisible());
        const int open = sheet->height();
        QCOMPARE(open, closed + int(m_panel->coordContactsHeight()));
        m_panel->openContactsPanelActivated(); // already open: nothing
        QCOMPARE(sheet->height(), open);
        m_panel->closeContactsPanelActivated();
        QCOMPARE(sheet->height(), closed);
        // The button toggles. The panel is closed at this point, so the click opens it to the same
        // height as before.
        m_panel->contactsButton()->click();
        QCOMPARE(sheet->height(), open);
    }

    // Compares no pixels; it passes if both pictures can be written.
    void screenshot()
    {
        m_sheet->newTaskWithDelegateWithContacts(m_list, {person("ada"), person("initech")});
        m_sheet->taskTitleComboBox()->setEditText(QStringLiteral("Prepare the board meeting"));
        m_sheet->taskStarView()->setValue(4);
        m_sheet->taskPercentSlider()->setValue(25);
        QVERIFY(QDir().mkpath(QStringLiteral(SCREENSHOT_DIR)));
        // SCREENSHOT_DIR is a string literal set by the build, so the compiler joins it with the
        // file name next to it.
        QVERIFY(m_sheet->taskPanel()->grab().save(QStringLiteral(SCREENSHOT_DIR "/TaskEditionSheet.png")));
        m_sheet->taskReminderSwitchButton()->setChecked(true);
        // With the local list the file tab takes index 1, so index 2 is the third tab, shown here
        // with the reminder switched on.
        m_sheet->taskTabView()->setCurrentIndex(2);
        QVERIFY(m_sheet->taskPanel()->grab().save(QStringLiteral(SCREENSHOT_DIR "/TaskEditionSheetReminder.png")));
    }
};

// The .moc file is included below because the classes with Q_OBJECT are defined in this source
// file and not in a header.
CW_TEST_MAIN(tst_QABTaskEditionController)
#include "tst_QABTaskEditionController.moc"

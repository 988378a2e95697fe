// The program itself (the start and the libraries of cardwell) with a driver, for the tests of
// the stores and the files that follow them under kills (tst_StoreCoherence).
//   store_child make <persons> <tasks> <linked>
//       writes a profile: <persons> persons, <tasks> tasks of which the first <linked> are each
//       linked to two persons; the settings of a profile in use (no first-run assistant)
//   store_child lock <database>
//       another program holding the SQLite database's write lock: prints "locked" once it holds
//       it, and keeps it until its standard input closes
//   store_child
//       starts as cardwell does, then runs the steps of CW_STORE_CHILD_STEPS in order, separated
//       by ";", prints "ready" and waits for a signal:
//       "arm:<n>"           counts the changes made on the disk below the home folder from now
//                           on and kills the program right after the n-th (0: never)
//       "contacts", "tasks" the mode, as its menu command shows it
//       "select-contacts:<n>" the first n rows of the contact list selected
//       "select-named:<last name>" the first row of the contact list with that last name selected
//       "delete-contacts"   the contact list's Delete key, the question answered as the user does
//       "complete-all"      every task of the list selected, then the Space key
//       "mass-edit:<last name>:<phone>:<category key>"
//                           Edit > Edit Several Contacts… on the contacts selected: the last
//                           name, the phone (when given) and the category (when given) set, then OK
//       "rename-in-window:<last name>"
//                           the first contact selected opened in its window for editing, its
//                           last name typed, then Save
//       "last-name-first"   the Contacts pane's choice of full names starting with the last name
//       "saving"            prints "saving yes" while the task archive's writer is at work, else
//                           "saving no"
//       "fill-disk:<folder>" fills the file system of that folder (a file "filler" in it)
//       "crash"             the program killed (SIGKILL) there
//       "block-file:<name>" a folder put in the place of that file of the data folder, so that
//                           writing the file fails from then on
//       "unblock-file:<name>" that folder removed: the file can be written again
//       "mark-category:<key>" the contacts selected put in that category, as by its menu item
//       "import:<file>"     the calendar file opened from the file manager, until its import ends
//       "import-begin:<file>" the same, the steps going on at once
//       "quit-when:<point>" SIGTERM (as a logout sends) at that point of the running import: "now",
//                           "read" (a file read, its tasks counted on the sheet) or "added" (its
//                           tasks in the store, not yet saved); the program quits and the steps end
//       "open:<path>"       the file handed over as a file manager does (the question of a
//                           restore answered OK, when it is asked)
//       "import-end"        waits for the running import's end
//       "backup:<package>"  File > Back Up into that package
//       "restore:<package>" File > Restore of that package, answered as the user does
//       "settle"            waits until the stores and every file that follows them are written
//                           (the task archive's writer, the metadata check, the task file batch)
//       "steps"             prints "steps <n>": the changes counted since "arm"
//       "lock-book"         another connection takes the address book's write lock (as a sync
//                           tool does), so that its saves fail from then on
//       "unlock-book"       that lock given back: the book can be written again
//       "book-saved"        waits until the address book's saves in the background have ended
//       "alerts:<button>[:<file>]"
//                           the first alert on screen or shown from then on that has a button
//                           of exactly that title is answered with it, <file> removed first
//                           (room made on a full disk); no other alert is answered. Every run
//                           prints each alert shown as "alert <title> | <message> | <buttons>"
//       "report"            settles, then prints the stores and their metadata files: a "person <id>" line per
//                           person, a "card <id> <last name>|<primary phone>|<category key>"
//                           line per person, a "task <uid> <ids> <done|open>" line per task (its
//                           linked contacts, joined by ","), a "done <uid>" line per task completed,
//                           a "metadata <problem> <file>" line for each file
//                           of the metadata folder that does not match the task store, and a
//                           "page stale <uid>" line for each task page of the cache that does not
//                           show its task as it is
#include "WriteSteps.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Controllers/QABApplication.h"
#include "Controllers/QABApplicationMain.h"
#include "Controllers/QABController.h"
#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillAddressBookKit/QABKContactForm.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Modules/Backup/QABDBBackupController.h"
#include "Modules/ImportTasks/QABTaskImportController.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/AddressBookGroup.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"
#include "Plugins/AddressBook/Controllers/QABContactLocalKeyNoteController.h"
#include "Plugins/AddressBook/Controllers/QABContactWindowController.h"
#include "Plugins/TaskLocal/Controllers/QABTaskLocalController.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"
#include "QuillVCalKit/Classes/QVKTodoDisplayPage.h"
#include "QuillVCalKit/Classes/QVKTodoPageCache.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <sqlite3.h>
#include <unistd.h>

namespace {

int fail(const QString &why)
{
    std::fprintf(stderr, "%s\n", qPrintable(why));
    return 1;
}

int make(int persons, int tasks, int linked)
{
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    QStringList ids;
    for (int i = 0; i < persons; ++i) {
        const QCKPersonPtr person = QCKPerson::create();
        person->setValueForProperty(QStringLiteral("Person %1").arg(i, 5, 10, QLatin1Char('0')), kABLastNameProperty);
        person->setValueForProperty(QStringLiteral("First %1").arg(i), kABFirstNameProperty);
        if (!book->addRecord(person))
            return fail(QStringLiteral("cannot add a person"));
        ids.append(person->uniqueId());
    }
    if (const Status saved = book->save(); !saved)
        return fail(saved.error());
    QVKCalendarTodoManager store;
    store.setArchivePath(QABTaskLocalModel::archivePath());
    for (int i = 0; i < tasks; ++i) {
        auto todo = std::make_shared<QVKCalendarTodo>();
        todo->setObjectForKey(QStringLiteral("Task %1").arg(i), kQVKSummaryProperty);
        todo->setObjectForKey(QDateTime(QDate(2026, 1, 1).addDays(i % 365), QTime(9, 0)), kQVKDueProperty);
        if (i < linked && persons > 0)
            todo->setObjectForKey(QStringList{ids.at(i % persons), ids.at((i + 1) % persons)}, kQVKContactIdProperty);
        todo->updateSequenceValue();
        store.addTodo(todo);
    }
    if (const Status saved = store.saveToArchive(); !saved)
        return fail(saved.error());
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    defaults->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
    return defaults->synchronize() ? 0 : fail(QStringLiteral("settings not written"));
}

void print(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Holds the database's write lock, as another program writing to it would, until told to stop.
int holdLock(const QString &database)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(database).constData(), &db) != SQLITE_OK)
        return fail(QStringLiteral("cannot open %1").arg(database));
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return fail(why);
    }
    print(QStringLiteral("locked"));
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

// The address book's write lock held by a connection of its own, between "lock-book" and
// "unlock-book".
sqlite3 *bookLock = nullptr;

bool lockBook()
{
    const QByteArray database = QFile::encodeName(QCKAddressBook::defaultDatabasePath());
    if (bookLock || sqlite3_open(database.constData(), &bookLock) != SQLITE_OK)
        return false;
    return sqlite3_exec(bookLock, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool unlockBook()
{
    const bool ended = bookLock && sqlite3_exec(bookLock, "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(bookLock);
    bookLock = nullptr;
    return ended;
}

QABAddressBookController *contacts()
{
    return QABAddressBookController::sharedInstance();
}

QABTaskLocalController *taskList()
{
    return QABTaskLocalController::sharedInstance();
}

bool triggerMenuCommand(const QByteArray &action)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        for (QFKMenuItem *item : window->findChildren<QFKMenuItem *>()) {
            if (item->action() == action && item->validate()) {
                item->trigger();
                return true;
            }
        }
    }
    print(QStringLiteral("no menu command %1").arg(QString::fromLatin1(action)));
    return false;
}

void pressKey(QWidget *widget, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Presses the button of that title in the question on screen (whose heading begins with
// `question`, when given: an alert may be showing beside it).
bool answer(const QString &title, const QString &question = {})
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        QList<QMessageBox *> boxes = window->findChildren<QMessageBox *>();
        boxes.append(qobject_cast<QMessageBox *>(window));
        for (QMessageBox *box : std::as_const(boxes)) {
            if (!box || !box->isVisible() || !box->text().startsWith(question))
                continue;
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == title) {
                    button->click();
                    // The answer is taken once the click has returned: before the next step, as
                    // before the user's next action.
                    QCoreApplication::sendPostedEvents();
                    return true;
                }
            }
        }
    }
    print(QStringLiteral("no button %1").arg(title));
    return false;
}

QFileDialog *openFilePanel()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *panel = qobject_cast<QFileDialog *>(window); panel && panel->isVisible())
            return panel;
    }
    return nullptr;
}

void report()
{
    auto *categories = ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
    for (const QCKPersonPtr &person : QCKAddressBook::sharedAddressBook()->people()) {
        print(QStringLiteral("person ") + person->uniqueId());
        const QCKMultiValue phones = person->valueForProperty(kABPhoneProperty).value<QCKMultiValue>();
        const int primary = phones.indexForIdentifier(phones.primaryIdentifier());
        print(QStringLiteral("card %1 %2|%3|%4")
                  .arg(person->uniqueId(), person->valueForProperty(kABLastNameProperty).toString(),
                       primary >= 0 ? phones.valueAtIndex(primary).toString() : QString(),
                       categories ? categories->linkForKey(person->uniqueId()) : QString()));
    }
    const QVKCalendarTodoManager *store = QABTaskLocalModel::sharedInstance()->todoManager();
    if (!store) {
        print(QStringLiteral("no task store"));
        return;
    }
    QSet<QString> expected;
    const QDir folder(Paths::taskMetadataFolder());
    for (const QVKCalendarTodoPtr &todo : store->todoArray()) {
        const QString uid = todo->objectForKey(kQVKUIDProperty).toString();
        const bool done = todo->objectForKey(kQVKCompletedProperty).isValid();
        print(QStringLiteral("task %1 %2 %3")
                  .arg(uid, todo->objectForKey(kQVKContactIdProperty).toStringList().join(u','),
                       done ? QStringLiteral("done") : QStringLiteral("open")));
        if (todo->objectForKey(kQVKStatusProperty).toString() == QLatin1String("COMPLETED"))
            print(QStringLiteral("done ") + uid);
        const QString name = uid + QStringLiteral(".cw7task"); // the tasks here have plain UIDs
        expected.insert(name);
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            print(QStringLiteral("metadata missing ") + name);
            continue;
        }
        const Expected<QByteArray> bytes = PropertyList::toData(todo->metaDataRepresentation());
        if (!bytes || file.readAll() != bytes.value())
            print(QStringLiteral("metadata stale ") + name);
        QFile page(QVKTodoPageCache::displayPagePath(*todo, QVKTodoDisplayPage::Ordinary));
        if (page.open(QIODevice::ReadOnly) && page.readAll() != QVKTodoDisplayPage::html(*todo, QVKTodoDisplayPage::Ordinary).toUtf8())
            print(QStringLiteral("page stale ") + uid);
    }
    for (const QString &name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!expected.contains(name))
            print(QStringLiteral("metadata extra ") + name);
    }
}

template <class Panel>
Panel *visiblePanel()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *panel = qobject_cast<Panel *>(window); panel && panel->isVisible())
            return panel;
    }
    return nullptr;
}

bool massEdit(const QString &lastName, const QString &phone, const QString &categoryKey)
{
    if (!triggerMenuCommand("multipleEditContactMenuItemActivated"))
        return false;
    // The question before the sheet, when it is asked.
    if (auto *question = visiblePanel<QABMultipleDialogPanel>())
        question->openButton->click();
    auto *sheet = visiblePanel<QABEditGroupPanel>();
    if (!sheet) {
        print(QStringLiteral("no mass edit sheet"));
        return false;
    }
    sheet->editGroupLastNameTextField->setEditText(lastName);
    sheet->editGroupPhoneTextField->setEditText(phone);
    if (!categoryKey.isEmpty()) {
        const int category = sheet->editGroupLabelPopupButton->findData(categoryKey);
        if (category < 0) {
            print(QStringLiteral("no category ") + categoryKey);
            return false;
        }
        sheet->editGroupLabelPopupButton->setCurrentIndex(category);
        sheet->editGroupLabelButton->setChecked(true);
    }
    sheet->editGroupOKButton->click();
    return true;
}

bool renameInWindow(const QString &lastName)
{
    const QCKPersonPtr person = contacts()->selectedObjects().value(0);
    if (!person)
        return false;
    QABContactWindowController *windows = QABContactWindowController::sharedInstance();
    windows->editInSeparateWindow({person});
    QABContactLocalKeyNoteController *window = windows->controllerForContact(person->uniqueId());
    if (!window) {
        print(QStringLiteral("no contact window"));
        return false;
    }
    QLineEdit *field = window->form()->fieldForProperty(kABLastNameProperty);
    field->selectAll();
    field->insert(lastName);
    window->saveButton()->click();
    return true;
}

bool fillDisk(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/filler")).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'x');
    for (const qsizetype size : {block.size(), qsizetype(1)}) {
        while (::write(fd, block.constData(), size_t(size)) == size) {
        }
    }
    ::close(fd);
    return true;
}

// Prints every alert shown, with its buttons, from the start on (an alert nobody answers leaves
// the run hanging: the test's limit then shows what it was), and answers them as the "alerts"
// step says.
class AlertWatcher : public QObject
{
public:
    static AlertWatcher *sharedInstance()
    {
        static AlertWatcher *watcher = new AlertWatcher; // the application's child
        return watcher;
    }

    // The first alert showing or shown from now on that has a button of exactly that title is
    // answered with it, `removed` removed first.
    void answerWith(QString button, QString removed)
    {
        m_button = std::move(button);
        m_removed = std::move(removed);
        m_answered = false;
        // A sheet is a window of its own and a child of its window: each once.
        QSet<QMessageBox *> shown;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible())
                shown.insert(box);
        }
        for (QMessageBox *box : std::as_const(shown))
            answer(box);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                QTimer::singleShot(0, box, [this, box] {
                    QStringList buttons;
                    for (QAbstractButton *button : box->buttons())
                        buttons << button->text();
                    print(QStringLiteral("alert %1 | %2 | %3")
                              .arg(box->text(), box->informativeText().replace(u'\n', QStringLiteral(" / ")),
                                   buttons.join(QStringLiteral(", "))));
                    answer(box);
                });
            }
        }
        return false;
    }

private:
    AlertWatcher() : QObject(qApp) { qApp->installEventFilter(this); }

    void answer(QMessageBox *box)
    {
        if (m_answered || m_button.isEmpty())
            return;
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == m_button) {
                m_answered = true;
                if (!m_removed.isEmpty() && !QFile::remove(m_removed))
                    print(QStringLiteral("cannot remove ") + m_removed);
                button->click();
                return;
            }
        }
    }

    QString m_button;
    QString m_removed;
    bool m_answered = false;
};


// Answers whether the next step may run at once; false stops the steps.
bool runOneStep(const QString &step)
{
    const QString argument = step.section(u':', 1);
    if (step.startsWith(QLatin1String("arm:"))) {
        WriteSteps::arm(Paths::home(), argument.toInt());
        return true;
    }
    // The command of the mode shown is disabled: it is there already.
    if (step == QLatin1String("contacts") || step == QLatin1String("tasks")) {
        const QByteArray action = step == QLatin1String("contacts") ? "contactViewMenuItemActivated" : "taskViewMenuItemActivated";
        for (QWidget *window : QApplication::topLevelWidgets()) {
            for (QFKMenuItem *item : window->findChildren<QFKMenuItem *>()) {
                if (item->action() == action && item->validate())
                    item->trigger();
            }
        }
        return true;
    }
    if (step.startsWith(QLatin1String("select-contacts:"))) {
        QABContactTableView *table = contacts()->contactTableView();
        const int rows = std::min(argument.toInt(), table->model()->rowCount());
        table->setFocus();
        table->selectionModel()->select(QItemSelection(table->model()->index(0, 0), table->model()->index(rows - 1, 0)),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return rows > 0;
    }
    if (step == QLatin1String("delete-contacts")) {
        pressKey(contacts()->contactTableView(), Qt::Key_Delete);
        const int selected = int(contacts()->selectedObjects().size());
        return answer(selected == 1 ? QStringLiteral("Delete Contact") : QStringLiteral("Delete Contacts"));
    }
    if (step == QLatin1String("complete-all")) {
        QTKTableView *table = taskList()->taskTableView();
        table->setFocus();
        table->selectAll();
        pressKey(table, Qt::Key_Space);
        return true;
    }
    if (step.startsWith(QLatin1String("mass-edit:")))
        return massEdit(argument.section(u':', 0, 0), argument.section(u':', 1, 1), argument.section(u':', 2, 2));
    if (step.startsWith(QLatin1String("rename-in-window:")))
        return renameInWindow(argument);
    if (step == QLatin1String("last-name-first")) {
        contacts()->setupPreferences();
        contacts()->loadPreferences();
        const QList<QRadioButton *> choices = contacts()->preferencesClientView()->findChildren<QRadioButton *>();
        if (choices.size() < 2)
            return false;
        choices.at(1)->click(); // the second of the name order
        return true;
    }
    if (step == QLatin1String("saving")) {
        print(QABTaskLocalModel::sharedInstance()->isSaving() ? QStringLiteral("saving yes") : QStringLiteral("saving no"));
        return true;
    }
    if (step.startsWith(QLatin1String("alerts:"))) {
        AlertWatcher::sharedInstance()->answerWith(argument.section(u':', 0, 0), argument.section(u':', 1));
        return true;
    }
    if (step.startsWith(QLatin1String("fill-disk:")))
        return fillDisk(argument);
    if (step.startsWith(QLatin1String("select-named:"))) {
        QABContactTableView *table = contacts()->contactTableView();
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            if (contacts()->displayedContacts().value(row)->valueForProperty(kABLastNameProperty).toString() == argument) {
                table->setFocus();
                table->selectionModel()->select(table->model()->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                return true;
            }
        }
        return false;
    }
    if (step.startsWith(QLatin1String("block-file:"))) {
        const QString path = Paths::dataFile(argument);
        return (!QFileInfo::exists(path) || QFile::remove(path)) && QDir().mkpath(path + QStringLiteral("/blocked"));
    }
    if (step.startsWith(QLatin1String("unblock-file:")))
        return QDir(Paths::dataFile(argument)).removeRecursively();
    if (step.startsWith(QLatin1String("mark-category:"))) {
        QAction item;
        item.setData(argument);
        contacts()->markContactWithLabelActivated(&item);
        return true;
    }
    if (step == QLatin1String("crash"))
        ::kill(::getpid(), SIGKILL);
    if (step.startsWith(QLatin1String("import-begin:"))) {
        QABApplication::sharedInstance()->openFile(argument);
        return QABTaskImportController::sharedInstance()->isImporting();
    }
    if (step.startsWith(QLatin1String("open:"))) {
        QABApplication::sharedInstance()->openFile(argument);
        for (QWidget *window : QApplication::topLevelWidgets()) {
            for (QMessageBox *box : window->findChildren<QMessageBox *>()) {
                if (box->isVisible())
                    return answer(QStringLiteral("OK"));
            }
        }
        return true;
    }
    if (step == QLatin1String("import-end")) // none running
        return true;
    if (step == QLatin1String("steps")) {
        print(QStringLiteral("steps %1").arg(WriteSteps::count()));
        return true;
    }
    if (step == QLatin1String("lock-book"))
        return lockBook();
    if (step == QLatin1String("unlock-book"))
        return unlockBook();
    if (step == QLatin1String("reported")) {
        report();
        return true;
    }
    return step.isEmpty();
}

// Raises SIGTERM once the running import reaches `point`.
bool quitWhen(const QString &point)
{
    QABTaskImportController *import = QABTaskImportController::sharedInstance();
    if (!import->isImporting())
        return false;
    if (point == QLatin1String("now")) {
        ::raise(SIGTERM);
        return true;
    }
    // Past that point already: at its end at the latest.
    QObject::connect(import, &QABTaskImportController::importationEnded, qApp, [] { ::raise(SIGTERM); },
                     Qt::SingleShotConnection);
    if (point == QLatin1String("read")) {
        QProgressBar *bar = import->panelProgressIndicator();
        auto *once = new QMetaObject::Connection;
        *once = QObject::connect(bar, &QProgressBar::valueChanged, qApp, [bar, once](int value) {
            if (bar->maximum() > 0 && value == bar->maximum()) {
                QObject::disconnect(*once);
                delete once;
                ::raise(SIGTERM);
            }
        });
        return true;
    }
    if (point == QLatin1String("added")) {
        struct QuitOnAdd : QVKCalendarTodoManagerObserver
        {
            void todosAdded(const QVKCalendarTodoManager &, const QList<QVKCalendarTodoPtr> &) override { ::raise(SIGTERM); }
        };
        static QuitOnAdd quitOnAdd;
        QABTaskLocalModel::sharedInstance()->todoManager()->addObserver(&quitOnAdd);
        return true;
    }
    return false;
}

void backUp(const QString &package, const std::function<void()> &then)
{
    QObject::connect(QABDBBackupController::sharedInstance(), &QABDBBackupController::backupFinished, qApp,
                     [then](bool written) {
                         if (!written)
                             print(QStringLiteral("backup not written"));
                         then();
                     },
                     Qt::SingleShotConnection);
    if (!triggerMenuCommand("backupDBMenuItemActivated"))
        return;
    QFileDialog *panel = openFilePanel();
    if (!panel) {
        print(QStringLiteral("no save panel"));
        return;
    }
    panel->selectFile(package);
    static_cast<QDialog *>(panel)->accept(); // the panel's Save button
}

void restore(const QString &package, const std::function<void()> &then)
{
    QObject::connect(QABDBBackupController::sharedInstance(), &QABDBBackupController::restoreFinished, qApp,
                     [then](bool) { then(); }, Qt::SingleShotConnection);
    if (!triggerMenuCommand("restoreDBMenuItemActivated"))
        return;
    QFileDialog *panel = openFilePanel();
    if (!panel) {
        print(QStringLiteral("no open panel"));
        return;
    }
    panel->selectFile(package);
    static_cast<QDialog *>(panel)->accept(); // the panel's Open button
    answer(QStringLiteral("OK"), QStringLiteral("Are you sure you want to restore"));
}

// Until the task archive is written, the metadata check has run and the task file batch is
// done, each waited for by its own signal.
void settleThen(const std::function<void()> &next)
{
    QABTaskLocalModel *model = QABTaskLocalModel::sharedInstance();
    if (model->isSaving()) {
        QObject::connect(model, &QABTaskLocalModel::savesEnded, qApp, [next] { settleThen(next); }, Qt::SingleShotConnection);
        return;
    }
    QVKCalendarTodoManager *store = model->todoManager();
    if (store && store->isCheckingMetadataFiles()) {
        QObject::connect(store, &QVKCalendarTodoManager::metadataFilesChecked, qApp, [next] { settleThen(next); },
                         Qt::SingleShotConnection);
        return;
    }
    if (QVKTaskFileBatch::sharedInstance()->pendingCount() > 0) {
        QObject::connect(QVKTaskFileBatch::sharedInstance(), &QVKTaskFileBatch::finished, qApp,
                         [next] { settleThen(next); }, Qt::SingleShotConnection);
        return;
    }
    next();
}

void runSteps(QStringList steps)
{
    // The start ends a moment after the window shows (its metadata check turns the event loop on
    // the way): the steps begin once it has.
    if (!QABApplication::sharedInstance()->hasFinishedLaunching()) {
        QTimer::singleShot(5, qApp, [steps] { runSteps(steps); });
        return;
    }
    while (!steps.isEmpty()) {
        const QString step = steps.takeFirst();
        // The selection is handled a moment after it changes, as for the user's clicks.
        if (step == QLatin1String("delete-contacts") && !contacts()->removeContactButtonIsEnabled()) {
            steps.prepend(step);
            QTimer::singleShot(20, qApp, [steps] { runSteps(steps); });
            return;
        }
        if (step == QLatin1String("settle") || step == QLatin1String("report")) {
            if (step == QLatin1String("report"))
                steps.prepend(QStringLiteral("reported"));
            settleThen([steps] { runSteps(steps); });
            return;
        }
        if (step == QLatin1String("book-saved") && contacts()->addressBookSaving()) {
            steps.prepend(step);
            QObject::connect(contacts(), &QABAddressBookController::addressBookSaved, qApp, [steps] { runSteps(steps); },
                             Qt::SingleShotConnection);
            return;
        }
        if (step == QLatin1String("book-saved"))
            continue;
        if (step.startsWith(QLatin1String("quit-when:"))) {
            // The quit ends the program: no step comes after it.
            if (!quitWhen(step.section(u':', 1))) {
                print(QStringLiteral("failed ") + step);
                std::exit(3);
            }
            return;
        }
        if (step == QLatin1String("import-end") && QABTaskImportController::sharedInstance()->isImporting()) {
            QObject::connect(QABTaskImportController::sharedInstance(), &QABTaskImportController::importationEnded, qApp,
                             [steps] { runSteps(steps); }, Qt::SingleShotConnection);
            return;
        }
        if (step.startsWith(QLatin1String("import:"))) {
            // Goes on once the import has ended, as the user waits for its sheet.
            QObject::connect(QABTaskImportController::sharedInstance(), &QABTaskImportController::importationEnded, qApp,
                             [steps] { runSteps(steps); }, Qt::SingleShotConnection);
            QABApplication::sharedInstance()->openFile(step.section(u':', 1));
            return;
        }
        if (step.startsWith(QLatin1String("backup:"))) {
            backUp(step.section(u':', 1), [steps] { runSteps(steps); });
            return;
        }
        if (step.startsWith(QLatin1String("restore:"))) {
            restore(step.section(u':', 1), [steps] { runSteps(steps); });
            return;
        }
        if (!runOneStep(step)) {
            print(QStringLiteral("failed ") + step);
            std::exit(3);
        }
        // Each step as the user gives it: after the event loop has turned.
        if (!steps.isEmpty()) {
            QTimer::singleShot(0, qApp, [steps] { runSteps(steps); });
            return;
        }
    }
    print(QStringLiteral("ready"));
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "lock") == 0)
        return holdLock(QString::fromLocal8Bit(argv[2]));
    if (argc == 5 && qstrcmp(argv[1], "make") == 0) {
        QCoreApplication application(argc, argv);
        return make(QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt());
    }
    QABApplication application(argc, argv);
    AlertWatcher::sharedInstance();
    const QString steps = qEnvironmentVariable("CW_STORE_CHILD_STEPS");
    QTimer::singleShot(0, &application, [steps] { runSteps(steps.split(u';')); });
    return QABApplicationMain(application);
}

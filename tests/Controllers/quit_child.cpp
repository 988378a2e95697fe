// The program itself (the start and the libraries of cardwell) with a driver for the quit tests.
// Once its event loop runs it does the steps of CW_QUIT_CHILD_STEP in order, separated by ";":
// - "backup:<package path>" (last if at all): a backup through the File menu's command;
// - "menu:<action>": that menu command; "documents": waits until message documents may be made;
// - "frame:<x>,<y>,<width>,<height>": the main window's place and size; "maximize": the main
//   window maximised; "unmaximize": made normal again;
//   "restored": waits until the desktop has given it its normal place or size, and applied the
//   program's own fitting of it;
// - "windows": prints a "screen" line (the available area), a "main" line (the main window's
//   place and size, "maximized" when it is), and a "window <name>" and a "client <name>" line
//   per visible window (its frame, and its place and size without the decorations; the name is
//   its object name, else its class); "titles": a "title <class> <height of its title bar>
//   <title>" line per visible window; "native": a "nativescreen" and a "nativemain" line, the
//   screen and the main window's frame in the screen's own pixels, as the X server has them;
// - "grab:<prefix>": every visible window but the main one saved as "<prefix>-<its title>.png";
//   "shot:<file>": the whole screen, title bars included, saved as that file;
// - "settled": waits until the desktop shows every visible window with its decorations;
//   "another": waits until a window other than the main one is shown; "active": until a window
//   other than the main one is the active one;
// - "divider:[<mode>:]<height>": the divider of a mode ("contacts", the default, "tasks",
//   "communications"; "column" and "sources", the contacts mode's left column and source list)
//   dragged to that height or width; "panes": prints a "panes" line (the heights of the contact
//   table pane, the lower pane and the split view); "dividers": a "divider <mode> <height>" line
//   per mode and for the left column and the source list.
// - "contactrows": a "contactrows <rows>" line, the rows the contact table shows whole;
// - "open:<window>": one of the windows no menu command opens by itself (openWindow);
// - "search:<text>": the text typed in the search field; "group:<name>": that group selected in
//   the group pane; "restore:<package>": a restore of that package, the question answered OK
//   (prints "restored <result>"); "contacts": prints the search field's text ("field"), the
//   contact rows' count ("rows"), the status line ("status"), the group pane's rows ("group")
//   and the selected one ("selectedgroup"); "tasks": prints the search field's text ("field") and
//   the task rows' count ("taskrows");
// - "outside:<first> <last>": another connection to the address book, as another program has it,
//   adds that person; "told": waits until the program's book has told of the change.
// - "import:<calendar file>": the task import of that file started; "wmclose": the request the
//   window manager sends when the main window's close button is clicked (X11), sent to it;
//   "tell-quit": once the quit has begun, prints "quitting <1 while a task import runs, else 0>";
// - "stored-tasks:<count>": waits until the task store holds that many tasks.
// - "save-record:<subject>": the one record window open given that subject and saved;
//   "communications": prints the selected source ("comsource"), the result list's rows
//   ("comrows") and status line ("comstatus") and the search field's placeholder ("placeholder");
//   "comrows:<count>": waits until the result list shows that many rows (its query follows a
//   change after a delay).
// - "save-contact:<first> <last>": the one contact window open edited, given those names and saved;
//   "card": prints the names of the selected contacts ("selected") and of the one the detail
//   pane shows ("card"), and the status line ("status").
// - "prefpanes": every preference pane shown in turn, a "pane <identifier> <frame> <Defaults
//   button> <squeezed>" line for each: the window's frame with the decorations it has, the
//   button's place on the screen, and 1 when the pane has less height than it needs;
// - "cancel": the Cancel button of the one window other than the main one clicked;
//   "pluginmenu": the Contacts menu opened, prints whether its Plug-ins submenu is enabled and
//   how many items it has ("pluginmenu <0|1> <count>").
// - "stop-in-quit": once the quit has begun, prints "quitting" and stops the process (SIGSTOP)
//   until a SIGCONT lets it finish; "complete-tasks": every task of the task list (all tasks)
//   selected and completed with the Space key.
// Then it prints "ready", so that a test knows when to send it a signal.
#include "Controllers/QABApplication.h"
#include "Controllers/QABApplicationMain.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "Kits/QuillMessageKit/QMEKDocumentController.h"
#include "Kits/QuillToolKit/QTKSplitView.h"
#include "Modules/Backup/QABDBBackupController.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Import.h"
#include "Contracts/TaskWindows.h"
#include "Contracts/Tasks.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillAddressBookKit/QABKImagePickerController.h"
#include "Kits/QuillCalendarKit/QCLKReminderController.h"
#include "Kits/QuillToolKit/QTKBigStringStatusWindow.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Controllers/QABContactController.h"
#include "Controllers/QABController.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookGroupController.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Modules/Backup/BackupProgressDialog.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/WindowPlacement.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"
#include "Plugins/AddressBook/Controllers/QABContactWindowController.h"
#include "Plugins/AddressBook/Controllers/QABContactLocalKeyNoteController.h"
#include "Kits/QuillAddressBookKit/QABKContactForm.h"
#include "Contracts/Contacts.h"
#include "Plugins/ComCenter/QABComCenterController.h"
#include "Plugins/ComCenter/QABComCenterResult.h"
#include "Plugins/ComCenter/QABComCenterWindowController.h"
#include "Controllers/QABComPluginController.h"
#include "Kits/QuillPrefKit/QPKPreferenceController.h"
#include "Plugins/TaskLocal/Controllers/QABTaskController.h"
#include "Plugins/TaskLocal/Controllers/QABTaskLocalController.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/NotificationCenter.h"

#include <csignal>
#include <cstdlib>
#include <xcb/xcb.h>
#include <QApplication>
#include <QFileDialog>
#include <QProcess>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

void ready()
{
    std::printf("ready\n");
    std::fflush(stdout);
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
    std::printf("no menu command %s\n", action.constData());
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

QWidget *mainWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->inherits("QABMainWindow"))
            return window;
    }
    return nullptr;
}

// The split view between the contact table and the lower tabs.
QTKSplitView *contactSplitView()
{
    QWidget *main = mainWindow();
    QWidget *tablePane = main ? main->findChild<QWidget *>(QStringLiteral("tablePane")) : nullptr;
    return tablePane ? qobject_cast<QTKSplitView *>(tablePane->parentWidget()) : nullptr;
}

// The divider a user moves in each mode: under the contact table, under the task source list,
// under the communications browser; and the contacts mode's frame's two: right of the left
// column, under the contact source list.
QTKSplitView *modeSplitView(const QString &mode)
{
    if (mode == QLatin1String("contacts"))
        return contactSplitView();
    if (mode == QLatin1String("column"))
        return QABContactController::sharedInstance()->vertSplitView();
    if (mode == QLatin1String("sources"))
        return QABContactController::sharedInstance()->horizSplitView();
    if (mode == QLatin1String("tasks"))
        return QABTaskController::sharedInstance()->horizSplitView();
    if (mode == QLatin1String("communications"))
        return QABComCenterController::sharedInstance()->middleSplitView();
    return nullptr;
}

// The group pane's outline.
QTKOutlineView *groupOutline()
{
    return QABAddressBookController::sharedInstance()->groupController()->groupOutlineView();
}

QString groupNameAt(int row)
{
    const auto *node = static_cast<const QFKNode *>(groupOutline()->itemAtRow(row));
    return node ? node->nodeData().value(QStringLiteral("Name")).toString() : QString();
}

// The changes made to the book through another connection, and those the program's book told of.
int outsideChangesMade = 0;
int outsideChangesTold = 0;

bool outsideChange(const QString &name)
{
    if (outsideChangesMade == 0) {
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        NotificationCenter::defaultCenter()->addObserver(book, kQCKDatabaseChangedExternallyNotification, book,
                                                         [](const Notification &) { ++outsideChangesTold; });
    }
    QCKAddressBook other(QCKAddressBook::defaultDatabasePath());
    const QCKPersonPtr person = QCKPerson::create();
    person->setValueForProperty(name.section(u' ', 0, 0), kABFirstNameProperty);
    person->setValueForProperty(name.section(u' ', 1), kABLastNameProperty);
    if (!other.addRecord(person) || !other.save()) {
        std::printf("no outside change\n");
        return false;
    }
    ++outsideChangesMade;
    return true;
}

// A window other than the main one is shown.
bool anotherWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && !window->inherits("QABMainWindow"))
            return true;
    }
    return false;
}

// A window other than the main one is the active one.
bool anotherActive()
{
    const QWidget *active = QApplication::activeWindow();
    return active && !active->inherits("QABMainWindow");
}

// The main window's place and size as the desktop had it maximised.
QRect &maximizedGeometry()
{
    static QRect geometry;
    return geometry;
}

// The desktop has given the main window made normal again its new place or size.
bool restored()
{
    // Given its normal size by the desktop, and what the program asked of it then (fitted into
    // the screen) applied by the desktop too: its native window is where the widget asked.
    const QWidget *main = mainWindow();
    return main && main->windowHandle() && main->windowHandle()->geometry() != maximizedGeometry() &&
           main->windowHandle()->geometry() == main->geometry();
}

// Every visible window is on the screen with the decorations the desktop gave it.
qsizetype storedTasks()
{
    auto *model = ClassRegistry::find<TaskModel>(ClassName::QABTaskLocalModel);
    const QVKCalendarTodoManager *store = model ? model->todoManager() : nullptr;
    return store ? store->todoArray().size() : 0;
}

int comRows()
{
    return QABComCenterController::sharedInstance()->resultController()->tableView()->model()->rowCount();
}

bool settled()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        const QWindow *handle = window->windowHandle();
        const bool decorated = !(window->windowFlags() & Qt::FramelessWindowHint);
        if (window->isVisible() && (!handle || !handle->isExposed() || (decorated && handle->frameMargins().isNull())))
            return false;
    }
    return true;
}

// What xwininfo says of an X window.
QString xwininfo(const QStringList &arguments)
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), arguments);
    xwininfo.waitForFinished();
    return QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
}

// An X window's place and size in the screen's own pixels, from what xwininfo says of it.
QRect nativeRect(const QString &info)
{
    const auto value = [&info](const char *name) {
        return QRegularExpression(QLatin1String(name) + QStringLiteral(":\\s+(-?\\d+)")).match(info).captured(1).toInt();
    };
    return QRect(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"));
}

// The frame the desktop drew around `window`, as the X server has it: the window's parent, which
// the window manager made.
QRect nativeFrame(const QWidget *window)
{
    const QRegularExpressionMatch parent = QRegularExpression(QStringLiteral("Parent window id: (0x[0-9a-f]+)"))
                                               .match(xwininfo({QStringLiteral("-tree"), QStringLiteral("-id"), QString::number(window->winId())}));
    return parent.hasMatch() ? nativeRect(xwininfo({QStringLiteral("-id"), parent.captured(1)})) : QRect();
}

void print(const char *what, const QRect &frame, const char *more = "")
{
    std::printf("%s %d %d %d %d%s\n", what, frame.x(), frame.y(), frame.width(), frame.height(), more);
}

void printWindows()
{
    print("screen", QGuiApplication::primaryScreen()->availableGeometry());
    if (QWidget *main = mainWindow())
        print("main", main->isMaximized() ? main->normalGeometry() : main->geometry(), main->isMaximized() ? " maximized" : "");
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        const QByteArray name = window->objectName().isEmpty() ? QByteArray(window->metaObject()->className())
                                                               : window->objectName().toLatin1();
        print(QByteArray("window ").append(name).constData(), WindowPlacement::frame(window));
        print(QByteArray("client ").append(name).constData(), window->geometry());
    }
}

// Opens a window that no menu command opens by itself: "task" a task's window, "taskprint" the
// print window of tasks (the task list's and the print tray's), "progress" the progress window
// of a backup, "reminder" a reminder's window in the bottom right corner, "picture" the picture
// picker, "largetype" the large type of a phone number.
bool openWindow(const QString &what)
{
    const auto task = std::make_shared<QVKCalendarTodo>();
    task->setObjectForKey(QStringLiteral("Call the printer"), kQVKSummaryProperty);
    if (what == QLatin1String("task")) {
        auto *windows = ClassRegistry::find<TaskWindows>(ClassName::QABTaskWindowController);
        if (windows)
            windows->openInSeparateWindow({task});
        return windows != nullptr;
    }
    if (what == QLatin1String("taskprint")) {
        std::unique_ptr<TaskPrintWindow> window = ClassRegistry::create<TaskPrintWindow>(ClassName::QCLKTaskPrintController);
        if (!window)
            return false;
        window->initWithTasks({task});
        window->showWindow();
        (void)window.release(); // the window owns it
        return true;
    }
    if (what == QLatin1String("progress")) {
        auto *progress = new BackupProgressDialog; // as the backup shows it
        progress->setAttribute(Qt::WA_DeleteOnClose);
        progress->setStep(QStringLiteral("Copying the files"));
        progress->show();
        return true;
    }
    if (what == QLatin1String("reminder")) {
        auto *reminder = new QCLKReminderController(nullptr);
        reminder->setWindowPosition(3);
        reminder->showRemindWindow();
        return true;
    }
    if (what == QLatin1String("picture")) {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QABKImagePickerController::sharedInstance()->displayWithOriginalImageDelegate(image, nullptr);
        return true;
    }
    if (what == QLatin1String("largetype")) {
        auto *window = new QTKBigStringStatusWindow(QStringLiteral("555 0100"));
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->showCentered();
        return true;
    }
    return false;
}

// What the window manager sends when the close button of `window` is clicked: WM_DELETE_WINDOW
// under WM_PROTOCOLS, to the client that made the window.
bool sendWindowManagerClose(const QWidget *window)
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window || !window->windowHandle())
        return false;
    const auto atom = [connection](const char *name) {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->windowHandle()->winId());
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
    return true;
}

// Answers whether the next step may run at once.
bool runOneStep(const QString &step)
{
    if (step.startsWith(QLatin1String("open:")))
        return openWindow(step.mid(5));
    if (step == QLatin1String("stop-in-quit")) {
        QObject::connect(QABApplication::sharedInstance(), &QABApplication::quitBegan, qApp, [] {
            std::printf("quitting\n");
            std::fflush(stdout);
            ::raise(SIGSTOP);
        });
        return true;
    }
    if (step == QLatin1String("tell-quit")) {
        QObject::connect(QABApplication::sharedInstance(), &QABApplication::quitBegan, qApp, [] {
            const auto *import = ClassRegistry::find<TaskImport>(ClassName::QABTaskImportController);
            std::printf("quitting %d\n", import && import->isImporting() ? 1 : 0);
            std::fflush(stdout);
        });
        return true;
    }
    if (step.startsWith(QLatin1String("import:"))) {
        auto *import = ClassRegistry::find<TaskImport>(ClassName::QABTaskImportController);
        if (import)
            import->importTasksWithFilenames({step.mid(7)});
        return import && import->isImporting();
    }
    if (step == QLatin1String("wmclose"))
        return sendWindowManagerClose(mainWindow());
    if (step.startsWith(QLatin1String("menu:")))
        return triggerMenuCommand(step.mid(5).toLatin1());
    if (step.startsWith(QLatin1String("frame:"))) {
        const QStringList values = step.mid(6).split(u',');
        QWidget *main = mainWindow();
        if (values.size() != 4 || !main)
            return false;
        main->setGeometry(values[0].toInt(), values[1].toInt(), values[2].toInt(), values[3].toInt());
        return true;
    }
    if (step == QLatin1String("unmaximize")) {
        QWidget *main = mainWindow();
        if (!main || !main->windowHandle())
            return false;
        maximizedGeometry() = main->windowHandle()->geometry();
        main->showNormal();
        return true;
    }
    if (step == QLatin1String("maximize")) {
        QWidget *main = mainWindow();
        if (main)
            main->showMaximized();
        return main != nullptr;
    }
    if (step.startsWith(QLatin1String("divider:"))) {
        const QStringList words = step.mid(8).split(u':');
        QTKSplitView *split = words.size() == 2 ? modeSplitView(words.first()) : contactSplitView();
        if (split)
            split->dragDividerTo(0, words.last().toDouble());
        return split != nullptr;
    }
    if (step == QLatin1String("contactrows")) {
        const QABContactTableView *table = QABAddressBookController::sharedInstance()->contactTableView();
        if (!table)
            return false;
        std::printf("contactrows %d\n", table->viewport()->height() / table->verticalHeader()->defaultSectionSize());
        return true;
    }
    if (step.startsWith(QLatin1String("search:"))) {
        QLineEdit *field = QABController::sharedInstance()->searchTextField();
        field->setText(step.mid(7));
        QABController::sharedInstance()->searchActivated(field); // as typing runs it
        return true;
    }
    if (step.startsWith(QLatin1String("group:"))) {
        for (int row = 0; row < groupOutline()->numberOfRows(); ++row) {
            if (groupNameAt(row) == step.mid(6)) {
                groupOutline()->selectRow(row);
                return true;
            }
        }
        std::printf("no group %s\n", qPrintable(step.mid(6)));
        return false;
    }
    if (step == QLatin1String("contacts")) {
        const QABAddressBookController *contacts = QABAddressBookController::sharedInstance();
        std::printf("field %s\n", qPrintable(QABController::sharedInstance()->searchTextField()->text()));
        std::printf("rows %d\n", int(contacts->displayedContacts().size()));
        std::printf("status %s\n", qPrintable(contacts->statusText()));
        for (int row = 0; row < groupOutline()->numberOfRows(); ++row)
            std::printf("group %s\n", qPrintable(groupNameAt(row)));
        std::printf("selectedgroup %s\n", qPrintable(groupNameAt(groupOutline()->selectedRow())));
        return true;
    }
    if (step == QLatin1String("complete-tasks")) {
        QABTaskLocalController *list = QABTaskLocalController::sharedInstance();
        list->allTasksActivated();
        QTKTableView *table = list->taskTableView();
        table->setFocus();
        table->selectAll();
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(table, &space);
        return table->model()->rowCount() > 0;
    }
    if (step == QLatin1String("tasks")) {
        std::printf("field %s\n", qPrintable(QABController::sharedInstance()->searchTextField()->text()));
        std::printf("taskrows %d\n", QABTaskLocalController::sharedInstance()->taskTableView()->model()->rowCount());
        return true;
    }
    if (step.startsWith(QLatin1String("outside:")))
        return outsideChange(step.mid(8));
    if (step.startsWith(QLatin1String("save-record:"))) {
        const QABComCenterWindowController *windows = QABComCenterWindowController::sharedInstance();
        QCMKRecordKeyNoteController *window =
            windows->openRecordIds().size() == 1 ? windows->controllerForRecord(windows->openRecordIds().first()) : nullptr;
        if (!window)
            return false;
        window->subjectField()->setText(step.mid(12));
        return bool(window->saveRecord());
    }
    if (step.startsWith(QLatin1String("save-contact:"))) {
        const QABContactWindowController *windows = QABContactWindowController::sharedInstance();
        QABContactLocalKeyNoteController *window =
            windows->openContactIds().size() == 1 ? windows->controllerForContact(windows->openContactIds().first()) : nullptr;
        QLineEdit *first = window ? window->form()->fieldForProperty(kABFirstNameProperty) : nullptr;
        QLineEdit *last = window ? window->form()->fieldForProperty(kABLastNameProperty) : nullptr;
        if (!first || !last)
            return false;
        window->editContact(nullptr);
        first->setText(step.mid(13).section(u' ', 0, 0));
        last->setText(step.mid(13).section(u' ', 1));
        return bool(window->saveContact());
    }
    if (step == QLatin1String("card")) {
        QABAddressBookController *contacts = QABAddressBookController::sharedInstance();
        const auto name = [](const QCKPersonPtr &person) { return person ? person->displayName().toUtf8() : QByteArray(); };
        for (const QCKPersonPtr &person : contacts->selectedObjects())
            std::printf("selected %s\n", name(person).constData());
        std::printf("card %s\n", name(contacts->webViewController() ? contacts->webViewController()->owner() : nullptr).constData());
        std::printf("status %s\n", qPrintable(contacts->statusText()));
        return true;
    }
    if (step == QLatin1String("prefpanes")) {
        QPKPreferenceController *preferences = QPKPreferenceController::sharedPreferenceController();
        QWidget *window = preferences->window();
        for (QABPreferencesProtocol *client : preferences->preferenceClients()) {
            preferences->showPreferencesPanelWithClient(client);
            QCoreApplication::processEvents();
            const QMargins decorations = WindowPlacement::decorations(window);
            const QRect frame = window->geometry().marginsAdded(decorations);
            QPushButton *defaults = nullptr;
            for (QPushButton *button : window->findChildren<QPushButton *>()) {
                if (button->text() == QLatin1String("Defaults"))
                    defaults = button;
            }
            const QRect button = defaults ? QRect(window->geometry().topLeft() + defaults->mapTo(window, QPoint()), defaults->size())
                                          : QRect();
            const auto *stack = window->findChild<QStackedWidget *>();
            const auto *area = stack ? qobject_cast<const QScrollArea *>(stack->currentWidget()) : nullptr;
            const QWidget *page = area ? area->widget() : stack ? stack->currentWidget() : nullptr;
            const bool squeezed = page && page->height() < page->minimumSizeHint().height();
            std::printf("pane %s %d %d %d %d %d %d %d %d %d\n", qPrintable(client->iconbarPrefItem().identifier()), frame.x(),
                        frame.y(), frame.width(), frame.height(), button.x(), button.y(), button.width(), button.height(),
                        squeezed ? 1 : 0);
        }
        return true;
    }
    if (step == QLatin1String("cancel")) {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || window->inherits("QABMainWindow"))
                continue;
            for (QPushButton *button : window->findChildren<QPushButton *>()) {
                if (button->isVisible() && button->text().remove(u'&') == QLatin1String("Cancel")) {
                    button->click();
                    return true;
                }
            }
        }
        std::printf("no Cancel button\n");
        return false;
    }
    if (step == QLatin1String("pluginmenu")) {
        auto *bar = mainWindow() ? mainWindow()->findChild<QMenuBar *>() : nullptr;
        for (QAction *top : bar ? bar->actions() : QList<QAction *>()) {
            if (!top->menu() || top->text().remove(u'&') != QLatin1String("Contacts"))
                continue;
            emit top->menu()->aboutToShow(); // as opening it does
            for (QAction *action : top->menu()->actions()) {
                if (action->menu() && action->text().remove(u'&') == QLatin1String("Plug-ins")) {
                    std::printf("pluginmenu %d %d\n", action->isEnabled() ? 1 : 0, int(action->menu()->actions().size()));
                    return true;
                }
            }
        }
        std::printf("no Plug-ins submenu\n");
        return false;
    }
    if (step == QLatin1String("communications")) {
        const QFKNodePtr source = QABComPluginController::sharedInstance()->selectedNode();
        const QABComCenterResult *results = QABComCenterController::sharedInstance()->resultController();
        std::printf("comsource %s\n", source ? qPrintable(source->nodeData().value(QStringLiteral("Name")).toString()) : "");
        std::printf("comrows %d\n", results->tableView()->model()->rowCount());
        std::printf("comstatus %s\n", qPrintable(results->statusText()));
        std::printf("placeholder %s\n", qPrintable(QABController::sharedInstance()->searchTextField()->placeholderText()));
        std::fflush(stdout); // read even when a later step does not get through
        return true;
    }
    if (step == QLatin1String("dividers")) {
        for (const char *mode : {"contacts", "tasks", "communications", "column", "sources"}) {
            const QTKSplitView *split = modeSplitView(QLatin1String(mode));
            if (!split)
                return false;
            std::printf("divider %s %d\n", mode, split->sizes().value(0));
        }
        return true;
    }
    if (step == QLatin1String("panes")) {
        const QTKSplitView *split = contactSplitView();
        if (!split)
            return false;
        std::printf("panes %d %d %d\n", split->sizes().value(0), split->sizes().value(1), split->height());
        return true;
    }
    if (step == QLatin1String("windows")) {
        printWindows();
        return true;
    }
    if (step == QLatin1String("native")) {
        print("nativescreen", nativeRect(xwininfo({QStringLiteral("-root")})));
        if (QWidget *main = mainWindow())
            print("nativemain", nativeFrame(main));
        return true;
    }
    if (step == QLatin1String("titles")) {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible())
                std::printf("title %s %d %s\n", window->metaObject()->className(),
                            window->windowHandle() ? window->windowHandle()->frameMargins().top() : 0,
                            window->windowTitle().toUtf8().constData());
        }
        return true;
    }
    if (step.startsWith(QLatin1String("shot:")))
        return QGuiApplication::primaryScreen()->grabWindow(0).save(step.mid(5));
    if (step.startsWith(QLatin1String("grab:"))) {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && !window->inherits("QABMainWindow"))
                window->grab().save(step.mid(5) + QLatin1Char('-') +
                                    window->windowTitle().replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("-")) +
                                    QLatin1String(".png"));
        }
        return true;
    }
    return step.isEmpty();
}

void backUp(const QString &package)
{
    QObject::connect(QABDBBackupController::sharedInstance(), &QABDBBackupController::backupFinished, qApp,
                     [](bool written) {
                         if (written)
                             ready();
                     });
    if (!triggerMenuCommand("backupDBMenuItemActivated"))
        return;
    QFileDialog *panel = openFilePanel();
    if (!panel) {
        std::printf("no save panel\n");
        return;
    }
    panel->selectFile(package);
    static_cast<QDialog *>(panel)->accept(); // the panel's Save button
}

void runSteps(QStringList steps);

// A restore through the File menu's question, answered OK; the steps go on once it has ended.
void restore(const QString &package, const QStringList &rest)
{
    QABDBBackupController *backup = QABDBBackupController::sharedInstance();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(backup, &QABDBBackupController::restoreFinished, qApp, [connection, rest](int result) {
        QObject::disconnect(*connection);
        std::printf("restored %d\n", result);
        runSteps(rest);
    });
    backup->restoreDBFromFile(package);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *question = qobject_cast<QMessageBox *>(window); question && question->isVisible() && question->defaultButton())
            question->defaultButton()->click();
    }
}

void runSteps(QStringList steps)
{
    while (!steps.isEmpty()) {
        const QString step = steps.takeFirst();
        if ((step == QLatin1String("documents") && !QMEKDocumentController::sharedInstance()->canCreateDocuments()) ||
            (step == QLatin1String("settled") && !settled()) || (step == QLatin1String("another") && !anotherWindow()) ||
            (step == QLatin1String("active") && !anotherActive()) || (step == QLatin1String("restored") && !restored()) ||
            (step == QLatin1String("told") && outsideChangesTold < outsideChangesMade) ||
            (step.startsWith(QLatin1String("stored-tasks:")) && storedTasks() < step.mid(13).toInt()) ||
            (step.startsWith(QLatin1String("comrows:")) && comRows() != step.mid(8).toInt())) {
            // The launch lets documents be made a moment after the start; the desktop shows
            // windows in its own time; the book hears of an outside change from the file's watcher.
            steps.prepend(step);
            QTimer::singleShot(20, qApp, [steps] { runSteps(steps); });
            return;
        }
        if (step.startsWith(QLatin1String("backup:"))) {
            backUp(step.mid(7)); // says "ready" once written
            return;
        }
        if (step.startsWith(QLatin1String("restore:"))) {
            restore(step.mid(8), steps);
            return;
        }
        const bool waited = step == QLatin1String("documents") || step == QLatin1String("settled") ||
                            step == QLatin1String("another") || step == QLatin1String("active") ||
                            step == QLatin1String("restored") || step == QLatin1String("told") ||
                            step.startsWith(QLatin1String("stored-tasks:")) || step.startsWith(QLatin1String("comrows:"));
        if (!waited && !runOneStep(step))
            return;
    }
    ready();
}

} // namespace

int main(int argc, char *argv[])
{
    QABApplication application(argc, argv);
    const QString step = qEnvironmentVariable("CW_QUIT_CHILD_STEP");
    QTimer::singleShot(0, &application, [step] { runSteps(step.split(u';')); });
    return QABApplicationMain(application);
}

/*
 * Builds the main window's menu bar in one pass and returns pointers to the parts that are needed
 * later. A small builder makes each menu and command, records it in the result and gives a command
 * whatever target is set at that moment, so the order of statements decides both the layout and
 * who receives each command. Actions are named as text, so a misspelt name is not caught when
 * compiling.
 */
#include "Widgets/MainMenu.h"

#include "QuillFoundationKit/QFKMenuItem.h"
#include "Platform/Strings.h"
#include "Widgets/QABMainWindow.h"

#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace {

// The English title, ampersand included, is the lookup key in the "CW7Strings" table. Changing a
// title or its access key in the code below therefore changes the key as well.
QString text(const char *key)
{
    return Strings::localized("CW7Strings", QLatin1String(key));
}

// An icon from the desktop's theme, else the bundled image (":/Cardwell/<image>.png") if any.
QIcon icon(const char *themeName, const char *bundled = nullptr)
{
    // Qt uses the fallback only when the theme lacks the named icon. With neither a theme icon nor
    // a bundled image the result is a null icon, and the command shows its text alone.
    const QIcon fallback = bundled ? QIcon(QStringLiteral(":/Cardwell/%1.png").arg(QLatin1String(bundled))) : QIcon();
    return themeName ? QIcon::fromTheme(QLatin1String(themeName), fallback) : fallback;
}

struct Builder
{
    // Refers to the caller's result and does not copy it, so that object must outlive the builder.
    MainMenu &outlets;
    // Read each time a command is made. Changing it affects only the commands built afterwards,
    // which is how load sends Quit and the edit commands elsewhere.
    QObject *target;

    QMenu *menu(const char *title)
    {
        QMenu *made = outlets.menuBar->addMenu(text(title));
        outlets.menus.append(made);
        return made;
    }

    // Submenus join the same list as the top-level menus, in order of creation, so the template
    // submenu stands between File and Edit there.
    QMenu *submenu(QMenu *parent, const char *title)
    {
        QMenu *made = parent->addMenu(text(title));
        outlets.menus.append(made);
        return made;
    }

    // Creates the command for the current target, appends it to the menu and records it. The
    // default key sequence is empty, which leaves the command without a shortcut, and the default
    // image is a null icon.
    QFKMenuItem *item(QMenu *menu, const char *title, const char *action, const QKeySequence &keys = {},
                      const QIcon &image = {})
    {
        QFKMenuItem *made =
            QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(text(title), action, target, QString(), menu);
        made->setShortcut(keys);
        made->setIcon(image);
        made->setAutoenables(true);
        menu->addAction(made);
        outlets.items.append(made);
        return made;
    }
};

} // namespace

QList<QKeySequence> MainMenu::quitKeys()
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (keys.isEmpty())
        keys.append(QKeySequence(QStringLiteral("Ctrl+Q")));
    return keys;
}

// The window must not be null: it becomes the parent of the menu bar and supplies the find action.
MainMenu MainMenu::load(QABMainWindow *window, QObject *target, QObject *application)
{
    MainMenu outlets;
    outlets.menuBar = new QMenuBar(window);
    window->setMenuBar(outlets.menuBar);
    Builder build{outlets, target};

    QMenu *file = build.menu("&File");
    build.item(file, "New &Card", "newCardMenuItemActivated", QKeySequence::New, icon("contact-new"));
    build.item(file, "New &Group", "newGroupMenuItemActivated", QKeySequence(QStringLiteral("Ctrl+Shift+N")),
               icon("folder-new"));
    build.item(file, "New &Smart Group", "newSmartGroupMenuItemActivated");
    build.item(file, "New &Enterprise Group", "newEnterpriseGroupMenuItemActivated");
    build.item(file, "New &Task", "newTaskMenuItemActivated", QKeySequence(QStringLiteral("Ctrl+T")),
               icon("appointment-new"));
    build.item(file, "New &Message", "newMessageMenuItemActivated", QKeySequence(QStringLiteral("Ctrl+Shift+M")),
               icon("mail-message-new"));
    build.item(file, "New Mai&ling", "newEmailingMessageMenuItemActivated");
    outlets.sendMailMenu = build.submenu(file, "Send E-mail &with Template");
    file->addSeparator();
    build.item(file, "&Import Contacts...", "importContacts", {}, icon("document-import"));
    build.item(file, "Import Tas&ks...", "importTasks");
    build.item(file, "E&xport Group...", "exportGroupMenuItemActivated", {}, icon("document-export"));
    build.item(file, "&Publish...", "publishMenuItemActivated", {}, icon("document-send"));
    file->addSeparator();
    build.item(file, "&Back Up...", "backupDBMenuItemActivated", {}, icon("document-save-as"));
    build.item(file, "&Restore...", "restoreDBMenuItemActivated", {}, icon("document-revert"));
    file->addSeparator();
    // Only Quit goes to the application object. The usual target is put back right after it,
    // before any other command is built.
    build.target = application;
    outlets.quitItem = build.item(file, "&Quit", "terminate", {}, icon("application-exit"));
    // Quit takes the whole list because a platform can bind several keys to it, while the
    // builder's setShortcut holds a single sequence.
    outlets.quitItem->setShortcuts(quitKeys());
    // Quit works from every window of the program, the separate ones included (while the main
    // window is hidden or behind a modal window, the application catches the keys itself).
    outlets.quitItem->setShortcutContext(Qt::ApplicationShortcut);
    build.target = target;

    QMenu *edit = build.menu("&Edit");
    // The edit commands go to the focused view, or to the controller it names.
    build.target = nullptr;
    build.item(edit, "Cu&t", "cut", QKeySequence::Cut, icon("edit-cut"));
    build.item(edit, "&Copy", "copy", QKeySequence::Copy, icon("edit-copy"));
    build.item(edit, "&Paste", "paste", QKeySequence::Paste, icon("edit-paste"));
    build.item(edit, "De&lete", "delete", {}, icon("edit-delete"));
    // Without this reset, every command built from here on would have a null target, as the edit
    // commands do.
    build.target = target;
    edit->addSeparator();
    // The window owns this action, so it is only given a title and icon and placed in the menu. It
    // does not pass through the builder and is therefore absent from the items list.
    QAction *find = window->findAction();
    find->setText(text("&Find"));
    find->setIcon(icon("edit-find"));
    edit->addAction(find);
    edit->addSeparator();
    build.item(edit, "Edit &Several Contacts...", "multipleEditContactMenuItemActivated");
    build.item(edit, "Edit Gro&up...", "editGroupMenuItemActivated");
    build.item(edit, "&Delete Group", "deleteGroupMenuItemActivated", {}, icon("edit-delete"));
    edit->addSeparator();
    QFKMenuItem *preferences = build.item(edit, "Prefere&nces...", "prefMenuItemActivated",
                                          QKeySequence(QStringLiteral("Ctrl+,")),
                                          icon("preferences-system", "GeneralPreferences"));
    // An explicit role lets Qt move the command to the application menu on macOS without guessing
    // from its title, which would be unreliable once translated. The About command gets its role
    // for the same reason.
    preferences->setMenuRole(QAction::PreferencesRole);

    QMenu *view = build.menu("&View");
    build.item(view, "&Contacts", "contactViewMenuItemActivated", QKeySequence(QStringLiteral("Ctrl+1")),
               icon(nullptr, "ContactNormal"));
    build.item(view, "&Tasks", "taskViewMenuItemActivated", QKeySequence(QStringLiteral("Ctrl+2")),
               icon(nullptr, "TaskNormal"));
    build.item(view, "C&ommunications", "comViewMenuItemActivated", QKeySequence(QStringLiteral("Ctrl+3")),
               icon(nullptr, "ComNormal"));

    QMenu *contacts = build.menu("&Contacts");
    build.item(contacts, "Show &My Card", "showMyCardMenuItemActivated", {}, icon("user-home"));
    outlets.labelCardMenu = build.submenu(contacts, "C&ategory");
    outlets.pluginMenu = build.submenu(contacts, "P&lug-ins");

    QMenu *tasks = build.menu("&Tasks");
    build.item(tasks, "&Today", "todayViewMenuItemActivated", {}, icon("go-jump-today"));
    tasks->addSeparator();
    build.item(tasks, "&All Tasks", "allTasksMenuItemActivated");
    build.item(tasks, "This &Month", "monthTasksMenuItemActivated");
    build.item(tasks, "This &Week", "weekTasksMenuItemActivated");
    build.item(tasks, "This &Day", "dayTasksMenuItemActivated");
    tasks->addSeparator();
    outlets.labelTaskMenu = build.submenu(tasks, "Cat&egory");

    QMenu *communications = build.menu("Co&mmunications");
    build.item(communications, "New &Chat", "newComChatMenuItemActivated");
    build.item(communications, "New &Fax", "newComFaxMenuItemActivated");
    build.item(communications, "New &Mailing", "newComMailingMenuItemActivated");
    build.item(communications, "New Ca&ll", "newComCallMenuItemActivated", {}, icon("call-start"));
    communications->addSeparator();
    build.item(communications, "&All Records", "allComMenuItemActivated");
    build.item(communications, "This M&onth", "monthComMenuItemActivated");
    build.item(communications, "This &Week", "weekComMenuItemActivated");
    build.item(communications, "This &Day", "dayComMenuItemActivated");
    communications->addSeparator();
    outlets.labelComMenu = build.submenu(communications, "Cat&egory");

    QMenu *windows = build.menu("&Window");
    build.item(windows, "&Main Window", "mainWindowMenuItemActivated", QKeySequence(QStringLiteral("Ctrl+0")));

    QMenu *help = build.menu("&Help");
    build.item(help, "Cardwell &Help", "showHelpActivated", QKeySequence::HelpContents, icon("help-contents"));
    build.item(help, "Cardwell &Website", "showProductPageActivated", {}, icon("applications-internet"));
    build.item(help, "Send &Feedback...", "showFeedbackActivated", {}, icon("mail-send"));
    help->addSeparator();
    build.item(help, "Check for &Updates...", "checkUpdateMenuItemActivated", {},
               icon("system-software-update", "Update"));
    build.item(help, "First-Run A&ssistant...", "assistantMenuItemActivated");
    QFKMenuItem *about = build.item(help, "&About Cardwell", "aboutMenuItemActivated", {}, icon("help-about", "About"));
    about->setMenuRole(QAction::AboutRole);
    return outlets;
}

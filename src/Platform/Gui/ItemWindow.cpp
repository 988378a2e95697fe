/*
 * Gives an item window its shortcuts and its closing question, and a tool button a replaceable
 * menu. A close request on an edited window is refused while a non-blocking alert is put up; Save,
 * once it worked, or Don't Save then calls close() again, and m_closingAnswered lets that second
 * request through. isEdited, save and discard are called without a check, so the hooks must hold
 * them; the other three may be empty.
 */
#include "Platform/Gui/ItemWindow.h"

#include "Platform/Gui/Alert.h"

#include <QCloseEvent>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QShortcut>
#include <QToolButton>

ItemWindow::ItemWindow(Question question, Hooks hooks)
    : QWidget(nullptr, Qt::Window), m_question(std::move(question)), m_hooks(std::move(hooks))
{
}

void ItemWindow::addShortcut(const QList<QKeySequence> &keys, std::function<void()> action)
{
    auto *made = new QShortcut(this);
    made->setKeys(keys);
    made->setContext(Qt::WindowShortcut);
    connect(made, &QShortcut::activated, this, std::move(action));
}

void ItemWindow::addEditingShortcuts(std::function<void()> edit, std::function<void()> save, std::function<void()> cancel)
{
    // Some platform themes bind Close to Ctrl+F4 alone; Ctrl+W closes windows on every desktop.
    QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
    if (!closeKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
        closeKeys.append(QKeySequence(Qt::CTRL | Qt::Key_W));
    addShortcut({QKeySequence(Qt::CTRL | Qt::Key_E)}, std::move(edit));
    addShortcut(QKeySequence::keyBindings(QKeySequence::Save), std::move(save));
    addShortcut({QKeySequence(Qt::Key_Escape)}, std::move(cancel));
    addShortcut(closeKeys, [this] { close(); });
}

void ItemWindow::showOriginPicture(QLabel *label, const QImage &picture)
{
    // A null picture clears the label; one of 64 by 32 becomes 16 by 8.
    label->setPixmap(picture.isNull() ? QPixmap()
                                      : QPixmap::fromImage(picture.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void ItemWindow::closeEvent(QCloseEvent *event)
{
    if (!shouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_hooks.willClose)
        m_hooks.willClose();
}

bool ItemWindow::shouldClose()
{
    // An answer holds for one close only: a window shown and edited again asks anew.
    if (m_closingAnswered) {
        m_closingAnswered = false;
        return true;
    }
    if (!m_hooks.isEdited()) {
        if (m_hooks.closingUnedited)
            m_hooks.closingUnedited();
        return true;
    }
    askBeforeClosing();
    return false;
}

void ItemWindow::askBeforeClosing()
{
    // Another close request while the alert is up is still refused by closeEvent, but opens no
    // second alert.
    if (m_questionOpen)
        return;
    m_questionOpen = true;
    Alert alert;
    alert.title = m_question.title;
    alert.message = m_question.message;
    alert.defaultButton = m_question.save;
    alert.alternateButton = m_question.cancel;
    alert.otherButton = m_question.dontSave;
    alert.begin(this, [this](int code) {
        m_questionOpen = false;
        if (code == Alert::DefaultReturn) {
            if (!m_hooks.save())
                return;
        } else if (code == Alert::OtherReturn) {
            m_hooks.discard();
        } else {
            if (m_hooks.keepOpen)
                m_hooks.keepOpen();
            return;
        }
        // Set before close(), which runs closeEvent at once: an isEdited still true after discard
        // would otherwise bring the question back.
        m_closingAnswered = true;
        close();
    });
}

ItemMenuButton::ItemMenuButton(QToolButton *button, QWidget *window) : m_button(button), m_window(window)
{
}

void ItemMenuButton::setMenu(QMenu *menu)
{
    if (menu == m_menu)
        return;
    // Deleted later, so that a menu can be replaced from a handler of its own signals.
    if (m_menu && m_adopted)
        m_menu->deleteLater();
    m_menu = menu;
    m_adopted = menu && !menu->parent();
    // The flags are passed along because setParent with a parent alone resets them, and the menu
    // would stop being a popup.
    if (m_adopted)
        menu->setParent(m_window, menu->windowFlags());
    m_button->setMenu(menu);
    if (!menu)
        return;
    QObject::connect(menu, &QMenu::aboutToShow, m_button, [this] {
        if (m_observer)
            m_observer(m_button);
    });
    QObject::connect(menu, &QMenu::triggered, m_button, [this](QAction *chosen) {
        if (m_target && m_action)
            m_action(chosen);
    });
}

#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QImage;
class QKeySequence;
class QLabel;
class QMenu;
class QToolButton;

// The top-level window of one item (a contact, a task, a communication record). It asks before
// it closes while its item holds unsaved edits: Save (the window closes only once saving
// worked), Cancel (it stays open) or Don't Save.
class ItemWindow : public QWidget
{
public:
    // The question's texts, already localised.
    struct Question
    {
        QString title;
        QString message;
        QString save;
        QString cancel;
        QString dontSave;
    };
    struct Hooks
    {
        std::function<bool()> isEdited;
        std::function<void()> closingUnedited; // leaves edit mode before a window without edits closes
        std::function<bool()> save;            // true: saved
        std::function<void()> discard;
        std::function<void()> keepOpen;        // the user chose Cancel
        std::function<void()> willClose;       // the window is closing
    };

    ItemWindow(Question question, Hooks hooks);

    // A shortcut of this window running `action`.
    void addShortcut(const QList<QKeySequence> &keys, std::function<void()> action);
    // The editing keys every item window answers: Ctrl+E edits, Save saves, Escape cancels, and
    // the platform's Close keys (with Ctrl+W) close the window.
    void addEditingShortcuts(std::function<void()> edit, std::function<void()> save, std::function<void()> cancel);

    // The origin line's picture, at the line's height.
    static void showOriginPicture(QLabel *label, const QImage &picture);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool shouldClose();
    void askBeforeClosing();

    Question m_question;
    Hooks m_hooks;
    bool m_closingAnswered = false;
    bool m_questionOpen = false;
};

// A button of an item window popping up a menu its owner sets later. A menu without a parent
// becomes the window's and goes when it is replaced. Its observer is told just before the menu
// opens; a choice runs the action while the target lives.
class ItemMenuButton
{
public:
    ItemMenuButton(QToolButton *button, QWidget *window);

    void setMenu(QMenu *menu);
    QMenu *menu() const { return m_menu; }
    QToolButton *button() const { return m_button; }
    void setTarget(QObject *target) { m_target = target; }
    void setAction(std::function<void(QAction *chosen)> action) { m_action = std::move(action); }
    void setObserver(std::function<void(QToolButton *button)> observer) { m_observer = std::move(observer); }

private:
    QToolButton *m_button;
    QWidget *m_window;
    QMenu *m_menu = nullptr;
    bool m_adopted = false;
    QPointer<QObject> m_target;
    std::function<void(QAction *)> m_action;
    std::function<void(QToolButton *)> m_observer;
};

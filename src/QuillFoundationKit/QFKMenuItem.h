#pragma once

#include <QAction>
#include <QByteArray>
#include <QPointer>

class QWidget;

// A menu item that sends its action to a target, as the old menus did: the action is the name
// of a slot or Q_INVOKABLE operation of the target, which receives the item as sender when it
// takes one argument. The target can be changed later.
//
// An item without a target goes to the first responder: the focus widget, or the first of its
// ancestors that answers the action; a widget may name a controller that answers for it
// (setResponder), which is asked right after the widget itself. With no such receiver the item
// does nothing.
class QFKMenuItem : public QAction
{
    Q_OBJECT

public:
    // A new item titled `title`. The key equivalent is one character pressed with Ctrl (the old
    // Command key); an upper-case letter adds Shift; an empty text gives no shortcut.
    static QFKMenuItem *menuItemWithTitleActionTargetKeyEquivalent(const QString &title, const QByteArray &action,
                                                                    QObject *target, const QString &keyEquivalent,
                                                                    QObject *parent = nullptr);

    QByteArray action() const { return m_action; }
    QObject *target() const { return m_target; }
    void setTarget(QObject *target) { m_target = target; }

    // Names the controller that answers actions for `widget` when the widget itself does not
    // (a table and the controller that owns it); null forgets it.
    static void setResponder(QWidget *widget, QObject *responder);
    static QObject *responder(const QWidget *widget);

    // Where the action goes now: the target, or else the first responder; null when nothing
    // answers it.
    QObject *receiver() const;

    // An item that validates itself (the main menu's) is enabled only while its receiver answers
    // the action and, when that receiver validates menu items, says yes; it checks again before
    // it sends, so that a shortcut never runs a command the receiver refuses.
    void setAutoenables(bool autoenables) { m_autoenables = autoenables; }
    bool autoenables() const { return m_autoenables; }
    // Asks the receiver and sets the enabled state from the answer; answers that state.
    bool validate();

private:
    QFKMenuItem(const QString &title, QObject *parent);
    void send();

    QByteArray m_action;
    QPointer<QObject> m_target;
    bool m_autoenables = false;
};

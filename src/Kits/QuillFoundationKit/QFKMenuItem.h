#pragma once

#include <QAction>
#include <QByteArray>
#include <QPointer>

// A menu item that sends its action to a target, as the old menus did: the action is the name
// of a slot or Q_INVOKABLE operation of the target, which receives the item as sender when it
// takes one argument. The target can be changed later; without one the item does nothing.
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

private:
    QFKMenuItem(const QString &title, QObject *parent);
    void send();

    QByteArray m_action;
    QPointer<QObject> m_target;
};

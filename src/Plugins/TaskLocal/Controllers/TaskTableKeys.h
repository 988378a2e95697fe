#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QObject>

#include <functional>

// Return, Enter, Space and Delete (or Backspace) in a task table reach its controller, whatever
// cell is current. A key without an action is left to the table.
class TaskTableKeys : public QObject
{
public:
    struct Actions
    {
        std::function<void()> returnKey;
        std::function<void()> spaceKey;
        std::function<void()> deleteKey;
    };

    TaskTableKeys(Actions actions, QObject *parent) : QObject(parent), m_actions(std::move(actions)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & ~(Qt::KeypadModifier))
            return false;
        const std::function<void()> *action = nullptr;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            action = &m_actions.returnKey;
            break;
        case Qt::Key_Space:
            action = &m_actions.spaceKey;
            break;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            action = &m_actions.deleteKey;
            break;
        default:
            return false;
        }
        if (!*action)
            return false;
        (*action)();
        return true;
    }

private:
    Actions m_actions;
};

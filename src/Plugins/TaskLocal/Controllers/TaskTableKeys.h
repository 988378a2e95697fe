#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QObject>

#include <functional>

// Return, Enter, Space and Delete (or Backspace) in a task table reach its controller, whatever
// cell is current, and so do the standard Copy, Cut and Paste keys when the table has actions
// for them (before any shortcut of the window). A key without an action is left to the table.
class TaskTableKeys : public QObject
{
public:
    struct Actions
    {
        std::function<void()> returnKey;
        std::function<void()> spaceKey;
        std::function<void()> deleteKey;
    };

    struct EditActions
    {
        std::function<void()> copy;
        std::function<void()> cut;
        std::function<void()> paste;
    };

    TaskTableKeys(Actions actions, QObject *parent) : QObject(parent), m_actions(std::move(actions)) {}
    TaskTableKeys(Actions actions, EditActions edit, QObject *parent)
        : QObject(parent), m_actions(std::move(actions)), m_edit(std::move(edit))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        if (const std::function<void()> *edit = editAction(key); edit && *edit) {
            // Claimed before the window's shortcuts, run on the key press.
            if (event->type() == QEvent::ShortcutOverride)
                key->accept();
            else
                (*edit)();
            return true;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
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
    const std::function<void()> *editAction(const QKeyEvent *key) const
    {
        if (key->matches(QKeySequence::Copy))
            return &m_edit.copy;
        if (key->matches(QKeySequence::Cut))
            return &m_edit.cut;
        if (key->matches(QKeySequence::Paste))
            return &m_edit.paste;
        return nullptr;
    }

    Actions m_actions;
    EditActions m_edit;
};

/*
 * Carries a menu item's trigger to a named operation on another object. A trigger runs send, which
 * validates first when the item autoenables, then asks receiver for the object and invokes the
 * action there. The receiver is worked out anew at each call, so a change of focus or target takes
 * effect at once. Controllers join the walk up from the focus widget through a link object
 * parented to their widget.
 */
#include "QuillFoundationKit/QFKMenuItem.h"

#include "Contracts/MenuValidation.h"
#include "Platform/ClassRegistry.h"

#include <QApplication>
#include <QKeySequence>
#include <QMetaMethod>
#include <QWidget>

namespace {

// The controller a widget names as its responder, kept as a hidden child of the widget.
class ResponderLink : public QObject
{
public:
    explicit ResponderLink(QWidget *widget)
        : QObject(widget)
    {
        setObjectName(QStringLiteral("QFKResponderLink"));
    }
    // Clears itself when the responder is destroyed before the widget.
    QPointer<QObject> responder;
};

ResponderLink *linkOf(const QWidget *widget)
{
    // ResponderLink has no Q_OBJECT, so its type alone would match any QObject child; the name
    // picks out the link. Searching direct children only keeps a nested widget's link from
    // answering for this widget.
    return widget->findChild<ResponderLink *>(QStringLiteral("QFKResponderLink"), Qt::FindDirectChildrenOnly);
}

} // namespace

QFKMenuItem::QFKMenuItem(const QString &title, QObject *parent)
    : QAction(title, parent)
{
    connect(this, &QAction::triggered, this, &QFKMenuItem::send);
}

QFKMenuItem *QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(const QString &title, const QByteArray &action,
                                                                      QObject *target, const QString &keyEquivalent,
                                                                      QObject *parent)
{
    auto *item = new QFKMenuItem(title, parent);
    item->m_action = action;
    item->m_target = target;
    if (!keyEquivalent.isEmpty()) {
        // Only the first character counts: "n" gives Ctrl+N, "N" gives Ctrl+Shift+N.
        const QChar key = keyEquivalent.at(0);
        const QString modifiers = key.isUpper() ? QStringLiteral("Ctrl+Shift+") : QStringLiteral("Ctrl+");
        item->setShortcut(QKeySequence(modifiers + key.toUpper()));
    }
    return item;
}

void QFKMenuItem::setResponder(QWidget *widget, QObject *responder)
{
    if (!widget)
        return;
    ResponderLink *link = linkOf(widget);
    if (!link)
        link = new ResponderLink(widget);
    link->responder = responder;
}

QObject *QFKMenuItem::responder(const QWidget *widget)
{
    const ResponderLink *link = widget ? linkOf(widget) : nullptr;
    return link ? link->responder.data() : nullptr;
}

QObject *QFKMenuItem::receiver() const
{
    // A target that does not answer the action ends the search here; the focus chain serves only
    // items whose target is null.
    if (m_target)
        return ClassRegistry::respondsTo(m_target, m_action.constData()) ? m_target.data() : nullptr;
    if (m_action.isEmpty())
        return nullptr;
    for (QWidget *widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (ClassRegistry::respondsTo(widget, m_action.constData()))
            return widget;
        QObject *named = responder(widget);
        if (named && ClassRegistry::respondsTo(named, m_action.constData()))
            return named;
    }
    return nullptr;
}

bool QFKMenuItem::validate()
{
    QObject *to = receiver();
    bool enabled = to != nullptr;
    // A null receiver casts to null and leaves the item disabled; a receiver without
    // MenuValidation leaves it enabled.
    if (auto *validation = dynamic_cast<MenuValidation *>(to))
        enabled = validation->validateMenuItem(this);
    setEnabled(enabled);
    return enabled;
}

void QFKMenuItem::send()
{
    if (m_autoenables && !validate())
        return;
    QObject *to = receiver();
    if (!to)
        return;
    const QMetaObject *mo = to->metaObject();
    bool takesSender = false;
    for (int i = 0; i < mo->methodCount() && !takesSender; ++i) {
        const QMetaMethod m = mo->method(i);
        // The scan stops at the first method of that name with exactly one parameter, so one such
        // overload is enough for the item to be passed.
        takesSender = ClassRegistry::isOperationNamed(m.name(), m_action.constData()) && m.parameterCount() == 1;
    }
    ClassRegistry::invoke(to, m_action.constData(),
                          takesSender ? QVariantList{QVariant::fromValue<QObject *>(this)} : QVariantList{});
}

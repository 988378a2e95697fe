/*
 * Connects the action's triggered signal to send, which looks up the stored operation name on the
 * target and invokes it through ClassRegistry. The lookup is made anew for each trigger, so a
 * changed target takes effect at once.
 */
#include "Kits/QuillFoundationKit/QFKMenuItem.h"

#include "Platform/ClassRegistry.h"

#include <QKeySequence>
#include <QMetaMethod>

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
        // Only the first character counts: "s" gives Ctrl+S, "S" gives Ctrl+Shift+S.
        const QChar key = keyEquivalent.at(0);
        const QString modifiers = key.isUpper() ? QStringLiteral("Ctrl+Shift+") : QStringLiteral("Ctrl+");
        item->setShortcut(QKeySequence(modifiers + key.toUpper()));
    }
    return item;
}

void QFKMenuItem::send()
{
    // The target is a QPointer, so it also reads as null once the object has been destroyed.
    if (!m_target || m_action.isEmpty())
        return;
    const QMetaObject *mo = m_target->metaObject();
    bool takesSender = false;
    // Stops at the first operation of that name with one parameter, so such an overload is
    // preferred to one without arguments.
    for (int i = 0; i < mo->methodCount() && !takesSender; ++i) {
        const QMetaMethod m = mo->method(i);
        takesSender = ClassRegistry::isOperationNamed(m.name(), m_action.constData()) && m.parameterCount() == 1;
    }
    ClassRegistry::invoke(m_target, m_action.constData(),
                          takesSender ? QVariantList{QVariant::fromValue<QObject *>(this)} : QVariantList{});
}

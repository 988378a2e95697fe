#include "Kits/QuillToolKit/QTKPopUpButton.h"

#include <QMenu>

QTKPopUpButton::QTKPopUpButton(bool pullsDown, QWidget *parent)
    : QToolButton(parent), m_pullsDown(pullsDown)
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(true);
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
}

void QTKPopUpButton::setPopUpMenu(QMenu *menu)
{
    setMenu(menu);
    if (m_pullsDown && menu && !menu->actions().isEmpty())
        menu->actions().first()->setVisible(false);
}

void QTKPopUpButton::setImages(const QIcon &normal, const QIcon &pressed)
{
    QIcon icon;
    for (const QSize &size : normal.availableSizes())
        icon.addPixmap(normal.pixmap(size), QIcon::Normal);
    for (const QSize &size : pressed.availableSizes())
        icon.addPixmap(pressed.pixmap(size), QIcon::Active);
    setIcon(icon.isNull() ? normal : icon);
}

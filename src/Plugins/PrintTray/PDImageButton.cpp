/*
 * Draws a tray button from a named image and derives its enabled state from that name.
 */
#include "Plugins/PrintTray/PDImageButton.h"

#include "Plugins/PrintTray/PrintTrayCommon.h"

PDImageButton::PDImageButton(const QString &toolTip, const QString &themeName, QWidget *parent)
    : QToolButton(parent)
    , m_themeName(themeName)
{
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setFixedSize(22, 22);
    setIconSize(QSize(18, 18));
}

void PDImageButton::setImages(const QString &image, const QString &pressedImage)
{
    m_image = image;
    m_pressedImage = pressedImage;
    setIcon(PrintTray::icon(image, m_themeName));
    // Must follow the assignment of m_image, which isImageDisabled reads; a name holding
    // "Disabled" greys the button.
    setEnabled(!isImageDisabled());
}

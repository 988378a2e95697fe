/*
 * Ties a flat, link-styled button's click to opening the stored address; while that address is not
 * valid, as before setButtonURL is called, a click does nothing.
 */
#include "Kits/QuillToolKit/QTKURLButton.h"

#include "Platform/Desktop/Desktop.h"
#include "Platform/Gui/Alert.h"

QTKURLButton::QTKURLButton(QWidget *parent)
    : QPushButton(parent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton { color: palette(link); text-decoration: underline; border: none; }"));
    connect(this, &QPushButton::clicked, this, &QTKURLButton::openURL);
}

void QTKURLButton::setButtonURL(const QUrl &url)
{
    m_url = url;
    // Any password is left out of the tool tip; m_url keeps it.
    setToolTip(url.toDisplayString(QUrl::RemovePassword));
}

void QTKURLButton::openURL()
{
    if (m_url.isValid())
        Desktop::openUrl(m_url, this, Alert::failureTeller(this, tr("The address cannot be opened.")));
}

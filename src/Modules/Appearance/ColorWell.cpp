/*
 * Paints a colour on a push button and lets the user change it. A click runs openDialog, an
 * accepted colour goes through setColor into m_rgba, and the update requested there brings
 * paintEvent to show it.
 */
#include "Modules/Appearance/ColorWell.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionButton>

ColorWell::ColorWell(QWidget *parent)
    : QPushButton(parent)
{
    setMinimumSize(56, 26);
    connect(this, &QPushButton::clicked, this, &ColorWell::openDialog);
}

void ColorWell::setRgba(const AppearanceColors::Rgba &rgba)
{
    m_rgba = rgba;
    setAccessibleDescription(color().name(QColor::HexArgb));
    update();
}

void ColorWell::openDialog()
{
    // The guarded pointer turns null when the closed dialog deletes itself, so the next click
    // makes a new one.
    if (m_dialog) {
        m_dialog->raise();
        return;
    }
    auto *dialog = new QColorDialog(color(), window());
    dialog->setOption(QColorDialog::ShowAlphaChannel);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor &chosen) {
        // Set before the signal, so that a slot of colorChosen already reads the new colour.
        setColor(chosen);
        emit colorChosen(chosen);
    });
    m_dialog = dialog;
    dialog->open();
}

void ColorWell::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    const QRect swatch = rect().adjusted(8, 6, -8, -6);
    // A checkerboard under the colour, so its opacity shows.
    painter.fillRect(swatch, QBrush(Qt::lightGray, Qt::Dense4Pattern));
    painter.fillRect(swatch, isEnabled() ? color() : color().lighter(130));
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    // One pixel less each way, since drawRect's outline reaches one past the rectangle's width and
    // height.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}

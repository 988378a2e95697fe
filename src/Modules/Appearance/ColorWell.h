#pragma once

#include "Modules/Appearance/AppearanceColors.h"

#include <QColor>
#include <QColorDialog>
#include <QPointer>
#include <QPushButton>

// A button showing a colour; clicking it opens a colour dialog (opacity included) that sets the
// colour when the user accepts it. It keeps the colour's parts as given, unrounded.
class ColorWell : public QPushButton
{
    Q_OBJECT

public:
    explicit ColorWell(QWidget *parent = nullptr);

    QColor color() const { return m_rgba.toColor(); }
    AppearanceColors::Rgba rgba() const { return m_rgba; }
    void setColor(const QColor &color) { setRgba(AppearanceColors::Rgba::fromColor(color)); }
    void setRgba(const AppearanceColors::Rgba &rgba);
    // The dialog open for this well, or null.
    QColorDialog *colorDialog() const { return m_dialog; }

signals:
    // The user chose a colour in the dialog.
    void colorChosen(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openDialog();

    AppearanceColors::Rgba m_rgba;
    QPointer<QColorDialog> m_dialog;
};

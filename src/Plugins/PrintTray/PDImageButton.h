#pragma once

#include <QToolButton>

// A borderless image button of the trays whose state is its image: an image whose name holds
// "Disabled" is the disabled state, which the button's action reads back. The widget is enabled
// or disabled with it, so that the keyboard and accessibility see the same state.
class PDImageButton : public QToolButton
{
    Q_OBJECT

public:
    // `themeName` is the icon theme's name for the button; the bundled images stand in for it.
    PDImageButton(const QString &toolTip, const QString &themeName, QWidget *parent = nullptr);

    void setImages(const QString &image, const QString &pressedImage);
    QString imageName() const { return m_image; }
    QString pressedImageName() const { return m_pressedImage; }
    bool isImageDisabled() const { return m_image.contains(QLatin1String("Disabled")); }

private:
    QString m_themeName;
    QString m_image;
    QString m_pressedImage;
};

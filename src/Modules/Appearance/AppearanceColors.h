#pragma once

#include <QColor>
#include <QStringList>
#include <QVariant>

// The stored form of the stripe colours: a list of four texts, red, green, blue and alpha from 0
// to 1 with six decimals ("1.000000", "0.500000", ...).
namespace AppearanceColors {

// A colour's parts as read or stored. QColor keeps 16 bits a part, so 0.5 would come back as
// 0.500008 and a colour shown and saved again would drift; the pane keeps these instead.
struct Rgba
{
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // Taken in RGB whatever the colour's own space.
    static Rgba fromColor(const QColor &color);
    QColor toColor() const;
    bool operator==(const Rgba &) const = default;
};

// Red 237/255, green 243/255, blue 254/255, opaque.
Rgba defaultColor();
// The four texts, always with a full stop whatever the user's locale.
QStringList storedForm(const Rgba &color);
// The colour of a stored value. Nothing stored gives the default colour; anything but four
// numbers from 0 to 1 (texts or numbers) gives the default colour and one log line naming `key`.
Rgba colorFromStoredForm(const QVariant &stored, const QString &key);

} // namespace AppearanceColors

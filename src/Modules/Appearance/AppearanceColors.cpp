/*
 * Converts stripe colours between QColor, four doubles and the stored list of texts. A value read
 * back goes through colorFromStoredForm, which checks the parts with component and falls back to
 * the whole default colour when one fails, so a result does not mix stored and default parts.
 * Writing goes through storedForm, whose full stops match the C locale that component parses with.
 */
#include "Modules/Appearance/AppearanceColors.h"

#include "Platform/Log.h"

#include <QLocale>

#include <array>
#include <optional>

namespace {

// The part as a number, or nothing when the type is not listed, the text is no number or the
// number is out of range: " 0.5 " gives 0.5, "1.5" gives nothing.
std::optional<double> component(const QVariant &value)
{
    bool ok = false;
    double number = 0;
    switch (value.typeId()) {
    case QMetaType::QString:
        number = QLocale::c().toDouble(value.toString().trimmed(), &ok);
        break;
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        number = value.toDouble(&ok);
        break;
    default:
        break;
    }
    // Tested as "not inside the range", because the text "nan" parses successfully and would slip
    // past a test for "below 0 or above 1".
    if (!ok || !(number >= 0.0 && number <= 1.0))
        return std::nullopt;
    return number;
}

} // namespace

AppearanceColors::Rgba AppearanceColors::Rgba::fromColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

QColor AppearanceColors::Rgba::toColor() const
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}

AppearanceColors::Rgba AppearanceColors::defaultColor()
{
    return {237 / 255.0, 243 / 255.0, 254 / 255.0, 1.0};
}

QStringList AppearanceColors::storedForm(const Rgba &color)
{
    // Not the C library's "%f": it follows the locale Qt sets and would write "0,500000".
    QStringList form;
    for (const double part : {color.red, color.green, color.blue, color.alpha})
        form << QString::number(part, 'f', 6);
    return form;
}

AppearanceColors::Rgba AppearanceColors::colorFromStoredForm(const QVariant &stored, const QString &key)
{
    if (!stored.isValid())
        return defaultColor();
    std::array<double, 4> parts{};
    bool good = stored.typeId() == QMetaType::QVariantList && stored.toList().size() == 4;
    if (good) {
        const QVariantList list = stored.toList();
        for (qsizetype i = 0; i < 4 && good; ++i) {
            const std::optional<double> part = component(list.at(i));
            good = part.has_value();
            if (good)
                parts[size_t(i)] = *part;
        }
    }
    if (!good) {
        Log::line(QStringLiteral("QABAppearanceController: \"%@\" is not four numbers from 0 to 1; the default colour is used"),
                  key);
        return defaultColor();
    }
    return {parts[0], parts[1], parts[2], parts[3]};
}

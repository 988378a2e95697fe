/*
 * Turns a node's stored values into what a row shows: label joins name and count, and image
 * converts the stored picture to an icon.
 */
#include "Controllers/SourceNodes.h"

#include "Contracts/SourceProviders.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"

#include <QImage>
#include <QPixmap>

namespace SourceNodes {

QString label(const QVariantMap &data, CountStyle style, bool showItems)
{
    const QString name = data.value(QLatin1String(SourceNodeKey::Name)).toString();
    const qint64 count = UserDefaults::integerValue(data.value(QLatin1String(SourceNodeKey::Number)));
    // A missing, zero or negative count leaves the bare name. A name "Work" with 3 becomes
    // "Work<!--NB-->3" or "Work (3)", depending on the style.
    if (count <= 0 || !showItems)
        return name;
    const QString format = style == CountStyle::Marker ? QStringLiteral("%@<!--NB-->%@") : QStringLiteral("%@ (%@)");
    return Strings::format(format, name, QString::number(count));
}

QIcon image(const QVariant &value)
{
    // The exact stored type decides; an empty variant or another type, such as a file name, gives
    // a null icon.
    switch (value.metaType().id()) {
    case QMetaType::QIcon:
        return value.value<QIcon>();
    case QMetaType::QImage:
        return QIcon(QPixmap::fromImage(value.value<QImage>()));
    case QMetaType::QPixmap:
        return QIcon(value.value<QPixmap>());
    default:
        return {};
    }
}

} // namespace SourceNodes

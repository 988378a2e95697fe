/*
 * Reduces a contact's address dictionary to five text fields, with the street put on one line.
 */
#include "Kits/QuillMapKit/MapData.h"

#include "Kits/QuillContactKit/QCKProperties.h"

#include <QRegularExpression>

MapData::MapData(const QVariantMap &address)
    : m_address(address)
{
}

QVariantMap MapData::formatedAddressDictionary() const
{
    QVariantMap formatted;
    for (const QString &key : {kABAddressStreetKey, kABAddressCityKey, kABAddressZIPKey, kABAddressStateKey,
                               kABAddressCountryCodeKey}) {
        const QVariant value = m_address.value(key);
        // A missing key gives an invalid variant, so absent and non-text values are both dropped
        // here; an empty text is kept.
        if (value.typeId() != QMetaType::QString)
            continue;
        QString text = value.toString();
        if (key == kABAddressStreetKey) {
            // A run of breaks counts once: "1 Main St \r\n\r\n Floor 2" becomes "1 Main St, Floor
            // 2".
            static const QRegularExpression lineBreaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
            text = text.trimmed().replace(lineBreaks, QStringLiteral(", "));
        }
        formatted.insert(key, text);
    }
    return formatted;
}

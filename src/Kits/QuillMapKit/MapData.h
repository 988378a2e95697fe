#pragma once

#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <memory>

// One postal address to be shown on a map, as a contact's address dictionary gives it.
class MapData
{
public:
    explicit MapData(const QVariantMap &address = {});

    QVariantMap address() const { return m_address; }

    // The address under the address-book keys an engine reads (street, city, ZIP, state and
    // country code), each a text; a part the address lacks is absent. A street of several lines
    // stands on one line, its lines joined by ", ".
    QVariantMap formatedAddressDictionary() const;

private:
    QVariantMap m_address;
};

using MapDataPtr = std::shared_ptr<const MapData>;
Q_DECLARE_METATYPE(MapDataPtr)

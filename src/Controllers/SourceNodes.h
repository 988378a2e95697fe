#pragma once

#include "Contracts/ContractTypes.h"

#include <QIcon>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// What the three source lists draw of a node (keys in SourceNodeKey).
namespace SourceNodes {

// How a count follows the name: "%@<!--NB-->%@" for the cell to draw apart (contacts, tasks),
// or "%@ (%@)" (communications).
enum class CountStyle { Marker, Parentheses };

// The row's label: the name, followed by the count only when the integer value of "Number" (a
// number, or a text by its leading digits) is above 0 and `showItems` is on. The name is
// filled in as a value, never read as a format.
QString label(const QVariantMap &data, CountStyle style, bool showItems);

// The node's "Image", whichever image type the provider stored; null when there is none.
QIcon image(const QVariant &value);

} // namespace SourceNodes

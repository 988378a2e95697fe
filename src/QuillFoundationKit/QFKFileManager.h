#pragma once

#include <QFileDevice>
#include <QString>

#include <optional>

namespace QFK {

// Creates the folder at `path` with every missing parent, each new one with `permissions` when
// given. True when the folder exists afterwards; false when it cannot be made or something that
// is not a folder stands in the way.
bool createDirectoriesAtPathAttributes(const QString &path, std::optional<QFileDevice::Permissions> permissions = std::nullopt);

} // namespace QFK

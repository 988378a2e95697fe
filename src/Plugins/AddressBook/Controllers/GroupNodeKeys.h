#pragma once

#include <QString>

// The keys of the group list's node dictionaries, and the identifiers its rows and drags carry.
inline const QString NameKey = QStringLiteral("Name");
inline const QString NumberKey = QStringLiteral("Number");
inline const QString ImageKey = QStringLiteral("Image");
inline const QString UIDKey = QStringLiteral("UID");
inline const QString ImportGroupUid = QStringLiteral("IMPORT_GROUP");
inline const QString GroupDragType = QStringLiteral("QABUIDGroup");

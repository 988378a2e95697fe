#pragma once

#include "Platform/Expected.h"

#include <QByteArray>
#include <QString>

// Whole-file writes that never leave a half-written file: the old content stays until the new
// content is complete on disk. Missing parent folders are created.
class AtomicFile
{
public:
    static Status write(const QString &path, const QByteArray &data);
};

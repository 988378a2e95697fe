#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Whole-file reads and writes for fixtures: a test that damages a file on purpose.
class TestFiles
{
public:
    static QByteArray read(const QString &path); // empty when it cannot be read
    static bool write(const QString &path, const QByteArray &bytes);
    // Every entry below `folder`, at any depth and links not followed, whose name starts with
    // `prefix`: what a killed write or move may have left.
    static QStringList entriesNamed(const QString &folder, const QString &prefix);
};

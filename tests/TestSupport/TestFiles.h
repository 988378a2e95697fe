#pragma once

#include <QByteArray>
#include <QString>

// Whole-file reads and writes for fixtures: a test that damages a file on purpose.
class TestFiles
{
public:
    static QByteArray read(const QString &path); // empty when it cannot be read
    static bool write(const QString &path, const QByteArray &bytes);
};

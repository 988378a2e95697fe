#pragma once

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// xdg-open as a script of the test's, first in PATH while it lives: it keeps its arguments (one
// a line) and exits with the status it is given (xdg-utils: 3 when no program is set up for the
// address, 4 when the program failed).
class StandInXdgOpen
{
public:
    explicit StandInXdgOpen(int exitCode) : m_path(qgetenv("PATH"))
    {
        QFile script(m_folder.filePath(QStringLiteral("xdg-open")));
        if (!script.open(QIODevice::WriteOnly))
            qFatal("cannot write the stand-in xdg-open");
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nexit %2\n")
                         .arg(argumentsFile(), QString::number(exitCode))
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_folder.path()) + ':' + m_path);
    }
    ~StandInXdgOpen() { qputenv("PATH", m_path); }
    StandInXdgOpen(const StandInXdgOpen &) = delete;
    StandInXdgOpen &operator=(const StandInXdgOpen &) = delete;

    // What the last run was given; empty before any.
    QStringList received() const
    {
        QFile file(argumentsFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QString argumentsFile() const { return m_folder.filePath(QStringLiteral("arguments")); }

    QTemporaryDir m_folder;
    QByteArray m_path;
};

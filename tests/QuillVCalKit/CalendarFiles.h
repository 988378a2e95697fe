#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// The calendar files every reader of calendars is run over, one test row each (the row's one
// column is the path): the project's own fixtures, then the files other programs wrote (the
// corpus, read only where it is). Answers the number of fixtures.
inline int addCalendarFileRows(const QString &fixtures)
{
    const auto addFolder = [](const QString &folder) {
        QDirIterator files(folder, {QStringLiteral("*.ics"), QStringLiteral("*.vcs")}, QDir::Files,
                           QDirIterator::Subdirectories);
        QStringList paths;
        while (files.hasNext())
            paths.append(files.next());
        paths.sort();
        for (const QString &path : std::as_const(paths))
            QTest::newRow(qPrintable(QDir(folder).relativeFilePath(path))) << path;
        return int(paths.size());
    };
    const int count = addFolder(fixtures);
    const QString corpus =
        qEnvironmentVariable("CARDWELL_CORPUS", QStringLiteral("/work/shared/corpus")) + QStringLiteral("/ical");
    if (QFileInfo(corpus).isDir())
        addFolder(corpus);
    return count;
}

// A fixture of the project (the test target defines QVK_TEST_DATA, the fixtures' folder).
inline QString fixture(const QString &name)
{
    return QStringLiteral(QVK_TEST_DATA "/") + name;
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

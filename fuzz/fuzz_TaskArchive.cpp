// The tasks archive is read back from the user's disk, where it can be damaged: any content
// behind a sound header and checksum must give a store or an error, never a crash.
#include "Platform/Archive.h"
#include "Platform/Log.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
QTemporaryDir *home = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv); // reminders armed by a read need timers
    home = new QTemporaryDir;
    qputenv("HOME", home->path().toUtf8());
    Log::setSink([](const QString &) {}); // every damaged input is logged: too slow to print
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = home->filePath(QStringLiteral("CardwellTodo.data"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    // Framed as the store frames it, so the fuzzer reaches the content rather than the checksum.
    const QByteArray payload(reinterpret_cast<const char *>(data), qsizetype(size));
    file.write(Archive::encode(QByteArrayLiteral("CardwellTodo"), 1, payload));
    file.close();
    (void)QVKCalendarTodoManager::initWithArchiveFile(path);
    return 0;
}

/*
 * Loads a shared library from the folder of the module that holds this code and resolves functions
 * in it by name. One mutex covers both loading and resolving, so threads asking at the same time
 * cause a single load.
 */
#include "Platform/LibraryOnDemand.h"

#include <QFileInfo>

#include <dlfcn.h>

LibraryOnDemand::LibraryOnDemand(QString fileName)
    : m_fileName(std::move(fileName))
{
}

QString LibraryOnDemand::librariesFolder()
{
    Dl_info info{};
    // Looking up the address of this very function gives the file it was loaded from, whatever the
    // working directory is.
    if (dladdr(reinterpret_cast<const void *>(&LibraryOnDemand::librariesFolder), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

Expected<QFunctionPointer> LibraryOnDemand::entry(const char *symbol)
{
    QMutexLocker lock(&m_mutex);
    if (!m_library.isLoaded()) {
        // A remembered error answers later calls without another load attempt.
        if (!m_loadError.isEmpty())
            return Expected<QFunctionPointer>::failure(m_loadError);
        m_library.setFileName(librariesFolder() + u'/' + m_fileName);
        if (!m_library.load()) {
            m_loadError = QStringLiteral("cannot load %1: %2").arg(m_fileName, m_library.errorString());
            return Expected<QFunctionPointer>::failure(m_loadError);
        }
    }
    const QFunctionPointer found = m_library.resolve(symbol);
    // A missing symbol is not remembered in m_loadError, so other symbols of the loaded library
    // can still be resolved.
    if (!found)
        return Expected<QFunctionPointer>::failure(
            QStringLiteral("%1 has no %2").arg(m_fileName, QString::fromLatin1(symbol)));
    return found;
}

#include "RecordingUrlOpener.h"

#include <QDesktopServices>

namespace {
const char *const Schemes[] = {"http", "https", "ftp", "mailto", "file"};
} // namespace

RecordingUrlOpener::RecordingUrlOpener()
{
    for (const char *scheme : Schemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

RecordingUrlOpener::~RecordingUrlOpener()
{
    for (const char *scheme : Schemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void RecordingUrlOpener::open(const QUrl &url)
{
    opened.append(url);
}

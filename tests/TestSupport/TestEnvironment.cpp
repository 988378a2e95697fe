#include "TestEnvironment.h"

#include <QDir>

#include <cstdlib>
#include <ctime>

TestEnvironment::TestEnvironment()
    : m_home(QDir::tempPath() + QStringLiteral("/cardwell-test-home-XXXXXX"))
{
    if (!m_home.isValid())
        qFatal("cannot create a temporary home folder");
    const QByteArray home = QFile::encodeName(m_home.path());
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qputenv("XDG_STATE_HOME", home + "/.local/state");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "C.UTF-8");
    setTimeZone(DefaultTimeZone);
}

TestEnvironment::~TestEnvironment() = default;

void TestEnvironment::setTimeZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    ::tzset();
}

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
    // Away from their defaults, so that a path built from $HOME alone shows.
    qputenv("XDG_CONFIG_HOME", home + "/xdg-config");
    qputenv("XDG_DATA_HOME", home + "/xdg-data");
    qputenv("XDG_CACHE_HOME", home + "/xdg-cache");
    qputenv("XDG_STATE_HOME", home + "/xdg-state");
    // The desktop tier (tests/Desktop/with-desktop.sh) runs on an X server of its own.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsSet("CARDWELL_TEST_DESKTOP") ? "xcb" : "offscreen");
    qputenv("LC_ALL", "C.UTF-8");
    setTimeZone(DefaultTimeZone);
}

TestEnvironment::~TestEnvironment() = default;

void TestEnvironment::setTimeZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    ::tzset();
}

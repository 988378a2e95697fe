#pragma once

#include "StandInXdgOpen.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Set up before the application object of every test process: a temporary HOME (removed at
// exit) with the four XDG base folders inside it, away from their default places, the offscreen
// platform (an X server of its own on the desktop tier), an xdg-open that opens nothing, the C locale for the C library and a fixed time zone,
// so that no test reads or writes the user's own files or starts the user's programs.
class TestEnvironment
{
public:
    static constexpr const char *DefaultTimeZone = "Europe/Paris";

    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment &) = delete;
    TestEnvironment &operator=(const TestEnvironment &) = delete;

    QString home() const { return m_home.path(); }

    // Switches the process's time zone (an IANA name) for tests that need another one.
    static void setTimeZone(const QByteArray &zone);

private:
    QTemporaryDir m_home;
    // Nothing a test does starts a real program: xdg-open finds none. A test that opens puts its
    // own opener in (RecordingUrlOpener, or a StandInXdgOpen of its own).
    StandInXdgOpen m_xdgOpen{3};
};

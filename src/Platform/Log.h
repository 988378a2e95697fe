#pragma once

#include "Platform/Strings.h"

#include <QString>

#include <functional>

// The one way failures are reported in logs: one line each, naming the class and the cause
// ("QABController: bundle: %@ failed loading !").
class Log
{
public:
    static void line(const QString &text);

    template <typename... Args>
    static void line(const QString &fmt, const Args &...args)
    {
        line(Strings::format(fmt, args...));
    }

    // Where lines go instead of standard error (tests); an empty sink restores standard error.
    using Sink = std::function<void(const QString &line)>;
    static void setSink(Sink sink);
};

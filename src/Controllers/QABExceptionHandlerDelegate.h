#pragma once

#include <QString>

// Asked by the application object about an exception that escaped an event handler.
class QABExceptionHandlerDelegate
{
public:
    virtual ~QABExceptionHandlerDelegate() = default;

    virtual bool exceptionHandlerShouldLogException(const QString &name, const QString &reason) = 0;
    // True ends the process as an uncaught exception does (the crash handler then reports it);
    // false lets the program go on without the event that raised it.
    virtual bool exceptionHandlerShouldHandleException(const QString &name, const QString &reason) = 0;
};

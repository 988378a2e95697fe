#pragma once

#include <QString>

// The interface the sample plug-in's class registers with.
class Greeter
{
public:
    virtual ~Greeter() = default;
    virtual QString greeting() const = 0;
};

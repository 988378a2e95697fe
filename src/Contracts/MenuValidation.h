#pragma once

class QFKMenuItem;

// A controller that decides whether menu items it answers are enabled.
class MenuValidation
{
public:
    virtual ~MenuValidation() = default;

    // True to enable the item; the item's action names the command.
    virtual bool validateMenuItem(QFKMenuItem *item) = 0;
};

#pragma once

#include "Kits/QuillEmailKit/QEMKSendEmailController.h"

// Hands messages to the user's mail program (MailClient). The desktop's way in (xdg-email) can
// only open a compose window, so a message is always shown there for the user to send, whether
// or not the compose window was asked for.
class QEMKSendEmailWithMailController final : public QEMKSendEmailController
{
public:
    void setShowEmailWindow(bool show) { m_showEmailWindow = show; }
    bool showEmailWindow() const { return m_showEmailWindow; }

    Result sendMessage(const MailMessage &message) override;
    bool worksOffMainThread() const override { return false; }
    bool composesInMailProgram() const override { return true; }

private:
    bool m_showEmailWindow = false;
};

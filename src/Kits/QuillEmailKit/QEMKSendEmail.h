#pragma once

#include "Kits/QuillEmailKit/QEMKSendEmailController.h"

#include <functional>
#include <memory>

class QCMKEmail;

// Sends one e-mail record without a message window: through the sender the outgoing-mail
// settings chose for this send (the user's mail program or SMTP). A sender that works over the
// network runs on a worker; `done` is always called on the main thread, once.
class QEMKSendEmail
{
public:
    using Done = std::function<void(const QEMKSendEmailController::Result &result)>;

    // A null sender (no way out set up) or a message without a valid recipient, sender address
    // (for SMTP) or readable attachment is NotSent or Refused with the reason, and nothing leaves.
    static void sendEmail(const QCMKEmail &email, std::shared_ptr<QEMKSendEmailController> sender, Done done);
};

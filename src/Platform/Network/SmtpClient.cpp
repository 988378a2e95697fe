/*
 * Checks the server text and the message before any transfer, then hands both to the entry point
 * cardwellSmtpDeliver, which is looked up at run time. endpoint() turns the typed server into a
 * URL and TLS flags, deliver() runs its checks in order and returns at the first failure, and
 * send() reduces the result to a Status. Failures in deliver() go through fail(), which writes the
 * log line.
 */
#include "Platform/Network/SmtpClient.h"

#include "Platform/Log.h"
#include "Platform/Network/NetworkTransfers.h"

#include <QHostAddress>
#include <QUrl>

namespace {

constexpr int SubmissionPort = 587;
constexpr int ImplicitTlsPort = 465;

bool isLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

SmtpClient::Delivery fail(const SmtpServer &server, const QString &reason,
                          SmtpClient::Outcome outcome = SmtpClient::Outcome::NotSent)
{
    Log::line("SmtpClient: sending through %@ failed: %@", server.server, reason);
    return {outcome, reason};
}

} // namespace

Expected<SmtpClient::Endpoint> SmtpClient::endpoint(const QString &server)
{
    const QString typed = server.trimmed();
    const QUrl url(typed.contains(QLatin1String("://")) ? typed : QStringLiteral("smtp://") + typed,
                   QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (typed.isEmpty() || !url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()
        || !(url.path().isEmpty() || url.path() == u"/") || url.hasQuery() || url.hasFragment()
        || (scheme != u"smtp" && scheme != u"smtps")) {
        return Expected<Endpoint>::failure(QStringLiteral("“%1” is not an SMTP server name.").arg(server));
    }
    Endpoint endpoint;
    endpoint.host = url.host();
    const int port = url.port(scheme == u"smtps" ? ImplicitTlsPort : SubmissionPort);
    endpoint.implicitTls = scheme == u"smtps" || port == ImplicitTlsPort;
    endpoint.tlsRequired = !isLoopback(endpoint.host);
    QUrl target;
    target.setScheme(endpoint.implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"));
    target.setHost(endpoint.host);
    target.setPort(port);
    endpoint.url = target.toString(QUrl::FullyEncoded);
    return endpoint;
}

Status SmtpClient::send(const SmtpServer &server, const MailMessage &message)
{
    const Delivery delivery = deliver(server, message);
    return delivery.ok() ? Status::success() : Status::failure(delivery.reason);
}

SmtpClient::Delivery SmtpClient::deliver(const SmtpServer &server, const MailMessage &message)
{
    Expected<Endpoint> where = endpoint(server.server);
    if (!where)
        return fail(server, where.error());
    // This can only tighten the rule; false keeps what endpoint() decided.
    if (server.tlsRequiredOnLoopback)
        where.value().tlsRequired = true;
    if (message.sender.address.isEmpty())
        return fail(server, QStringLiteral("The e-mail has no sender address."));
    if (!message.hasRecipients())
        return fail(server, QStringLiteral("The e-mail has no recipient."));
    if (const Status checked = message.check(); !checked)
        return fail(server, checked.error());

    using Deliver = void (*)(const SmtpServer &, const Endpoint &, const MailMessage &, Delivery *);
    const Expected<QFunctionPointer> entry = NetworkTransfers::entry("cardwellSmtpDeliver");
    if (!entry)
        return fail(server, QStringLiteral("The network library could not be started: %1").arg(entry.error()));
    Delivery delivery;
    // The cast is unchecked, so Deliver must match the signature of the exported function exactly.
    reinterpret_cast<Deliver>(entry.value())(server, where.value(), message, &delivery);
    if (!delivery.ok())
        return fail(server, delivery.reason, delivery.outcome);
    return delivery;
}

// The sending of SmtpClient::deliver over libcurl, in the library the program loads for its first
// transfer (NetworkTransfers). The server and message are checked already; failures come back
// unlogged.
#include "Platform/Network/SmtpClient.h"

#include "Platform/Clock.h"
#include "Platform/Network/CurlSession.h"
#include "Platform/Network/MailHeaders.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>
#include <QUuid>

namespace {

// Text with every line break as CRLF, as mail wants it.
QByteArray mailLines(const QString &text)
{
    // CRLF and lone CR are reduced to LF first, so that the last step cannot double a CR: "a\r\nb"
    // becomes "a\nb" and then "a\r\nb" again, not "a\r\r\nb".
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    return lines.toUtf8().replace("\n", "\r\n");
}

// Owns the libcurl lists and MIME tree of one message.
class Envelope
{
public:
    explicit Envelope(CURL *curl) : m_mime(curl_mime_init(curl)) {}
    // Frees only what the envelope still owns. The nested alternative tree and the disposition
    // lists were handed to their parts, so they go with m_mime.
    ~Envelope()
    {
        curl_mime_free(m_mime);
        curl_slist_free_all(m_headers);
        curl_slist_free_all(m_recipients);
    }
    Envelope(const Envelope &) = delete;
    Envelope &operator=(const Envelope &) = delete;

    void addHeader(const QByteArray &name, const QByteArray &value)
    {
        // curl_slist_append copies the text, so the joined temporary may vanish afterwards. The
        // returned pointer is the list's head and has to be stored, since the first append creates
        // the list.
        m_headers = curl_slist_append(m_headers, (name + ": " + value).constData());
    }
    // Fills the SMTP envelope, not the headers: these are the addresses the server is asked to
    // deliver to, each in angle brackets.
    void addRecipients(const QList<MailAddress> &addresses)
    {
        for (const MailAddress &address : addresses)
            m_recipients = curl_slist_append(m_recipients, ('<' + address.address.toLatin1() + '>').constData());
    }
    void addBody(const MailMessage &message, CURL *curl)
    {
        // With both bodies, the two texts go into a nested tree that becomes one
        // multipart/alternative part, so attachments stay beside it and not among the
        // alternatives. With a single body, its part sits directly in the top tree.
        const bool both = !message.textBody.isEmpty() && !message.htmlBody.isEmpty();
        curl_mime *target = both ? curl_mime_init(curl) : m_mime;
        // Plain text goes first because mail readers prefer the last alternative they can show. A
        // message with neither body still gets one empty text part.
        if (!message.textBody.isEmpty() || message.htmlBody.isEmpty())
            addText(target, message.textBody, "text/plain; charset=UTF-8");
        if (!message.htmlBody.isEmpty())
            addText(target, message.htmlBody, "text/html; charset=UTF-8");
        if (both) {
            curl_mimepart *alternative = curl_mime_addpart(m_mime);
            // The part takes ownership of the nested tree here, so it must not be freed
            // separately.
            curl_mime_subparts(alternative, target);
            curl_mime_type(alternative, "multipart/alternative");
        }
    }
    void addAttachment(const QString &path)
    {
        static const QMimeDatabase types;
        curl_mimepart *part = curl_mime_addpart(m_mime);
        curl_mime_filedata(part, QFile::encodeName(path).constData());
        // curl_mime_filedata also sets the part's file name from the path. Null clears it, so the
        // name comes only from the Content-Disposition header built below.
        curl_mime_filename(part, nullptr);
        curl_mime_type(part, types.mimeTypeForFile(path).name().toLatin1().constData());
        curl_mime_encoder(part, "base64");
        curl_slist *disposition = curl_slist_append(
            nullptr, MailHeaders::attachmentDisposition(QFileInfo(path).fileName()).constData());
        // The 1 passes ownership of the list to the part, which is why it is not kept in a member.
        curl_mime_headers(part, disposition, 1);
    }

    curl_mime *mime() const { return m_mime; }
    curl_slist *headers() const { return m_headers; }
    curl_slist *recipients() const { return m_recipients; }

private:
    static void addText(curl_mime *mime, const QString &text, const char *type)
    {
        // curl_mime_data copies the bytes, so this local buffer need not outlive the call. The
        // size is passed explicitly, so a zero byte in the text does not cut it short.
        const QByteArray bytes = mailLines(text);
        curl_mimepart *part = curl_mime_addpart(mime);
        curl_mime_data(part, bytes.constData(), size_t(bytes.size()));
        curl_mime_type(part, type);
        curl_mime_encoder(part, "quoted-printable");
    }

    curl_mime *m_mime = nullptr;
    curl_slist *m_headers = nullptr;
    curl_slist *m_recipients = nullptr;
};

// The default outcome is NotSent, so a caller names another one only when the conversation got far
// enough to justify it.
SmtpClient::Delivery failure(const QString &reason, SmtpClient::Outcome outcome = SmtpClient::Outcome::NotSent)
{
    return {outcome, reason};
}

// Follows the conversation through libcurl's trace: the last command sent, the server's last
// reply, and whether the server said to go ahead with the message. Only command names are kept,
// never their arguments (AUTH carries the password).
struct Conversation
{
    // Empty after an outgoing line whose first word is not a listed verb.
    QByteArray lastCommand;
    QByteArray refusedCommand; // the command of the first refusal (4xx or 5xx)
    QByteArray refusal;        // the server's words then
    bool dataAccepted = false;    // "354" came
    bool repliedAfterData = false; // a reply came after the message was sent

    // libcurl calls this for each piece of its trace, with `self` being the CURLOPT_DEBUGDATA
    // pointer. Message data and informational text match neither branch and are ignored. The data
    // is not zero-terminated, hence the explicit size, and libcurl requires 0 as the return value.
    static int trace(CURL *, curl_infotype type, char *data, size_t size, void *self)
    {
        auto *conversation = static_cast<Conversation *>(self);
        const QByteArray text = QByteArray(data, qsizetype(size)).trimmed();
        if (type == CURLINFO_HEADER_OUT) {
            // Lines of an AUTH exchange are no commands and are not kept.
            static const QList<QByteArray> verbs{"EHLO", "HELO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "QUIT", "RSET"};
            // "RCPT TO:<address>" is reduced to "RCPT"; the address is dropped here.
            const QByteArray verb = text.left(text.indexOf(' ')).toUpper();
            conversation->lastCommand = verbs.contains(verb) ? verb : QByteArray();
        } else if (type == CURLINFO_HEADER_IN && !text.isEmpty()) {
            // Tested before the 354 check below, so the 354 reply itself does not count as a reply
            // to the message; only a later one does.
            if (conversation->dataAccepted)
                conversation->repliedAfterData = true;
            if (text.startsWith("354"))
                conversation->dataAccepted = true;
            // Only the first refusal is kept, together with the command it answered, so a later
            // 4xx or 5xx cannot replace the original cause. The text is cut to 512 bytes.
            if ((text.startsWith('4') || text.startsWith('5')) && conversation->refusal.isEmpty()) {
                conversation->refusedCommand = conversation->lastCommand;
                conversation->refusal = text.left(512);
            }
        }
        return 0;
    }

    // simplified() turns line breaks and runs of blanks into single spaces, so the reason stays on
    // one line.
    QString reply() const { return QString::fromUtf8(refusal).simplified(); }
};

// Joins a random UUID to the sender's domain: "ann@host" gives "<uuid@host>". The search runs from
// the end, so an @ in a quoted local part does no harm; without any @ the index is -1 + 1 = 0 and
// the whole address is used.
QByteArray messageId(const MailAddress &sender)
{
    const QString domain = sender.address.mid(sender.address.lastIndexOf(u'@') + 1);
    return '<' + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@' + domain.toLatin1() + '>';
}

// Builds the message, runs the transfer, then works out from libcurl's code and the recorded
// conversation how far the message got. The order of the checks after perform() matters: the
// conversation is consulted first, because the code alone cannot tell a refused message from an
// unconfirmed one.
SmtpClient::Delivery transfer(const SmtpServer &server, const SmtpClient::Endpoint &where, const MailMessage &message)
{
    using Outcome = SmtpClient::Outcome;
    CurlSession session("smtp,smtps");
    if (!session.isValid())
        return failure(QStringLiteral("The network library could not be started."));
    CURL *curl = session.handle();
    Envelope envelope(curl);

    envelope.addHeader("Date", Clock::now().toString(Qt::RFC2822Date).toLatin1());
    envelope.addHeader("From", MailHeaders::mailbox(message.sender));
    // With only Cc or Bcc recipients, an empty address group stands in the To header, which
    // reveals nobody.
    envelope.addHeader("To", message.to.isEmpty() ? QByteArray("undisclosed-recipients:;")
                                                  : MailHeaders::mailboxList(message.to));
    if (!message.cc.isEmpty())
        envelope.addHeader("Cc", MailHeaders::mailboxList(message.cc));
    envelope.addHeader("Subject", MailHeaders::encodeText(message.subject));
    envelope.addHeader("Message-ID", messageId(message.sender));
    envelope.addRecipients(message.to);
    envelope.addRecipients(message.cc);
    // Bcc addresses join the envelope only. No header is written for them, so the other recipients
    // do not see them.
    envelope.addRecipients(message.bcc);
    envelope.addBody(message, curl);
    for (const QString &path : message.attachments)
        envelope.addAttachment(path);

    const QByteArray url = where.url.toLatin1();
    const QByteArray from = '<' + message.sender.address.toLatin1() + '>';
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // ALL makes the transfer fail when the server offers no TLS; TRY carries on without it. For an
    // smtps URL the connection starts with TLS either way.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(where.tlsRequired ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    // libcurl copies string options but only keeps pointers to the recipient list, the header list
    // and the MIME tree, so the envelope has to live until perform() returns.
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, envelope.recipients());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, envelope.headers());
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, envelope.mime());
    const QByteArray login = server.login.toUtf8();
    const QByteArray password = server.password.toUtf8();
    if (!server.login.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, login.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    session.setTimeouts(server.connectTimeoutMs, server.timeoutMs);
    Conversation conversation;
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &Conversation::trace);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &conversation);
    // libcurl calls the trace function only in verbose mode; without this line the conversation
    // stays empty and the outcomes below cannot be told apart.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);

    const CURLcode code = session.perform();
    const QString host = where.host;
    if (code == CURLE_OK)
        return {Outcome::Sent, {}};
    // After 354 the message itself was under way. A later reply such as "552 too large" means
    // Refused; silence after the full upload means MayHaveGoneOut.
    if (conversation.dataAccepted) {
        if (conversation.repliedAfterData && !conversation.refusal.isEmpty()) {
            return failure(QStringLiteral("The server “%1” refused the message: %2").arg(host, conversation.reply()),
                           Outcome::Refused);
        }
        // A length of -1 means unknown and is treated as fully sent, the cautious reading. With
        // 1500 of 2000 bytes uploaded the message was cut short, so the code falls through to the
        // switch and reports NotSent.
        curl_off_t uploaded = 0;
        curl_off_t length = -1;
        curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &uploaded);
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_UPLOAD_T, &length);
        // Once the whole message has left, the server may have taken it without saying so.
        if (!conversation.repliedAfterData && (length < 0 || uploaded >= length)) {
            return failure(QStringLiteral("The message was sent to “%1” but the server never confirmed it (%2); it "
                                          "may have gone out.")
                               .arg(host, session.describe(code, host)),
                           Outcome::MayHaveGoneOut);
        }
    } else if (conversation.refusedCommand == "RCPT") {
        // The server never gave its go-ahead for the message, so none of its text was sent to any
        // recipient.
        return failure(QStringLiteral("The server “%1” refused the recipient: %2").arg(host, conversation.reply()),
                       Outcome::Refused);
    }
    // Everything left is NotSent, including a refused login or sender.
    switch (code) {
    case CURLE_LOGIN_DENIED:
        return failure(QStringLiteral("The server “%1” refused the login “%2”.").arg(host, server.login));
    case CURLE_USE_SSL_FAILED:
        return failure(QStringLiteral("The server “%1” offers no secure connection (STARTTLS).").arg(host));
    case CURLE_READ_ERROR:
        return failure(QStringLiteral("An attachment could not be read while sending."));
    default:
        return failure(session.describe(code, host));
    }
}

} // namespace

// extern "C" keeps the symbol unmangled, so that SmtpClient::deliver() finds it by its plain name.
// Its parameters must stay in step with the Deliver type there. `result` must not be null and is
// overwritten as a whole.
extern "C" Q_DECL_EXPORT void cardwellSmtpDeliver(const SmtpServer &server, const SmtpClient::Endpoint &where,
                                                  const MailMessage &message, SmtpClient::Delivery *result)
{
    *result = transfer(server, where, message);
}

/*
 * Stores, looks up and deletes passwords in the keyring through blocking libsecret calls. Each
 * operation first rejects an empty service or account, then passes both as UTF-8 attributes along
 * with the shared schema, so an entry written by one method can be found by the others. A GError
 * from libsecret goes through takeError, which frees it, and the resulting text is both logged and
 * returned to the caller. No state is kept between calls.
 */
#include "Platform/Keychain/SecretStore.h"

#include "Platform/Log.h"

#include <QStringDecoder>

#include <libsecret/secret.h>

namespace {

// With SECRET_SCHEMA_NONE, libsecret matches the schema name as well as the attributes. Changing
// the name or an attribute would therefore leave passwords already stored out of reach.
const SecretSchema *schema()
{
    static const SecretSchema genericPassword = {
        "com.cobaltwren.Cardwell.GenericPassword",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &genericPassword;
}

// Turns a libsecret error into the sentence callers show, and frees it.
QString takeError(GError *error)
{
    // Both the text and the domain are read before g_error_free, since they live in the error. The
    // caller must pass a non-null error and not touch it afterwards.
    const QString text = QString::fromUtf8(error->message);
    // D-Bus and I/O errors mean the service could not be reached or did not answer properly;
    // errors from other domains are reported as a refusal.
    const bool noService = error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR;
    g_error_free(error);
    if (noService)
        return QStringLiteral("No keyring (Secret Service) is available: %1").arg(text);
    return QStringLiteral("The keyring refused the request: %1").arg(text);
}

Status checkKeys(const QString &service, const QString &account)
{
    if (service.isEmpty() || account.isEmpty())
        return Status::failure(QStringLiteral("A keyring password needs both a service and an account."));
    return Status::success();
}

} // namespace

// Three outcomes are kept apart: a failure, a success without a value when nothing matches, and a
// success with the password, which may be an empty string.
Expected<std::optional<QString>> SecretStore::findGenericPassword(const QString &service, const QString &account)
{
    using Result = Expected<std::optional<QString>>;
    if (const Status keys = checkKeys(service, account); !keys)
        return Result::failure(keys.error());
    // These arrays must stay alive through the call, because constData() only points into them.
    const QByteArray serviceUtf8 = service.toUtf8();
    const QByteArray accountUtf8 = account.toUtf8();
    GError *error = nullptr;
    SecretValue *value = secret_password_lookup_binary_sync(schema(), nullptr, &error, "service",
                                                            serviceUtf8.constData(), "account",
                                                            accountUtf8.constData(), nullptr);
    // The error is tested before the value: a null value means "not found" only when no error was
    // set.
    if (error) {
        const QString reason = takeError(error);
        Log::line("SecretStore: cannot read the password of %@ for %@: %@", service, account, reason);
        return Result::failure(reason);
    }
    if (!value)
        return std::optional<QString>();
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode() returns a lazy result that only views the bytes. Storing it in a QString runs the
    // decoding here, which must happen before the value is released and before hasError() is
    // asked.
    QString password = decoder.decode(QByteArrayView(bytes, qsizetype(length)));
    secret_value_unref(value);
    if (decoder.hasError()) {
        Log::line("SecretStore: the password of %@ for %@ is not UTF-8 text", service, account);
        return Result::failure(QStringLiteral("The password stored in the keyring is not readable text."));
    }
    return std::optional<QString>(std::move(password));
}

Status SecretStore::addGenericPassword(const QString &service, const QString &account, const QString &password)
{
    if (const Status keys = checkKeys(service, account); !keys)
        return keys;
    const QByteArray serviceUtf8 = service.toUtf8();
    const QByteArray accountUtf8 = account.toUtf8();
    // The label is only for display and plays no part in lookups. Service "mail" and account "bob"
    // give "Cardwell: mail (bob)"; passing both to one arg() call keeps a "%2" inside the service
    // name from being replaced.
    const QByteArray label = QStringLiteral("Cardwell: %1 (%2)").arg(service, account).toUtf8();
    const QByteArray secret = password.toUtf8();
    // secret_value_new copies the bytes. The explicit length keeps an embedded NUL from cutting
    // the password short.
    SecretValue *value = secret_value_new(secret.constData(), gssize(secret.size()), "text/plain");
    GError *error = nullptr;
    secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), value, nullptr,
                                      &error, "service", serviceUtf8.constData(), "account",
                                      accountUtf8.constData(), nullptr);
    // Our reference is dropped on success and failure alike, so this comes before the error check.
    secret_value_unref(value);
    if (error) {
        const QString reason = takeError(error);
        Log::line("SecretStore: cannot store the password of %@ for %@: %@", service, account, reason);
        return Status::failure(reason);
    }
    return Status::success();
}

Status SecretStore::deleteGenericPassword(const QString &service, const QString &account)
{
    if (const Status keys = checkKeys(service, account); !keys)
        return keys;
    const QByteArray serviceUtf8 = service.toUtf8();
    const QByteArray accountUtf8 = account.toUtf8();
    GError *error = nullptr;
    // The returned flag is not used: false without an error means that nothing matched, which
    // counts as success here.
    secret_password_clear_sync(schema(), nullptr, &error, "service", serviceUtf8.constData(), "account",
                               accountUtf8.constData(), nullptr);
    if (error) {
        const QString reason = takeError(error);
        Log::line("SecretStore: cannot delete the password of %@ for %@: %@", service, account, reason);
        return Status::failure(reason);
    }
    return Status::success();
}

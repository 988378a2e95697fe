/*
 * Return types carrying either a result or an error text; the compiler warns when a caller ignores
 * one.
 */
#pragma once

#include <QString>

#include <optional>
#include <utility>

// A value or the reason there is none. Errors are one readable sentence for logs and alerts.
template <typename T>
class [[nodiscard]] Expected
{
public:
    // Implicit, so a function can simply return its T.
    Expected(T value) : m_value(std::move(value)) {}
    static Expected failure(QString error) { return Expected(std::nullopt, std::move(error)); }

    bool ok() const { return m_value.has_value(); }
    // Tells whether a value is present, not what it is: an Expected of bool holding false still
    // tests true.
    explicit operator bool() const { return ok(); }
    // Requires ok(): dereferencing an empty optional is undefined behaviour.
    const T &value() const & { return *m_value; }
    T &value() & { return *m_value; }
    T &&value() && { return std::move(*m_value); }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }
    const QString &error() const { return m_error; }

private:
    Expected(std::nullopt_t, QString error) : m_error(std::move(error)) {}
    std::optional<T> m_value;
    QString m_error;
};

// Success, or the reason for failure.
class [[nodiscard]] Status
{
public:
    static Status success() { return Status(); }
    static Status failure(QString error) { return Status(std::move(error), false); }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const QString &error() const { return m_error; }

private:
    Status() = default;
    Status(QString error, bool ok) : m_error(std::move(error)), m_ok(ok) {}
    QString m_error;
    // Kept apart from the text, so a failure with an empty reason is still a failure.
    bool m_ok = true;
};

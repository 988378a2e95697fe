#pragma once

#include <QString>

#include <atomic>

// The name of a record's property. A program uses few names, each in many records: a name is one
// pointer to a text shared by every record holding it, not a string of its own in each. The names
// met first are kept for the program's life; past a bound, a name goes with its last holder.
// Safe to make, copy and read from any thread.
class QCKPropertyName
{
public:
    QCKPropertyName(); // the empty name
    QCKPropertyName(const QString &name); // NOLINT(google-explicit-constructor): a name stands for its text
    QCKPropertyName(const QCKPropertyName &other) noexcept;
    QCKPropertyName &operator=(const QCKPropertyName &other) noexcept;
    ~QCKPropertyName();

    const QString &toString() const { return m_text->text; }
    operator const QString &() const { return m_text->text; } // NOLINT(google-explicit-constructor)

    friend bool operator==(const QCKPropertyName &a, const QCKPropertyName &b)
    {
        return a.m_text == b.m_text || a.toString() == b.toString();
    }
    friend bool operator==(const QCKPropertyName &a, const QString &b) { return a.toString() == b; }
    friend bool operator<(const QCKPropertyName &a, const QCKPropertyName &b)
    {
        return a.m_text != b.m_text && a.toString() < b.toString();
    }
    friend bool operator<(const QCKPropertyName &a, const QString &b) { return a.toString() < b; }
    friend bool operator<(const QString &a, const QCKPropertyName &b) { return a < b.toString(); }

private:
    struct Text
    {
        std::atomic<qsizetype> holders; // negative: kept for good
        QString text;
    };
    static Text *textFor(const QString &name);

    Text *m_text;
};

#include "Kits/QuillContactKit/QCKPropertyName.h"

#include <QHash>
#include <QReadWriteLock>

namespace {

// Names the program itself uses are short and few; a file naming many more keeps the rest apart.
constexpr qsizetype LongestKept = 64;
constexpr qsizetype MostKept = 4096;

} // namespace

QCKPropertyName::Text *QCKPropertyName::textFor(const QString &name)
{
    struct Kept
    {
        QReadWriteLock lock;
        QHash<QString, Text *> texts;
    };
    // Never destroyed: records made at static destruction time still name their properties.
    static Kept *const kept = new Kept;
    {
        QReadLocker lock(&kept->lock);
        if (const auto it = kept->texts.constFind(name); it != kept->texts.cend())
            return *it;
    }
    if (name.size() <= LongestKept) {
        QWriteLocker lock(&kept->lock);
        if (const auto it = kept->texts.constFind(name); it != kept->texts.cend())
            return *it;
        if (kept->texts.size() < MostKept) {
            // A copy of its own: the text given may lie in memory its owner frees.
            Text *text = new Text{-1, QString(name.constData(), name.size())};
            kept->texts.insert(text->text, text);
            return text;
        }
    }
    return new Text{1, name};
}

QCKPropertyName::QCKPropertyName()
{
    static Text *const empty = new Text{-1, QString()};
    m_text = empty;
}

QCKPropertyName::QCKPropertyName(const QString &name) : m_text(textFor(name)) {}

QCKPropertyName::QCKPropertyName(const QCKPropertyName &other) noexcept : m_text(other.m_text)
{
    if (m_text->holders.load(std::memory_order_relaxed) >= 0)
        m_text->holders.fetch_add(1, std::memory_order_relaxed);
}

QCKPropertyName &QCKPropertyName::operator=(const QCKPropertyName &other) noexcept
{
    QCKPropertyName copy(other);
    std::swap(m_text, copy.m_text);
    return *this;
}

QCKPropertyName::~QCKPropertyName()
{
    if (m_text->holders.load(std::memory_order_relaxed) >= 0 && m_text->holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete m_text;
}

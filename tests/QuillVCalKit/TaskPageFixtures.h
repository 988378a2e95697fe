#pragma once

#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKContactDirectory.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>

// What the page and export tests share: dates, an address book and reading files back.

inline QDateTime april(int day, int hour = 9, int minute = 0)
{
    return QDateTime(QDate(2006, 4, day), QTime(hour, minute), Qt::LocalTime);
}

// The address book as the pages see it: a person, a company and a person whose names would be
// markup if they were not escaped. It is installed while it lives.
class PageDirectory : public QVKContactDirectory
{
public:
    PageDirectory() { setSharedDirectory(this); }
    ~PageDirectory() override { setSharedDirectory(nullptr); }

    std::optional<QString> displayName(const QString &uniqueId) const override
    {
        if (uniqueId == QLatin1String("A:ABPerson"))
            return QStringLiteral("Ann Lee");
        if (uniqueId == QLatin1String("B:ABPerson"))
            return QStringLiteral("Acme");
        if (uniqueId == QLatin1String("M:ABPerson"))
            return QStringLiteral("<b>Tom</b> & Jerry");
        return std::nullopt;
    }
    std::optional<QString> nameWithOrganization(const QString &uniqueId) const override
    {
        if (uniqueId == QLatin1String("A:ABPerson"))
            return QStringLiteral("Ann Lee Initech");
        if (uniqueId == QLatin1String("B:ABPerson"))
            return QStringLiteral("Acme Bob Stone");
        if (uniqueId == QLatin1String("M:ABPerson"))
            return QStringLiteral("<b>Tom</b> & Jerry Inc");
        return std::nullopt;
    }
};

inline QVKCalendarTodoPtr taskWith(const QVariantMap &properties, const QString &uid = QString())
{
    auto task = std::make_shared<QVKCalendarTodo>();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        task->setObjectForKey(it.value(), it.key());
    if (!uid.isEmpty())
        task->setObjectForKey(uid, kQVKUIDProperty);
    return task;
}

inline QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

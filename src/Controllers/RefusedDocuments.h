#pragma once

#include <QString>
#include <QStringList>

// Documents of a kind Cardwell does not open. Those handed over together (one launch, one
// hand-over) are told in one alert on the next turn of the event loop, however many they are.
class RefusedDocuments
{
public:
    static constexpr int MaxNamesShown = 10;
    static constexpr int MaxNameLength = 60;

    static void add(const QString &path);

    // The alert's texts for these documents: the first names, each shortened to
    // MaxNameLength characters, and how many more there are.
    static QString title(const QStringList &paths);
    static QString message(const QStringList &paths);
};

#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Kills a process that saves a store in a loop at random moments and checks the store after each
// kill. The child is `program` with `arguments` and then the generation to start from; it saves
// generation after generation and writes "<generation>\n" to its standard output once each save
// has returned. After each kill, `readBack` answers the generation the store holds (-1 when it
// cannot be read): it must be the last one reported, or the one being saved when the kill came.
// Each restart goes on from the generation found. Answers what went wrong; empty when nothing did.
class KillDuringSave
{
public:
    static QString run(const QString &program, const QStringList &arguments, int kills,
                       const std::function<qint64()> &readBack);
};

#pragma once

#include "Platform/Expected.h"

#include <QStringList>
#include <QVariantMap>

// The task titles: the user's own ("Preferences", no two equal without regard to case) and
// those offered when a task is named ("All": the user's titles and the titles of the tasks).
// Both lists are kept sorted without regard to case. Pure rules, no widgets and no files.
class TaskTitleLists
{
public:
    static const QString PreferencesKey; // "Preferences"
    static const QString AllKey;         // "All"

    QStringList preferences;
    QStringList all;

    // Where `title` goes in a list sorted without regard to case: the first place whose title
    // is not before it.
    static int insertionIndex(const QStringList &list, const QString &title);
    // The index of the title equal to `title` without regard to case; -1 when none.
    static int indexOf(const QStringList &list, const QString &title);
    // Inserts at its sorted place; false for an empty title or one present without regard to case.
    static bool insertSorted(QStringList &list, const QString &title);
    // Sorted without regard to case; exact duplicates dropped.
    static QStringList sortedWithoutDuplicates(QStringList titles);

    // What the typed text completes to in "All": the first title, in list order, that starts
    // with it (without regard to case), unless the text is a title itself; else the text.
    QString completedString(const QString &typed) const;

    // The lists from the user's titles and the tasks' titles.
    static TaskTitleLists fromTitles(const QStringList &userTitles, const QStringList &taskTitles);

    // The file's dictionary, and back; a dictionary without two lists of strings is refused.
    QVariantMap dictionary() const;
    static Expected<TaskTitleLists> fromDictionary(const QVariantMap &dictionary);
};

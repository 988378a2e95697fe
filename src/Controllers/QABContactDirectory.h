#pragma once

#include "QuillVCalKit/Classes/QVKContactDirectory.h"

#include <QMetaObject>

// How tasks name their linked contacts: the people of the shared address book. While it lives,
// every change of a name it answers (a person renamed, removed, or changed by another program) is
// told to the task model first (TaskModel::contactNamesChanging), which writes again what names
// the person: whatever command makes the change.
class QABContactDirectory : public QVKContactDirectory
{
public:
    QABContactDirectory();
    ~QABContactDirectory() override;
    QABContactDirectory(const QABContactDirectory &) = delete;
    QABContactDirectory &operator=(const QABContactDirectory &) = delete;

    std::optional<QString> displayName(const QString &uniqueId) const override;
    std::optional<QString> nameWithOrganization(const QString &uniqueId) const override;

private:
    QMetaObject::Connection m_renames;
};

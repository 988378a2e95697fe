#pragma once

#include "QuillVCalKit/Classes/QVKContactDirectory.h"

// How tasks name their linked contacts: the people of the shared address book.
class QABContactDirectory : public QVKContactDirectory
{
public:
    std::optional<QString> displayName(const QString &uniqueId) const override;
    std::optional<QString> nameWithOrganization(const QString &uniqueId) const override;
};

#pragma once

#include "QuillVCalKit/Classes/QVKGlobal.h"

#include <QString>

#include <optional>

// How tasks name the contacts they are linked to (X-CONTACT-ID holds address-book unique ids).
// The address book lives outside this library: the program installs a directory over it at
// start, before tasks are copied or indexed. Until one is installed no contact is known, as if
// the address book had none of them. Main thread only.
class QVK_EXPORT QVKContactDirectory
{
public:
    virtual ~QVKContactDirectory();

    // The person's displayName; nothing when the address book has no such person.
    virtual std::optional<QString> displayName(const QString &uniqueId) const = 0;
    // The person's name beside the organisation's: the organisation first for a company
    // (displayOrgNameWithFullName), the full name first otherwise (displayFullNameWithOrgName).
    virtual std::optional<QString> nameWithOrganization(const QString &uniqueId) const = 0;

    // The installed directory, null when none. It is not owned and must outlive its use.
    static QVKContactDirectory *sharedDirectory();
    static void setSharedDirectory(QVKContactDirectory *directory);
};

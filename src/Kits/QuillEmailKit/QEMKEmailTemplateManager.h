#pragma once

#include "Platform/Expected.h"

#include <QString>

#include <memory>
#include <vector>

class QCMKEmail;

// Reader of the older e-mail template list ("emailTemplates.plist"), read once when templates
// move to their own files. Its format is ours: an XML property list whose root is an array; each
// item is the dictionary of one e-mail record (the keys of QCMKEmail, "EMAIL-TITLE",
// "EMAIL-TEXT-EDITION", "EMAIL-BODY-TEXT" …), in the order of the list:
//
//   <array>
//     <dict><key>EMAIL-TITLE</key><string>Hello</string>
//           <key>EMAIL-TEXT-EDITION</key><string>0</string>
//           <key>EMAIL-BODY-TEXT</key><string>Dear ${Firstname}</string></dict>
//   </array>
//
// The list is read whole or not at all: a file that cannot be read, another root, an item that
// is no dictionary or a value of the wrong type under a record key fails, naming the file.
class QEMKEmailTemplateManager
{
public:
    static Expected<QEMKEmailTemplateManager> initWithContentsOfFile(const QString &path);

    const std::vector<std::shared_ptr<QCMKEmail>> &emailTemplateArray() const { return m_templates; }

private:
    std::vector<std::shared_ptr<QCMKEmail>> m_templates;
};

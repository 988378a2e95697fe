#pragma once

// The record types that cross between subsystems, declared here so that a contract names them
// without pulling in the kits that define them.

#include <QList>
#include <QString>

#include <memory>

class QFKMenuItem;
class QFKNode;
class QCKPerson;
class QCKGroup;
class QCKOrganizationGroup;
class QCMKRecord;
class QCMKEmail;
class QVKCalendarTodo;
class QVKCalendarTodoManager;
class QTKOutlineView;
class QMimeData;
class QWidget;
class QObject;

using QFKNodePtr = std::shared_ptr<QFKNode>;
using QCKPersonPtr = std::shared_ptr<QCKPerson>;
using QCKGroupPtr = std::shared_ptr<QCKGroup>;
using QCKOrganizationGroupPtr = std::shared_ptr<QCKOrganizationGroup>;
using QCMKRecordPtr = std::shared_ptr<QCMKRecord>;
using QVKCalendarTodoPtr = std::shared_ptr<QVKCalendarTodo>;

#pragma once

#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKPerson.h"

#include <QString>

// The company a first start shows in an empty book, in a group of its name. A book that holds
// nothing else, as the start wrote it, or only that group once the user deleted the company, is
// an empty store: an earlier version's book moving in takes its place.
namespace SampleCompany {

QString name();
QCKGroupPtr makeGroup();
QCKPersonPtr makeCompany();

} // namespace SampleCompany

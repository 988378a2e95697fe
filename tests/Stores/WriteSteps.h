#pragma once

#include <QString>

// Counts the changes a process makes on the disk below one folder, and kills the process right
// after the one asked for: every rename, every removal and every write into a file there (a
// temporary being filled, a page of the address book or of its journal). So a child can be
// stopped after each step of a command in turn, whatever thread makes it.
//
// The counting stands in for the C library's functions: WriteSteps.cpp is compiled into the
// child program alone, which exports its symbols (ENABLE_EXPORTS), never into a library.
namespace WriteSteps {

// From now on, counts the steps below `folder` and kills the process (SIGKILL) right after the
// `killAfter`-th; 0 counts without killing.
void arm(const QString &folder, int killAfter);
// The steps counted since arm().
int count();

} // namespace WriteSteps

#pragma once

#include <functional>

// Runs a case as an ordinary user, so that file permissions stop it as they stop the user: in
// this process when the test is not run by root, otherwise in a child process that has given
// root up for "nobody" (uid and gid 65534), with the test's HOME handed to that user for the
// while. The case uses QVERIFY and the like as usual. Answers whether it ran without a failure.
bool runAsOrdinaryUser(const std::function<void()> &body);

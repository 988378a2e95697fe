#pragma once

// How long a test waits for something that is sure to come (a child's exit, a signal, a file
// another process writes, a condition QTRY_ polls): a ceiling against a hang only, far above what
// any machine takes, so that no result depends on the machine's speed. A passing test never waits
// it out; CTest's timeout (cardwell_add_test) is the ceiling of the whole run.
constexpr int WaitCeilingMs = 60000;

#pragma once

class QABApplication;

// SIGTERM, SIGINT and SIGHUP ask the program to quit as the Quit command does, so that the
// stores and settings are written. The handler only writes a byte into a pipe; the quit runs on
// the main thread when the event loop reads it.
namespace QuitSignals {

// Installs the handlers once; later calls do nothing. False when the pipe or a handler could not
// be set up (logged): the signals then end the program as they would anyway.
bool install(QABApplication *application);

} // namespace QuitSignals

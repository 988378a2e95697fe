#pragma once

class QABApplication;

// The program's run once its application object exists: makes this process the running
// instance (or hands the launch's documents to the one already running and ends), prepares the
// settings and folders, makes the application delegate, finishes launching with the documents of
// the command line and runs the event loop until the program quits. Answers the exit code.
int QABApplicationMain(QABApplication &application);

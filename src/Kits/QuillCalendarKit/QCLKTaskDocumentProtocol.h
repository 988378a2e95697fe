#pragma once

#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

class QCLKTaskKeyNoteController;

// The document delegate of task windows (the local task list): stores what a window saved.
class QCLKTaskDocumentProtocol
{
public:
    virtual ~QCLKTaskDocumentProtocol() = default;

    // The window's displayed task already holds the edits: stored as a new task when the store
    // lacks its unique id, else as an edited one.
    virtual void saveDocument(QCLKTaskKeyNoteController *controller) = 0;
    // Puts the task in the store when missing, then opens its window in edit mode.
    virtual void editTask(const QVKCalendarTodoPtr &task) = 0;
};

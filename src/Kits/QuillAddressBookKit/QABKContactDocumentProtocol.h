#pragma once

class QABKContactKeyNoteController;

// The document delegate of contact windows (the contacts mode): told once each time a window
// saved its edits into its person (a new person is not in the store yet: the delegate adds it)
// or gave them up. A save the delegate could not keep (the store refused a new person) answers
// false: the window goes back to editing, its edits kept and marked unsaved.
class QABKContactDocumentProtocol
{
public:
    virtual ~QABKContactDocumentProtocol() = default;

    virtual bool saveDocument(QABKContactKeyNoteController *controller) = 0;
    virtual void unsaveDocument(QABKContactKeyNoteController *controller) = 0;
};

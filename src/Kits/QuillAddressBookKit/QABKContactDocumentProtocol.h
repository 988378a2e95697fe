#pragma once

class QABKContactKeyNoteController;

// The document delegate of contact windows (the contacts mode): told once each time a window
// saved its edits into its person (a new person is not in the store yet: the delegate adds it)
// or gave them up.
class QABKContactDocumentProtocol
{
public:
    virtual ~QABKContactDocumentProtocol() = default;

    virtual void saveDocument(QABKContactKeyNoteController *controller) = 0;
    virtual void unsaveDocument(QABKContactKeyNoteController *controller) = 0;
};

#pragma once

#include "Contracts/ApplicationLifecycle.h"
#include "Contracts/ContractTypes.h"
#include "Platform/TextEncoding.h"

#include <QHash>
#include <QStringList>

// The task import ("QABTaskImportController").
class TaskImport
{
public:
    virtual ~TaskImport() = default;

    // Imports the tasks of the iCalendar and vCalendar files into the local store, with a
    // progress sheet on the main window.
    virtual void importTasksWithFilenames(const QStringList &paths) = 0;
    // Shows the task import choice sheet.
    virtual void import(QObject *sender) = 0;
    // Opens the file panel for tab-separated text with its choice of encoding.
    virtual void importCsvActivated(QObject *sender) = 0;
    // Whether an import of calendar files is under way (from its first file until its tasks are
    // in the store).
    virtual bool isImporting() const = 0;
    // Before the program quits: an import under way is carried to its end, its tasks in the
    // store, so that the quit keeps all of it.
    virtual void finishForQuit() = 0;
};

// The contact import choice ("QABImportDialogController").
class ImportDialog
{
public:
    virtual ~ImportDialog() = default;

    // Shows the choice sheet (text file or vCard) on the main window.
    virtual void showDialogPanel() = 0;
    // Opens the file panel for tab-separated text with its choice of encoding, on the main window.
    virtual void importCsv() = 0;
};

// The mapping sheets of tab-separated text: contacts ("QABCsvImportController") and tasks
// ("QABTaskCsvImportController").
class TextImportSheet
{
public:
    virtual ~TextImportSheet() = default;

    // The encoding the next file is read in.
    virtual void setEncoding(TextEncoding::Encoding encoding) = 0;
    // Reads the last of the files and shows the mapping sheet on the main window; an alert
    // when the file cannot be read.
    virtual void displayPanelWithFilenames(const QStringList &paths) = 0;
};

// The review of duplicates after a vCard import ("QABImportController").
class DuplicateReview
{
public:
    struct Candidate
    {
        QCKPersonPtr person;             // read, not stored
        QList<QCKPersonPtr> duplicates; // stored records it matches; empty when none
    };

    virtual ~DuplicateReview() = default;

    virtual void startReviewWithContacts(const QList<Candidate> &contacts) = 0;
};

// Document merge ("QABDocumentMergeController").
class DocumentMerge : public virtual ApplicationLifecycle
{
public:
    // Prepares the merge panel for the persons and shows it for the window; nothing when empty.
    virtual void activateMergeForContactsWindow(const QList<QCKPersonPtr> &persons, QWidget *window) = 0;
};

#pragma once

#include "Contracts/ContractTypes.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>

class QABMergeProgress;
class QABMergeScriptHost;

// A template of the merge sheet's pop-up: its name and the full path of its file.
struct QABMergeTemplate
{
    QString name;
    QString path;
};

// The merge engine: one letter per contact, copied from a template into a folder and filled by
// a script that the host compiles and runs; a document record per letter when asked. The
// template is read once for a run and handed to the host before any copy is made; a letter that
// cannot be filled is removed, so the folder holds only letters that were. It keeps nothing
// between runs but why the last one failed. A run may be made off the main thread: the cards
// are read, the records stored and the notifications posted on the main thread, in contact order.
class QABDocumentMergeModel : public QObject
{
    Q_OBJECT

public:
    enum Result : qint32 {
        Merged = 1,
        RunFailed = -1,     // a letter could not be made or filled; the run stops at its contact
        CompileFailed = -2, // a letter's script did not compile; the run stops at its contact
        NoTemplate = -3,    // no file at the template's path; nothing is written
        NoDestination = -4, // the destination folder cannot take the letters; the run stops there
        Stopped = 2,        // stopped before a letter by stop(); the letters made stay
    };

    // Why a run stopped at its template or at a letter: the template, when no letter can be
    // made of it, or the contact whose letter could not be made; and the reason.
    struct Failure
    {
        QString templatePath; // when the template itself is refused
        QString contact;      // the contact's display name, when one letter failed
        QString reason;
    };

    explicit QABDocumentMergeModel(QABMergeScriptHost &host, QObject *parent = nullptr);

    // The whole run, in contact order; the bar ends at its maximum unless there is no template.
    qint32 createMergedFilesForTemplateMenuItemForContactsDestinationProgressBarCreateCommunication(
        const QABMergeTemplate &templateItem, const QList<QCKPersonPtr> &contacts, const QString &destination,
        QABMergeProgress &progressBar, bool createCommunication);
    // From any thread: every run ends before its next letter (the program is quitting).
    void stop() { m_stopping = true; }
    // What stopped the last run that failed at its template or a letter; read once that run
    // has returned.
    Failure lastFailure() const { return m_failure; }

private:
    qint32 fail(Result result, QABMergeProgress &progressBar, int maximum, const QString &cause);
    qint32 failLetter(Result result, QABMergeProgress &progressBar, int maximum, const QString &copyPath,
                      const QString &contact, const QString &reason);
    void storeDocumentRecord(const QABMergeTemplate &templateItem, const QCKPerson &contact, const QString &copyPath);

    QABMergeScriptHost &m_host;
    std::atomic_bool m_stopping{false};
    Failure m_failure;
};

/*
 * Makes one letter file per contact from a template: it checks the template and folder, then for
 * each contact writes a copy, builds a script of that contact's fields and has the host compile
 * and execute it on the copy. The run is meant for a worker thread and goes to the main thread for
 * the address book, the records and the beep. The first failure ends the run with a Result code,
 * and m_failure holds the details for lastFailure.
 */
#include "Modules/DocumentMerge/QABDocumentMergeModel.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Modules/DocumentMerge/QABMergeCopy.h"
#include "Modules/DocumentMerge/QABMergeFields.h"
#include "Modules/DocumentMerge/QABMergeProgress.h"
#include "Modules/DocumentMerge/QABMergeScript.h"
#include "Modules/DocumentMerge/QABMergeScriptHost.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Clock.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Strings.h"
#include "Platform/Threads.h"
#include "QuillComKit/Classes/QCMKDocument.h"
#include "QuillComKit/Classes/QCMKRecordKeys.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

namespace {

// Ends the host's run however the run ends.
class RunScope
{
public:
    // Created only after beginRun has succeeded, so endRun is called once for a run that began, on
    // each return path.
    explicit RunScope(QABMergeScriptHost &host) : m_host(host) {}
    ~RunScope() { m_host.endRun(); }
    Q_DISABLE_COPY_MOVE(RunScope)

private:
    QABMergeScriptHost &m_host;
};

} // namespace

// The host is kept by reference and must outlive the model.
QABDocumentMergeModel::QABDocumentMergeModel(QABMergeScriptHost &host, QObject *parent) : QObject(parent), m_host(host)
{
}

qint32 QABDocumentMergeModel::createMergedFilesForTemplateMenuItemForContactsDestinationProgressBarCreateCommunication(
    const QABMergeTemplate &templateItem, const QList<QCKPersonPtr> &contacts, const QString &destination,
    QABMergeProgress &progressBar, bool createCommunication)
{
    // Cleared first, so that a reason from an earlier run is not shown with this result.
    m_failure = {};
    // Two steps more than the letters: with 3 contacts the maximum is 5, the letters set 1, 2 and
    // 3, and the end sets 5.
    const int maximum = int(contacts.size()) + 2;
    progressBar.start(maximum);
    if (!QFileInfo::exists(templateItem.path))
        return NoTemplate;
    if (const QString problem = QABMergeCopy::destinationProblem(destination); !problem.isEmpty()) {
        Log::line(QStringLiteral("QABDocumentMergeModel: no letter can be saved in %@: %@"), destination, problem);
        return NoDestination;
    }

    // The template is read once for the whole run, and refused before any copy is made.
    const Expected<QByteArray> document = QABMergeCopy::readTemplate(templateItem.path);
    // If reading failed, the host is not started and the read error becomes the reason.
    const Status begun = document ? m_host.beginRun(document.value()) : Status::failure(document.error());
    if (!begun) {
        m_failure = {templateItem.path, {}, begun.error()};
        return fail(RunFailed, progressBar, maximum,
                    QStringLiteral("the template %1 cannot be merged: %2").arg(templateItem.path, begun.error()));
    }
    const RunScope run(m_host);
    // Taken from the document's bytes, not from the template's file name.
    const QString extension = QABMergeCopy::extensionFor(document.value());

    // One time stamp serves the whole run, so the stem is the same for each letter and does not
    // tell them apart.
    const QString stem = QABMergeCopy::stemForTimeStamp(QABMergeCopy::timeStamp(Clock::now()));
    for (qsizetype i = 0; i < contacts.size(); ++i) {
        // Looked at only between letters, so a letter already begun is completed first.
        if (m_stopping)
            return Stopped;
        progressBar.setValue(int(i) + 1);
        const Expected<QString> copy = QABMergeCopy::writeCopy(document.value(), extension, destination, stem);
        // Letters made before this one stay in the folder.
        if (!copy)
            return fail(NoDestination, progressBar, maximum, copy.error());

        QString script;
        QString contact;
        // Cards are read on the main thread. Capturing by reference works because the call waits
        // for the block to end.
        Threads::performOnMainThreadAndWait([&] {
            const QCKPersonPtr me = QCKAddressBook::sharedAddressBook()->me();
            script = QABMergeScript::build(copy.value(),
                                           QABMergeFields::fieldsForContact(*contacts.at(i), me.get(), Clock::now()));
            contact = contacts.at(i)->displayName();
        });
        // From here on a failure goes through failLetter, because the copy exists but is not yet
        // filled.
        if (const Status compiled = m_host.compile(script, copy.value()); !compiled)
            return failLetter(CompileFailed, progressBar, maximum, copy.value(), contact, compiled.error());
        if (const Status ran = m_host.execute(); !ran)
            return failLetter(RunFailed, progressBar, maximum, copy.value(), contact, ran.error());

        // Reached only once the letter is filled, so failed letters leave no record.
        if (createCommunication)
            Threads::performOnMainThreadAndWait(
                [&] { storeDocumentRecord(templateItem, *contacts.at(i), copy.value()); });
    }
    progressBar.setValue(maximum);
    return Merged;
}

qint32 QABDocumentMergeModel::fail(Result result, QABMergeProgress &progressBar, int maximum, const QString &cause)
{
    Log::line(QStringLiteral("QABDocumentMergeModel: %@"), cause);
    progressBar.setValue(maximum);
    // The beep belongs to the GUI, so the worker hands it to the main thread.
    Threads::performOnMainThreadAndWait([] { QApplication::beep(); });
    return result;
}

qint32 QABDocumentMergeModel::failLetter(Result result, QABMergeProgress &progressBar, int maximum,
                                         const QString &copyPath, const QString &contact, const QString &reason)
{
    // Nothing unfilled stays in the folder under a letter's name.
    if (!QFile::remove(copyPath))
        Log::line(QStringLiteral("QABDocumentMergeModel: cannot remove the unfilled %@"), copyPath);
    // templatePath stays empty, which tells resultStatus to name the contact and not the template.
    m_failure = {{}, contact, reason};
    return fail(result, progressBar, maximum, QStringLiteral("the letter to %1 cannot be made: %2").arg(contact, reason));
}

void QABDocumentMergeModel::storeDocumentRecord(const QABMergeTemplate &templateItem, const QCKPerson &contact,
                                                const QString &copyPath)
{
    const auto record = std::make_shared<QCMKDocument>();
    // With the English text, template "Thanks" and contact "Ann Lee" give "Thanks sent to Ann
    // Lee".
    const QString subject = Strings::format(Strings::localized("ABStrings", QStringLiteral("%@ sent to %@")),
                                            templateItem.name, contact.displayName());
    const std::pair<QVariant, QString> values[] = {
        {QVariantList{contact.uniqueId()}, kQCMKRelatedPeopleProperty},
        {subject, kQCMKSubjectProperty},
        {Clock::now(), kQCMKDocumentSendingDateProperty},
        {templateItem.name, kQCMKDocumentTitleProperty},
        {qint64(1), kQCMKDirectionProperty},
        {QVariantList{copyPath}, kQCMKDocumentFilePathesProperty},
    };
    for (const auto &[value, key] : values) {
        // A refused value is logged and skipped; the other values are still set.
        if (const Status set = record->setValueForProperty(value, key); !set)
            Log::line(QStringLiteral("QABDocumentMergeModel: %@"), set.error());
    }
    if (auto *manager = ClassRegistry::find<RecordKindManager>(ClassName::QCMKDocManager)) {
        // A record that cannot be stored is only logged and does not fail the merge, since the
        // letter itself is already made.
        if (const Status stored = manager->storeRecord(record); !stored)
            Log::line(QStringLiteral("QABDocumentMergeModel: cannot store the record of %@: %@"), copyPath,
                      stored.error());
    }
    NotificationCenter::defaultCenter()->postNotification(QStringLiteral("AsynchronousNewRecords"), this);
}

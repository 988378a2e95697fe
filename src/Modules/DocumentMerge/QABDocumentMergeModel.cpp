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
#include <QFileInfo>

QABDocumentMergeModel::QABDocumentMergeModel(QABMergeScriptHost &host, QObject *parent) : QObject(parent), m_host(host)
{
}

qint32 QABDocumentMergeModel::createMergedFilesForTemplateMenuItemForContactsDestinationProgressBarCreateCommunication(
    const QABMergeTemplate &templateItem, const QList<QCKPersonPtr> &contacts, const QString &destination,
    QABMergeProgress &progressBar, bool createCommunication)
{
    const int maximum = int(contacts.size()) + 2;
    progressBar.start(maximum);
    if (!QFileInfo::exists(templateItem.path))
        return NoTemplate;
    if (const QString problem = QABMergeCopy::destinationProblem(destination); !problem.isEmpty()) {
        Log::line(QStringLiteral("QABDocumentMergeModel: no letter can be saved in %@: %@"), destination, problem);
        return NoDestination;
    }

    const QString stem = QABMergeCopy::stemForTimeStamp(QABMergeCopy::timeStamp(Clock::now()));
    for (qsizetype i = 0; i < contacts.size(); ++i) {
        if (m_stopping)
            return Stopped;
        progressBar.setValue(int(i) + 1);
        const QABMergeCopy::Copy copy = QABMergeCopy::copyTemplate(templateItem.path, destination, stem);
        if (!copy.ok())
            return fail(copy.failure == QABMergeCopy::Failure::Destination ? NoDestination : RunFailed, progressBar,
                        maximum, copy.error);

        QString script;
        Threads::performOnMainThreadAndWait([&] {
            const QCKPersonPtr me = QCKAddressBook::sharedAddressBook()->me();
            script = QABMergeScript::build(copy.path,
                                           QABMergeFields::fieldsForContact(*contacts.at(i), me.get(), Clock::now()));
        });
        if (const Status compiled = m_host.compile(script, copy.path); !compiled)
            return fail(CompileFailed, progressBar, maximum, compiled.error());
        if (const Status ran = m_host.execute(); !ran)
            return fail(RunFailed, progressBar, maximum, ran.error());

        if (createCommunication)
            Threads::performOnMainThreadAndWait(
                [&] { storeDocumentRecord(templateItem, *contacts.at(i), copy.path); });
    }
    progressBar.setValue(maximum);
    return Merged;
}

qint32 QABDocumentMergeModel::fail(Result result, QABMergeProgress &progressBar, int maximum, const QString &cause)
{
    Log::line(QStringLiteral("QABDocumentMergeModel: %@"), cause);
    progressBar.setValue(maximum);
    Threads::performOnMainThreadAndWait([] { QApplication::beep(); });
    return result;
}

void QABDocumentMergeModel::storeDocumentRecord(const QABMergeTemplate &templateItem, const QCKPerson &contact,
                                                const QString &copyPath)
{
    const auto record = std::make_shared<QCMKDocument>();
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
        if (const Status set = record->setValueForProperty(value, key); !set)
            Log::line(QStringLiteral("QABDocumentMergeModel: %@"), set.error());
    }
    if (auto *manager = ClassRegistry::find<RecordKindManager>(ClassName::QCMKDocManager)) {
        if (const Status stored = manager->storeRecord(record); !stored)
            Log::line(QStringLiteral("QABDocumentMergeModel: cannot store the record of %@: %@"), copyPath,
                      stored.error());
    }
    NotificationCenter::defaultCenter()->postNotification(QStringLiteral("AsynchronousNewRecords"), this);
}

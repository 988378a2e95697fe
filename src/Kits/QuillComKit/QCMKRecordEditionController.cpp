/*
 * Removes a batch of records through the store one by one, carrying on past a failure, and
 * announces the result after the last one.
 */
#include "Kits/QuillComKit/QCMKRecordEditionController.h"

#include "Kits/QuillComKit/QCMKRecordManager.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"

QCMKRecordEditionController::QCMKRecordEditionController(QCMKRecordManager *store, QObject *parent)
    : QObject(parent), m_store(store ? store : QCMKRecordManager::sharedInstance())
{
}

void QCMKRecordEditionController::deleteRecords(const QList<QCMKRecordPtr> &records)
{
    for (const QCMKRecordPtr &record : records) {
        if (const Status removed = m_store->unstoreRecord(record); !removed)
            Log::line("QCMKRecordEditionController: deleteRecords: %@", removed.error());
    }
    // Posted after the loop even when the list is empty or some removals failed.
    NotificationCenter::defaultCenter()->postNotification(QStringLiteral("AsynchronousNewRecords"));
}

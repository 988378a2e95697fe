#pragma once

#include "Contracts/ContractTypes.h"

#include <QList>
#include <QObject>

class QCMKRecordManager;

// Deletes records from the store, made for one deletion.
class QCMKRecordEditionController : public QObject
{
    Q_OBJECT

public:
    // Over the shared store, or another one (tests).
    explicit QCMKRecordEditionController(QCMKRecordManager *store = nullptr, QObject *parent = nullptr);

    // Unstores every record (each kind written), then posts "AsynchronousNewRecords" once, so
    // that open lists query again. A record that cannot be removed is logged.
    void deleteRecords(const QList<QCMKRecordPtr> &records);

private:
    QCMKRecordManager *m_store;
};

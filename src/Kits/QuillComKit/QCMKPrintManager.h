#pragma once

#include "Contracts/ContractTypes.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <memory>

class QPrinter;
class QTextDocument;

// Prints a table of records: one row per record, one column per property. Values are printed as
// text, never read as markup; the summary as one plain line (QCMKRecord::plainSummary).
class QCMKPrintManager : public QObject
{
    Q_OBJECT

public:
    explicit QCMKPrintManager(const QList<QCMKRecordPtr> &records, QObject *parent = nullptr);
    ~QCMKPrintManager() override;

    // A list of property keys to print; anything else prints every column.
    void setDefaultProperties(const QVariant &properties);
    QStringList properties() const { return m_properties; }

    // The print dialog, window-modal over the active window; printing when the user accepts.
    // The manager deletes itself when the dialog closes.
    void showWindow();
    // The table as printed.
    std::unique_ptr<QTextDocument> document() const;
    void print(QPrinter *printer) const;

    // Every column, in order.
    static QStringList allProperties();

private:
    QList<QCMKRecordPtr> m_records;
    QStringList m_properties;
};

#pragma once

#include "Contracts/ContractTypes.h"
#include "Platform/Gui/HtmlView.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

// The HTML preview of the selected communication records: one page listing them, written into
// the record store's page cache and shown from there. Every value is escaped.
class QABComWebViewController : public QObject
{
    Q_OBJECT

public:
    explicit QABComWebViewController(QObject *parent = nullptr);
    ~QABComWebViewController() override;

    // The view, owned by its parent widget once placed, else by this controller.
    HtmlView *comView() const { return m_view.data(); }
    // The record class of the kind shown ("QCMKRecord" for every kind); names the page's file.
    void setClass(const QString &recordClass) { m_class = recordClass; }
    QString recordClass() const { return m_class; }
    void displayOwners(const QList<QCMKRecordPtr> &records);
    const QList<QCMKRecordPtr> &owners() const { return m_owners; }

    // The page's text for the records.
    static QString pageForRecords(const QList<QCMKRecordPtr> &records);
    // Where the page is written; empty without a page cache.
    QString pagePath() const;

private:
    QPointer<HtmlView> m_view;
    QString m_class = QStringLiteral("QCMKRecord");
    QList<QCMKRecordPtr> m_owners;
};

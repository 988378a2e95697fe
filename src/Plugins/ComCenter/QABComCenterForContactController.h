#pragma once

#include "Contracts/Communications.h"
#include "Contracts/ContractTypes.h"
#include "Plugins/ComCenter/ComRecordCache.h"
#include "Plugins/ComCenter/ComRecordTable.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QComboBox;
class QTKBorderView;
class QWidget;

// The "Communications" tab of the contacts mode: the records linked to the selected contacts,
// of the kind chosen in the record-kind pop-up (or all kinds), in the communications table
// shared with the result list. It queries the record store itself on every contact selection,
// kind choice and "AsynchronousNewRecords". New records are linked to the selected contacts.
// Made per use: the contacts mode keeps one with its pane; a new-record command of the main menu
// makes one without a pane for that command alone.
class QABComCenterForContactController : public QObject, public ContactComTable, public ComRecordTableOwner
{
    Q_OBJECT

public:
    using Answer = QHash<QString, QList<QCMKRecordPtr>>;

    // The record class of each item of the record-kind pop-up; item 0 is the pull-down's title.
    static const QStringList RecordClasses;

    QABComCenterForContactController();
    ~QABComCenterForContactController() override;

    // ContactComTable
    QWidget *resultView() override;
    void loadColumns() override;
    void saveColumns() override;
    void displayRecordsForContactUIDs(const QStringList &uniqueIds) override;
    void addChatRecord(QObject *sender) override;
    void addFaxRecord(QObject *sender) override;
    void addMailingRecord(QObject *sender) override;
    void addCallRecord(QObject *sender) override;

    // ComRecordTableOwner
    QString listedRecordClass() const override { return m_selectedRecordClass; }
    void addNewRecordOfClass(const QString &className) override;
    void recordSelectionChanged() override { tableViewSelectionDidChange(); }

    // The record-kind pop-up's choice: stored, then the kept contacts queried again.
    void changeRecordClass();
    // "AsynchronousNewRecords": the query again, then every open contact window's summary.
    void numberOfRecordChanged();
    // Handled at once: the status line and the remove button.
    void tableViewSelectionDidChange();

    const Answer &results() const { return m_results; }
    void setResults(const Answer &results) { m_results = results; }
    QString selectedRecordClass() const { return m_selectedRecordClass; }
    void setSelectedRecordClass(const QString &recordClass) { m_selectedRecordClass = recordClass; }
    QStringList contactUIDs() const { return m_contactUIDs; }
    void setContactUIDs(const QStringList &uniqueIds) { m_contactUIDs = uniqueIds; }
    // The records of the chosen kind in the last answer.
    qsizetype countResult() const { return m_countResult; }

    ComRecordTable *recordTable() const { return m_recordTable; }
    QComboBox *recordClassButton() const { return m_recordClassButton; }
    QString statusText() const { return m_recordTable->statusText(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildRecordClassButton();
    // The query for the kept contacts and kind, and the count line after it.
    void query();
    QString durationTextOf(const QList<QCMKRecordPtr> &records);

    ComRecordTable *m_recordTable = nullptr;
    QPointer<QWidget> m_resultView;
    QTKBorderView *m_resultBorderView = nullptr;
    QWidget *m_bottomHbox = nullptr;
    QComboBox *m_recordClassButton = nullptr;

    QString m_selectedRecordClass;
    Answer m_results;
    qsizetype m_countResult = 0;
    QStringList m_contactUIDs;
    ComRecordCache m_recordCache;
};

#pragma once

#include "Modules/ImportContacts/CsvImportPanel.h"
#include "Modules/ImportContacts/CsvContactImportSession.h"

#include "Contracts/Import.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>

class CsvContactMappingModel;

// The contact mapping sheet of tab-separated text: one row per column of the file, where each
// column gets a contact property and its label or date pattern, with the record stepper, the
// skip box, the country of each record's addresses and the preview card. OK hands the contacts
// of the records not skipped to the contacts mode, which adds them to "Last Import".
class QABCsvImportController : public QObject, public TextImportSheet
{
    Q_OBJECT
public:
    static QABCsvImportController *sharedInstance();
    ~QABCsvImportController() override;

    void setEncoding(TextEncoding::Encoding encoding) override;
    void displayPanelWithFilenames(const QStringList &paths) override;

    void validateCsvImportPanelActivated();
    void cancelCsvImportPanelActivated();
    // The record numbered `number` (from 1) becomes current; other numbers change nothing.
    void indexStepperActivated(int number);
    void statusButtonActivated(bool skipped);
    // The addresses of the current record get the country of that pop-up row.
    void formatAddressActivated(int index);

    TextEncoding::Encoding encoding() const { return m_encoding; }
    CsvContactImportSession &session() { return m_session; }
    CsvImportPanel *csvImportPanel() const { return m_panel; }
    // The read-failure alert while it is open.
    QMessageBox *errorAlert() const { return m_errorAlert; }

    // Card attributes the preview shows.
    static QStringList allAttributes();

private:
    QABCsvImportController();
    void buildPanel();
    void showCurrentRecord();
    void updatePreview();
    void selectCountry(const QString &code);
    void showReadFailure(const QString &path);
    void errorLoading(int returnCode);

    CsvContactImportSession m_session;
    TextEncoding::Encoding m_encoding = TextEncoding::UTF8;
    QPointer<CsvImportPanel> m_panel;
    CsvContactMappingModel *m_model = nullptr;
    QPointer<QMessageBox> m_errorAlert;
};

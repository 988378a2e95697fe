#pragma once

#include "Modules/ImportContacts/CsvImportPanel.h"
#include "Modules/ImportContacts/CsvTaskImportSession.h"

#include "Contracts/Import.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>

class CsvTaskMappingModel;

// The task mapping sheet of tab-separated text, the twin of the contact sheet: each column gets
// a task property and, for dates, the format it is read in. OK adds the tasks of the records
// not skipped to the local task store, saves it once and has the task list show them.
class QABTaskCsvImportController : public QObject, public TextImportSheet
{
    Q_OBJECT
public:
    static QABTaskCsvImportController *sharedInstance();
    ~QABTaskCsvImportController() override;

    void setEncoding(TextEncoding::Encoding encoding) override;
    void displayPanelWithFilenames(const QStringList &paths) override;

    void validateCsvImportPanelActivated();
    void cancelCsvImportPanelActivated();
    void indexStepperActivated(int number);
    void statusButtonActivated(bool skipped);

    TextEncoding::Encoding encoding() const { return m_encoding; }
    CsvTaskImportSession &session() { return m_session; }
    CsvImportPanel *csvImportPanel() const { return m_panel; }
    QMessageBox *errorAlert() const { return m_errorAlert; }

private:
    QABTaskCsvImportController();
    void buildPanel();
    void updatePreview();
    void showReadFailure(const QString &path);
    void errorLoading(int returnCode);

    CsvTaskImportSession m_session;
    TextEncoding::Encoding m_encoding = TextEncoding::UTF8;
    QPointer<CsvImportPanel> m_panel;
    CsvTaskMappingModel *m_model = nullptr;
    QPointer<QMessageBox> m_errorAlert;
};

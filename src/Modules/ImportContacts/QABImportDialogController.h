#pragma once

#include "Contracts/Import.h"
#include "Platform/DelayedPerform.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QABEncodingOpenPanel;
class QButtonGroup;
class QDialog;

// The choice sheet of the contact import: a vCard file goes to the contacts mode's own import,
// a tab-separated text file to the open panel with an encoding choice and then to the contact
// mapping sheet ("QABCsvImportController").
class QABImportDialogController : public QObject, public ImportDialog
{
    Q_OBJECT
public:
    enum Choice { VCardFile, TextFile };
    // The delay between the open panel and the mapping sheet, so that one sheet is gone before
    // the next begins.
    static constexpr qint64 MappingSheetDelayMsecs = 200;

    static QABImportDialogController *sharedInstance();
    ~QABImportDialogController() override;

    void showDialogPanel() override;
    void importCsv() override;

    void cancelImportDialogActivated();
    void validImportDialogActivated();

    QDialog *dialogPanel() const { return m_dialogPanel; }
    QButtonGroup *choiceMatrix() const { return m_choiceMatrix; }
    // The open panel while it is on screen; null otherwise.
    QABEncodingOpenPanel *openPanel() const { return m_openPanel.get(); }

private:
    QABImportDialogController();
    void buildPanel();
    void importVCard();
    void importCsvContactFromPanel(int returnCode);

    QPointer<QDialog> m_dialogPanel;
    QButtonGroup *m_choiceMatrix = nullptr;
    std::unique_ptr<QABEncodingOpenPanel> m_openPanel;
    DelayedPerform m_displayMappingSheet;
};

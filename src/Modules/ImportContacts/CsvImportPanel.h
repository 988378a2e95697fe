#pragma once

#include <QDialog>
#include <QSpinBox>

class CsvPopUpDelegate;
class HtmlView;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

// The record number of a mapping sheet: arrows step, a typed number is taken with Return (which
// goes no further, so it does not end the sheet), a number out of range is put back.
class CsvRecordNumberBox : public QSpinBox
{
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;
    using QSpinBox::lineEdit;

    void stepBy(int steps) override;

signals:
    // A step, or a number taken from the field (the current one again when it was refused).
    void numberChosen(int number);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The mapping sheet of tab-separated text, shared by contacts and tasks: the record stepper,
// the skip box, the country pop-up (contacts only), the mapping table, the preview, the progress
// of an import and OK and Cancel. Its owner fills it and answers its signals.
class CsvImportPanel : public QDialog
{
    Q_OBJECT
public:
    CsvImportPanel(const char *stringTable, bool withCountry, QWidget *parent = nullptr);

    QTableView *csvTableView() const { return m_table; }
    QCheckBox *csvStatusButton() const { return m_statusButton; }
    HtmlView *previewWebView() const { return m_preview; }
    // The number field and the stepper over the record numbers are one spin box.
    CsvRecordNumberBox *indexStepper() const { return m_stepper; }
    QLabel *indexTotalTextField() const { return m_total; }
    QComboBox *prefAddressPopupButton() const { return m_country; } // null for tasks
    QProgressBar *progressBar() const { return m_progress; }
    // OK is the owner's to answer (the sheet stays up while it imports); Cancel rejects.
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Record 1 of `count`, the table's first row current.
    void showRecordCount(int count);
    // Shows the progress bar in place of the buttons' use: nothing can be chosen any more.
    void beginProgress(int maximum);
    void setProgress(int value);
    void endProgress();

signals:
    void recordChosen(int number); // from 1
    void skipToggled(bool skipped);

private:
    const char *m_strings;
    QTableView *m_table = nullptr;
    QCheckBox *m_statusButton = nullptr;
    HtmlView *m_preview = nullptr;
    CsvRecordNumberBox *m_stepper = nullptr;
    QLabel *m_total = nullptr;
    QComboBox *m_country = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

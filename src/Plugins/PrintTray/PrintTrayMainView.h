#pragma once

#include <QSplitter>

class PDImageButton;
class PrintTrayTable;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;
class QTKPDFView;
class QTKTableView;
class QToolButton;

// The main view of a tray: on the left the print and print-panel buttons, the count label and
// the table titled "Deposits"; on the right the zoom and page controls above the "Preview" box,
// which holds the page view of the selection, kept in step with those controls. Built once per
// tray around its table.
class PrintTrayMainView : public QSplitter
{
    Q_OBJECT

public:
    explicit PrintTrayMainView(PrintTrayTable *table, QWidget *parent = nullptr);

    // A selection change: with no row the zoom and page controls are disabled and the label
    // stays; with one or more they are enabled and the label counts the selected rows. The print
    // buttons are the tray's.
    void tableViewDidChange(int selectedCount);
    // The print buttons' states, as their images.
    void setPrintButtonEnabled(bool enabled);
    void setOtherPrintButtonEnabled(bool enabled);

    PDImageButton *printButton;
    PDImageButton *otherPrintButton;
    QLabel *searchFoundTextField;
    QTKTableView *printTableView;
    QToolButton *minZoomButton;
    QSlider *zoomSlider;
    QToolButton *maxZoomButton;
    QLineEdit *pageTextField;
    QSpinBox *localStepper;
    QLabel *totalPageTextField;
    QTKPDFView *pdfView;
    QGroupBox *previewBox;

private:
    void setPreviewControlsEnabled(bool enabled);
};

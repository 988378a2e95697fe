#pragma once

#include "Platform/Expected.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPdfDocument;
class QPdfView;
class QSlider;
class QSpinBox;

// A page view of a PDF file, one page at a time, with the controls it is given kept in step:
// the zoom slider (in percent of the page's size), the page field and stepper (from 1) and the
// total-pages field. Its own library, so that only the views that show PDFs link QtPdf.
class QTKPDFView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MinimumZoom = 25;
    static constexpr int MaximumZoom = 200;
    static constexpr int StartZoom = 50;

    explicit QTKPDFView(QWidget *parent = nullptr);
    ~QTKPDFView() override;

    // Shows the first page of the PDF at `path`. A file that does not read as a PDF leaves the
    // view and its controls as they were.
    Status loadImageFromPath(const QString &path);
    QString path() const { return m_path; }

    int pageCount() const;
    // From 0; 0 while nothing is shown.
    int currentPage() const;
    // Shows the page (from 0), kept within the document.
    void goToPage(int page);
    qreal zoomFactor() const;

    // The controls: the slider gets the zoom range, the stepper and the fields follow the
    // document; a change by the user moves the view.
    void defineSlider(QSlider *slider);
    void defineCounterTextField(QLineEdit *field);
    void defineCounterStepper(QSpinBox *stepper);
    void defineTotalCounterTextField(QLabel *field);
    // Applies the slider's zoom to the page.
    void updateSlider();

    QPdfView *pdfView() const { return m_view; }

private:
    void updateCounters();
    void pageFieldEdited();

    QPdfView *m_view;
    QPdfDocument *m_document = nullptr;
    QString m_path;
    QPointer<QSlider> m_slider;
    QPointer<QLineEdit> m_counterField;
    QPointer<QSpinBox> m_stepper;
    QPointer<QLabel> m_totalField;
};

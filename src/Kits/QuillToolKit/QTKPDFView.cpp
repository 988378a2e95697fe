#include "Kits/QuillToolKit/QTKPDFView.h"

#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

QTKPDFView::QTKPDFView(QWidget *parent)
    : QWidget(parent)
    , m_view(new QPdfView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setPageMode(QPdfView::PageMode::SinglePage);
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setZoomFactor(StartZoom / 100.0);
    m_view->setFocusPolicy(Qt::StrongFocus);
    connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, &QTKPDFView::updateCounters);
}

QTKPDFView::~QTKPDFView()
{
    // The view lets go of the document before it goes.
    m_view->setDocument(nullptr);
}

Status QTKPDFView::loadImageFromPath(const QString &path)
{
    auto *document = new QPdfDocument(this);
    const QPdfDocument::Error error = document->load(path);
    if (error != QPdfDocument::Error::None || document->pageCount() < 1) {
        delete document;
        return Status::failure(QStringLiteral("%1 does not read as a PDF document (error %2).")
                                   .arg(path)
                                   .arg(int(error)));
    }
    QPdfDocument *previous = m_document;
    m_document = document;
    m_path = path;
    m_view->setDocument(document);
    delete previous;
    goToPage(0);
    updateCounters();
    return Status::success();
}

int QTKPDFView::pageCount() const
{
    return m_document ? m_document->pageCount() : 0;
}

int QTKPDFView::currentPage() const
{
    return m_document ? m_view->pageNavigator()->currentPage() : 0;
}

void QTKPDFView::goToPage(int page)
{
    if (!m_document)
        return;
    page = std::clamp(page, 0, pageCount() - 1);
    m_view->pageNavigator()->jump(page, QPointF(), m_view->zoomFactor());
    updateCounters();
}

qreal QTKPDFView::zoomFactor() const
{
    return m_view->zoomFactor();
}

void QTKPDFView::defineSlider(QSlider *slider)
{
    m_slider = slider;
    if (!slider)
        return;
    slider->setRange(MinimumZoom, MaximumZoom);
    slider->setValue(int(std::lround(m_view->zoomFactor() * 100)));
    connect(slider, &QSlider::valueChanged, this, &QTKPDFView::updateSlider);
}

void QTKPDFView::defineCounterTextField(QLineEdit *field)
{
    m_counterField = field;
    if (!field)
        return;
    field->setValidator(new QIntValidator(1, 99999, field));
    connect(field, &QLineEdit::editingFinished, this, &QTKPDFView::pageFieldEdited);
    updateCounters();
}

void QTKPDFView::defineCounterStepper(QSpinBox *stepper)
{
    m_stepper = stepper;
    if (!stepper)
        return;
    connect(stepper, &QSpinBox::valueChanged, this, [this](int value) { goToPage(value - 1); });
    updateCounters();
}

void QTKPDFView::defineTotalCounterTextField(QLabel *field)
{
    m_totalField = field;
    updateCounters();
}

void QTKPDFView::updateSlider()
{
    if (m_slider)
        m_view->setZoomFactor(m_slider->value() / 100.0);
}

void QTKPDFView::pageFieldEdited()
{
    bool ok = false;
    const int page = m_counterField ? m_counterField->text().toInt(&ok) : 0;
    if (ok)
        goToPage(page - 1);
    // A page out of the document, or no number, shows the current page again.
    updateCounters();
}

void QTKPDFView::updateCounters()
{
    const int count = pageCount();
    const int page = count > 0 ? currentPage() + 1 : 0;
    if (m_stepper) {
        const QSignalBlocker blocker(m_stepper);
        m_stepper->setRange(count > 0 ? 1 : 0, count);
        m_stepper->setValue(page);
    }
    if (m_counterField)
        m_counterField->setText(count > 0 ? QString::number(page) : QString());
    if (m_totalField)
        m_totalField->setText(count > 0 ? QStringLiteral("/ %1").arg(count) : QString());
}

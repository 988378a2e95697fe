/*
 * Drives a PDF view through its slider, page field, stepper and page total, and checks that a
 * change made through one shows in the others. Small PDFs are written into a temporary folder,
 * loaded by path, and the view and controls are then read back. The view numbers its pages from 0,
 * while the controls show them from 1, so the two sides of a comparison differ by one. A failed
 * load has to leave the document and page shown before it untouched.
 */
#include "Kits/QuillToolKit/QTKPDFView.h"
#include "TestMain.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {

// A PDF of `pages` A6 pages, each with its number written on it.
QString writePdf(const QString &path, int pages)
{
    QPdfWriter writer(path);
    // The size is set before the painter starts, so that it holds for the first page too.
    writer.setPageSize(QPageSize(QPageSize::A6));
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        // The writer opens with one page ready, so a new one is begun from the second on. With 2
        // pages, newPage() runs once; calling it for page 0 as well would give 3 pages, the first
        // blank.
        if (page > 0)
            writer.newPage();
        painter.drawText(QRect(0, 0, 1000, 1000), QString::number(page + 1));
    }
    // Ending the painter completes the PDF, so the returned path can be loaded at once.
    painter.end();
    return path;
}

// The view with its four controls, as the print trays give them.
struct Preview
{
    // Members are destroyed in reverse order, so the controls go before the view that was given
    // their addresses.
    QTKPDFView view;
    QSlider slider{Qt::Horizontal};
    QLineEdit pageField;
    QSpinBox stepper;
    QLabel total;

    Preview()
    {
        view.defineSlider(&slider);
        view.defineCounterTextField(&pageField);
        view.defineCounterStepper(&stepper);
        view.defineTotalCounterTextField(&total);
    }
};

} // namespace

class tst_QTKPDFView : public QObject
{
    Q_OBJECT

private slots:
    void twoPagesKeepTheControlsInStep()
    {
        QTemporaryDir folder;
        Preview preview;
        QCOMPARE(preview.total.text(), QString());
        QVERIFY(preview.view.loadImageFromPath(writePdf(folder.filePath(QStringLiteral("two.pdf")), 2)).ok());
        QCOMPARE(preview.view.pageCount(), 2);
        QCOMPARE(preview.stepper.value(), 1);
        QCOMPARE(preview.stepper.minimum(), 1);
        QCOMPARE(preview.stepper.maximum(), 2);
        QCOMPARE(preview.pageField.text(), QStringLiteral("1"));
        QCOMPARE(preview.total.text(), QStringLiteral("/ 2"));

        // Setting the stepper from code emits valueChanged just as a click does, which is what
        // turns the page here.
        preview.stepper.setValue(2);
        QCOMPARE(preview.view.currentPage(), 1);
        QCOMPARE(preview.pageField.text(), QStringLiteral("2"));

        // A page beyond the document stops at its last; text that is no page shows the current one.
        preview.pageField.setText(QStringLiteral("1"));
        // setText() does not emit editingFinished, so the signal is sent by hand, as if Return had
        // been pressed.
        emit preview.pageField.editingFinished();
        QCOMPARE(preview.view.currentPage(), 0);
        QCOMPARE(preview.stepper.value(), 1);
        // Index 7 lies past the last index, 1, so the view stops there and the stepper shows 2.
        preview.view.goToPage(7);
        QCOMPARE(preview.stepper.value(), 2);
        preview.pageField.setText(QString());
        emit preview.pageField.editingFinished();
        QCOMPARE(preview.pageField.text(), QStringLiteral("2"));

        // A new document starts on its first page.
        QVERIFY(preview.view.loadImageFromPath(writePdf(folder.filePath(QStringLiteral("three.pdf")), 3)).ok());
        // The stepper stood at 2 before this load, so 1 shows that the page was reset.
        QCOMPARE(preview.stepper.value(), 1);
        QCOMPARE(preview.stepper.maximum(), 3);
        QCOMPARE(preview.total.text(), QStringLiteral("/ 3"));
    }

    void aFileThatIsNoPdfLeavesTheViewAsItWas()
    {
        QTemporaryDir folder;
        Preview preview;
        const QString pdf = writePdf(folder.filePath(QStringLiteral("two.pdf")), 2);
        QVERIFY(preview.view.loadImageFromPath(pdf).ok());
        // Leaving the first page makes an unwanted reset by a failed load visible.
        preview.stepper.setValue(2);

        QFile text(folder.filePath(QStringLiteral("text.pdf")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("no PDF here");
        // Closing writes out the buffered bytes, so the loader meets wrong content and not an
        // empty file.
        text.close();
        for (const QString &path : {text.fileName(), folder.filePath(QStringLiteral("missing.pdf"))}) {
            const Status loaded = preview.view.loadImageFromPath(path);
            QVERIFY(!loaded.ok());
            QVERIFY(loaded.error().contains(path));
            QCOMPARE(preview.view.path(), pdf);
            QCOMPARE(preview.view.pageCount(), 2);
            QCOMPARE(preview.stepper.value(), 2);
            QCOMPARE(preview.total.text(), QStringLiteral("/ 2"));
        }
    }

    void theSliderZooms()
    {
        Preview preview;
        QCOMPARE(preview.slider.minimum(), QTKPDFView::MinimumZoom);
        QCOMPARE(preview.slider.maximum(), QTKPDFView::MaximumZoom);
        QCOMPARE(preview.slider.value(), QTKPDFView::StartZoom);
        // As the zoom buttons do: the slider to an end, then the view follows it.
        {
            // The blocker holds back valueChanged, so the view keeps its old zoom until
            // updateSlider() makes it read the slider. It ends with this block, and later slider
            // changes reach the view again.
            const QSignalBlocker quiet(&preview.slider);
            preview.slider.setValue(preview.slider.maximum());
        }
        // Slider values are percentages and the zoom is a factor; dividing by 100.0 keeps the
        // fraction.
        QCOMPARE(preview.view.zoomFactor(), QTKPDFView::StartZoom / 100.0);
        preview.view.updateSlider();
        QCOMPARE(preview.view.zoomFactor(), QTKPDFView::MaximumZoom / 100.0);
        // Dragging the slider zooms at once.
        preview.slider.setValue(QTKPDFView::MinimumZoom);
        QCOMPARE(preview.view.zoomFactor(), QTKPDFView::MinimumZoom / 100.0);
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included below, or its
// meta-object would be undefined at link time.
CW_TEST_MAIN(tst_QTKPDFView)
#include "tst_QTKPDFView.moc"

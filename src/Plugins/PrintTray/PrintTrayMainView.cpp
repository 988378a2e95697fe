/*
 * Builds a tray's main view as a splitter with the deposits table on the left and the PDF preview
 * on the right. The constructor creates the controls, lays them out and hands the zoom and page
 * controls to the page view, which works with them from then on. After that the view changes in
 * two ways: tableViewDidChange() follows the selection, and the two print button setters swap
 * images. It connects no signals itself, so its owner has to call these methods.
 */
#include "Plugins/PrintTray/PrintTrayMainView.h"

#include "Kits/QuillToolKit/QTKPDFView.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/Strings.h"
#include "Plugins/PrintTray/PDImageButton.h"
#include "Plugins/PrintTray/PrintTrayCommon.h"
#include "Plugins/PrintTray/PrintTrayTable.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Right-aligned in a fixed width, so the text ends next to the control that follows it and a
// longer count does not shift the row.
QLabel *metalLabel(const QString &text, int width)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedWidth(width);
    return label;
}

QToolButton *zoomButton(const QString &toolTip, const QString &image, const QString &themeName)
{
    auto *button = new QToolButton;
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIcon(PrintTray::icon(image, themeName));
    button->setToolTip(toolTip);
    // The button shows an icon only, so its tool tip also serves as the name assistive tools read
    // out.
    button->setAccessibleName(toolTip);
    button->setFixedSize(16, 16);
    return button;
}

// Adding the content to the layout makes the box its parent, so the box deletes it. Null content
// gives an empty titled box.
QGroupBox *groupAround(const QString &title, QWidget *content)
{
    auto *box = new QGroupBox(title);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 2, 2, 2);
    if (content)
        layout->addWidget(content);
    return box;
}

} // namespace

// Members are initialized in the order the header declares them, not in the order of this list.
// previewBox wraps pdfView, so pdfView has to stay declared before it. The widgets start without a
// parent and get one when the layouts below take them in.
PrintTrayMainView::PrintTrayMainView(PrintTrayTable *table, QWidget *parent)
    : QSplitter(Qt::Horizontal, parent)
    , printButton(new PDImageButton(PrintTray::pdString("Print Item(s)"), QStringLiteral("document-print")))
    , otherPrintButton(new PDImageButton(PrintTray::pdString("Print Preview Item(s)"), QStringLiteral("document-print-preview")))
    , searchFoundTextField(metalLabel(QString(), 200))
    , printTableView(table->tableView())
    , minZoomButton(zoomButton(PrintTray::pdString("Zoom Out"), QStringLiteral("smaller"), QStringLiteral("zoom-out")))
    , zoomSlider(new QSlider(Qt::Horizontal))
    , maxZoomButton(zoomButton(PrintTray::pdString("Zoom In"), QStringLiteral("larger"), QStringLiteral("zoom-in")))
    , pageTextField(new QLineEdit)
    , localStepper(new QSpinBox)
    , totalPageTextField(new QLabel)
    , pdfView(new QTKPDFView)
    , previewBox(groupAround(PrintTray::pdString("Preview"), pdfView))
{
    // Dragging the handle cannot shrink either side to nothing.
    setChildrenCollapsible(false);
    setPrintButtonEnabled(false);
    setOtherPrintButtonEnabled(false);

    auto *left = new QWidget;
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(printButton);
    buttons->addWidget(otherPrintButton);
    buttons->addStretch();
    buttons->addWidget(searchFoundTextField);
    leftLayout->addLayout(buttons);
    // The stretch of 1 gives the table the spare height, while the button row keeps its own.
    leftLayout->addWidget(groupAround(PrintTray::pdString("Deposits"), printTableView), 1);

    zoomSlider->setFixedWidth(85);
    pageTextField->setFixedWidth(40);
    // font() gives a font that cannot be changed in place, so a copy is altered and set back.
    QFont small = pageTextField->font();
    small.setPointSize(11);
    pageTextField->setFont(small);
    localStepper->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    localStepper->setFixedWidth(40);
    totalPageTextField->setFixedWidth(40);
    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(2, 2, 2, 2);
    auto *controls = new QHBoxLayout;
    controls->setSpacing(3);
    controls->addWidget(metalLabel(PrintTray::pdString("Zoom:"), 53));
    controls->addWidget(minZoomButton);
    controls->addWidget(zoomSlider);
    controls->addWidget(maxZoomButton);
    controls->addWidget(metalLabel(PrintTray::pdString("  Page:"), 55));
    controls->addWidget(pageTextField);
    controls->addWidget(localStepper);
    controls->addWidget(totalPageTextField);
    controls->addStretch();
    rightLayout->addLayout(controls);
    rightLayout->addWidget(previewBox, 1);

    // The page view gets the very widgets laid out above, so they have to exist by now and live as
    // long as it uses them.
    pdfView->defineSlider(zoomSlider);
    pdfView->defineCounterTextField(pageTextField);
    pdfView->defineCounterStepper(localStepper);
    pdfView->defineTotalCounterTextField(totalPageTextField);

    addWidget(left);
    addWidget(right);
    // Spare width is shared 3 to 2: of 100 pixels more, about 60 go to the table side and 40 to
    // the preview.
    setStretchFactor(0, 3);
    setStretchFactor(1, 2);
    // Nothing is selected yet: nothing to page through or zoom.
    localStepper->setEnabled(false);
    pageTextField->setEnabled(false);
    zoomSlider->setEnabled(false);
}

void PrintTrayMainView::setPrintButtonEnabled(bool enabled)
{
    // Only the images change; setEnabled() is not called, so the widget itself stays enabled. The
    // disabled state uses one image for both arguments, so the button looks the same in either.
    if (enabled)
        printButton->setImages(QStringLiteral("PrintMetal.tiff"), QStringLiteral("PrintDown.tiff"));
    else
        printButton->setImages(QStringLiteral("PrintDisabled.tiff"), QStringLiteral("PrintDisabled.tiff"));
}

void PrintTrayMainView::setOtherPrintButtonEnabled(bool enabled)
{
    if (enabled)
        otherPrintButton->setImages(QStringLiteral("PrintPreview.tiff"), QStringLiteral("PrintPreviewDown.tiff"));
    else
        otherPrintButton->setImages(QStringLiteral("PrintPreviewDisabled.tiff"), QStringLiteral("PrintPreviewDisabled.tiff"));
}

void PrintTrayMainView::setPreviewControlsEnabled(bool enabled)
{
    // The casts give the braced list a single element type, without which the loop would not
    // compile. The total page label is left out, as it takes no input.
    for (QWidget *control : {static_cast<QWidget *>(minZoomButton), static_cast<QWidget *>(maxZoomButton),
                             static_cast<QWidget *>(localStepper), static_cast<QWidget *>(pageTextField),
                             static_cast<QWidget *>(zoomSlider)})
        control->setEnabled(enabled);
}

void PrintTrayMainView::tableViewDidChange(int selectedCount)
{
    setPreviewControlsEnabled(selectedCount > 0);
    // One row has its own text for the singular; three rows give "3 elements selected". The
    // pattern is translated first and the number put in afterwards.
    if (selectedCount == 1)
        searchFoundTextField->setText(PrintTray::pdString("1 element selected"));
    else if (selectedCount > 1)
        searchFoundTextField->setText(Strings::format(PrintTray::pdString("%d elements selected"), {selectedCount}));
}

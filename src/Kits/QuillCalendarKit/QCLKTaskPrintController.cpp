/*
 * Prints tasks through one HTML page, loaded into m_document, from which the preview, the print
 * dialog and the PDF file are drawn. The document is loaded when the window is built, or by
 * writePdf() if there is none yet, so the tasks and properties have to be set before either;
 * setDefaultProperties() does not reload it. Once built, the window owns the controller and is
 * deleted on close, so the controller must not be used after that.
 */
#include "Kits/QuillCalendarKit/QCLKTaskPrintController.h"

#include "Contracts/ClassNames.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Log.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKTodoPageCache.h"
#include "QuillVCalKit/Classes/QVKTodoPrintPages.h"
#include "Platform/StringTables.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QTextDocument>
#include <QVBoxLayout>

CW_REGISTER_CREATABLE_CLASS(QCLKTaskPrintController, TaskPrintWindow);

QCLKTaskPrintController::QCLKTaskPrintController()
{
    const QStringList all = printableProperties();
    m_properties = QSet<QString>(all.begin(), all.end());
}

QCLKTaskPrintController::~QCLKTaskPrintController() = default;

QStringList QCLKTaskPrintController::printableProperties()
{
    return {kQVKSummaryProperty, kQVKPriorityProperty,  kQVKURLProperty,       kQVKPercentCompleteProperty,
            kQVKDTStartProperty, kQVKDueProperty,       kQVKCompletedProperty, kQVKContactIdProperty,
            kQVKDescriptionProperty};
}

// No value and an empty list differ: without a value all of printableProperties() are chosen, with
// an empty list none are. The set drops order and duplicates, so summary, due, summary leaves two
// entries.
void QCLKTaskPrintController::setDefaultProperties(const std::optional<QStringList> &properties)
{
    const QStringList chosen = properties ? *properties : printableProperties();
    m_properties = QSet<QString>(chosen.begin(), chosen.end());
}

void QCLKTaskPrintController::showWindow()
{
    if (!m_window)
        buildWindow();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void QCLKTaskPrintController::loadDocument()
{
    if (!QDir(QVKTodoPageCache::cacheFolder()).exists())
        QVKTodoPageCache::createHtmlCache();
    const int indexFont = int(UserDefaults::standardUserDefaults()->integerForKey(QStringLiteral("IndexTaskFont")));
    const QString path = QVKTodoPrintPages::createHtmlPrintWithTasksAndPropertiesWithIndexFont(m_tasks, m_properties, indexFont);
    m_document = std::make_unique<QTextDocument>();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Log::line(QStringLiteral("QCLKTaskPrintController: cannot read the print page %1: %2").arg(path, file.errorString()));
        return;
    }
    // The slash at the end matters for relative addresses in the page: with the base /a/b/ the
    // name x.png resolves to /a/b/x.png, without it to /a/x.png.
    m_document->setBaseUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath() + u'/'));
    m_document->setHtml(QString::fromUtf8(file.readAll()));
    // The page was written for this window only.
    file.remove();
}

void QCLKTaskPrintController::buildWindow()
{
    loadDocument();
    // The page's sizes are in pixels: at screen resolution they print at their usual size.
    m_printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    m_window = new QWidget(nullptr, Qt::Window);
    m_window->setObjectName(QStringLiteral("QCLKTaskPrintWindow"));
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->setWindowTitle(tasksText("Print Tasks"));
    // The window owns this controller from now on.
    setParent(m_window);

    auto *layout = new QVBoxLayout(m_window);
    m_preview = new QPrintPreviewWidget(m_printer.get(), m_window);
    // The preview has no content of its own: it asks through this signal, and the whole document
    // has to be printed to the printer it passes.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        if (m_document)
            m_document->print(printer);
    });
    layout->addWidget(m_preview, 1);

    auto *buttons = new QHBoxLayout;
    auto *pdf = new QPushButton(QIcon::fromTheme(QStringLiteral("document-save-as")), tasksText("Save as PDF..."), m_window);
    auto *close = new QPushButton(tasksText("Close"), m_window);
    auto *print = new QPushButton(QIcon::fromTheme(QStringLiteral("document-print")), tasksText("Print..."), m_window);
    print->setDefault(true);
    connect(pdf, &QPushButton::clicked, this, &QCLKTaskPrintController::saveAsPdfActivated);
    connect(close, &QPushButton::clicked, m_window, &QWidget::close);
    connect(print, &QPushButton::clicked, this, &QCLKTaskPrintController::printActivated);
    buttons->addWidget(pdf);
    buttons->addStretch(1);
    buttons->addWidget(close);
    buttons->addWidget(print);
    layout->addLayout(buttons);

    auto *printKey = new QShortcut(QKeySequence::Print, m_window);
    connect(printKey, &QShortcut::activated, this, &QCLKTaskPrintController::printActivated);
    auto *closeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), m_window);
    connect(closeKey, &QShortcut::activated, m_window, &QWidget::close);
    m_window->resize(640, 760);
}

void QCLKTaskPrintController::printActivated()
{
    auto *dialog = new QPrintDialog(m_printer.get(), m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so printing waits for this signal, when the dialog has put the
    // user's choices into m_printer. Naming QDialog picks the accepted() without arguments, as
    // QPrintDialog has its own that takes a printer.
    connect(dialog, qOverload<>(&QDialog::accepted), this, [this] {
        if (m_document)
            m_document->print(m_printer.get());
    });
    dialog->open();
}

void QCLKTaskPrintController::saveAsPdfActivated()
{
    auto *dialog = new QFileDialog(m_window, tasksText("Save as PDF"), QDir::homePath(), QStringLiteral("PDF (*.pdf)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // fileSelected is not sent when the dialog is cancelled, so nothing is written then. A name
    // typed without an ending gets the suffix set above: tasks becomes tasks.pdf.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        if (const Status written = writePdf(path); !written) {
            Alert alert;
            alert.title = tasksText("The PDF file cannot be saved.");
            alert.message = written.error();
            alert.begin(m_window);
        }
    });
    dialog->open();
}

Status QCLKTaskPrintController::writePdf(const QString &path)
{
    // Lets a PDF be written without showWindow() having been called first.
    if (!m_document)
        loadDocument();
    if (!m_document)
        return Status::failure(QStringLiteral("no print page"));
    // A separate printer keeps the PDF format and file name out of m_printer, which would
    // otherwise send later prints to that file. The resolution is the same, so sizes match the
    // preview.
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    m_document->print(&printer);
    // print() returns no result, so the file is checked instead: one that is missing or has 0
    // bytes counts as a failure.
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        return Status::failure(Strings::format("cannot write %@", path));
    return Status::success();
}

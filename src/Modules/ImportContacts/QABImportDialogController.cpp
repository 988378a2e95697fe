/*
 * Asks whether contacts come from a vCard file or from tab-separated text and starts the chosen
 * import. The vCard choice goes to the contacts mode through a zero timer. The text choice opens a
 * file panel, passes the chosen encoding to the mapping sheet at once, and has the sheet shown
 * with the paths after a delay. The other controllers are looked up at the time of use, and a step
 * whose controller is not found does nothing.
 */
#include "Modules/ImportContacts/QABImportDialogController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/Shell.h"
#include "Kits/QuillABPluginBaseKit/QABEncodingOpenPanel.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Sheet.h"
#include "Platform/Strings.h"
#include "Widgets/QABMainWindow.h"
#include "Platform/StringTables.h"
#include "Widgets/MainWindowLookup.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

// The lock keeps two first calls from each making an instance. The constructor builds widgets, so
// the first call belongs on the GUI thread.
QABImportDialogController *QABImportDialogController::sharedInstance()
{
    static QMutex mutex;
    static QABImportDialogController *instance = nullptr;
    QMutexLocker lock(&mutex);
    if (!instance)
        instance = new QABImportDialogController; // never destroyed
    return instance;
}

QABImportDialogController::QABImportDialogController()
{
    buildPanel();
}

QABImportDialogController::~QABImportDialogController()
{
    delete m_dialogPanel;
}

void QABImportDialogController::buildPanel()
{
    m_dialogPanel = new QDialog;
    m_dialogPanel->setObjectName(QStringLiteral("dialogPanel"));
    m_dialogPanel->setWindowTitle(abText("Import contacts"));
    auto *title = new QLabel(abText("Import contacts from:"), m_dialogPanel);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *vCard = new QRadioButton(abText("A vCard file"), m_dialogPanel);
    auto *text = new QRadioButton(abText("A tab-separated text file"), m_dialogPanel);
    m_choiceMatrix = new QButtonGroup(m_dialogPanel);
    // The ids given here come back from checkedId() when OK is pressed.
    m_choiceMatrix->addButton(vCard, VCardFile);
    m_choiceMatrix->addButton(text, TextFile);

    auto *buttons = new QDialogButtonBox(m_dialogPanel);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setText(abText("Cancel"));
    QPushButton *ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setText(abText("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QABImportDialogController::validImportDialogActivated);
    connect(cancel, &QPushButton::clicked, this, &QABImportDialogController::cancelImportDialogActivated);

    auto *layout = new QVBoxLayout(m_dialogPanel);
    layout->addWidget(title);
    layout->addSpacing(6);
    layout->addWidget(vCard);
    layout->addWidget(text);
    layout->addSpacing(12);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void QABImportDialogController::showDialogPanel()
{
    // Each opening starts from vCard again, whatever was chosen last time.
    m_choiceMatrix->button(VCardFile)->setChecked(true);
    if (Sheet::begin(m_dialogPanel, mainWindow()))
        m_choiceMatrix->button(VCardFile)->setFocus();
}

void QABImportDialogController::cancelImportDialogActivated()
{
    if (m_dialogPanel->isVisible())
        Sheet::end(m_dialogPanel, QDialog::Rejected);
}

void QABImportDialogController::validImportDialogActivated()
{
    // Closing the sheet leaves the radio buttons as they are, so the choice can still be read
    // below.
    cancelImportDialogActivated();
    if (m_choiceMatrix->checkedId() == TextFile)
        importCsv();
    else
        importVCard();
}

void QABImportDialogController::importVCard()
{
    // After this turn of the event loop, once the sheet is gone.
    QTimer::singleShot(0, this, [] {
        if (auto *contacts = ClassRegistry::find<ContactModeController>(ClassName::QABAddressBookController))
            contacts->import(nullptr);
    });
}

void QABImportDialogController::importCsv()
{
    // The pointer is set while a panel is open and emptied when its result arrives, which lets the
    // next import open a new one.
    if (m_openPanel)
        return; // already on screen
    m_openPanel = QABEncodingOpenPanel::openPanel();
    m_openPanel->setAllowedFileTypes(
        {QStringLiteral("csv"), QStringLiteral("tsv"), QStringLiteral("txt"), QStringLiteral("tab")});
    m_openPanel->setDirectory(QDir::homePath());
    m_openPanel->createAccessoryView();
    Sheet::begin(m_openPanel.get(), mainWindow(), [this](int returnCode) { importCsvContactFromPanel(returnCode); });
}

void QABImportDialogController::importCsvContactFromPanel(int returnCode)
{
    // The panel goes after its own signal has been delivered.
    std::unique_ptr<QABEncodingOpenPanel> panel = std::move(m_openPanel);
    if (returnCode == QDialog::Accepted) {
        // Copied out now, because the scheduled call runs once this function and its panel
        // variable are gone.
        const QStringList paths = panel->filenames();
        if (auto *sheet = ClassRegistry::find<TextImportSheet>(ClassName::QABCsvImportController)) {
            sheet->setEncoding(panel->encodingNumber());
            m_displayMappingSheet.schedule(MappingSheetDelayMsecs, [paths] {
                if (auto *later = ClassRegistry::find<TextImportSheet>(ClassName::QABCsvImportController))
                    later->displayPanelWithFilenames(paths);
            });
        }
    }
    // Runs for a cancelled panel too, and only after the file names and encoding have been read
    // from it.
    panel->cleanAccessoryView();
    // release() gives up ownership, so the panel is not deleted at the end of this function but
    // later, from the event loop.
    panel.release()->deleteLater();
}

CW_REGISTER_SHARED_CLASS(QABImportDialogController, ImportDialog);

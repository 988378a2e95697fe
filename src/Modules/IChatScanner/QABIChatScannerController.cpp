/*
 * Builds the preferences pane for importing saved iChat transcripts and the panel that shows a
 * long scan. The switch lives in the check box until savePreferences() stores it, makes this
 * object the scanner's delegate and has the scanner read the setting again. A confirmed rescan
 * takes the same last two steps after deleting the list of seen names and the chats made from
 * transcripts. The scanner then reports the number of names, the transcripts one by one and the
 * end of the scan, which raise, advance and close the panel.
 */
#include "Modules/IChatScanner/QABIChatScannerController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Modules/IChatScanner/QABIChatScannerModel.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/WindowPlacement.h"
#include "Platform/Log.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "QuillComKit/Classes/QCMKRecord.h"

#include <QCheckBox>
#include <QDir>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <limits>

CW_REGISTER_SHARED_CLASS(QABIChatScannerController, QABPreferencesProtocol);

namespace {

QString cw7(const char *key)
{
    return Strings::localized("CW7Strings", QString::fromUtf8(key));
}

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

QIcon chatIcon(const char *themeName)
{
    return QIcon::fromTheme(QLatin1String(themeName), QIcon(QStringLiteral(":/Cardwell/ComCenterPluginChat.png")));
}

} // namespace

QABIChatScannerController *QABIChatScannerController::sharedInstance()
{
    static QRecursiveMutex mutex;
    static QABIChatScannerController *instance = nullptr;
    // The lock covers both the test and the creation, so two threads that call at once get the
    // same object.
    QMutexLocker lock(&mutex);
    if (!instance)
        instance = new QABIChatScannerController; // never destroyed
    return instance;
}

void QABIChatScannerController::setupPreferences()
{
    // prefView is a QPointer and turns null when the view is deleted; a later call then builds the
    // view and its buttons afresh. The button pointers are plain ones into that view and hold good
    // only as long as it exists, which is why loadPreferences(), savePreferences() and
    // defaultsActivated() test prefView first.
    if (!m_outlets.prefView) {
        // Nobody's until the preferences window takes it.
        auto *view = new QWidget;
        m_outlets.prefView = view;
        auto *explanation = new QLabel(
            Strings::format(cw7("Chats that iChat saves in %@ become chat communications."),
                            QDir::toNativeSeparators(QABIChatScannerModel::transcriptsFolder())),
            view);
        // The text contains a folder path, which must not be taken for rich text.
        explanation->setTextFormat(Qt::PlainText);
        explanation->setWordWrap(true);
        m_outlets.prefAutoScanSwitchButton = new QCheckBox(cw7("Import saved iChat transcripts automatically"), view);
        m_outlets.prefRebuildButton = new QPushButton(QIcon::fromTheme(QStringLiteral("view-refresh")),
                                                      cw7("Rescan iChat Logs Folder…"), view);
        // In a dialog, Enter can press an auto-default button; a rescan removes chats and should
        // take a deliberate click.
        m_outlets.prefRebuildButton->setAutoDefault(false);
        auto *rebuildRow = new QHBoxLayout;
        rebuildRow->addWidget(m_outlets.prefRebuildButton);
        rebuildRow->addStretch();
        auto *layout = new QVBoxLayout(view);
        layout->addWidget(explanation);
        layout->addWidget(m_outlets.prefAutoScanSwitchButton);
        layout->addLayout(rebuildRow);
        layout->addStretch();
        // setChecked() does not emit clicked, so loadPreferences(), defaultsActivated() and the
        // switching back inside the handler do not set the handler off again.
        connect(m_outlets.prefAutoScanSwitchButton, &QCheckBox::clicked, this,
                [this] { prefAutoScanSwitchButtonActivated(m_outlets.prefAutoScanSwitchButton); });
        connect(m_outlets.prefRebuildButton, &QPushButton::clicked, this,
                [this] { prefRebuildButtonActivated(m_outlets.prefRebuildButton); });
        loadPreferences();
    }
    m_prefIconbarItem = QPKIconbarPrefItem(QStringLiteral("IChatScannerId"));
    m_prefIconbarItem.setCategoryName(cw7("Communications"));
    m_prefIconbarItem.setTitle(cw7("iChat logs"));
    m_prefIconbarItem.setImage(chatIcon("im-user"));
}

void QABIChatScannerController::loadPreferences()
{
    if (!m_outlets.prefView)
        return;
    const bool on = defaults()->boolForKey(QABIChatScannerModel::ScanningKey);
    m_outlets.prefAutoScanSwitchButton->setChecked(on);
    m_outlets.prefRebuildButton->setEnabled(on);
}

void QABIChatScannerController::savePreferences()
{
    if (!m_outlets.prefView)
        return;
    // Stored first, because prefsForScanChanged() reads the setting back from the defaults and not
    // from the check box.
    defaults()->setBoolForKey(m_outlets.prefAutoScanSwitchButton->isChecked(), QABIChatScannerModel::ScanningKey);
    QABIChatScannerModel *model = QABIChatScannerModel::sharedInstance();
    // The delegate has to be set before the next call, which can start a scan and ask for the
    // progress panel straight away.
    model->setDelegate(this);
    model->prefsForScanChanged();
}

void QABIChatScannerController::defaultsActivated(QObject *)
{
    if (!m_outlets.prefView)
        return;
    m_outlets.prefAutoScanSwitchButton->setChecked(false);
    m_outlets.prefRebuildButton->setEnabled(false);
}

void QABIChatScannerController::prefAutoScanSwitchButtonActivated(QObject *)
{
    QCheckBox *scanSwitch = m_outlets.prefAutoScanSwitchButton;
    // Only switching on needs the folder. A plain file of that name counts as missing too, since
    // isDir() is false for it.
    if (scanSwitch->isChecked() && !QFileInfo(QABIChatScannerModel::transcriptsFolder()).isDir()) {
        Alert alert;
        alert.title = cw7("IChat logs directory does not exist");
        alert.message = cw7("The application could not locate the logs folder. Please make sure that you have "
                            "enabled the \"automatic save chat transcripts\" option in iChat");
        alert.defaultButton = cw7("OK");
        alert.begin(m_outlets.prefView);
        scanSwitch->setChecked(false);
    }
    // Comes after the possible switching back, so that the button follows the switch's final
    // state.
    m_outlets.prefRebuildButton->setEnabled(scanSwitch->isChecked());
}

void QABIChatScannerController::prefRebuildButtonActivated(QObject *)
{
    Alert alert;
    alert.title = cw7("Rescan iChat logs folder");
    alert.message = cw7("This operation will rescan your iChat logs folder and will create new chats "
                        "communications. Previous chats communications built from iChat logs (.ichat and .chat "
                        "files) will  BE REMOVED from Communication Center data.");
    alert.defaultButton = cw7("OK");
    alert.alternateButton = cw7("Cancel");
    // The rescan hangs on the answer: it runs from this callback, and only for the default button.
    // Any other return code leaves the list and the chats as they are.
    QMessageBox *box = alert.begin(m_outlets.prefView, [this](int returnCode) {
        if (returnCode == Alert::DefaultReturn)
            rescan();
    });
    box->setIcon(QMessageBox::Critical);
}

// With the list file gone, readList() reports no list and prefsForScanChanged(), if the stored
// setting is on, imports the whole folder. The old chats have to be removed before that call, or
// the transcripts would be stored again beside them.
void QABIChatScannerController::rescan()
{
    const QString list = QABIChatScannerModel::listFile();
    if (QFileInfo::exists(list) && !QFile::remove(list))
        Log::line("QABIChatScannerController: can not remove %@", list);
    if (auto *chats = ClassRegistry::find<RecordKindManager>(ClassName::QCMKChatManager)) {
        for (const QCMKRecordPtr &chat : chats->recordsForLabelPersonsUID(std::nullopt, std::nullopt)) {
            const QString transcript = chat->valueForProperty(kQCMKChatLogFilesProperty).toString();
            // Chats whose log file has another ending, or that have none, were not made from a
            // transcript and are kept.
            if (!transcript.endsWith(QLatin1String(".ichat")) && !transcript.endsWith(QLatin1String(".chat")))
                continue;
            // A chat that can not be removed is logged and the loop goes on with the next.
            if (const Status removed = chats->unstoreRecord(chat); !removed)
                Log::line("QABIChatScannerController: %@", removed.error());
        }
    }
    QABIChatScannerModel *model = QABIChatScannerModel::sharedInstance();
    model->setDelegate(this);
    model->prefsForScanChanged();
}

void QABIChatScannerController::loadScanningProgress()
{
    // The panel is built once and used again for later scans; closing it only hides it.
    if (m_outlets.scanningProgressPanel)
        return;
    // CustomizeWindowHint drops the default window hints, so the panel has a title but asks for no
    // close button.
    auto *panel = new QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    panel->setObjectName(QStringLiteral("IChatScanProgress"));
    panel->setWindowTitle(cw7("iChat logs"));
    m_outlets.scanningProgressPanel = panel;
    m_outlets.syncImageView = new QLabel(panel);
    m_outlets.syncImageView->setPixmap(chatIcon("view-refresh").pixmap(48, 48));
    auto *title = new QLabel(cw7("Importing iChat transcripts…"), panel);
    title->setTextFormat(Qt::PlainText);
    m_outlets.scanningProgressIndicator = new QProgressBar(panel);
    m_outlets.scanningProgressIndicator->setTextVisible(false);
    m_outlets.scanningProgressFileName = new QLabel(panel);
    m_outlets.scanningProgressFileName->setTextFormat(Qt::PlainText);
    m_outlets.scanningProgressFileName->setMinimumWidth(320);
    auto *column = new QVBoxLayout;
    column->addWidget(title);
    column->addWidget(m_outlets.scanningProgressIndicator);
    column->addWidget(m_outlets.scanningProgressFileName);
    auto *layout = new QHBoxLayout(panel);
    layout->addWidget(m_outlets.syncImageView, 0, Qt::AlignTop);
    layout->addLayout(column, 1);
}

bool QABIChatScannerController::iChatScannerFilesCount(unsigned count)
{
    // The limit itself is still quiet: 25 names return false and the scan runs at once, 26 raise
    // the panel and return true.
    if (count <= QuietScanLimit)
        return false;
    loadScanningProgress();
    QDialog *panel = m_outlets.scanningProgressPanel;
    // setRange() takes ints, so a larger unsigned count is capped instead of turning negative.
    m_outlets.scanningProgressIndicator->setRange(0, int(qMin(count, unsigned(std::numeric_limits<int>::max()))));
    m_outlets.scanningProgressIndicator->setValue(0);
    m_outlets.scanningProgressFileName->clear();
    // Sized before it is centred, since the position is worked out from the panel's frame.
    panel->adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = WindowPlacement::frame(panel);
        frame.moveCenter(screen->availableGeometry().center());
        panel->move(frame.topLeft());
    }
    panel->show();
    return true;
}

void QABIChatScannerController::iChatScannerDidScanFileIndexFileName(unsigned, const QString &fileName)
{
    // The scanner reports quiet scans here as well; for those there is no panel, or a hidden one
    // left from an earlier scan.
    if (!m_outlets.scanningProgressPanel || !m_outlets.scanningProgressPanel->isVisible())
        return;
    m_outlets.scanningProgressFileName->setText(fileName.isEmpty() ? QStringLiteral("...") : fileName);
    QProgressBar *bar = m_outlets.scanningProgressIndicator;
    // The bar counts the calls and does not use the index, which also runs over names that are
    // skipped without a call.
    bar->setValue(bar->value() + 1);
    // The scan does not return to the event loop between files, so an ordinary update would not be
    // drawn until its end; repaint() draws at once.
    m_outlets.scanningProgressFileName->repaint();
    bar->repaint();
}

void QABIChatScannerController::iChatScannerDidFinishScanning()
{
    if (m_outlets.scanningProgressPanel)
        m_outlets.scanningProgressPanel->close();
}

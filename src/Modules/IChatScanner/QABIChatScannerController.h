#pragma once

#include "Kits/QuillPrefKit/QABPreferencesProtocol.h"
#include "Modules/IChatScanner/QABIChatScannerDelegate.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

// The "iChat logs" pane: the switch that turns the import of saved chat transcripts on and off,
// and the rescan, which removes the chats made from transcripts and imports them all again. As
// the scanner's delegate it shows the progress of scans of more than 25 names in a panel.
class QABIChatScannerController : public QObject, public QABPreferencesProtocol, public QABIChatScannerDelegate
{
    Q_OBJECT
    Q_INTERFACES(QABIChatScannerDelegate)

public:
    // Scans of more names than this show the progress panel.
    static constexpr unsigned QuietScanLimit = 25;

    struct Outlets
    {
        QPointer<QWidget> prefView;
        QCheckBox *prefAutoScanSwitchButton = nullptr;
        QPushButton *prefRebuildButton = nullptr;
        // Built when the first long scan begins.
        QPointer<QDialog> scanningProgressPanel;
        QProgressBar *scanningProgressIndicator = nullptr;
        QLabel *scanningProgressFileName = nullptr;
        QLabel *syncImageView = nullptr;
    };

    static QABIChatScannerController *sharedInstance();

    // QABPreferencesProtocol. The switch is stored when the pane is saved.
    void setupPreferences() override;
    void loadPreferences() override;
    // Stores the switch and has the scanner apply it (with the pane as its delegate).
    void savePreferences() override;
    // Switch off, rescan disabled; nothing stored until the pane is saved.
    void defaultsActivated(QObject *sender) override;
    QWidget *preferencesClientView() override { return m_outlets.prefView; }
    QPKIconbarPrefItem iconbarPrefItem() const override { return m_prefIconbarItem; }

    // Turned on without a transcripts folder: an alert says so and the switch goes off again.
    void prefAutoScanSwitchButtonActivated(QObject *sender);
    // Asks first; then the list of seen names is deleted, the chats made from transcripts are
    // removed and the stored setting applied (on: every transcript is imported again).
    void prefRebuildButtonActivated(QObject *sender);

    // QABIChatScannerDelegate
    bool iChatScannerFilesCount(unsigned count) override;
    void iChatScannerDidScanFileIndexFileName(unsigned index, const QString &fileName) override;
    void iChatScannerDidFinishScanning() override;

    const Outlets &outlets() const { return m_outlets; }

private:
    QABIChatScannerController() = default;
    void loadScanningProgress();
    void rescan();

    Outlets m_outlets;
    QPKIconbarPrefItem m_prefIconbarItem;
};

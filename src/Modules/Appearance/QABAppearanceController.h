#pragma once

#include "Contracts/Shell.h"
#include "Kits/QuillPrefKit/QABPreferencesProtocol.h"
#include "Modules/Appearance/AppearancePane.h"

#include <QColor>
#include <QObject>
#include <QString>

// The Appearance pane and the keeper of the look of the contact and task tables: their text
// size and their stripes. The settings are stored when the pane is saved and then applied to
// every table owner present; the start applies the stored ones (applyAppearance).
class QABAppearanceController : public QObject, public QABPreferencesProtocol, public AppearanceService
{
    Q_OBJECT

public:
    static const QString AppearanceIndexKey; // set when the user's settings hold the pane's
    static const QString ContactFontSizeIndexKey;
    static const QString TaskFontSizeIndexKey;
    static const QString ContactAlternateRowButtonStateKey;
    static const QString TaskAlternateRowButtonStateKey;
    static const QString ContactAlternateRowColorKey;
    static const QString TaskAlternateRowColorKey;

    static QABAppearanceController *sharedInstance();

    // QABPreferencesProtocol. The pane is built by setupPreferences.
    void setupPreferences() override;
    void loadPreferences() override;
    // Stores and applies the settings when a control changed (or the pane was shown) since the
    // last save; otherwise does nothing.
    void savePreferences() override;
    // Shows the default settings; they are stored when the pane is saved.
    void defaultsActivated(QObject *sender) override;
    QWidget *preferencesClientView() override { return m_pane.prefView; }
    QPKIconbarPrefItem iconbarPrefItem() const override { return m_prefIconbarItem; }

    // AppearanceService: the stored settings to every table owner.
    void applyAppearance() override;

    // Actions of the controls.
    void contactAlternateRowButtonActivated(QObject *sender);
    void taskAlternateRowButtonActivated(QObject *sender);
    void outletHasBeenActivated(QObject *sender);

    bool hasBeenChanged() const { return m_hasBeenChanged; }
    // The outlets; empty before setupPreferences.
    const AppearancePane &outlets() const { return m_pane; }

private:
    QABAppearanceController() = default;
    void awakeFromNib();
    void storeSettings();

    AppearancePane m_pane;
    QPKIconbarPrefItem m_prefIconbarItem;
    bool m_hasBeenChanged = false;
};

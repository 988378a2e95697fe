#pragma once

class ColorWell;
class QCheckBox;
class QComboBox;
class QWidget;

// The interface file "Appearance": the pane with its outlets. The size pop-ups hold three items
// (indexes 0, 1, 2: small, medium, large).
struct AppearancePane
{
    QWidget *prefView = nullptr;
    QComboBox *contactFontSizePopupButton = nullptr;
    QCheckBox *contactAlternateRowButton = nullptr;
    ColorWell *contactAlternateRowColor = nullptr;
    QComboBox *taskFontSizePopupButton = nullptr;
    QCheckBox *taskAlternateRowButton = nullptr;
    ColorWell *taskAlternateRowColor = nullptr;

    // Builds the outlets; the pane is nobody's until the preferences window takes it.
    void load();
};

#pragma once

class HtmlView;
class QButtonGroup;
class QComboBox;
class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

// The interface file "Update": the pane and the release-notes panel, with their outlets. The
// update-type matrix's buttons have the ids of their rows: 1 automatic, 2 manual.
struct UpdatePane
{
    enum Row { AutomaticRow = 1, ManualRow = 2 };

    QWidget *prefView = nullptr;
    QPushButton *checkButton = nullptr;
    QLabel *updateDateTextField = nullptr;
    QLabel *nextUpdateDateTextField = nullptr;
    QProgressBar *downloadProgressIndicator = nullptr; // busy while shown
    QComboBox *frequencyChoicePopupButton = nullptr;   // daily, weekly, monthly
    QButtonGroup *updateTypeChoiceMatrix = nullptr;

    QDialog *thereIsNewUpdatePanel = nullptr;
    HtmlView *thereIsNewUpdateWebView = nullptr;
    QPushButton *thereIsNewUpdateCancelButton = nullptr;
    QPushButton *thereIsNewUpdateDownloadButton = nullptr;

    // Builds the pane's outlets; the pane is nobody's until the preferences window takes it.
    void loadPane();
    // Builds the panel's outlets; the panel is the caller's.
    void loadPanel();
};

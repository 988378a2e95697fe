/*
 * Builds the widgets of the update preferences and of the release-notes dialog in code, and stores
 * in the struct's members those that others need to reach. The two loaders are independent of each
 * other. Neither connects a signal or fills in dates, so the widgets do nothing until the user of
 * the struct wires them. Each call makes a new set and overwrites the pointers without deleting
 * what they held.
 */
#include "Modules/Update/UpdatePane.h"

#include "Platform/Gui/HtmlView.h"
#include "Platform/Strings.h"
#include "Platform/StringTables.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

void UpdatePane::loadPane()
{
    UpdatePane &pane = *this;
    pane.prefView = new QWidget;
    pane.prefView->setObjectName(QStringLiteral("Update"));

    auto *automatic = new QRadioButton(cw7Text("Check for updates automatically"));
    auto *manual = new QRadioButton(cw7Text("Check for updates manually"));
    // The layout adopts widgets only, so the group needs the pane as its parent to be deleted with
    // it.
    pane.updateTypeChoiceMatrix = new QButtonGroup(pane.prefView);
    // Explicit ids, because QButtonGroup would otherwise assign negative ones that match no Row.
    pane.updateTypeChoiceMatrix->addButton(automatic, AutomaticRow);
    pane.updateTypeChoiceMatrix->addButton(manual, ManualRow);

    pane.frequencyChoicePopupButton = new QComboBox;
    // The order must follow UpdateCheck::Interval, as the index serves as the interval: index 1 is
    // Weekly.
    pane.frequencyChoicePopupButton->addItems({cw7Text("Daily"), cw7Text("Weekly"), cw7Text("Monthly")});

    pane.checkButton = new QPushButton(cw7Text("Check Now"));
    pane.downloadProgressIndicator = new QProgressBar;
    // An empty range makes the bar show activity without a percentage.
    pane.downloadProgressIndicator->setRange(0, 0);
    pane.downloadProgressIndicator->setTextVisible(false);
    pane.downloadProgressIndicator->setMaximumWidth(120);
    // Hidden explicitly, so showing the pane does not show the bar too.
    pane.downloadProgressIndicator->hide();

    pane.updateDateTextField = new QLabel;
    pane.nextUpdateDateTextField = new QLabel;

    auto *frequency = new QHBoxLayout;
    // The indent sets the pop-up under the automatic choice it belongs to.
    frequency->addSpacing(24);
    frequency->addWidget(pane.frequencyChoicePopupButton);
    frequency->addStretch();

    auto *check = new QHBoxLayout;
    check->addWidget(pane.checkButton);
    check->addWidget(pane.downloadProgressIndicator);
    check->addStretch();

    // Installing the layout on the pane makes the pane the parent of the widgets created above
    // without one.
    auto *layout = new QVBoxLayout(pane.prefView);
    layout->addWidget(automatic);
    layout->addLayout(frequency);
    layout->addWidget(manual);
    layout->addSpacing(12);
    layout->addLayout(check);
    layout->addWidget(pane.updateDateTextField);
    layout->addWidget(pane.nextUpdateDateTextField);
    layout->addStretch();
}

void UpdatePane::loadPanel()
{
    UpdatePane &pane = *this;
    // Created without a parent, so no other object deletes it.
    pane.thereIsNewUpdatePanel = new QDialog;
    pane.thereIsNewUpdatePanel->setObjectName(QStringLiteral("thereIsNewUpdatePanel"));
    pane.thereIsNewUpdatePanel->setWindowTitle(cw7Text("A new version of Cardwell is available"));
    pane.thereIsNewUpdateWebView = new HtmlView;
    pane.thereIsNewUpdateWebView->setMinimumSize(460, 300);
    pane.thereIsNewUpdateCancelButton = new QPushButton(cw7Text("Close"));
    pane.thereIsNewUpdateDownloadButton = new QPushButton(cw7Text("Download"));
    pane.thereIsNewUpdateDownloadButton->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(pane.thereIsNewUpdateCancelButton);
    buttons->addWidget(pane.thereIsNewUpdateDownloadButton);
    auto *panelLayout = new QVBoxLayout(pane.thereIsNewUpdatePanel);
    panelLayout->addWidget(pane.thereIsNewUpdateWebView);
    panelLayout->addLayout(buttons);
}

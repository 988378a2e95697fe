#pragma once

#include "Contracts/Shell.h"

#include <QObject>

class QLabel;
class QTKURLButton;
class QWidget;

// The About window: the version, links to the maker's support address and web site (both
// settings), and a button that checks for a newer version at once.
class QABAboutController : public QObject, public AboutService
{
    Q_OBJECT

public:
    static const QString SupportMailAddressKey;
    static const QString WebSiteKey;

    static QABAboutController *sharedInstance();

    void displayAboutWindow() override;
    // Asks the update check for the menu's check.
    void startUpdatePreferencesActivated(QObject *sender);

    // Outlets, for the tests.
    QWidget *aboutWindow = nullptr;
    QTKURLButton *mailtoButton = nullptr;
    QTKURLButton *linkButton = nullptr;
    QLabel *versionTextField = nullptr;

private:
    QABAboutController();
    void awakeFromNib();
};

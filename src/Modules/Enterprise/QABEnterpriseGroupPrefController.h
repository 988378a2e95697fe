#pragma once

#include "Kits/QuillPrefKit/QABPreferencesProtocol.h"

#include <QObject>
#include <QPointer>

class QCheckBox;

// The "Ent. Group" preference pane: whether company values go into the cards of the company's
// members ("AddEnterpriseValues"), and which: the name, the phones, the addresses, the web
// addresses. The four detail boxes are enabled only while the main box is ticked.
class QABEnterpriseGroupPrefController : public QObject, public QABPreferencesProtocol
{
    Q_OBJECT

public:
    static QABEnterpriseGroupPrefController *sharedInstance();
    QABEnterpriseGroupPrefController();
    ~QABEnterpriseGroupPrefController() override;

    void setupPreferences() override;
    void loadPreferences() override;
    void savePreferences() override;
    // Unticks the main box only.
    void defaultsActivated(QObject *sender) override;
    QWidget *preferencesClientView() override;
    QPKIconbarPrefItem iconbarPrefItem() const override { return prefIconbarItem; }

    void copyDataButtonActivated(QObject *sender);

    QCheckBox *copyDataButton = nullptr;
    QCheckBox *copyNameButton = nullptr;
    QCheckBox *copyAddressesButton = nullptr;
    QCheckBox *copyPhonesButton = nullptr;
    QCheckBox *copyURLsButton = nullptr;

private:
    void buildPrefView();

    QPKIconbarPrefItem prefIconbarItem;
    QPointer<QWidget> prefView;
};

#pragma once

#include "Kits/QuillPrefKit/QABPreferencesProtocol.h"
#include "Modules/Actions/Actions.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QList>
#include <QString>

#include <utility>

class QComboBox;

// The Actions pane: what a double click on a contact, a task and a communication record does,
// and the action of seven kinds of card fields. Each choice is stored as the index of its
// pop-up's item. The three double-click choices are stored when the pane is saved, the field
// choices as soon as they are picked. The contact choice is applied to the contact table at
// once: index 0 edits, any other opens the contact in its own window.
class QABActionsController : public QObject, public QABPreferencesProtocol
{
    Q_OBJECT

public:
    static const QString ContactDoubleActionKey;
    static const QString TaskDoubleActionKey;
    static const QString CommunicationDoubleActionKey;
    static const QString PhoneActionKey;
    static const QString MailActionKey;
    static const QString AddressActionKey;
    static const QString AIMActionKey;
    static const QString ChatActionKey;
    static const QString URLActionKey;
    static const QString DateActionKey;

    static QABActionsController *sharedInstance();

    // Tests make their own; the program uses sharedInstance().
    QABActionsController();
    ~QABActionsController() override;

    // QABPreferencesProtocol
    void setupPreferences() override;
    // Shows the stored choices (a missing or unknown index shows item 0) and applies the
    // contact choice.
    void loadPreferences() override;
    // Stores the three double-click choices and applies the contact one. A pop-up still showing
    // item 0 in place of an unknown stored index keeps that index.
    void savePreferences() override;
    // Item 0 everywhere; the field choices are stored at once, the double-click ones wait for
    // the save.
    void defaultsActivated(QObject *sender) override;
    QWidget *preferencesClientView() override;
    QPKIconbarPrefItem iconbarPrefItem() const override { return prefIconbarItem; }

    // The field pop-ups' actions: each stores the sender's chosen index under its key.
    void phoneActivated(QComboBox *sender);
    void emailActivated(QComboBox *sender);
    void aimActivated(QComboBox *sender);
    void chatActivated(QComboBox *sender);
    void addressActivated(QComboBox *sender);
    void webActivated(QComboBox *sender);
    void dateActivated(QComboBox *sender);

    // Outlets, for the preferences window and the tests; built by the first
    // preferencesClientView() and again once the window has deleted the view.
    const Actions &outlets() const { return m_outlets; }

private:
    void awakeFromNib();
    // Every pop-up with the key it is stored under, in the order they are shown.
    QList<std::pair<QComboBox *, QString>> popUps() const;
    static void applyContactDoubleAction(qint64 index);
    // Stores the pop-up's index under `key`, unless it stands in for an unknown stored index.
    void storeChosen(QComboBox *button, const QString &key);

    Actions m_outlets;
    QPointer<QWidget> actionsView; // the preferences window owns it once shown there
    QPKIconbarPrefItem prefIconbarItem;
    // Pop-ups showing item 0 for a stored index they do not have, until the user chooses.
    QSet<const QComboBox *> m_standIns;
};

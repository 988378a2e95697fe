#pragma once

#include "Plugins/PrintTray/PrintTrayController.h"

#include <QObject>
#include <QSet>

#include <functional>

class QCKPerson;

// The contact print tray: a queue of the address book's persons to print later, shown as a node
// of the contact source list. Contacts come in by the contacts mode's send-to-tray action and by
// drops on the node, and leave when they are deleted or the tray is cleared. With
// "CleanPrintTray" on, the tray is restored from "PrintTray.plist" at start and saved at quit.
// The selection is previewed as a PDF beside the table; the selection, the whole tray and the
// contacts dropped on the node print with the pages of the contact kit, and a print that went
// through raises the printed counts.
class QABPDController : public QObject, public PrintTrayController<QCKPerson>, public ContactPrintTray
{
    Q_OBJECT

public:
    static QABPDController *sharedInstance();

    // QABPluginProtocol
    QString searchTextFieldPlaceHolderString() override;
    bool isSearchable() override { return false; }
    // The search of the field (the sender): counts the queue into the label and reloads in
    // sort order, keeping the selection. The tray never filters its queue.
    void searchActivated(QObject *sender) override;
    QString lastResearch() override { return QString(); }
    QFKNodePtr pluginNode() override { return trayNode(); }
    QWidget *displayView() override { return trayView(); }
    QWidget *groupView() override { return sidebarView(); }
    bool validateMenuItem(QFKMenuItem *item) override;
    void applicationIsStarting() override;
    void applicationIsTerminating() override;

    // ContactPrintTray
    void addContacts(const QList<QCKPersonPtr> &persons) override { addElements(persons); }
    void removeContacts(const QList<QCKPersonPtr> &persons) override { removeElements(persons); }

    // Opens the contact print window on the selection; nothing while its button is disabled.
    void otherPrintButtonActivated(QObject *sender) override;
    void startPrintWithContacts(const QList<QCKPersonPtr> &persons) { startPrintWithElements(persons); }

    // The page makers: the contact kit's print pages unless tests put others in.
    struct PageMakers
    {
        std::function<QString(const QList<QCKPersonPtr> &, const QSet<QString> &, int indexFont, bool withPhotos)> list;
        std::function<QString(const QCKPerson &, const QSet<QString> &, int indexFont, bool withPhoto)> card;
    };
    void setPageMakers(PageMakers makers);
    // Puts the text into the selected sidebar node's "Search" and runs the search for it.
    void searchActivatedWithText(const QString &text) override;
    QString statusContactString() const;
    // Adds the "Print tray" submenu to the main window's "Plug-ins" menu, when it has one.
    void canAddaPluginMenuItem();

private:
    QABPDController();
    QList<QCKPersonPtr> draggedElements(const QString &source) const override;
    QStringList pagesFor(const QList<QCKPersonPtr> &persons, PDPrintJob::Style style, int indexFont) const override;
    PrintTraySidebar *makeSidebar() override;
    void reloadSourceNode() override;
    // Whether cards show photos ("PDDefaultWithPhoto").
    void readPageOptions() override;
    QSet<QString> propertySet() const;

    PageMakers m_pageMakers;
    bool m_withPhoto = false;
};

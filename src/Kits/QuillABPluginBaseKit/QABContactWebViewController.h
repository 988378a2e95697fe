#pragma once

#include "Contracts/Contacts.h"
#include "Contracts/ContractTypes.h"
#include "Platform/Gui/HtmlView.h"

#include <QList>
#include <QObject>
#include <QPointer>

// The card view of the selected persons: one person's card page, for several their number and
// the first few names (never a page each), nothing for none. Web and mail links go to the
// desktop; pages run no scripts.
class QABContactWebViewController : public QObject, public ContactWebViewController
{
    Q_OBJECT

public:
    // How many names the view of several persons lists.
    static constexpr int ListedNames = 5;

    explicit QABContactWebViewController(QObject *parent = nullptr);
    ~QABContactWebViewController() override;

    void displayOwners(const QList<QCKPersonPtr> &persons);
    // The shown person's card again, written anew (its values or its attributes changed).
    void displayOwnerIfNecessary(const QCKPersonPtr &person) override;
    // The one person shown; null for none or several.
    QCKPersonPtr owner() override;
    void reloadIChatStatus() override;
    // Writes the pages' style sheet again and shows the page anew.
    virtual void reloadCss();
    const QList<QCKPersonPtr> &owners() const { return m_owners; }

    HtmlView *contactView() const { return m_view.data(); }

private:
    void showCard(const QCKPersonPtr &person);
    void showSeveral();

    QPointer<HtmlView> m_view; // owned by its parent widget once placed, else by this object
    QList<QCKPersonPtr> m_owners;
};

/*
 * Keeps the list of selected persons and turns it into one page of an HtmlView: a cleared view for
 * none, the person's card file for one, a short generated list for several. displayOwners stores
 * the list before it picks the page, because showSeveral reads it and the later refreshes start
 * from it. A refresh for a person or for the chat status writes the card again only while exactly
 * one person is held.
 */
#include "Kits/QuillABPluginBaseKit/QABContactWebViewController.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKPersonPage.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Log.h"
#include "Platform/Strings.h"

QABContactWebViewController::QABContactWebViewController(QObject *parent)
    : QObject(parent), m_view(new HtmlView)
{
    m_view->setObjectName(QStringLiteral("contactView"));
    const HtmlView::LinkHandler openWeb = [this](const QUrl &url) {
        Desktop::openUrl(url, this,
                         Alert::failureTeller(m_view, Strings::localized("ABStrings", QStringLiteral("The link cannot be opened."))));
    };
    for (const char *scheme : {"http", "https", "ftp", "mailto"})
        m_view->setLinkHandler(QString::fromLatin1(scheme), openWeb);
}

QABContactWebViewController::~QABContactWebViewController()
{
    // A view placed in a widget is deleted by that parent, so only an unplaced one is deleted
    // here. The QPointer is null if the parent went first.
    if (m_view && !m_view->parent())
        delete m_view;
}

void QABContactWebViewController::displayOwners(const QList<QCKPersonPtr> &persons)
{
    m_owners = persons;
    if (persons.isEmpty())
        m_view->clear();
    else if (persons.size() == 1)
        showCard(persons.first());
    else
        showSeveral();
}

void QABContactWebViewController::displayOwnerIfNecessary(const QCKPersonPtr &person)
{
    if (person && m_owners.size() == 1 && m_owners.first() == person)
        showCard(person);
}

QCKPersonPtr QABContactWebViewController::owner()
{
    return m_owners.size() == 1 ? m_owners.first() : nullptr;
}

void QABContactWebViewController::reloadIChatStatus()
{
    if (const QCKPersonPtr shown = owner())
        showCard(shown);
}

void QABContactWebViewController::reloadCss()
{
    // The style sheet has to be written before the page is shown again. The list passed on is
    // m_owners itself, so the assignment in displayOwners is a harmless self-assignment.
    QCKPersonPage::createCache();
    displayOwners(m_owners);
}

void QABContactWebViewController::showCard(const QCKPersonPtr &person)
{
    // The person's own choice of fields, or every group while the templates are absent.
    auto *templates = ClassRegistry::find<ContactTemplates>(ClassName::QABContactTemplateController);
    const QStringList properties =
        templates ? templates->attributesForContactId(person->uniqueId()) : QCKPersonPage::allProperties();
    // This comes before showFile, which reads the card from the person's file.
    person->createHtmlDisplayStringWithSharingWithReadOnlyWithProperties(false, false, properties);
    if (!m_view->showFile(person->personURL().toLocalFile()))
        Log::line(QStringLiteral("QABContactWebViewController: the card of %@ cannot be read"), person->uniqueId());
}

void QABContactWebViewController::showSeveral()
{
    // The translated text has a %1 of its own: it takes the number first, and the result then
    // fills the page's %1.
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><h3>%1</h3><ul>")
                       .arg(Strings::localized("ABStrings", QStringLiteral("%1 contacts")).arg(m_owners.size()));
    for (qsizetype i = 0; i < m_owners.size() && i < ListedNames; ++i)
        html += QStringLiteral("<li>%1</li>").arg(m_owners.at(i)->displayName().toHtmlEscaped());
    // Seven persons give five names and this last item; exactly five give no such item.
    if (m_owners.size() > ListedNames)
        html += QStringLiteral("<li>…</li>");
    m_view->showHtml(html + QStringLiteral("</ul></body></html>"));
}

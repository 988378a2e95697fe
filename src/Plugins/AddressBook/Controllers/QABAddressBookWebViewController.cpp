/*
 * Shows a company group's page above the contact card, with a bar that switches between overview
 * and details. Each bar button stores a QCKOrganizationGroup member function in
 * m_groupURLSelector; loadGroupPage calls it on m_ownerEGroup, shows the resulting file and
 * announces the outcome through groupPageLoaded. Hiding the page takes the web view and the bar
 * out of the pane by clearing their parent, so parentage tells whether the page is shown and what
 * the destructor must delete. The layout is computed by placeViews on a resize and after hiding or
 * showing.
 */
#include "Plugins/AddressBook/Controllers/QABAddressBookWebViewController.h"

#include "Kits/QuillContactKit/QCKOrganizationGroup.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Log.h"
#include "Platform/Strings.h"
#include "Platform/StringTables.h"

#include <QIcon>
#include <QResizeEvent>

#include <functional>

namespace {

// The height of the bar widget itself; the room kept free above the split view is BarHeight, a
// separate constant.
constexpr int BarButtonsHeight = 23;

// The pane places its views itself, as their frames say, whenever it is resized.
class ContactMainView : public QWidget
{
public:
    explicit ContactMainView(std::function<void()> place) : m_place(std::move(place)) {}

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        m_place();
    }

private:
    std::function<void()> m_place;
};

} // namespace

QABAddressBookWebViewController::QABAddressBookWebViewController(QObject *parent)
    : QABContactWebViewController(parent)
{
    // The pane may outlive this object in its window.
    m_contactMainView = new ContactMainView([self = QPointer<QABAddressBookWebViewController>(this)] {
        // The QPointer turns null when the controller is destroyed, and a later resize then does
        // nothing.
        if (self)
            self->placeViews();
    });
    m_contactMainView->setObjectName(QStringLiteral("contactMainView"));
    m_contactMainView->resize(100, 100);

    m_contactSplitView = new QTKSplitView(m_contactMainView);
    m_contactSplitView->setObjectName(QStringLiteral("contactSplitView"));
    m_contactSplitView->setVertical(false);
    m_contactSplitView->setSmallMetalSplitter(true);

    m_modeNavigBar = new QTKNavigationBar(m_contactMainView);
    m_modeNavigBar->setObjectName(QStringLiteral("modeNavigBar"));
    m_modeNavigBar->setImagePosition(QTKNavigationBar::ImageLeft);
    m_modeNavigBar->addButtonWithTitleWithImageWithTargetWithAction(
        abText("Overview"),
        QIcon::fromTheme(QStringLiteral("x-office-address-book"), QIcon(QStringLiteral(":/AddressBook/OverviewEnterpriseGroup.png"))),
        this, [this](QObject *sender) { overviewActivated(sender); });
    m_modeNavigBar->addButtonWithTitleWithImageWithTargetWithAction(
        abText("Details"),
        QIcon::fromTheme(QStringLiteral("view-list-details"), QIcon(QStringLiteral(":/AddressBook/DetailsEnterpriseGroup.png"))),
        this, [this](QObject *sender) { detailsActivated(sender); });
    // Selects the first page before any group is set. It has to follow the two addButton calls, as
    // it highlights index 0, and it can precede the creation of m_groupWebView because without a
    // group nothing is loaded.
    overviewActivated(nullptr);

    // The company page runs no scripts; its links go to the desktop, as the card's do.
    m_groupWebView = new HtmlView;
    m_groupWebView->setObjectName(QStringLiteral("groupWebView"));
    const HtmlView::LinkHandler openWeb = [this](const QUrl &url) {
        Desktop::openUrl(url, this, Alert::failureTeller(m_groupWebView, abText("The link cannot be opened.")));
    };
    for (const char *scheme : {"http", "https", "ftp", "mailto"})
        m_groupWebView->setLinkHandler(QString::fromLatin1(scheme), openWeb);

    // The page goes in at index 0, the place where groupWebViewSetHidden inserts it again.
    m_contactSplitView->addWidget(m_groupWebView);
    m_contactSplitView->addWidget(contactView());
    m_contactSplitView->adjustTwoSubviewsWithFirstAndSecond(3 * (m_contactMainView->height() - BarHeight) / 5.0, -1);
    placeViews();
}

QABAddressBookWebViewController::~QABAddressBookWebViewController()
{
    // What is in no window is this object's.
    if (m_contactMainView && !m_contactMainView->parent())
        delete m_contactMainView;
    // Covers a page view, and below it a bar, that groupWebViewSetHidden took out of the pane:
    // without a parent, no other widget deletes them.
    if (m_groupWebView && !m_groupWebView->parent())
        delete m_groupWebView;
    if (m_modeNavigBar && !m_modeNavigBar->parent())
        delete m_modeNavigBar;
}

// Hidden means not being a child of the split view; the widget's own visibility is not asked.
bool QABAddressBookWebViewController::groupWebViewIsHidden() const
{
    return !m_groupWebView || m_groupWebView->parent() != m_contactSplitView;
}

void QABAddressBookWebViewController::placeViews()
{
    if (!m_contactMainView || !m_contactSplitView)
        return;
    const int width = m_contactMainView->width();
    const int height = m_contactMainView->height();
    if (groupWebViewIsHidden()) {
        m_contactSplitView->setGeometry(0, 0, width, height);
        return;
    }
    // The lower bound of 0 keeps the height from going negative in a pane shorter than the bar.
    m_contactSplitView->setGeometry(0, BarHeight, width, qMax(0, height - BarHeight));
    // The bar reaches one pixel past the left, top and right edges: in a pane 400 wide it starts
    // at -1 and is 402 wide, so its outer border is clipped.
    if (m_modeNavigBar)
        m_modeNavigBar->setGeometry(-1, -1, width + 2, BarButtonsHeight);
}

void QABAddressBookWebViewController::groupWebViewSetHidden(bool hidden)
{
    if (!m_groupWebView || !m_modeNavigBar || !m_contactSplitView)
        return;
    if (hidden) {
        if (groupWebViewIsHidden())
            return;
        m_groupWebView->setParent(nullptr);
        m_modeNavigBar->setParent(nullptr);
        placeViews();
        return;
    }
    // A second widget in the split view means the page is already in place beside the card.
    if (m_contactSplitView->count() > 1)
        return;
    m_contactSplitView->insertWidget(0, m_groupWebView);
    m_groupWebView->show();
    m_modeNavigBar->setParent(m_contactMainView);
    // Changing the parent hides a widget, so it has to be shown again.
    m_modeNavigBar->show();
    // The split view needs its new height before the division below reads it: at 500 the page gets
    // 300.
    placeViews();
    // The company page takes three fifths of the height, the card the rest.
    m_contactSplitView->adjustTwoSubviewsWithFirstAndSecond(3 * m_contactSplitView->height() / 5.0, -1);
}

// A null group is accepted and empties the page.
void QABAddressBookWebViewController::displayEnterpriseGroup(const std::shared_ptr<QCKOrganizationGroup> &group)
{
    m_ownerEGroup = group;
    loadGroupPage();
}

// Compares pointers, so an equal but different group object does not cause a reload.
void QABAddressBookWebViewController::displayEnterpriseGroupIfNecessary(const std::shared_ptr<QCKOrganizationGroup> &group)
{
    if (group && group == m_ownerEGroup)
        loadGroupPage();
}

void QABAddressBookWebViewController::overviewActivated(QObject *)
{
    m_modeNavigBar->highlightButtonAtIndex(0);
    m_groupURLSelector = &QCKOrganizationGroup::groupOverviewURL;
    if (m_ownerEGroup)
        loadGroupPage();
}

void QABAddressBookWebViewController::detailsActivated(QObject *)
{
    m_modeNavigBar->highlightButtonAtIndex(1);
    m_groupURLSelector = &QCKOrganizationGroup::groupDetailsURL;
    if (m_ownerEGroup)
        loadGroupPage();
}

void QABAddressBookWebViewController::reloadCss()
{
    QABContactWebViewController::reloadCss();
    if (m_ownerEGroup)
        loadGroupPage();
}

void QABAddressBookWebViewController::loadGroupPage()
{
    // A page that cannot be written answers no address (the page says why in the log): the view
    // is emptied rather than left on another company's page.
    m_shownGroupURL = m_ownerEGroup ? ((*m_ownerEGroup).*m_groupURLSelector)() : QUrl();
    if (m_shownGroupURL.isEmpty()) {
        m_groupWebView->clear();
    } else if (!m_groupWebView->showFile(m_shownGroupURL.toLocalFile())) {
        // The path is logged before the URL is cleared, as the message needs it.
        Log::line(QStringLiteral("QABAddressBookWebViewController: the page %@ cannot be read"), m_shownGroupURL.toLocalFile());
        m_shownGroupURL.clear();
    }
    // Sent on failure too, with an empty URL when there is no group, no address or no readable
    // file.
    emit groupPageLoaded(m_shownGroupURL);
}

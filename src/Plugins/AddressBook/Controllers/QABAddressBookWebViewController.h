#pragma once

#include "Kits/QuillABPluginBaseKit/QABContactWebViewController.h"
#include "Kits/QuillToolKit/QTKNavigationBar.h"
#include "Kits/QuillToolKit/QTKSplitView.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>

class QCKOrganizationGroup;

// The card view of the contacts mode with its company part: while an enterprise group is
// selected, the company's Overview or Details page above the card, and a bar to switch between
// them. The page kind chosen stays when another company is shown.
class QABAddressBookWebViewController : public QABContactWebViewController
{
    Q_OBJECT

public:
    // Height of the Overview and Details bar; the split view starts below it.
    static constexpr int BarHeight = 22;

    explicit QABAddressBookWebViewController(QObject *parent = nullptr);
    ~QABAddressBookWebViewController() override;

    // The whole pane: the bar, and the split view with the company page over the card.
    QWidget *contactMainView() const { return m_contactMainView.data(); }

    // Shows the company's page of the chosen kind; null shows none.
    void displayEnterpriseGroup(const std::shared_ptr<QCKOrganizationGroup> &group);
    // The current page again when `group` is the one shown; otherwise nothing.
    void displayEnterpriseGroupIfNecessary(const std::shared_ptr<QCKOrganizationGroup> &group);
    void overviewActivated(QObject *sender);
    void detailsActivated(QObject *sender);
    // Hides or shows the company part; the same value twice changes nothing the second time.
    void groupWebViewSetHidden(bool hidden);
    bool groupWebViewIsHidden() const;

    void reloadCss() override;

    std::shared_ptr<QCKOrganizationGroup> ownerEGroup() const { return m_ownerEGroup; }
    HtmlView *groupWebView() const { return m_groupWebView.data(); }
    QTKNavigationBar *modeNavigBar() const { return m_modeNavigBar.data(); }
    QTKSplitView *contactSplitView() const { return m_contactSplitView.data(); }
    // The file of the company page shown; empty for none.
    const QUrl &shownGroupURL() const { return m_shownGroupURL; }

signals:
    // A company page was loaded (empty: the view was emptied).
    void groupPageLoaded(const QUrl &url);

private:
    using GroupURLSelector = QUrl (QCKOrganizationGroup::*)() const;

    void loadGroupPage();
    void placeViews();

    QPointer<QWidget> m_contactMainView;
    QPointer<QTKSplitView> m_contactSplitView;
    // Both leave the pane while the company part is hidden; this object then owns them.
    QPointer<HtmlView> m_groupWebView;
    QPointer<QTKNavigationBar> m_modeNavigBar;
    std::shared_ptr<QCKOrganizationGroup> m_ownerEGroup;
    GroupURLSelector m_groupURLSelector = nullptr;
    QUrl m_shownGroupURL;
};

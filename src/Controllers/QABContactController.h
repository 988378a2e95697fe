#pragma once

#include "Contracts/Modes.h"
#include "Kits/QuillToolKit/QTKSplitView.h"
#include "Kits/QuillToolKit/QTKSplitViewDelegate.h"
#include "Platform/DelayedPerform.h"
#include "Platform/Gui/PageStack.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

// The page of the contacts mode: the contact source list above the group view of the selected
// source on the left, the display view of that source on the right. Each source controller gets
// one page in each of the two page stacks, made the first time one of its nodes is shown and
// known by the controller's class name. It starts and stops the contact sources, keeps the two
// divider positions in the user defaults (written only once the user has moved them) and limits
// how far they go, and passes searches, group export, opening in a window and menu validation on
// to the controller of the selected source.
class QABContactController : public QObject, public ContactModeFrame, public QTKSplitViewDelegate
{
    Q_OBJECT

public:
    static const QString VerticalSplitPositionKey; // width of the left column at the last quit
    static const QString HorizSplitPositionKey;    // height of the source list at the last quit
    static constexpr qint64 IpodStartDelayMsecs = 2000;
    // Divider limits.
    static constexpr double SourceListMinimumHeight = 180;
    static constexpr double WindowHeightLeftToGroups = 480;
    static constexpr double LeftColumnClosesUnder = 80;
    static constexpr double LeftColumnMaximumWidth = 250;

    static QABContactController *sharedInstance();

    // Hands the card view mode and the order of full names to the contact kit. Tests make their
    // own; the program uses sharedInstance().
    QABContactController();
    ~QABContactController() override;

    // ContactModeFrame
    QWidget *contactMainView() override;
    void updateContactMainViewForPluginNode(const QFKNodePtr &node) override;
    void applicationIsStarting() override;
    void applicationIsTerminating() override;
    void searchActivated(QObject *sender) override;
    void exportGroup(QObject *sender) override;
    bool validateMenuItem(QFKMenuItem *item) override;
    void lockSplitViews() override;
    void unlockSplitViews() override;

    // Opens the selection of the selected source in its own window.
    void openInSeparateWindow();
    // Shows the text in large type, centred on the screen, in front.
    void displayText(const QString &text);

    // QTKSplitViewDelegate: the divider limits.
    double splitViewConstrainMinCoordinateOfSubviewAt(QTKSplitView *splitView, double proposedMin, int index) override;
    double splitViewConstrainMaxCoordinateOfSubviewAt(QTKSplitView *splitView, double proposedMax, int index) override;
    double splitViewConstrainSplitPositionOfSubviewAt(QTKSplitView *splitView, double proposedPosition,
                                                      int index) override;

    // Outlets, made by the first contactMainView().
    QTKSplitView *horizSplitView() const { return m_horizSplitView; }
    QTKSplitView *vertSplitView() const { return m_vertSplitView; }
    PageStack *displayTabView() const { return m_displayTabView; }
    PageStack *groupTabView() const { return m_groupTabView; }

private:
    // The position stored (or registered) under `key`, 0 for one not a number or below 0; none
    // when there is none.
    static std::optional<double> storedPosition(const QString &key);
    // `stored` within the limits of the source list's divider in the window as it is now.
    double sourceListHeight(double stored);

    QPointer<QTKSplitView> m_horizSplitView;
    QPointer<QTKSplitView> m_vertSplitView;
    QPointer<PageStack> m_displayTabView;
    QPointer<PageStack> m_groupTabView;
    DelayedPerform m_ipodStart;
};

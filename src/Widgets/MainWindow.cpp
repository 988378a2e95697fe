/*
 * Builds the widgets of the main window and of the General pane and hands them back as plain
 * pointers in one struct. load() makes the window, then a content widget whose column puts the bar
 * above the page stack, and last lets loadPrefView fill the remaining pointers of the same struct.
 * No signal is connected here. The window's widgets belong to it through their Qt parents, while
 * the pane starts without a parent.
 */
#include "Widgets/MainWindow.h"

#include "Kits/QuillToolKit/QTKBorderView.h"
#include "Kits/QuillToolKit/QTKNavigationBar.h"
#include "Platform/Gui/PageStack.h"
#include "Platform/Strings.h"
#include "Widgets/QABMainWindow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The box is made without a parent; adding it to the column gives it to the widget that the column
// lays out, which then deletes it.
QCheckBox *checkBox(const char *key, QVBoxLayout *column)
{
    auto *box = new QCheckBox(Strings::localized("CW7Strings", QLatin1String(key)));
    column->addWidget(box);
    return box;
}

void loadPrefView(MainWindow &outlets)
{
    outlets.prefView = new QWidget;
    outlets.prefView->setObjectName(QStringLiteral("GeneralPrefView"));
    auto *column = new QVBoxLayout(outlets.prefView);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);
    outlets.openAtStartupButton = checkBox("Open Cardwell when I log in", column);
    outlets.showItemsButton = checkBox("Show the number of items in the source lists", column);
    outlets.defaultAppButton = checkBox("Make Cardwell my default contact manager", column);
    outlets.prefEmptyTrashAtQuitButton = checkBox("Empty the trash when Cardwell quits", column);
    // Takes the spare height, so that the boxes stay together at the top.
    column->addStretch(1);
}

} // namespace

MainWindow MainWindow::load()
{
    MainWindow outlets;
    outlets.mainWindow = new QABMainWindow;
    outlets.mainWindow->setWindowTitle(Strings::localized("CW7Strings", QStringLiteral("Cardwell")));
    outlets.mainWindow->resize(960, 680);

    auto *content = new QWidget(outlets.mainWindow);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    outlets.menubarView = new QTKBorderView(content);
    auto *bar = new QHBoxLayout(outlets.menubarView);
    bar->setContentsMargins(8, 4, 8, 4);
    outlets.mainSegment = new QTKNavigationBar(outlets.menubarView);
    outlets.btStatusButton = new QToolButton(outlets.menubarView);
    outlets.btStatusButton->setAutoRaise(true);
    // Hidden explicitly, so that showing the window does not show it as well.
    outlets.btStatusButton->hide();
    outlets.sharingStatusButton = new QToolButton(outlets.menubarView);
    outlets.sharingStatusButton->setAutoRaise(true);
    outlets.sharingStatusButton->hide();
    outlets.searchTextField = new QLineEdit(outlets.menubarView);
    outlets.searchTextField->setClearButtonEnabled(true);
    outlets.searchTextField->setFixedWidth(220);
    bar->addWidget(outlets.mainSegment);
    // The stretch pushes what is added after it to the far end of the bar.
    bar->addStretch(1);
    bar->addWidget(outlets.btStatusButton);
    bar->addWidget(outlets.sharingStatusButton);
    bar->addWidget(outlets.searchTextField);

    outlets.mainTabView = new PageStack(content);
    column->addWidget(outlets.menubarView);
    // With stretch 1 against the bar's 0, the pages take the extra height.
    column->addWidget(outlets.mainTabView, 1);
    outlets.mainWindow->setCentralWidget(content);
    loadPrefView(outlets);
    return outlets;
}

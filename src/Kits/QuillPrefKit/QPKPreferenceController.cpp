/*
 * Runs the preferences window, a stack of pages whose page 0 is the overview and whose other pages
 * each hold one pane's view. Every way of choosing a pane ends in select(), which saves the pane
 * being left, loads the new one, and then brings title, buttons and window size up to date.
 * m_current is the pane last chosen, or null for the overview; it outlives the closing of the
 * window, so reopening returns to it. Registering a pane or changing the category order rebuilds
 * the buttons from the client lists, while the pages stay.
 */
#include "Kits/QuillPrefKit/QPKPreferenceController.h"

#include "Platform/Gui/WindowPlacement.h"
#include "Platform/Log.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

constexpr int IconsPerRow = 7;
constexpr int IconSize = 32;

QString text(const char *key)
{
    return QCoreApplication::translate("QPKPreferenceController", key);
}

// A pane's image as large as the others, even a small bundled one: otherwise its title stands
// higher than theirs.
QIcon barIcon(const QIcon &image)
{
    // actualSize() does not go beyond the size an image really has, so a 16 by 16 image reports 16
    // by 16 here and is scaled up to 32 by 32. An image that already fills the size, or a null
    // one, is returned untouched.
    const QSize size(IconSize, IconSize);
    const QSize available = image.actualSize(size);
    if (image.isNull() || available == size)
        return image;
    return QIcon(image.pixmap(available).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The overview of the panes and each pane: it asks for the room of its whole page, so that the
// window shows all of it where the screen allows, and scrolls where the screen is lower (a
// scroll area's own hint stops at 24 lines, which left a list scrolling by a few rows with a
// handle most of its track long).
class WholePageArea : public QScrollArea
{
public:
    // The width of the vertical scroll bar is always included, so the page keeps its full width
    // when the bar appears. Before a widget is set, the usual hint applies.
    QSize sizeHint() const override
    {
        const QWidget *list = widget();
        if (!list)
            return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        return list->sizeHint() + QSize(frame + verticalScrollBar()->sizeHint().width(), frame);
    }
};

// Tells its controller when it closes, so the pane on show is saved.
class PreferencesWindow : public QWidget
{
public:
    explicit PreferencesWindow(std::function<void()> closing)
        : m_closing(std::move(closing))
    {
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // A close event can also reach a window that is not on screen; its pane is then not saved
        // again.
        if (isVisible())
            m_closing();
        QWidget::closeEvent(event);
    }

private:
    std::function<void()> m_closing;
};

} // namespace

// Created on the first call, which must come after the application object exists because the
// constructor builds widgets. It is not deleted here, so no static destructor tears down widgets
// at exit.
QPKPreferenceController *QPKPreferenceController::sharedPreferenceController()
{
    static QPKPreferenceController *const shared = new QPKPreferenceController;
    return shared;
}

// The window has to be created first, since the toolbar and the stack take it as their parent. It
// has no parent itself, so the destructor deletes it.
QPKPreferenceController::QPKPreferenceController(QObject *parent)
    : QObject(parent)
    , m_window(new PreferencesWindow([this] { windowClosing(); }))
    , m_toolbar(new QToolBar(m_window))
    , m_stack(new QStackedWidget(m_window))
{
    m_window->setObjectName(QStringLiteral("QPKPreferenceWindow"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(IconSize, IconSize));
    m_toolbar->setMovable(false);

    auto *overview = new WholePageArea;
    overview->setWidgetResizable(true);
    overview->setFrameShape(QFrame::NoFrame);
    // Must be the first page added: select() and rebuildIconBar() reach the overview as index 0.
    m_stack->addWidget(overview);

    auto *defaults = new QPushButton(text("Defaults"));
    connect(defaults, &QPushButton::clicked, this, [this, defaults] {
        if (m_current)
            m_current->defaultsActivated(defaults);
    });
    m_defaultsButton = defaults;
    auto *help = new QToolButton;
    help->setText(QStringLiteral("?"));
    connect(help, &QToolButton::clicked, this, [this] {
        if (m_current)
            emit helpRequested(m_current->helpURL());
    });
    m_helpButton = help;

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_helpButton);
    bottom->addStretch(1);
    bottom->addWidget(m_defaultsButton);
    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_stack, 1);
    auto *bottomMargins = new QWidget;
    bottomMargins->setLayout(bottom);
    layout->addWidget(bottomMargins);

    // These calls come last because they need the overview page in the stack and both button
    // pointers set.
    rebuildToolbar();
    rebuildIconBar();
    updateChrome();
}

// Takes the toolbar, the stack and the pane views in its pages along. The pane objects are not
// deleted, and no pane is saved, as deleting the window does not pass through closeEvent().
QPKPreferenceController::~QPKPreferenceController()
{
    delete m_window;
}

void QPKPreferenceController::setMainIconImage(const QIcon &image)
{
    m_mainIcon = image;
    m_window->setWindowIcon(image);
    rebuildToolbar();
}

// The pane's item must be complete by now, because its title, icon and category are copied into
// the buttons; a later change shows only after another rebuild. Registering a pane a second time
// does not alter its place in the toolbar either.
void QPKPreferenceController::addPreferenceClientWithDefaultToolbarItem(QABPreferencesProtocol *client,
                                                                         bool defaultToolbarItem)
{
    if (!client || m_clients.contains(client))
        return;
    m_clients.append(client);
    if (defaultToolbarItem)
        m_toolbarClients.append(client);
    rebuildToolbar();
    rebuildIconBar();
}

void QPKPreferenceController::setCategoryOrder(const QStringList &categories)
{
    m_categoryOrder = categories;
    rebuildIconBar();
}

void QPKPreferenceController::showPreferencesPanel(QObject *)
{
    select(m_current);
}

void QPKPreferenceController::showPreferencesPanelWithClient(QABPreferencesProtocol *client)
{
    // The pointer is only compared, not followed, until it is known to be registered.
    if (!m_clients.contains(client)) {
        Log::line(QStringLiteral("QPKPreferenceController: pane not registered"));
        return;
    }
    select(client);
}

// Returns false and leaves the window as it is when no pane has that identifier.
bool QPKPreferenceController::showPreferencesPanelWithIdentifier(const QString &identifier)
{
    QABPreferencesProtocol *client = clientWithIdentifier(identifier);
    if (!client)
        return false;
    select(client);
    return true;
}

void QPKPreferenceController::showAllPanes()
{
    select(nullptr);
}

void QPKPreferenceController::closePreferencesPanel()
{
    m_window->close();
}

QWidget *QPKPreferenceController::window() const
{
    return m_window;
}

QStringList QPKPreferenceController::toolbarIdentifiers() const
{
    QStringList identifiers;
    for (const QABPreferencesProtocol *client : m_toolbarClients)
        identifiers.append(client->iconbarPrefItem().identifier());
    return identifiers;
}

QList<QPKPreferenceController::Group> QPKPreferenceController::iconBarGroups() const
{
    QList<Group> groups;
    for (const ClientGroup &group : groupedClients()) {
        QStringList identifiers;
        for (const QABPreferencesProtocol *client : group.clients)
            identifiers.append(client->iconbarPrefItem().identifier());
        groups.append({group.category, identifiers});
    }
    return groups;
}

// The named categories are laid down first, still empty, then each pane joins its group or opens a
// new one at the end; groups left empty are dropped. With the order B, A and panes registered in
// A, C, B, the result is B, A, C. A category named twice is filled only at its first place.
QList<QPKPreferenceController::ClientGroup> QPKPreferenceController::groupedClients() const
{
    QList<ClientGroup> groups;
    for (const QString &category : m_categoryOrder)
        groups.append({category, {}});
    for (QABPreferencesProtocol *client : m_clients) {
        const QString category = client->iconbarPrefItem().categoryName();
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&category](const ClientGroup &g) { return g.category == category; });
        // insert() gives back the iterator of the new group; the old one may no longer be valid
        // after the list has grown.
        if (group == groups.end())
            group = groups.insert(groups.end(), {category, {}});
        group->clients.append(client);
    }
    groups.removeIf([](const ClientGroup &group) { return group.clients.isEmpty(); });
    return groups;
}

// Choosing the pane already on screen only brings the window forward: loading it again would
// overwrite edits not saved yet. When the window is hidden, the pane is loaded afresh but nothing
// is saved, as closing has done that.
void QPKPreferenceController::select(QABPreferencesProtocol *client)
{
    const bool onScreen = m_window->isVisible();
    if (!(onScreen && client == m_current)) {
        if (onScreen && m_current)
            m_current->savePreferences();
        m_current = client;
        if (client) {
            // The view is built before loadPreferences() runs, so there are controls to fill, and
            // the page is shown only after they are filled.
            QWidget *page = pageFor(client);
            client->loadPreferences();
            m_stack->setCurrentWidget(page);
        } else {
            m_stack->setCurrentIndex(0);
        }
        updateChrome();
    }
    fitWindow();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void QPKPreferenceController::fitWindow()
{
    // At least the size the pane asks for, within the screen; never smaller than it was, so
    // that going from pane to pane does not make the window jump.
    m_window->ensurePolished();
    // Wide enough for the panes with two lists side by side to show whole values.
    constexpr int ComfortableWidth = 680;
    QSize size = m_window->sizeHint().expandedTo(QSize(ComfortableWidth, 0));
    // A hidden window counts only if it was given a size before; otherwise its size is just a
    // default. A hint of 600 by 400 becomes 680 by 400, and after an earlier size of 700 by 500 it
    // stays 700 by 500. The screen limit comes afterwards and so wins over both.
    if (m_window->isVisible() || m_window->testAttribute(Qt::WA_Resized))
        size = size.expandedTo(m_window->size());
    // The frame, decorations included, stays within the screen: a taller pane scrolls.
    if (const QScreen *screen = m_window->screen())
        size = size.boundedTo(WindowPlacement::availableArea(screen).size().shrunkBy(WindowPlacement::decorations(m_window)));
    m_window->resize(size);
    // Growing in place could push the window past the screen's edge, so its position is adjusted
    // as well as its size.
    if (m_window->isVisible())
        m_window->setGeometry(WindowPlacement::fittedClient(m_window, m_window->geometry()));
}

// Called from closeEvent() while the window is still visible. m_current is kept for the next
// opening.
void QPKPreferenceController::windowClosing()
{
    if (m_current)
        m_current->savePreferences();
}

QWidget *QPKPreferenceController::pageFor(QABPreferencesProtocol *client)
{
    // A reference into the hash, null for a pane not shown before. Nothing else may be inserted
    // into m_pages until it is set, since growing the hash can move its entries.
    QWidget *&page = m_pages[client];
    if (!page) {
        auto *area = new WholePageArea;
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        QWidget *view = client->preferencesClientView();
        area->setWidget(view ? view : new QWidget);
        page = area;
        m_stack->addWidget(page);
    }
    return page;
}

// Should two panes share an identifier, the one registered first is found.
QABPreferencesProtocol *QPKPreferenceController::clientWithIdentifier(const QString &identifier) const
{
    for (QABPreferencesProtocol *client : m_clients) {
        if (client->iconbarPrefItem().identifier() == identifier)
            return client;
    }
    return nullptr;
}

void QPKPreferenceController::rebuildToolbar()
{
    m_toolbar->clear();
    m_toolbar->addAction(m_mainIcon, text("Show All"), this, &QPKPreferenceController::showAllPanes);
    m_toolbar->addSeparator();
    for (QABPreferencesProtocol *client : std::as_const(m_toolbarClients)) {
        const QPKIconbarPrefItem item = client->iconbarPrefItem();
        // The action keeps the plain pointer, so a registered pane must live as long as the
        // window's buttons.
        m_toolbar->addAction(barIcon(item.image()), item.title(), this, [this, client] { select(client); });
    }
}

void QPKPreferenceController::rebuildIconBar()
{
    auto *bar = new QWidget;
    auto *layout = new QVBoxLayout(bar);
    for (const ClientGroup &group : groupedClients()) {
        auto *title = new QLabel(group.category);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        layout->addWidget(title);
        auto *grid = new QGridLayout;
        for (qsizetype i = 0; i < group.clients.size(); ++i) {
            QABPreferencesProtocol *client = group.clients.at(i);
            const QPKIconbarPrefItem item = client->iconbarPrefItem();
            auto *button = new QToolButton;
            button->setObjectName(item.identifier());
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setIconSize(QSize(IconSize, IconSize));
            button->setAutoRaise(true);
            button->setIcon(barIcon(item.image()));
            button->setText(item.title());
            connect(button, &QToolButton::clicked, this, [this, client] { select(client); });
            // Seven buttons fill a row: index 6 lands in row 0, column 6, and index 7 in row 1,
            // column 0.
            grid->addWidget(button, int(i / IconsPerRow), int(i % IconsPerRow), Qt::AlignLeft);
        }
        // The column after the last button takes up the spare width, which keeps the buttons
        // together on the left.
        grid->setColumnStretch(IconsPerRow, 1);
        layout->addLayout(grid);
    }
    layout->addStretch(1);
    auto *overview = static_cast<QScrollArea *>(m_stack->widget(0));
    // Deletes the old bar with its buttons, so a rebuild must not run from a click on one of them.
    // On the first call there is no old bar, and deleting null does nothing.
    delete overview->takeWidget();
    overview->setWidget(bar);
}

// Reads m_current, so it has to run after each change of it.
void QPKPreferenceController::updateChrome()
{
    if (m_current) {
        m_window->setWindowTitle(m_current->iconbarPrefItem().title());
        m_defaultsButton->setVisible(true);
        m_helpButton->setVisible(m_current->helpURL().isValid());
    } else {
        m_window->setWindowTitle(text("Preferences"));
        m_defaultsButton->setVisible(false);
        m_helpButton->setVisible(false);
    }
}

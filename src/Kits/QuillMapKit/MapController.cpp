/*
 * Shows postal addresses as a list of rows, each with a button that opens a web search. The calls
 * that change the data or the highlight record it in members and then run rebuildRows, which
 * recreates all rows from m_data. The widgets are built on the first loadContactInterface or
 * mapView call; before that the data calls only record state, and building ends with a rebuildRows
 * that catches up. searchUrl decides both whether a button is enabled and what a click opens.
 */
#include "Kits/QuillMapKit/MapController.h"

#include "Kits/QuillContactKit/QCKPerson.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QString text(const char *key)
{
    return Strings::localized("ABStrings", QString::fromLatin1(key));
}

} // namespace

MapController::MapController() = default;

MapController::~MapController()
{
    // The QPointer reads null if a parent widget has already deleted the view, and deleting null
    // does nothing.
    delete m_mapView;
}

void MapController::loadContactInterface()
{
    if (m_mapView)
        return;
    m_mapView = new QWidget;
    m_mapView->setObjectName(QStringLiteral("mapView"));
    auto *layout = new QVBoxLayout(m_mapView);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget;
    layout->addWidget(m_pages);

    m_placeholder = new QLabel;
    m_placeholder->setObjectName(QStringLiteral("mapPlaceholder"));
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setEnabled(false);
    // The placeholder has to be added first: rebuildRows picks the pages by index, 0 for this one
    // and 1 for the rows.
    m_pages->addWidget(m_placeholder);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_rowsView = new QWidget;
    m_rowsView->setObjectName(QStringLiteral("mapAddresses"));
    m_rowsLayout = new QVBoxLayout(m_rowsView);
    m_rowsLayout->setContentsMargins(6, 6, 6, 6);
    scroll->setWidget(m_rowsView);
    m_pages->addWidget(scroll);
    rebuildRows();
}

QWidget *MapController::mapView()
{
    loadContactInterface();
    return m_mapView;
}

void MapController::clear(QObject *)
{
    m_data.clear();
    m_highlightedAddress.clear();
    m_highlighted = -1;
    m_disabled = false;
    rebuildRows();
}

void MapController::setMapData(const MapDataPtr &data)
{
    // A null address is ignored before anything changes, so a disabled pane stays disabled.
    if (!data)
        return;
    m_disabled = false;
    m_data.append(data);
    rebuildRows();
}

void MapController::highlightMapWithAddress(const QString &printedAddress)
{
    // The text is kept, not a row number, so the highlight may be asked for before the matching
    // address is added: later rebuilds compare again.
    m_highlightedAddress = printedAddress;
    rebuildRows();
}

void MapController::disableMap()
{
    m_data.clear();
    m_highlightedAddress.clear();
    m_highlighted = -1;
    m_disabled = true;
    rebuildRows();
}

void MapController::mappify(QObject *)
{
    rebuildRows();
}

QString MapController::printedAddressAt(int row) const
{
    return row >= 0 && row < m_data.size() ? QCKPerson::prettyPrintFormattedAddress(m_data.at(row)->address()) : QString();
}

QPushButton *MapController::searchButtonAt(int row) const
{
    // Gives null for a row out of range, and also while the pane has not been built.
    return m_buttons.value(row);
}

QUrl MapController::searchUrl(const QString &printedAddress)
{
    const QString base = UserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("MapSearchURL"));
    // Lines of the printed address become spaces: the search reads one line.
    const QString query = printedAddress.simplified();
    // Encoding keeps characters of the address from being read as URL syntax: "A & B" becomes
    // "A%20%26%20B", so the "&" cannot end the query.
    const QUrl url(base + QString::fromLatin1(QUrl::toPercentEncoding(query)), QUrl::StrictMode);
    // An empty setting leaves a URL without a scheme, which is refused here like one that is not
    // https. Callers test for the empty result.
    if (query.isEmpty() || !url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return {};
    return url;
}

void MapController::openSearch(int row)
{
    const QUrl url = searchUrl(printedAddressAt(row));
    if (url.isEmpty())
        return;
    Desktop::openUrl(url, this,
                     Alert::failureTeller(m_mapView, Strings::localized("ABStrings", QStringLiteral("The map cannot be opened."))));
}

void MapController::rebuildRows()
{
    // The highlight is worked out before the check for widgets, so highlightedRow is right even
    // when no pane exists. If two rows print the same address, the first one wins.
    m_highlighted = -1;
    for (int row = 0; row < m_data.size(); ++row) {
        if (!m_highlightedAddress.isEmpty() && printedAddressAt(row) == m_highlightedAddress) {
            m_highlighted = row;
            break;
        }
    }
    if (!m_rowsLayout)
        return;
    // The buttons belong to the frames deleted below, so the list is emptied first to hold no
    // dangling pointers.
    m_buttons.clear();
    // takeAt hands over the layout item but does not delete its widget, so both are deleted. The
    // stretch at the end has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int row = 0; row < m_data.size(); ++row) {
        auto *frame = new QFrame;
        frame->setObjectName(QStringLiteral("mapAddressRow"));
        frame->setFrameShape(row == m_highlighted ? QFrame::StyledPanel : QFrame::NoFrame);
        frame->setBackgroundRole(QPalette::AlternateBase);
        frame->setAutoFillBackground(row == m_highlighted);
        auto *line = new QHBoxLayout(frame);
        auto *label = new QLabel(printedAddressAt(row));
        // Keeps an address that contains markup from being rendered as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QFont font = label->font();
        font.setBold(row == m_highlighted);
        label->setFont(font);
        line->addWidget(label, 1);
        auto *button = new QPushButton(QIcon::fromTheme(QStringLiteral("find-location"),
                                                        QIcon::fromTheme(QStringLiteral("internet-web-browser"))),
                                       text("Show in Browser"));
        button->setToolTip(text("Opens a map search for this address in your web browser"));
        button->setEnabled(!searchUrl(printedAddressAt(row)).isEmpty());
        // Capturing the row number works because whatever changes m_data also rebuilds the rows
        // and their connections.
        connect(button, &QPushButton::clicked, this, [this, row] { openSearch(row); });
        line->addWidget(button, 0, Qt::AlignTop);
        m_rowsLayout->addWidget(frame);
        m_buttons.append(button);
    }
    m_rowsLayout->addStretch(1);
    m_placeholder->setText(m_disabled ? text("Select one contact to see its addresses.") : text("No address"));
    m_pages->setCurrentIndex(m_data.isEmpty() ? 0 : 1);
}

#pragma once

#include "Kits/QuillMapKit/MapData.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

// The map pane of contacts. No map service comes with the program: the pane lists the addresses
// it is given, one row each, the highlighted one (the contact's primary address) in bold, each
// with a button that opens a map search for it in the browser. The search address is the
// setting "MapSearchURL" (https only) followed by the printed address, percent-encoded; nothing
// is fetched by the program itself.
class MapController : public QObject
{
    Q_OBJECT

public:
    MapController();
    ~MapController() override;

    // Builds the pane (once).
    void loadContactInterface();
    QWidget *mapView();

    // Forgets every address; the pane shows that there is none.
    void clear(QObject *sender);
    // Adds one address, as a new row.
    void setMapData(const MapDataPtr &data);
    // Marks the row whose printed address is `printedAddress` (none when no row has it).
    void highlightMapWithAddress(const QString &printedAddress);
    // The pane shows no address until the next one is set (several contacts are selected).
    void disableMap();
    // Shows the addresses set since the last clear.
    void mappify(QObject *sender);

    // The search address for a printed address; empty when the setting is not an https address.
    static QUrl searchUrl(const QString &printedAddress);

    // For tests.
    int rowCount() const { return int(m_data.size()); }
    QString printedAddressAt(int row) const;
    int highlightedRow() const { return m_highlighted; }
    bool isDisabled() const { return m_disabled; }
    QPushButton *searchButtonAt(int row) const;

private:
    void rebuildRows();
    void openSearch(int row);

    QList<MapDataPtr> m_data;
    QString m_highlightedAddress;
    int m_highlighted = -1;
    bool m_disabled = false;
    QPointer<QWidget> m_mapView;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_placeholder = nullptr;
    QWidget *m_rowsView = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QList<QPushButton *> m_buttons;
};

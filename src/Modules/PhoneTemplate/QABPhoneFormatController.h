#pragma once

#include "Contracts/ApplicationLifecycle.h"
#include "Kits/QuillPrefKit/QABPreferencesProtocol.h"
#include "Modules/PhoneTemplate/PhonesFormat.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class PhoneFormatTableModel;
class QLineEdit;
class QMimeData;
class QTableView;

// The "Phone Formats" pane: the user's ordered list of phone formats, built from the formats
// of a country ("countryFormatters.plist"), from the built-in formats that fit an example
// number, or typed. The list is kept in the settings ("phoneFormatters"); saving it makes the
// format model read it again, rebuilds the card pages and posts
// "QABPhoneFormattersChangedNotification" for the views that show numbers.
class QABPhoneFormatController : public QObject, public QABPreferencesProtocol, public ApplicationLifecycle
{
    Q_OBJECT

public:
    static const QString DragType;                      // "QABFormatDragType"
    static const QString FormattersChangedNotification; // "QABPhoneFormattersChangedNotification"
    static const QString CountryFormattersResource;

    static QABPhoneFormatController *sharedInstance();

    // Reads the countries' formats; the pane itself is built by setupPreferences.
    explicit QABPhoneFormatController(QObject *parent = nullptr);
    ~QABPhoneFormatController() override;

    // Pane operations.
    void setupPreferences() override;
    void loadPreferences() override;
    // Only when the list changed: writes it, has the model read it, rebuilds the card pages and
    // posts the notification once.
    void savePreferences() override;
    void defaultsActivated(QObject *sender) override;
    QWidget *preferencesClientView() override;
    QPKIconbarPrefItem iconbarPrefItem() const override;

    // Actions.
    void countryPopUpActivated(QObject *sender);
    void searchActivated(QObject *sender);
    void addFormatButtonActivated(QObject *sender);
    void remFormatButtonActivated(QObject *sender);
    void deleteItemsForTableView(QTableView *tableView);
    void addSelectedFormatersActivated(QObject *sender);
    void availableTVDoubleClicked(QObject *sender);
    // Keeps only the characters a format may hold; any typing counts as a change of the list.
    void controlTextDidChange(QLineEdit *control);

    // Data source of both lists; other tables get nothing.
    int numberOfRowsInTableView(const QTableView *tableView) const;
    QVariant tableViewObjectValueForTableColumnRow(const QTableView *tableView, const QString &identifier, int row) const;
    bool tableViewShouldEditTableColumnRow(QTableView *tableView, const QString &identifier, int row);
    void tableViewSetObjectValueForTableColumnRow(QTableView *tableView, const QVariant &value, const QString &identifier,
                                                  int row);
    // Drags: the user's list moves its last dragged row, the available list copies its rows;
    // drops go between two rows of the user's list only.
    bool tableViewWriteRowsToPasteboard(QTableView *tableView, const QList<int> &rows, QMimeData *pasteboard);
    Qt::DropAction tableViewValidateDropProposedRow(QTableView *tableView, const QMimeData *info, int row, bool onRow) const;
    bool tableViewAcceptDropRow(QTableView *tableView, const QMimeData *info, int row, bool onRow);

    // The pane's widgets once built.
    const PhonesFormat &interface() const { return m_outlets; }
    QVariantList userFormatters() const { return formattersRecords; }
    QVariantList availableFormatters() const { return availableFormattersArray; }
    QStringList sortedCountries() const { return sortedCountriesArray; }

private:
    void availableTVDidChange();
    void formatTVDidChange();
    void reloadFormatTableView();
    void reloadAvailableTableView();
    QVariantList chosenCountryRecords() const;
    QList<int> selectedRows(const QTableView *tableView) const;

    QPKIconbarPrefItem prefIconbarItem;
    QVariantList formattersRecords;
    QStringList sortedCountriesArray;
    QVariantMap templatesDictionary;
    QVariantList availableFormattersArray;
    int draggedRowIndex = -1;
    QList<int> draggedTemplatesIndexes;
    bool mustSavePreferences = false;

    PhonesFormat m_outlets;
    QPointer<QWidget> prefView; // the preferences window takes it into its page stack
    PhoneFormatTableModel *m_formatModel = nullptr;
    PhoneFormatTableModel *m_availableModel = nullptr;
    // The drag in progress and where it started; a drop of anything else is refused.
    QPointer<const QMimeData> m_dragPasteboard;
    const QTableView *m_dragSource = nullptr;
};

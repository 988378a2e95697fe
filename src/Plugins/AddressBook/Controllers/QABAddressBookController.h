#pragma once

#include "Contracts/Categories.h"
#include "Contracts/Communications.h"
#include "Contracts/Contacts.h"
#include "Contracts/Import.h"
#include "Contracts/Shell.h"
#include "Contracts/ContractTypes.h"
#include "Kits/QuillAddressBookKit/QABKContactDocumentProtocol.h"
#include "Kits/QuillPrefKit/QABPreferencesProtocol.h"
#include "Kits/QuillToolKit/QTKSplitView.h"
#include "Kits/QuillToolKit/QTKSplitViewDelegate.h"
#include "Platform/DelayedPerform.h"
#include "Plugins/AddressBook/Controllers/AddressBookSaver.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookGroupController.h"
#include "Plugins/AddressBook/Controllers/ContactModeLayout.h"
#include "Plugins/AddressBook/Controllers/ContactSearchTexts.h"
#include "Plugins/AddressBook/Views/QABContactTableModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <memory>

class QABContactTableView;
class QABAddressBookWebViewController;
class QABExportPanel;
class QABMultipleDialogPanel;
class QMessageBox;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QLineEdit;
class QPushButton;
class QCKAddressBook;
class QLabel;
class QMenu;
class QStackedWidget;
class QTableView;
class QPoint;
class MapController;
class QABKContactKeyNoteController;
class QTKNavigationBar;
class QToolButton;
struct Notification;

// The contacts mode: one shared controller owning the source node of the address book, the
// list of every person in sort order and the rows shown, the contact table over those rows, the
// lower tabs under it, the card view beside them, the actions on the selected contacts, the
// Contacts preference pane, and the drags, drops and clipboard of contacts.
class QABAddressBookController : public QObject,
                                 public QTKSplitViewDelegate,
                                 public ContactModeController,
                                 public QABPreferencesProtocol,
                                 public RestoredContacts,
                                 public QABKContactDocumentProtocol,
                                 public SourceDragSource,
                                 public AddressBookCommit,
                                 public UnsavedAtQuit
{
    Q_OBJECT

public:
    static QABAddressBookController *sharedInstance();
    // Registers the table's first column list and sort column; done by the first use of the class.
    static void registerDefaults();
    ~QABAddressBookController() override;

    // The source controller.
    QFKNodePtr pluginNode() override { return m_pluginNode; }
    QWidget *displayView() override;
    QWidget *groupView() override;
    bool isSearchable() override { return true; }
    QString searchTextFieldPlaceHolderString() override;
    void searchActivated(QObject *sender) override;
    QString lastResearch() override;
    QList<QCKPersonPtr> draggedContacts() override { return m_draggedContacts; }
    // "<name>'s AddressBook" for the user's own card: a company's organisation, else the full name;
    // the account's full name when the card has no name or there is no card.
    QString statusContactString() const;
    void exportGroup(QObject *sender) override;
    void openInSeparateWindow() override;

    QABAddressBookGroupController *groupController() override;
    // The card view beside the table; null until the views are built.
    ContactWebViewController *webViewController() override;
    QABAddressBookWebViewController *cardViewController() const { return m_webViewController.get(); }
    QList<QCKPersonPtr> selectedObjects() override;
    QList<QCKPersonPtr> selectedContacts() { return selectedObjects(); }
    void importContactsWithFilenames(const QStringList &paths) override;
    void import(QObject *sender) override;
    void addContact(QObject *sender) override;
    void editManyContact(QObject *sender) override;
    void selectMyCard() override;
    void suicideReload() override;
    void startTabViews() override;
    void setDoubleAction(DoubleAction action) override { m_doubleAction = action; }
    DoubleAction doubleAction() const { return m_doubleAction; }
    void reloadContactTableViewKeepingSelection(bool keep) override;
    void sendMailTo(QFKMenuItem *item) override;
    bool validateMenuItem(QFKMenuItem *item) override;
    // The remove button, the Delete key and the "delete" menu action: with "All contacts" shown,
    // deletes the selected contacts (asking first unless the trash keeps them and no task is
    // linked); with a group shown, the removal sheet.
    Q_INVOKABLE void delete_(QObject *sender);
    // Only the send-mail submenu: the e-mail templates fill it.
    void menuNeedsUpdate(QMenu *menu);

    // The table's rating edits (a click on the stars, or a key 0 to 5 on the current row): the
    // person's pages are dropped and shown again, and while sorted by rating the rows are sorted
    // again with the person selected alone.
    void contactRatingEdited(const QCKPersonPtr &person);
    void setRatingOfCurrentRow(int rating);
    // The selected person becomes the user's own card, and the address book is saved.
    void editMyCard();
    Q_INVOKABLE void myCard(QObject *sender);

    // The enterprise role column and its menu: "None", the roles in display-name order without
    // repeats, a separator, "Custom...".
    void addEnterpriseGroupRoleColumn() override;
    void removeEnterpriseGroupRoleColumn() override;
    void updateEnterpriseRoleMenuForGroup(const QCKOrganizationGroupPtr &group) override;
    QMenu *eGroupRoleMenu() const { return m_eGroupRoleMenu.get(); }
    // A role chosen in a row: stored for a member of the shown enterprise group, and the store
    // saved. A failed save is told; the role stays and is written with the next save or at quit.
    void contactRoleChosen(const QCKPersonPtr &person, const QString &label);
    // The custom role sheet: its OK gives the typed role to the last selected person.
    Q_INVOKABLE void changeContactRole(QObject *sender);
    void eGroupRoleCustomizationOK();
    void eGroupRoleCustomizationCancel();
    QDialog *newRolePanel();

    void setColorForContactTableView(const QColor &color) override;
    void setRowSizeForContactTableView(const QString &size) override;

    // Start: the first-launch company, every person sorted into the list and the rows, the
    // double action, the group pane, the split positions and the lower tab.
    void applicationIsStarting() override;
    // Stop: keeps the sort column and its indicator, the table pane's height and the column
    // layout for the next run, waits for the running address-book save and saves once more.
    void applicationIsTerminating() override;
    // UnsavedAtQuit: the book's changes the quit's save could not write, kept in its journal for
    // the next start or lost.
    QString changesNotSavedAtQuit() override;
    bool changesLostAtQuit() override;
    void saveAgainAtQuit() override;

    // The contact actions: new and saved contacts, opening, the company flag, categories,
    // e-mail, printing, the print tray and the optional plug-ins, the map tab.
    // The contact windows' document delegate: a new person enters the store (and the group
    // shown) at its first Save; false when the store refused it (the user is told).
    bool saveDocument(QABKContactKeyNoteController *controller) override;
    void unsaveDocument(QABKContactKeyNoteController *controller) override;
    // A new contact window in edit mode for the person, or for a new empty person when null.
    void addContactWithContact(const QCKPersonPtr &person);
    // Closes the windows of the new contacts opened here; false at the first one with unsaved
    // edits (it asks the user), true when none was left.
    bool closeAllEditionWindows();
    Q_INVOKABLE void edit(QObject *sender);
    Q_INVOKABLE void openInSeparateWindow(QObject *sender);
    Q_INVOKABLE void showAsPerson(QObject *sender);
    Q_INVOKABLE void showAsEnterprise(QObject *sender);
    // The category menu's items: the selected contacts take the item's category, replacing the
    // one they had ("No Category", without data, removes it).
    Q_INVOKABLE void markContactWithLabelActivated(QObject *sender);
    Q_INVOKABLE void sendMailTo(QObject *sender);
    Q_INVOKABLE void print(QObject *sender);
    void printElements();
    Q_INVOKABLE void sendContactToPrintTray(QObject *sender);
    Q_INVOKABLE void addContactsIntoIpodActivated(QObject *sender);
    Q_INVOKABLE void mergeDocument(QObject *sender);
    Q_INVOKABLE void dial(QObject *sender);
    Q_INVOKABLE void largeTypeActivated(QObject *sender);
    // The map tab: the addresses of the one selected contact, its primary one highlighted.
    void displayMap();
    MapController *contactMapController() const { return m_contactMapController.get(); }
    QMenu *popContactMenu() const { return m_popContactMenu; }
    QMenu *sendMailMenu() const { return m_sendMailMenu; }
    // Validates the items of the actions menu, as it opens.
    void validatePopContactMenu();
    // False for an action whose optional class (print tray, iPod, merge, phone, print window) is absent.
    static bool actionClassIsPresent(const QByteArray &action);

    // The lists.
    const QList<QCKPersonPtr> &allSortedContacts() const { return m_allSortedContacts; }
    const QList<QCKPersonPtr> &displayedContacts() const { return m_displayedContacts; }
    void setAllSortedContacts(const QList<QCKPersonPtr> &persons) { m_allSortedContacts = persons; }
    // The persons' texts the search reads.
    ContactSearchTexts &searchTexts() { return m_searchTexts; }
    const QList<QCKPersonPtr> &importArray() const { return m_importArray; }
    void setImportArray(const QList<QCKPersonPtr> &persons) { m_importArray = persons; }
    QString sortingProperty() const { return m_sortingProperty; }
    void setSortingProperty(const QString &property) { m_sortingProperty = property; }
    // -1 ascending, 1 descending.
    int sortingOrder() const { return m_sortingOrder; }
    bool hasBeenStarted() const { return m_hasBeenStarted; }
    void setNeedsDisplay(bool needs) { m_needsDisplay = needs; }
    bool needsDisplay() const { return m_needsDisplay; }

    // Shows the persons of a group node and re-applies its search.
    void updateDisplayViewWithItem(const QFKNodePtr &node);
    // The company part of the card view follows the node: shown with its pages for an enterprise
    // group, hidden for any other node.
    void showEnterpriseGroupOfNode(const QFKNodePtr &node);
    // Sorts the rows, then the list of every person, by the column and order given.
    void sortContactsByProperty(const QString &property, int order);
    // A click on a column's header: sorts (see ContactSort::afterHeaderClick), moves the
    // indicator and keeps the column as the sort column of the next run.
    void tableViewDidClickTableColumn(const QString &identifier);
    // The persons of a group node, sorted: every person for none, the import list for
    // "IMPORT_GROUP", else the members of the address-book group with that id.
    QList<QCKPersonPtr> sortedMembersForGroupUID(const QString &uid) const;

    // The search of `text` over the persons of the selected group node: a text that only types
    // on after the node's last "Search" searches the rows shown, any other the node's persons;
    // the text is kept as the node's "Search". A search that takes long goes on in slices, a
    // turn of the event loop apart, and shows its rows once at its end (searchEnded); one
    // started meanwhile (a newer keystroke) drops the older one.
    void searchWithTextInNode(const QString &text, const QFKNodePtr &node);
    // How long a slice of a search lasts at least (40 ms); it ends after a thousand or so persons.
    void setSearchSlice(qint64 msecs) { m_searchSliceMsecs = msecs; }
    // The status text under the table.
    QString statusText() const { return m_statusText; }
    void clearStatusTextField();

    // Selection: deferred SelectionDelayMsecs when the table has more than two rows, the newer
    // change replacing the pending one; at once otherwise.
    static constexpr qint64 SelectionDelayMsecs = 200;
    void tableViewSelectionDidChange();
    void delayedTableViewSelectionDidChange();
    bool selectionHandlerIsPending() const { return m_selectionHandler.isPending(); }
    // Selects the first row showing each person (skipping those not shown), the last scrolled to.
    void selectContacts(const QList<QCKPersonPtr> &persons);
    void selectNextCard();
    void selectPreviousCard();
    // The table's double action, also run by Return.
    void runDoubleAction();

    // The lower tabs.
    void tasksButtonActivated(QObject *sender);
    void comButtonActivated(QObject *sender);
    void filesButtonActivated(QObject *sender);
    void mapsButtonActivated(QObject *sender);
    ContactModeLayout::LowerTab lowerTab() const;
    // The identifier of the page shown in the lower tabs; empty before the first.
    QString shownTabIdentifier() const;
    bool removeContactButtonIsEnabled() const;
    // The add button under the table, set by the group pane's selection.
    void addContactButtonEnabled();
    void addContactButtonDisabled();

    // Whether the main window shows this mode's view, so that the shared search field is the
    // mode's: a mode not on screen never changes it. Without the shell's window, it is.
    bool ownsSearchField() const;

    // Recounts the group nodes and the source node.
    void updateContacts();
    // Saves the address book in the background after an edit (see AddressBookSaver).
    void saveAddressBook();
    // Whether the book is being saved in the background; addressBookSaved() tells the end.
    bool addressBookSaving() const { return m_saver.isSaving(); }
    // AddressBookCommit
    Status commitAddressBook() override;
    // An edit made in memory, numbered for what follows the saves that hold it (AddressBookSaver).
    quint64 noteAddressBookEdit() { return m_saver.noteEdit(); }
    void reloadTaskTableView();

    // The divider between the table and the lower tabs (see ContactModeLayout).
    double splitViewConstrainSplitPositionOfSubviewAt(QTKSplitView *splitView, double proposedPosition,
                                                      int index) override;
    QTKSplitView *horizSplitView() const { return m_horizSplitView; }
    QABContactTableView *contactTableView() const { return m_contactTableView; }

    // The Contacts preference pane.
    void setupPreferences() override;
    void loadPreferences() override;
    void savePreferences() override;
    void defaultsActivated(QObject *sender) override;
    QWidget *preferencesClientView() override;
    QPKIconbarPrefItem iconbarPrefItem() const override { return m_prefIconbarItem; }
    // The pane's controls.
    void prefFullNameOrderActivated(QObject *sender);
    void filesMatrixActivated(QObject *sender);
    void autofillButtonActivated(QObject *sender);
    // The country chosen in the pane's pop-up; empty for none.
    QString selectedCountryCode() const;
    // The country a reset to the defaults takes: the locale's, "us" without one.
    static QString defaultCountryCode();

    // The account's full name (its GECOS field), else its login name.
    static QString fullUserName();

private:
    QABAddressBookController();
    void makePluginNode();
    void buildViews();
    QWidget *buildTablePane();
    QWidget *buildLowerPane();
    void buildPrefView();
    void addFirstLaunchCompany();
    void reloadTable();
    void prepareSearchTexts();
    void restoreSelection(const QList<QCKPersonPtr> &selected);
    void selectRows(const QList<int> &rows);
    void setRemoveContactButtonEnabled(bool enabled);
    void showTab(ContactModeLayout::LowerTab tab);
    void showCommunicationsLater(const QList<QCKPersonPtr> &persons);
    QString searchFieldText() const;
    QFKNodePtr selectedNode() const;
    QList<QCKPersonPtr> personsOfNode(const QFKNodePtr &node) const;
    void applyNameOrder();
    void selectCountry(const QString &code);

    // Change handlers.
    void databaseChangedExternally(const Notification &notification);
    void labelChanged();
    QCKOrganizationGroupPtr selectedEnterpriseGroup() const;
    QList<QABContactTableModel::RoleItem> roleItems() const;
    void phoneFormattersChanged();
    void warningChanged();
    void labelLinkAdded(const Notification &notification);
    void labelLinkRemoved(const Notification &notification);

    QFKNodePtr m_pluginNode;
    std::unique_ptr<QABAddressBookGroupController> m_groupController;
    QList<QCKPersonPtr> m_importArray;
    bool m_hasBeenStarted = false;
    DoubleAction m_doubleAction = DoubleAction::Edit;
    QList<QCKPersonPtr> m_allSortedContacts;
    QList<QCKPersonPtr> m_displayedContacts;
    QString m_sortingProperty;
    int m_sortingOrder = -1;
    QList<QCKPersonPtr> m_draggedContacts;
    bool m_needsDisplay = false;
    QString m_statusText;
    // Raised by each search; an older search still walking its candidates stops when it changes.
    quint64 m_searchGeneration = 0;
    qint64 m_searchSliceMsecs = 40;
    struct SearchRun;
    void continueSearch(const std::shared_ptr<SearchRun> &run);
    // The rows of a search that has ended, the selection kept where it can be.
    void showSearchResult(const QString &text, const QFKNodePtr &node, QList<QCKPersonPtr> shown);
    ContactSearchTexts m_searchTexts;
    quint64 m_selectionChanges = 0; // selection changes seen, to find those a reload made silently

    QPointer<QTKSplitView> m_contactView;
    QPointer<QTKSplitView> m_horizSplitView;
    QABContactTableView *m_contactTableView = nullptr;
    QABContactTableModel *m_tableModel = nullptr;
    QToolButton *m_addContactButton = nullptr;
    QToolButton *m_removeContactButton = nullptr;
    QToolButton *m_actionsContactButton = nullptr;
    QLabel *m_searchFoundTextField = nullptr;
    QStackedWidget *m_contactTabView = nullptr;
    QTKNavigationBar *m_navigBarView = nullptr;
    QMenu *m_popContactMenu = nullptr;
    QMenu *m_sendMailMenu = nullptr;
    QMenu *m_categoryMenu = nullptr;
    std::unique_ptr<QMenu> m_eGroupRoleMenu;
    bool m_enterpriseRolesUnsaved = false;
    Status m_savedAtQuit = Status::success();
    std::unique_ptr<QABAddressBookWebViewController> m_webViewController;
    QPointer<QDialog> m_newRolePanel;
    QLineEdit *m_newRoleTF = nullptr;
    QPushButton *m_newRoleOKButton = nullptr;
    std::unique_ptr<AttachmentPane> m_attachmentController;
    std::unique_ptr<ContactComTable> m_com4ContactController;
    DelayedPerform m_selectionHandler;
    DelayedPerform m_communicationsRefresh;

    QPKIconbarPrefItem m_prefIconbarItem;
    QPointer<QWidget> m_prefView;
    QButtonGroup *m_prefNamePresentationMatrix = nullptr;
    QComboBox *m_prefAddressPopupButton = nullptr;
    QButtonGroup *m_filesMatrix = nullptr;
    QCheckBox *m_exportNotesButton = nullptr;
    QCheckBox *m_autoFillButton = nullptr;

    AddressBookSaver m_saver;

    // Import with the duplicate check, export, deletion and removal (QABAddressBookControllerImport.cpp).
public:
    // Above this many cards, reading and exporting run off the main thread behind a progress sheet.
    static constexpr int LongWorkCards = 2000;
    // Files larger than this are not read.
    static constexpr qint64 MaxImportFileSize = qint64(256) << 20;
    // The import check for persons read elsewhere (drops, pastes).
    void addContacts(const QList<QCKPersonPtr> &persons);
    // The import check: each person's duplicates, then the sheet; `unreadCards` cards of the files
    // could not be read and are named in the sheet's message.
    void buildImportDialogsWithContacts(const QList<QCKPersonPtr> &persons, int unreadCards = 0);
    // The ends of the import sheets: 1 adds, 0 reviews (the duplicate sheet), -1 does nothing.
    void reviewDuplicates(int returnCode);
    void importContacts(int returnCode);
    // The persons of the last check, in the files' order, each with its duplicates.
    const QList<DuplicateReview::Candidate> &importedContacts() const { return m_importedContacts; }
    // The sheet on screen (import, deletion, removal, progress or message); null when none.
    QWidget *currentSheet() const { return m_currentSheet; }

    // The save panel for the selected contacts; nothing without a selection.
    Q_INVOKABLE void export_(QObject *sender);
    // Runs the export panel; `wholeGroup` exports the group shown (every contact for "All
    // contacts") rather than the selection.
    void runExportPanel(bool wholeGroup, const QString &fileName = QString());
    QABExportPanel *exportPanel() const { return m_exportPanel.get(); }
    void exportContactFromPanel(QABExportPanel *panel, int returnCode, bool wholeGroup);
    // Writes the contacts as vCards ("vcf") or tab-separated text ("tsv"), whole or not at all;
    // false with the reason otherwise.
    static bool writeContacts(const QList<QCKPersonPtr> &persons, const QString &type, const QString &path,
                              QString *reason);

    // The Delete key of the contact table.
    void deleteItemsForTableView();
    Q_INVOKABLE void removeContactFromGroup(QObject *sender);
    // The end of the deletion sheet: 1 deletes the selected contacts from the address book.
    void sheetRemoveContact(int returnCode);
    // The end of the removal sheet shown over `node`.
    void sheetRemoveContactFromGroup(int returnCode, const QFKNodePtr &node);
    void addRestoredContact(const QCKPersonPtr &person) override;

signals:
    // A long import read or export ended (done, failed or cancelled).
    void longWorkFinished();
    // The background saves of the book ended, each written or its failure told.
    void addressBookSaved();
    // A search has shown its rows (at once, or at the end of its last slice).
    void searchEnded();

private:
    void showImportSheet(int unreadCards);
    void showMessage(const QString &title, const QString &message);
    QList<QVKCalendarTodoPtr> linkedTasks(const QList<QCKPersonPtr> &persons) const;
    void deleteSelectedContacts();
    void removeSelectedContactsFromGroup();
    void exportContacts(const QList<QCKPersonPtr> &persons, const QString &type, const QString &path);
    // The file's content; none when cancelled or for a type that cannot be written (`reason`).
    static std::optional<QByteArray> exportData(const QList<QCKPersonPtr> &persons, const QString &type, bool notes,
                                                QString *reason, const std::function<bool()> &cancelled = {});
    static bool writeExport(const QString &path, const QByteArray &data, QString *reason);

    QList<DuplicateReview::Candidate> m_importedContacts;
    QStringList m_notReadFiles; // files of the import being checked that gave no card
    std::unique_ptr<QABExportPanel> m_exportPanel;
    QPointer<QWidget> m_currentSheet;
    // The contact actions.
    void buildPopContactMenu();
    void resortAfterChange(const QString &property, const QList<QCKPersonPtr> &selected);
    void sendPlainMail(const QList<QCKPersonPtr> &selected);
    void sendTemplateMail(const QString &path, const QList<QCKPersonPtr> &selected);
    QList<QPointer<QABKContactKeyNoteController>> m_editedContactControllers;
    std::unique_ptr<MapController> m_contactMapController;

    // Drags, drops, copy, cut and paste of contacts (QABAddressBookControllerTransfer.cpp).
public:
    // Where the contact table's drops land: between rows, or on a row.
    enum class DropOperation { Above, On };
    // A drag out of the contact table, started by a press at `pointer` (in the table's
    // viewport): null (no drag) for another table or over the "Rating" column; otherwise the
    // rows (in row order) become the dragged contacts and the selection, and the data names this
    // class; the vCard files are written only when a drop target asks for the file list.
    QMimeData *tableViewWriteRowsToPasteboard(QTableView *tableView, const QList<int> &rows, const QPoint &pointer);
    // The drag folder: the temporary folder's "Cardwell".
    static QString dragFolder();
    // Drops on the contact table: vCard text or vCard files between rows, never the program's
    // own contacts.
    Qt::DropAction tableViewValidateDropProposedRowProposedDropOperation(QTableView *tableView, const QMimeData *info,
                                                                         int row, DropOperation operation);
    bool tableViewAcceptDropRowDropOperation(QTableView *tableView, const QMimeData *info, int row,
                                             DropOperation operation);
    // Drops on the group nodes and on the source node: contacts join a group, leave the group
    // shown when dropped on "All contacts", foreign contacts are imported, vCard files too.
    // Group drags are refused here.
    Qt::DropAction outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *outlineView,
                                                                         const QMimeData *info,
                                                                         const QFKNodePtr &item, int index) override;
    bool outlineViewAcceptDropItemChildIndex(QTKOutlineView *outlineView, const QMimeData *info,
                                             const QFKNodePtr &item, int index) override;
    // The clipboard: copy puts the selected contacts as vCard text, plain text, the copied
    // persons and their ids; paste adds copied persons at once as the "Last Import", or runs the
    // import check over vCard text; cut copies, then deletes.
    Q_INVOKABLE void copy(QObject *sender);
    Q_INVOKABLE void paste(QObject *sender);
    Q_INVOKABLE void cut(QObject *sender);

private:
    bool dropPersonsOnGroup(const QFKNodePtr &item, const QList<QCKPersonPtr> &dropped);
    bool dropPersonsOnAllContacts(const QList<QCKPersonPtr> &dropped);
    bool dropFilesOnNode(QTKOutlineView *outlineView, const QMimeData *info, const QFKNodePtr &item);
    // The group actions: the mass edit with its confirmation, a group's mail and export.
public:
    // Group drags out of the outline start here and are written by the group controller.
    bool outlineViewWriteItemsToPasteboard(QTKOutlineView *outlineView, const QList<QFKNodePtr> &items,
                                           QMimeData *data) override;
    Q_INVOKABLE void editGroupContacts(QObject *sender);
    // The ends of the confirmation before a mass edit: both keep the box's answer.
    void multipleDialogPanelCloseActivated();
    void multipleDialogPanelOpenActivated();
    QABMultipleDialogPanel *multipleDialogPanel();
    // A new message, or a template's mailing, to the persons given.
    void sendMailToPersons(QFKMenuItem *item, const QList<QCKPersonPtr> &persons);

private:
    QPointer<QABMultipleDialogPanel> m_multipleDialogPanel;
};

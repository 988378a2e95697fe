#pragma once

#include "Contracts/ContractTypes.h"
#include "Kits/QuillAddressBookKit/QABKSLOutlineViewTreeDelegate.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Platform/Expected.h"
#include "Kits/QuillToolKit/QTKItemWindowController.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <memory>

class HtmlView;
class MapController;
class QABKContactDocumentProtocol;
class QABKContactForm;
class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QTKOutlineView;
class QToolButton;
class QWidget;

// The window of one contact: its origin, category and card-template buttons, an Edit button, the
// card in view mode, the editing form in edit mode, a map pane under the card (hidden until
// asked for), and a summary slot (section nodes, a one-column outline and the placeholder shown
// while it is empty) that a subclass fills.
//
// The card shows the groups of fields of the contact's card template (the program's
// "QABContactTemplateController"; every group without it). Choosing an item of the template
// menu (whose items hold the groups' keys) adds that group to the contact's own template or
// takes it out, and the card follows. Each address of the card is a link: choosing it emits
// mapAddressChosen.
//
// Edit mode ends with Save (the form is written into the person, then the document delegate's
// saveDocument) or Cancel (the card shows the person unchanged, then unsaveDocument). A window
// closed with unsaved edits asks first. A read-only window offers no editing.
class QABKContactKeyNoteController : public QTKItemWindowController
{
    Q_OBJECT

public:
    // The plug-ins path is not used: the kit loads nothing.
    QABKContactKeyNoteController(const QString &bundlePath, bool readOnly);
    ~QABKContactKeyNoteController() override;

    QWidget *contactWindow() const { return itemWindow(); }

    void setDocumentDelegate(QABKContactDocumentProtocol *delegate) { m_delegate = delegate; }
    QABKContactDocumentProtocol *documentDelegate() const { return m_delegate; }

    // The person shown (its card and summary); a person not in the store yet is a new contact,
    // added by the delegate.
    void setDisplayedContact(const QCKPersonPtr &person);
    QCKPersonPtr displayedContact() const { return m_person; }

    // Switches to the form (nothing for a read-only window or one already editing).
    void editContact(QObject *sender);
    bool isEditing() const;
    // Writes the form into the person, leaves edit mode and tells saveDocument. A value the form
    // cannot read is shown to the user and changes nothing.
    Status saveContact();
    // Leaves edit mode without changing the person and tells unsaveDocument.
    void cancelEditing();

    // The window's unsaved-edits mark.
    bool isEdited() const { return isDocumentEdited(); }

    void setOriginStringWithPicture(const QString &origin, const QImage &picture);

    // The card-template button: its menu and who is told just before it opens. A chosen item
    // toggles its group in the contact's template.
    void setMenuForTemplateButton(QMenu *menu);
    QMenu *templateMenu() const { return m_templateMenuButton->menu(); }
    void setObserverForTemplateButton(std::function<void(QToolButton *button)> observer) { m_templateMenuButton->setObserver(std::move(observer)); }
    QToolButton *templateButton() const { return m_templateButton; }

    // Writes and shows the card again.
    void reloadContactWebView();
    // Fills the summary again; this kit has nothing to show, so only the placeholder shows.
    virtual void reloadSpotLightView();
    // The instant-messaging account name of the contact, shown beside the origin.
    void changeBuddyStatus(const QString &accountName);

    // Shows the map pane under the card; its map is contactMapController().
    void displayMapPane();
    bool isMapPaneShown() const;
    MapController *contactMapController() const { return m_mapController.get(); }

    // For tests and subclasses.
    QABKContactForm *form() const { return m_form; }
    HtmlView *cardView() const { return m_cardView; }

signals:
    // An address of the card was chosen (its address dictionary).
    void mapAddressChosen(const QVariantMap &address);

protected:
    bool isEditingItem() const override { return isEditing(); }
    void editItem() override { editContact(nullptr); }
    bool saveItem() override { return bool(saveContact()); }
    void revertItem() override { cancelEditing(); }
    // Back to the card without telling the delegate.
    void closingUnedited() override;

    // Called once, when the first contact is set (the subclass is whole by then): a subclass
    // makes its section nodes; reloadSpotLightView follows.
    virtual void setupSLDescriptionView() {}
    // Shows the outline when `anything` is true, else the placeholder.
    void showSummary(bool anything);

    // The summary slot.
    QTKOutlineView *m_summaryOutlineView = nullptr;
    QWidget *m_summaryPlaceholderView = nullptr;
    std::unique_ptr<QABKSLOutlineViewTreeDelegate> m_summaryDelegate; // the outline's data source, set by the subclass
    QFKNodePtr m_tasksNode;
    QFKNodePtr m_attachmentsNode;
    QFKNodePtr m_communicationsNode;

private:
    void buildWindow();
    void updateMode();
    void updateTitle();
    void showError(const QString &message);
    QStringList cardProperties() const;
    void templateItemChosen(QAction *item);
    void followMapLink(const QUrl &url);

    QCKPersonPtr m_person;
    QABKContactDocumentProtocol *m_delegate = nullptr;
    QLabel *m_buddyStatus = nullptr;
    QToolButton *m_templateButton = nullptr;
    QStackedWidget *m_pages = nullptr;
    HtmlView *m_cardView = nullptr;
    QABKContactForm *m_form = nullptr;
    std::unique_ptr<MapController> m_mapController;
    QWidget *m_mapPane = nullptr;
    std::optional<ItemMenuButton> m_templateMenuButton;
    bool m_summarySetUp = false;
};

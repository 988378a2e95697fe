/*
 * Runs one contact's window from a stack of two pages, the card first and the editing form second,
 * where the page on top is itself the editing state. A person arrives through setDisplayedContact
 * and is rendered to an HTML file that the card view loads. Entering edit mode copies the person
 * into the form; saving writes the form back, renders the card again and then asks the delegate to
 * keep the result, while cancelling reloads the form from the person. The constructor builds every
 * view before it returns, and the other methods use those views without checking them. Most
 * actions do nothing while no person is set.
 */
#include "Kits/QuillAddressBookKit/QABKContactKeyNoteController.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Kits/QuillAddressBookKit/QABKContactDocumentProtocol.h"
#include "Kits/QuillAddressBookKit/QABKContactForm.h"
#include "Kits/QuillAddressBookKit/QABKLabels.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKPersonPage.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillMapKit/MapController.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/ItemWindow.h"
#include "Platform/Gui/HtmlView.h"
#include "Platform/Strings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Looked up afresh on each call and null when no such class is registered, so callers test the
// result.
ContactTemplates *cardTemplates()
{
    return ClassRegistry::find<ContactTemplates>(ClassName::QABContactTemplateController);
}

} // namespace

QABKContactKeyNoteController::QABKContactKeyNoteController(const QString &, bool readOnly)
    : QTKItemWindowController(readOnly)
{
    buildWindow();
}

// The destructor body runs before the members are destroyed, so m_mapController and
// m_summaryDelegate still exist while deleteWindow takes the views down.
QABKContactKeyNoteController::~QABKContactKeyNoteController()
{
    // The map controller and the summary's data source go after the views they serve.
    deleteWindow();
}

void QABKContactKeyNoteController::buildWindow()
{
    // The frame comes first because itemWindow() and labelButton(), used throughout the rest of
    // this method, belong to it.
    buildFrame({.question = {QABKLabels::text("Do you want to save the changes you made to this contact?"),
                             QABKLabels::text("Your changes will be lost if you don't save them."),
                             QABKLabels::text("Save"), QABKLabels::text("Cancel"), QABKLabels::text("Don't Save")},
                .objectName = QStringLiteral("QABKContactWindow"),
                .categoryToolTip = QABKLabels::text("Category"),
                .editText = QABKLabels::text("Edit"),
                .editToolTip = QABKLabels::text("Edit Contact (Ctrl+E)"),
                .editAccessibleName = QABKLabels::text("Edit"),
                .editFallbackIcon = QABKLabels::icon(QStringLiteral("EditNormal")),
                .editToggles = true,
                .escapeKeepsEdits = false});
    ItemWindow *window = itemWindow();
    window->setWindowIcon(QABKLabels::icon(QStringLiteral("contact-new")));
    auto *layout = new QVBoxLayout(window);

    m_buddyStatus = new QLabel(window);
    m_templateButton = new QToolButton(window);
    m_templateButton->setPopupMode(QToolButton::InstantPopup);
    m_templateButton->setText(QABKLabels::text("Card"));
    m_templateButton->setToolTip(QABKLabels::text("What the card shows"));
    m_templateButton->setAccessibleName(m_templateButton->toolTip());
    m_templateButton->setFocusPolicy(Qt::StrongFocus);
    // Held in an optional because it needs the button and the window, which do not exist before
    // this point. setMenuForTemplateButton and templateMenu dereference it unchecked, relying on
    // this line having run in the constructor.
    m_templateMenuButton.emplace(m_templateButton, window);
    m_templateMenuButton->setTarget(this);
    m_templateMenuButton->setAction([this](QAction *item) { templateItemChosen(item); });
    QWidget::setTabOrder(labelButton(), m_templateButton);
    layout->addLayout(originBar({m_buddyStatus}, {labelButton(), m_templateButton}));

    m_pages = new QStackedWidget(window);
    auto *viewPage = new QSplitter(Qt::Horizontal, m_pages);
    auto *cardAndMap = new QSplitter(Qt::Vertical, viewPage);
    cardAndMap->setChildrenCollapsible(false);
    m_cardView = new HtmlView(cardAndMap);
    m_cardView->setAccessibleName(QABKLabels::text("Card"));
    m_cardView->setLinkHandler(QCKPersonPage::MapLinkScheme, [this](const QUrl &url) { followMapLink(url); });
    // Home pages and addresses open as from the main window's card.
    const HtmlView::LinkHandler openWeb = [this](const QUrl &url) {
        Desktop::openUrl(url, this,
                         Alert::failureTeller(m_cardView, Strings::localized("ABStrings", QStringLiteral("The link cannot be opened."))));
    };
    // Each web and mail scheme gets the same handler, apart from the map links, which stay inside
    // the program.
    for (const char *scheme : {"http", "https", "ftp", "mailto"})
        m_cardView->setLinkHandler(QString::fromLatin1(scheme), openWeb);
    m_mapPane = new QWidget(cardAndMap);
    m_mapPane->setObjectName(QStringLiteral("contactMapPane"));
    auto *mapLayout = new QVBoxLayout(m_mapPane);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    auto *mapBar = new QHBoxLayout;
    auto *mapTitle = new QLabel(QABKLabels::text("Map"), m_mapPane);
    QFont titleFont = mapTitle->font();
    titleFont.setBold(true);
    mapTitle->setFont(titleFont);
    auto *hideMap = new QToolButton(m_mapPane);
    hideMap->setObjectName(QStringLiteral("hideMapButton"));
    hideMap->setIcon(QIcon::fromTheme(QStringLiteral("window-close")));
    hideMap->setText(QABKLabels::text("Hide Map"));
    hideMap->setToolTip(hideMap->text());
    hideMap->setAccessibleName(hideMap->text());
    hideMap->setAutoRaise(true);
    // Only hides the pane, so the map and its controller survive and displayMapPane can bring them
    // back.
    connect(hideMap, &QToolButton::clicked, m_mapPane, &QWidget::hide);
    mapBar->addWidget(mapTitle);
    mapBar->addStretch(1);
    mapBar->addWidget(hideMap);
    mapLayout->addLayout(mapBar);
    // The controller is owned here, but adding its view to the layout makes that view a child of
    // the pane. The two therefore have different owners, which is why the destructor has to order
    // their end.
    m_mapController = std::make_unique<MapController>();
    mapLayout->addWidget(m_mapController->mapView(), 1);
    m_mapPane->hide();
    cardAndMap->setStretchFactor(0, 3);
    cardAndMap->setStretchFactor(1, 2);
    auto *summary = new QWidget(viewPage);
    auto *summaryLayout = new QVBoxLayout(summary);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    m_summaryOutlineView = new QTKOutlineView(summary);
    m_summaryOutlineView->setHeaderHidden(true);
    m_summaryOutlineView->setTableColumnIdentifier(QStringLiteral("DESCRIPTION"));
    m_summaryPlaceholderView = new QLabel(QABKLabels::text("No tasks, attachments or communications"), summary);
    // The field is declared as a plain QWidget, so label settings need a cast; it is valid because
    // a QLabel was stored just above.
    static_cast<QLabel *>(m_summaryPlaceholderView)->setAlignment(Qt::AlignCenter);
    static_cast<QLabel *>(m_summaryPlaceholderView)->setWordWrap(true);
    m_summaryPlaceholderView->setEnabled(false);
    summaryLayout->addWidget(m_summaryOutlineView);
    summaryLayout->addWidget(m_summaryPlaceholderView);
    viewPage->addWidget(cardAndMap);
    viewPage->addWidget(summary);
    viewPage->setStretchFactor(0, 3);
    viewPage->setStretchFactor(1, 2);
    // This page must be added first: saving, cancelling and closing return to the card with
    // setCurrentIndex(0). The first page added to a stack also becomes current, so the window
    // starts in view mode.
    m_pages->addWidget(viewPage);
    m_form = new QABKContactForm(m_pages);
    m_pages->addWidget(m_form);
    connect(m_form, &QABKContactForm::edited, this, [this] { setDocumentEdited(true); });
    layout->addWidget(m_pages, 1);

    layout->addLayout(saveBar(QABKLabels::text("Cancel"), QABKLabels::text("Save")));

    labelButton()->setVisible(!isReadOnly());
    m_templateButton->setVisible(!isReadOnly());
    showSummary(false);
    window->resize(640, 560);
    updateMode();
}

// A new person set during editing replaces whatever the form holds. With a null person the title
// falls back to "No Name" and the summary steps are skipped.
void QABKContactKeyNoteController::setDisplayedContact(const QCKPersonPtr &person)
{
    m_person = person;
    if (isEditing() && m_person)
        m_form->loadFromContact(*m_person);
    reloadContactWebView();
    updateTitle();
    if (!m_person)
        return;
    // A null person returns before this test, so it does not use up the one-time setup.
    if (!m_summarySetUp) {
        m_summarySetUp = true;
        setupSLDescriptionView();
    }
    reloadSpotLightView();
}

void QABKContactKeyNoteController::editContact(QObject *)
{
    if (isReadOnly() || !m_person || isEditing())
        return;
    m_form->loadFromContact(*m_person);
    m_pages->setCurrentWidget(m_form);
    updateMode();
    m_form->firstField()->setFocus(Qt::OtherFocusReason);
}

// No separate flag is kept, so changing the page is what changes the mode; updateMode has to
// follow to refresh the buttons.
bool QABKContactKeyNoteController::isEditing() const
{
    return m_pages->currentWidget() == m_form;
}

// Having nothing to save counts as success, so callers may use this in view mode too.
Status QABKContactKeyNoteController::saveContact()
{
    if (!isEditing() || !m_person)
        return Status::success();
    // On failure the page and the edited mark are left alone, so the typed values remain for
    // correction.
    const Status saved = m_form->saveToContact(*m_person);
    if (!saved) {
        showError(saved.error());
        updateMode();
        return saved;
    }
    m_pages->setCurrentIndex(0);
    setDocumentEdited(false);
    // Done before the reload below, which writes the page and asks the person for its URL again.
    m_person->removeURLs();
    reloadContactWebView();
    updateTitle();
    updateMode();
    // The delegate is called last, when the page, title and edited mark already describe a saved
    // contact; a refusal turns the page and the mark back. Without a delegate the save simply
    // succeeds.
    if (m_delegate && !m_delegate->saveDocument(this)) {
        // The delegate told the user why; the edits stay in the form for another try.
        m_pages->setCurrentWidget(m_form);
        setDocumentEdited(true);
        updateMode();
        return Status::failure(QStringLiteral("the contact was not kept"));
    }
    return saved;
}

// The form is reloaded while isEditing still holds, since turning the page first would make that
// test false and leave the typed values in place.
void QABKContactKeyNoteController::closingUnedited()
{
    if (isEditing() && m_person)
        m_form->loadFromContact(*m_person);
    m_pages->setCurrentIndex(0);
    updateMode();
}

void QABKContactKeyNoteController::cancelEditing()
{
    if (!isEditing())
        return;
    // Overwrites what was typed with the person's own values.
    if (m_person)
        m_form->loadFromContact(*m_person);
    m_pages->setCurrentIndex(0);
    setDocumentEdited(false);
    reloadContactWebView();
    updateMode();
    // Told last, so the delegate finds the window already back on the card with its edited mark
    // cleared.
    if (m_delegate)
        m_delegate->unsaveDocument(this);
}

void QABKContactKeyNoteController::setOriginStringWithPicture(const QString &origin, const QImage &picture)
{
    setOriginWithStringWithPicture(QString(), origin, picture);
}

void QABKContactKeyNoteController::setMenuForTemplateButton(QMenu *menu)
{
    m_templateMenuButton->setMenu(menu);
}

void QABKContactKeyNoteController::reloadContactWebView()
{
    if (!m_person)
        return;
    // A static local is initialised once per process, so the first card shown in any of these
    // windows makes the cache and later ones skip it. The returned true only gives the variable a
    // value.
    static const bool cacheMade = [] {
        QCKPerson::createHtmlCache();
        return true;
    }();
    Q_UNUSED(cacheMade);
    QStringList properties = cardProperties();
    // Added to a local list, so the contact's stored template never gains this entry.
    properties.append(QStringLiteral("withMapLinks"));
    m_person->createHtmlDisplayStringWithSharingWithReadOnlyWithProperties(false, isReadOnly(), properties);
    // Asked for only after the page has been written, and isReadOnly decides both calls, so they
    // must stay in step.
    const QUrl url = isReadOnly() ? m_person->personURLTrashed() : m_person->personURL();
    // When the file cannot be shown, the card still names the contact in plain text.
    if (!m_cardView->showFile(url.toLocalFile()))
        m_cardView->setPlainText(m_person->displayName());
}

QStringList QABKContactKeyNoteController::cardProperties() const
{
    ContactTemplates *templates = cardTemplates();
    return templates && m_person ? templates->attributesForContactId(m_person->uniqueId()) : QCKPersonPage::allProperties();
}

void QABKContactKeyNoteController::templateItemChosen(QAction *item)
{
    ContactTemplates *templates = cardTemplates();
    // A null item or one without data gives an empty key, which the next test turns away.
    const QString attribute = item ? item->data().toString() : QString();
    if (!templates || !m_person || attribute.isEmpty())
        return;
    const QStringList chosen = templates->attributesForContactId(m_person->uniqueId());
    const bool adding = !chosen.contains(attribute);
    // Kept in the order of every attribute, so that the stored template reads like the menu.
    QStringList changed;
    for (const QString &candidate : templates->allAttributes()) {
        // The chosen key follows `adding` and each other key keeps its present state. With all
        // keys a, b, c and a, c chosen, picking b gives a, b, c, while picking c gives just a. A
        // stored key that allAttributes no longer lists is dropped.
        if (candidate == attribute ? adding : chosen.contains(candidate))
            changed.append(candidate);
    }
    templates->setAttributesForContactId(changed, m_person->uniqueId());
    item->setChecked(adding);
    reloadContactWebView();
}

void QABKContactKeyNoteController::followMapLink(const QUrl &url)
{
    if (!m_person)
        return;
    bool ok = false;
    // The link's path must be a bare number, the address's position counted from zero. With two
    // addresses, 0 and 1 are accepted, while 2, -1 or a word does nothing.
    const int index = url.path().toInt(&ok);
    const QCKMultiValue addresses = m_person->valueForProperty(kABAddressProperty).value<QCKMultiValue>();
    if (ok && index >= 0 && index < addresses.count())
        emit mapAddressChosen(addresses.valueAtIndex(index).toMap());
}

void QABKContactKeyNoteController::displayMapPane()
{
    m_mapPane->show();
}

bool QABKContactKeyNoteController::isMapPaneShown() const
{
    // Tests the pane's own hidden state rather than isVisible, which would also be false while the
    // window itself is not on screen.
    return !m_mapPane->isHidden();
}

void QABKContactKeyNoteController::reloadSpotLightView()
{
    showSummary(false);
}

// Exactly one of the two views is left visible, so they can share one layout slot.
void QABKContactKeyNoteController::showSummary(bool anything)
{
    m_summaryOutlineView->setVisible(anything);
    m_summaryPlaceholderView->setVisible(!anything);
}

void QABKContactKeyNoteController::changeBuddyStatus(const QString &accountName)
{
    m_buddyStatus->setText(accountName);
}

void QABKContactKeyNoteController::updateMode()
{
    updateEditButtons();
}

void QABKContactKeyNoteController::updateTitle()
{
    QString name = m_person ? m_person->displayName() : QString();
    // Covers both a missing person and one whose display name is empty.
    if (name.isEmpty())
        name = QABKLabels::text("No Name");
    setWindowTitleText(name);
}

// Used for values the form rejects; when the delegate refuses a save, it has already told the user
// itself.
void QABKContactKeyNoteController::showError(const QString &message)
{
    tellProblem(QABKLabels::text("The contact cannot be saved."), message);
}

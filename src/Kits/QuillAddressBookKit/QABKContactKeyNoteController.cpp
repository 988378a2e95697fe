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
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/ItemWindow.h"
#include "Platform/Gui/HtmlView.h"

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

ContactTemplates *cardTemplates()
{
    return ClassRegistry::find<ContactTemplates>(ClassName::QABContactTemplateController);
}

} // namespace

QABKContactKeyNoteController::QABKContactKeyNoteController(const QString &, bool readOnly) : m_readOnly(readOnly)
{
    buildWindow();
}

QABKContactKeyNoteController::~QABKContactKeyNoteController()
{
    delete m_window;
}

QWidget *QABKContactKeyNoteController::contactWindow() const
{
    return m_window;
}

void QABKContactKeyNoteController::buildWindow()
{
    ItemWindow::Question question{QABKLabels::text("Do you want to save the changes you made to this contact?"),
                                  QABKLabels::text("Your changes will be lost if you don't save them."),
                                  QABKLabels::text("Save"), QABKLabels::text("Cancel"), QABKLabels::text("Don't Save")};
    ItemWindow::Hooks hooks;
    hooks.isEdited = [this] { return isEdited(); };
    hooks.closingUnedited = [this] {
        if (isEditing() && m_person)
            m_form->loadFromContact(*m_person);
        m_pages->setCurrentIndex(0);
        updateMode();
    };
    hooks.save = [this] { return bool(saveContact()); };
    hooks.discard = [this] { cancelEditing(); };
    hooks.keepOpen = [this] { emit closeCancelled(this); };
    hooks.willClose = [this] { emit windowWillClose(this); };
    m_window = new ItemWindow(std::move(question), std::move(hooks));
    m_window->setObjectName(QStringLiteral("QABKContactWindow"));
    m_window->setWindowIcon(QABKLabels::icon(QStringLiteral("contact-new")));
    auto *layout = new QVBoxLayout(m_window);

    auto *bar = new QHBoxLayout;
    m_originImage = new QLabel(m_window);
    m_originImage->setFixedSize(16, 16);
    m_originText = new QLabel(m_window);
    m_buddyStatus = new QLabel(m_window);
    m_labelButton = new QToolButton(m_window);
    m_labelButton->setPopupMode(QToolButton::InstantPopup);
    m_labelButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_labelButton->setToolTip(QABKLabels::text("Category"));
    m_labelButton->setAccessibleName(m_labelButton->toolTip());
    m_labelButton->setFocusPolicy(Qt::StrongFocus);
    m_templateButton = new QToolButton(m_window);
    m_templateButton->setPopupMode(QToolButton::InstantPopup);
    m_templateButton->setText(QABKLabels::text("Card"));
    m_templateButton->setToolTip(QABKLabels::text("What the card shows"));
    m_templateButton->setAccessibleName(m_templateButton->toolTip());
    m_templateButton->setFocusPolicy(Qt::StrongFocus);
    m_labelMenuButton.emplace(m_labelButton, m_window);
    m_templateMenuButton.emplace(m_templateButton, m_window);
    m_templateMenuButton->setTarget(this);
    m_templateMenuButton->setAction([this](QAction *item) { templateItemChosen(item); });
    m_editButton = new QToolButton(m_window);
    m_editButton->setIcon(QIcon::fromTheme(QStringLiteral("document-edit"), QABKLabels::icon(QStringLiteral("EditNormal"))));
    m_editButton->setText(QABKLabels::text("Edit"));
    m_editButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_editButton->setToolTip(QABKLabels::text("Edit Contact (Ctrl+E)"));
    m_editButton->setAccessibleName(QABKLabels::text("Edit"));
    m_editButton->setCheckable(true);
    m_editButton->setFocusPolicy(Qt::StrongFocus);
    connect(m_editButton, &QToolButton::clicked, this, [this] {
        if (isEditing())
            (void)saveContact();
        else
            editContact(nullptr);
        updateMode();
    });
    bar->addWidget(m_originImage);
    bar->addWidget(m_originText);
    bar->addWidget(m_buddyStatus);
    bar->addStretch(1);
    bar->addWidget(m_labelButton);
    bar->addWidget(m_templateButton);
    bar->addWidget(m_editButton);
    layout->addLayout(bar);

    m_pages = new QStackedWidget(m_window);
    auto *viewPage = new QSplitter(Qt::Horizontal, m_pages);
    auto *cardAndMap = new QSplitter(Qt::Vertical, viewPage);
    cardAndMap->setChildrenCollapsible(false);
    m_cardView = new HtmlView(cardAndMap);
    m_cardView->setAccessibleName(QABKLabels::text("Card"));
    m_cardView->setLinkHandler(QCKPersonPage::MapLinkScheme, [this](const QUrl &url) { followMapLink(url); });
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
    connect(hideMap, &QToolButton::clicked, m_mapPane, &QWidget::hide);
    mapBar->addWidget(mapTitle);
    mapBar->addStretch(1);
    mapBar->addWidget(hideMap);
    mapLayout->addLayout(mapBar);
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
    static_cast<QLabel *>(m_summaryPlaceholderView)->setAlignment(Qt::AlignCenter);
    static_cast<QLabel *>(m_summaryPlaceholderView)->setWordWrap(true);
    m_summaryPlaceholderView->setEnabled(false);
    summaryLayout->addWidget(m_summaryOutlineView);
    summaryLayout->addWidget(m_summaryPlaceholderView);
    viewPage->addWidget(cardAndMap);
    viewPage->addWidget(summary);
    viewPage->setStretchFactor(0, 3);
    viewPage->setStretchFactor(1, 2);
    m_pages->addWidget(viewPage);
    m_form = new QABKContactForm(m_pages);
    m_pages->addWidget(m_form);
    connect(m_form, &QABKContactForm::edited, this, [this] { setDocumentEdited(true); });
    layout->addWidget(m_pages, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelButton = new QPushButton(QABKLabels::text("Cancel"), m_window);
    m_saveButton = new QPushButton(QIcon::fromTheme(QStringLiteral("document-save")), QABKLabels::text("Save"), m_window);
    m_saveButton->setDefault(true);
    connect(m_cancelButton, &QPushButton::clicked, this, &QABKContactKeyNoteController::cancelEditing);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { (void)saveContact(); });
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_saveButton);
    layout->addLayout(buttons);

    m_window->addEditingShortcuts([this] { editContact(nullptr); },
                                  [this] {
                                      if (isEditing())
                                          (void)saveContact();
                                  },
                                  [this] {
                                      if (isEditing())
                                          cancelEditing();
                                  });

    m_labelButton->setVisible(!m_readOnly);
    m_templateButton->setVisible(!m_readOnly);
    m_editButton->setVisible(!m_readOnly);
    showSummary(false);
    m_window->resize(640, 560);
    updateMode();
}

void QABKContactKeyNoteController::setDisplayedContact(const QCKPersonPtr &person)
{
    m_person = person;
    if (isEditing() && m_person)
        m_form->loadFromContact(*m_person);
    reloadContactWebView();
    updateTitle();
    if (!m_person)
        return;
    if (!m_summarySetUp) {
        m_summarySetUp = true;
        setupSLDescriptionView();
    }
    reloadSpotLightView();
}

void QABKContactKeyNoteController::editContact(QObject *)
{
    if (m_readOnly || !m_person || isEditing())
        return;
    m_form->loadFromContact(*m_person);
    m_pages->setCurrentWidget(m_form);
    updateMode();
    m_form->firstField()->setFocus(Qt::OtherFocusReason);
}

bool QABKContactKeyNoteController::isEditing() const
{
    return m_pages->currentWidget() == m_form;
}

Status QABKContactKeyNoteController::saveContact()
{
    if (!isEditing() || !m_person)
        return Status::success();
    const Status saved = m_form->saveToContact(*m_person);
    if (!saved) {
        showError(saved.error());
        updateMode();
        return saved;
    }
    m_pages->setCurrentIndex(0);
    setDocumentEdited(false);
    m_person->removeURLs();
    reloadContactWebView();
    updateTitle();
    updateMode();
    if (m_delegate && !m_delegate->saveDocument(this)) {
        // The delegate told the user why; the edits stay in the form for another try.
        m_pages->setCurrentWidget(m_form);
        setDocumentEdited(true);
        updateMode();
        return Status::failure(QStringLiteral("the contact was not kept"));
    }
    return saved;
}

void QABKContactKeyNoteController::cancelEditing()
{
    if (!isEditing())
        return;
    if (m_person)
        m_form->loadFromContact(*m_person);
    m_pages->setCurrentIndex(0);
    setDocumentEdited(false);
    reloadContactWebView();
    updateMode();
    if (m_delegate)
        m_delegate->unsaveDocument(this);
}

bool QABKContactKeyNoteController::isEdited() const
{
    return m_edited;
}

void QABKContactKeyNoteController::setDocumentEdited(bool edited)
{
    m_edited = edited;
    m_window->setWindowModified(edited);
}

void QABKContactKeyNoteController::setOriginStringWithPicture(const QString &origin, const QImage &picture)
{
    m_originText->setText(origin);
    ItemWindow::showOriginPicture(m_originImage, picture);
}

void QABKContactKeyNoteController::setOriginWithStringWithPicture(const QString &, const QString &origin, const QImage &picture)
{
    setOriginStringWithPicture(origin, picture);
}

QString QABKContactKeyNoteController::originString() const
{
    return m_originText->text();
}

void QABKContactKeyNoteController::setMenuForLabelButton(QMenu *menu)
{
    m_labelMenuButton->setMenu(menu);
}

void QABKContactKeyNoteController::changeLabelWithValue(const QString &name)
{
    m_labelButton->setText(name);
}

void QABKContactKeyNoteController::setMenuForTemplateButton(QMenu *menu)
{
    m_templateMenuButton->setMenu(menu);
}

void QABKContactKeyNoteController::reloadContactWebView()
{
    if (!m_person)
        return;
    static const bool cacheMade = [] {
        QCKPerson::createHtmlCache();
        return true;
    }();
    Q_UNUSED(cacheMade);
    QStringList properties = cardProperties();
    properties.append(QStringLiteral("withMapLinks"));
    m_person->createHtmlDisplayStringWithSharingWithReadOnlyWithProperties(false, m_readOnly, properties);
    const QUrl url = m_readOnly ? m_person->personURLTrashed() : m_person->personURL();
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
    const QString attribute = item ? item->data().toString() : QString();
    if (!templates || !m_person || attribute.isEmpty())
        return;
    const QStringList chosen = templates->attributesForContactId(m_person->uniqueId());
    const bool adding = !chosen.contains(attribute);
    // Kept in the order of every attribute, so that the stored template reads like the menu.
    QStringList changed;
    for (const QString &candidate : templates->allAttributes()) {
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
    return !m_mapPane->isHidden();
}

void QABKContactKeyNoteController::reloadSpotLightView()
{
    showSummary(false);
}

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
    const bool editing = isEditing();
    m_editButton->setChecked(editing);
    m_saveButton->setVisible(editing);
    m_cancelButton->setVisible(editing);
}

void QABKContactKeyNoteController::updateTitle()
{
    QString name = m_person ? m_person->displayName() : QString();
    if (name.isEmpty())
        name = QABKLabels::text("No Name");
    m_window->setWindowTitle(name + QStringLiteral("[*]"));
}

void QABKContactKeyNoteController::showError(const QString &message)
{
    Alert alert;
    alert.title = QABKLabels::text("The contact cannot be saved.");
    alert.message = message;
    alert.begin(m_window);
}

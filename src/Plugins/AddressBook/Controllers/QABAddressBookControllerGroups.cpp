// The contacts mode's part of the group actions: the mass edit and its confirmation, and a
// group's mail and export.
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Sheet.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/AddressBookGroup.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

// True means the question is skipped: both buttons of the panel store the state of their "don't
// ask again" box here, and false brings the panel up.
const QString AskKey = QStringLiteral("AskBeforeMultipleEdit");

} // namespace

// Called by the group controller or with nothing selected, the edit covers every listed contact.
// The search is reset before selectAll, so that the selection is taken from the list as it stands
// after the reset.
void QABAddressBookController::editManyContact(QObject *sender)
{
    if (sender == m_groupController.get() || selectedObjects().isEmpty()) {
        if (auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController))
            shell->resetSearch();
        if (m_contactTableView)
            m_contactTableView->selectAll();
    }
    // The panel path returns without editing. The edit then starts in the Open button's handler,
    // which reads the selection again at that moment.
    if (!UserDefaults::standardUserDefaults()->boolForKey(AskKey)) {
        QABMultipleDialogPanel *panel = multipleDialogPanel();
        panel->dontAskAgainButton->setChecked(false);
        Sheet::begin(panel, nullptr);
        return;
    }
    m_groupController->startEditManyContacts(selectedObjects());
}

// Selects all rows whoever the sender is, so editManyContact finds a selection unless the table is
// missing or empty.
void QABAddressBookController::editGroupContacts(QObject *sender)
{
    if (auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController))
        shell->resetSearch();
    if (m_contactTableView)
        m_contactTableView->selectAll();
    sharedInstance()->editManyContact(sender);
}

// Built at the first call and then kept. The connections are made along with it, so one click runs
// its handler once however often the panel is shown.
QABMultipleDialogPanel *QABAddressBookController::multipleDialogPanel()
{
    if (!m_multipleDialogPanel) {
        m_multipleDialogPanel = new QABMultipleDialogPanel;
        connect(m_multipleDialogPanel->closeButton, &QPushButton::clicked, this,
                [this] { multipleDialogPanelCloseActivated(); });
        connect(m_multipleDialogPanel->openButton, &QPushButton::clicked, this,
                [this] { multipleDialogPanelOpenActivated(); });
    }
    return m_multipleDialogPanel;
}

// Close stores the box just as Open does, but starts no edit.
void QABAddressBookController::multipleDialogPanelCloseActivated()
{
    QABMultipleDialogPanel *panel = multipleDialogPanel();
    UserDefaults::standardUserDefaults()->setBoolForKey(panel->dontAskAgainButton->isChecked(), AskKey);
    Sheet::end(panel, 0);
}

void QABAddressBookController::multipleDialogPanelOpenActivated()
{
    QABMultipleDialogPanel *panel = multipleDialogPanel();
    UserDefaults::standardUserDefaults()->setBoolForKey(panel->dontAskAgainButton->isChecked(), AskKey);
    Sheet::end(panel, 1);
    m_groupController->startEditManyContacts(selectedObjects());
}

// The item's data picks the route: valid data is passed on as the template's string, an item
// without data gives a plain mail, and a null item sends nothing.
void QABAddressBookController::sendMailToPersons(QFKMenuItem *item, const QList<QCKPersonPtr> &persons)
{
    if (!item)
        return;
    if (item->data().isValid())
        sendTemplateMail(item->data().toString(), persons);
    else
        sendPlainMail(persons);
}

void QABAddressBookController::exportGroup(QObject *sender)
{
    m_groupController->exportGroup(sender);
}

bool QABAddressBookController::outlineViewWriteItemsToPasteboard(QTKOutlineView *, const QList<QFKNodePtr> &items,
                                                                 QMimeData *data)
{
    return m_groupController->outlineViewWriteItemsToPasteboard(items, data);
}

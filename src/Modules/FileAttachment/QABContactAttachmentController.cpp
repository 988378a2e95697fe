/*
 * Fits the shared attachment pane to contacts by overriding its hooks for accepting an owner,
 * refreshing views, wording and the preview background. The owner is a variant that can hold other
 * kinds, so each method that reads it asks for a QCKPersonPtr first and handles getting none.
 */
#include "Modules/FileAttachment/QABContactAttachmentController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillToolKit/QTKBorderView.h"
#include "Kits/QuillToolKit/QTKFilePreview.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Strings.h"

#include <QVBoxLayout>

CW_REGISTER_CREATABLE_CLASS(QABContactAttachmentController, AttachmentPane, AttachmentList, ApplicationLifecycle);

bool QABContactAttachmentController::acceptsOwner(const AttachmentOwner &owner) const
{
    // get_if gives null when the variant holds another kind of owner; the second test turns away a
    // person pointer that is itself null.
    const auto *person = std::get_if<QCKPersonPtr>(&owner);
    return person && *person;
}

void QABContactAttachmentController::refreshOwnerViews()
{
    // A named copy is needed because get_if returns a pointer into the variant, which has to
    // outlive its use below.
    const AttachmentOwner shown = owner();
    const auto *person = std::get_if<QCKPersonPtr>(&shown);
    if (!person)
        return;
    if (auto *windows = ClassRegistry::find<ContactWindowManager>(ClassName::QABContactWindowController))
        windows->reloadSLViewForContact(*person);
}

QString QABContactAttachmentController::openPanelTitle() const
{
    return Strings::localized("ABStrings", QStringLiteral("Contact File Attachment"));
}

QString QABContactAttachmentController::openPanelMessage() const
{
    return Strings::localized("TasksStrings", QStringLiteral("Select the files your want to attach to this contact"));
}

QString QABContactAttachmentController::ownerName() const
{
    const AttachmentOwner shown = owner();
    const auto *person = std::get_if<QCKPersonPtr>(&shown);
    if (!person || !*person)
        return {};
    // A company goes by its organization name, anyone else by the full name; without a person the
    // name is empty.
    return (*person)->isCompany() ? (*person)->displayOrganizationName() : (*person)->displayFullName();
}

QString QABContactAttachmentController::disabledPreviewTitle() const
{
    return Strings::localized("ABStrings", QStringLiteral("No Contact Selected"));
}

QTKBorderView *QABContactAttachmentController::makePreviewBackground(QTKFilePreview *preview)
{
    // At 2, 7 inside the background, keeping those margins as it grows.
    auto *background = new QTKBorderView;
    auto *layout = new QVBoxLayout(background);
    // The margins take 9 off the width and 14 off the height, so a contents area of 200 by 100
    // leaves the preview 191 by 86.
    layout->setContentsMargins(2, 7, 7, 7);
    // Adding the preview to the layout also makes it a child of the background, which is returned
    // without a parent of its own.
    layout->addWidget(preview);
    return background;
}

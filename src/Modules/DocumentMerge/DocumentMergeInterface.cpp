/*
 * Builds the widgets for managing letter templates and running a merge: one pane and four dialogs,
 * made together by load and returned as plain pointers. The add and edit sheets come from one
 * helper and differ only in object name and heading. Cancel on the add, edit and merge sheets is
 * the only action connected here. The other buttons do nothing, and the template table stays
 * empty, until the owner connects them and sets a model.
 */
#include "Modules/DocumentMerge/DocumentMergeInterface.h"

#include "Platform/Strings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QString text(const char *key)
{
    return Strings::localized("CW7Strings", QString::fromLatin1(key));
}

// A null icon name gives a button without an icon, as for OK and Cancel.
QPushButton *button(const QString &title, QWidget *parent, const char *iconName = nullptr)
{
    auto *made = new QPushButton(title, parent);
    if (iconName)
        made->setIcon(QIcon::fromTheme(QString::fromLatin1(iconName)));
    // A push button inside a dialog is auto-default unless told otherwise, and would take Return
    // while it has the focus. Turning that off leaves Return to the button marked with setDefault.
    made->setAutoDefault(false);
    return made;
}

// Hands back the dialog it was given, so that creating and preparing one fits in a single
// expression.
QDialog *panel(QDialog *dialog, const char *name)
{
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setWindowTitle(text("Merge"));
    dialog->setSizeGripEnabled(false);
    return dialog;
}

// OK (the default button, Return) and Cancel (Escape), on the right.
QHBoxLayout *buttonRow(QPushButton *cancel, QPushButton *ok)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(ok);
    // The button looks for its dialog among its parents, so it must already be a child of the
    // dialog here; button() has set that parent.
    ok->setDefault(true);
    return row;
}

// A template sheet: name field, file field with its Choose button, Cancel and OK.
void templateSheet(QDialog *sheet, QLineEdit *&name, QLineEdit *&file, QPushButton *&change, QPushButton *&ok,
                   QPushButton *&cancel, const QString &title)
{
    // The widget parameters are references to pointers, so the fields of the caller's struct are
    // filled in directly and the same code serves both sheets.
    auto *layout = new QVBoxLayout(sheet);
    auto *heading = new QLabel(title, sheet);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto *form = new QFormLayout;
    name = new QLineEdit(sheet);
    name->setMinimumWidth(280);
    form->addRow(text("Template name:"), name);
    file = new QLineEdit(sheet);
    // The path can be selected and copied but not typed, so it changes only when code sets it.
    file->setReadOnly(true);
    change = button(text("Choose..."), sheet, "document-open");
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(file, 1);
    fileRow->addWidget(change);
    form->addRow(text("Template file:"), fileRow);
    layout->addLayout(form);
    // No tab order is set, so the focus follows the order of creation: name, file, Choose, Cancel,
    // OK. Creating OK before Cancel would change it.
    cancel = button(text("Cancel"), sheet);
    ok = button(text("OK"), sheet);
    layout->addLayout(buttonRow(cancel, ok));
    // OK is not connected here, so pressing it leaves the sheet open until the owner's handler
    // closes it.
    QObject::connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
}

} // namespace

// QDialog sends both Escape and the window's close button through reject, so ignoring the call
// keeps the panel open in both cases. accept and done do not pass through here, so code can still
// close a locked panel.
void QABMergingPanel::reject()
{
    if (!locked)
        QDialog::reject();
}

DocumentMergeInterface DocumentMergeInterface::load()
{
    DocumentMergeInterface outlets;

    outlets.prefView = new QWidget;
    outlets.prefView->setObjectName(QStringLiteral("DocumentMerge"));
    auto *pane = new QVBoxLayout(outlets.prefView);
    auto *intro = new QLabel(text("Letter templates for merging:"), outlets.prefView);
    pane->addWidget(intro);
    outlets.prefTableView = new QTableView(outlets.prefView);
    outlets.prefTableView->setObjectName(QStringLiteral("prefTableView"));
    outlets.prefTableView->horizontalHeader()->hide();
    outlets.prefTableView->verticalHeader()->hide();
    outlets.prefTableView->setShowGrid(false);
    outlets.prefTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected at once, so code acting on the selection must expect more than
    // one.
    outlets.prefTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    outlets.prefTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    outlets.prefTableView->setIconSize(QSize(32, 32));
    // Rows of 40 pixels leave 8 beside the 32 pixel icon, 4 above and 4 below.
    outlets.prefTableView->verticalHeader()->setDefaultSectionSize(40);
    outlets.prefTableView->horizontalHeader()->setStretchLastSection(true);
    // If the translated label holds a mnemonic, its shortcut moves the focus to the table.
    intro->setBuddy(outlets.prefTableView);
    pane->addWidget(outlets.prefTableView, 1);
    auto *buttons = new QHBoxLayout;
    outlets.prefAddButton = button(text("Add..."), outlets.prefView, "list-add");
    outlets.prefEditButton = button(text("Edit..."), outlets.prefView, "document-properties");
    outlets.prefRemoveButton = button(text("Remove"), outlets.prefView, "list-remove");
    buttons->addWidget(outlets.prefAddButton);
    buttons->addWidget(outlets.prefEditButton);
    buttons->addWidget(outlets.prefRemoveButton);
    buttons->addStretch(1);
    pane->addLayout(buttons);

    outlets.editPanel = panel(new QDialog, "editPanel");
    templateSheet(outlets.editPanel, outlets.editNameTextField, outlets.editFileTextField, outlets.editChangeButton,
                  outlets.editOKButton, outlets.editCancelButton, text("Edit the merge template"));
    outlets.addPanel = panel(new QDialog, "addPanel");
    templateSheet(outlets.addPanel, outlets.addNameTextField, outlets.addFileTextField, outlets.addChangeButton,
                  outlets.addFileOKButton, outlets.addCancelButton, text("Add a merge template"));

    outlets.mergePanel = panel(new QDialog, "mergePanel");
    auto *merge = new QVBoxLayout(outlets.mergePanel);
    outlets.mergeTitleTextField = new QLabel(outlets.mergePanel);
    // This bold copy of the label's font is used again for the title of the progress panel below.
    QFont bold = outlets.mergeTitleTextField->font();
    bold.setBold(true);
    outlets.mergeTitleTextField->setFont(bold);
    merge->addWidget(outlets.mergeTitleTextField);
    auto *form = new QFormLayout;
    outlets.mergeTemplatePopUpButton = new QComboBox(outlets.mergePanel);
    outlets.mergeTemplatePopUpButton->setMinimumWidth(260);
    form->addRow(text("Template:"), outlets.mergeTemplatePopUpButton);
    // Unlike the template file fields this one can be typed in, so its text may be anything and
    // not just a folder that was chosen.
    outlets.mergeFolderNameTextField = new QLineEdit(outlets.mergePanel);
    outlets.mergeFolderNameTextField->setMinimumWidth(260);
    outlets.mergeFolderSetButton = button(text("Choose..."), outlets.mergePanel, "folder-open");
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(outlets.mergeFolderNameTextField, 1);
    folderRow->addWidget(outlets.mergeFolderSetButton);
    form->addRow(text("Save letters in:"), folderRow);
    merge->addLayout(form);
    outlets.mergeCreateCommunicationButton = new QCheckBox(text("Create a communication for each letter"), outlets.mergePanel);
    merge->addWidget(outlets.mergeCreateCommunicationButton);
    outlets.mergeCancelButton = button(text("Cancel"), outlets.mergePanel);
    outlets.mergeValidButton = button(text("Merge"), outlets.mergePanel);
    merge->addLayout(buttonRow(outlets.mergeCancelButton, outlets.mergeValidButton));
    QObject::connect(outlets.mergeCancelButton, &QPushButton::clicked, outlets.mergePanel, &QDialog::reject);

    // Created before the call to panel, which returns a plain QDialog pointer and would lose
    // access to locked.
    outlets.mergingPanel = new QABMergingPanel;
    panel(outlets.mergingPanel, "mergingPanel");
    auto *merging = new QVBoxLayout(outlets.mergingPanel);
    outlets.mergingTitleTextField = new QLabel(outlets.mergingPanel);
    outlets.mergingTitleTextField->setFont(bold);
    merging->addWidget(outlets.mergingTitleTextField);
    outlets.mergingProgressTextField = new QLabel(text("Making the letters..."), outlets.mergingPanel);
    merging->addWidget(outlets.mergingProgressTextField);
    // The bar keeps Qt's default range of 0 to 100 until the owner sets another.
    outlets.mergeProgressBar = new QProgressBar(outlets.mergingPanel);
    outlets.mergeProgressBar->setTextVisible(false);
    outlets.mergeProgressBar->setMinimumWidth(360);
    merging->addWidget(outlets.mergeProgressBar);
    outlets.mergingStatusTextField = new QLabel(outlets.mergingPanel);
    // A long message wraps instead of widening the panel, and the text can be selected with the
    // mouse for copying.
    outlets.mergingStatusTextField->setWordWrap(true);
    outlets.mergingStatusTextField->setMinimumWidth(360);
    outlets.mergingStatusTextField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    merging->addWidget(outlets.mergingStatusTextField);
    outlets.mergingValidButton = button(text("OK"), outlets.mergingPanel);
    // There is no Cancel here for buttonRow to place, so the default button and its row are set up
    // by hand.
    outlets.mergingValidButton->setDefault(true);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(outlets.mergingValidButton);
    merging->addLayout(row);
    return outlets;
}

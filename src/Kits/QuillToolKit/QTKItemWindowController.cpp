/*
 * Builds the common frame of an item window and ties its controls to the subclass's editing calls.
 * Buttons, shortcuts and the window's hooks end in editItem(), saveItem(), revertItem(),
 * cancelItem() or closingUnedited(), while isEditingItem() and m_documentEdited decide which of
 * them may run. buildFrame() has to come before nearly everything else, since the other methods
 * use the window and widgets it makes; saveBar() is optional.
 */
#include "Kits/QuillToolKit/QTKItemWindowController.h"

#include "Platform/Gui/Alert.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

QTKItemWindowController::QTKItemWindowController(bool readOnly) : m_readOnly(readOnly)
{
}

QTKItemWindowController::~QTKItemWindowController()
{
    delete m_window;
}

// Nulling the pointer makes the destructor's second delete do nothing. The labels and buttons are
// children of the window and go with it, so no method that touches them may be called afterwards.
void QTKItemWindowController::deleteWindow()
{
    delete m_window;
    m_window = nullptr;
}

void QTKItemWindowController::buildFrame(const Frame &frame)
{
    m_escapeKeepsEdits = frame.escapeKeepsEdits;
    ItemWindow::Hooks hooks;
    hooks.isEdited = [this] { return m_documentEdited; };
    hooks.closingUnedited = [this] { closingUnedited(); };
    hooks.save = [this] { return saveItem(); };
    // The mark is cleared after the revert, so a mark set while revertItem() refills the form is
    // cleared as well.
    hooks.discard = [this] {
        revertItem();
        setDocumentEdited(false);
    };
    hooks.keepOpen = [this] { emit closeCancelled(this); };
    hooks.willClose = [this] {
        windowClosing();
        emit windowWillClose(this);
    };
    m_window = new ItemWindow(frame.question, std::move(hooks));
    m_window->setObjectName(frame.objectName);

    m_originImage = new QLabel(m_window);
    m_originImage->setFixedSize(16, 16);
    m_originText = new QLabel(m_window);

    m_labelButton = new QToolButton(m_window);
    m_labelButton->setPopupMode(QToolButton::InstantPopup);
    m_labelButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_labelButton->setToolTip(frame.categoryToolTip);
    m_labelButton->setAccessibleName(frame.categoryToolTip);
    m_labelButton->setFocusPolicy(Qt::StrongFocus);
    m_labelMenuButton.emplace(m_labelButton, m_window);

    m_editButton = new QToolButton(m_window);
    m_editButton->setIcon(QIcon::fromTheme(QStringLiteral("document-edit"), frame.editFallbackIcon));
    m_editButton->setText(frame.editText);
    m_editButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_editButton->setToolTip(frame.editToolTip);
    m_editButton->setAccessibleName(frame.editAccessibleName);
    m_editButton->setCheckable(frame.editToggles);
    m_editButton->setFocusPolicy(Qt::StrongFocus);
    m_editButton->setVisible(!m_readOnly);
    connect(m_editButton, &QToolButton::clicked, this, &QTKItemWindowController::editButtonClicked);

    // The handlers test the mode themselves because a key can arrive in either one: the edit key
    // does nothing while editing, the save key nothing outside it. With escapeKeepsEdits set,
    // Escape reaches cancelItem() while m_documentEdited is false and is ignored while it is true.
    m_window->addEditingShortcuts(
        [this] {
            if (!isEditingItem())
                editItem();
        },
        [this] {
            if (isEditingItem())
                saveItem();
        },
        [this] {
            // Where Escape keeps edits, it never drops changes unasked.
            if (isEditingItem() && !(m_escapeKeepsEdits && m_documentEdited))
                cancelItem();
        });
}

// Needs buildFrame() first, for the picture, text and Edit button. The layout is returned without
// a parent, so the caller has to put it into the window's own layout.
QHBoxLayout *QTKItemWindowController::originBar(const QList<QWidget *> &afterOrigin, const QList<QWidget *> &buttons) const
{
    auto *bar = new QHBoxLayout;
    bar->addWidget(m_originImage);
    bar->addWidget(m_originText);
    for (QWidget *widget : afterOrigin)
        bar->addWidget(widget);
    bar->addStretch(1);
    for (QWidget *widget : buttons)
        bar->addWidget(widget);
    bar->addWidget(m_editButton);
    return bar;
}

QHBoxLayout *QTKItemWindowController::saveBar(const QString &cancelText, const QString &saveText)
{
    m_cancelButton = new QPushButton(cancelText, m_window);
    m_saveButton = new QPushButton(QIcon::fromTheme(QStringLiteral("document-save")), saveText, m_window);
    m_saveButton->setDefault(true);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelItem(); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] {
        if (isEditingItem())
            saveItem();
    });
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(m_cancelButton);
    bar->addWidget(m_saveButton);
    return bar;
}

// Only a checkable button ends editing by a click; a plain one calls editItem() every time.
void QTKItemWindowController::editButtonClicked()
{
    if (m_editButton->isCheckable() && isEditingItem())
        saveItem();
    else
        editItem();
    // Qt has already flipped a checkable button when clicked arrives. If saveItem() answers false
    // the item is still being edited, and this puts the tick back to match.
    updateEditButtons();
}

void QTKItemWindowController::updateEditButtons()
{
    const bool editing = isEditingItem();
    // setChecked() does not emit clicked, so this cannot start another edit or save; on a button
    // that is not checkable it has no effect.
    m_editButton->setChecked(editing);
    m_editButton->setEnabled(canEditItem());
    // saveBar() makes both buttons together, so testing one covers the other.
    if (m_saveButton) {
        m_saveButton->setVisible(editing);
        m_cancelButton->setVisible(editing);
    }
}

void QTKItemWindowController::setDocumentEdited(bool edited)
{
    m_documentEdited = edited;
    m_window->setWindowModified(edited);
}

void QTKItemWindowController::setWindowTitleText(const QString &title)
{
    // Qt replaces "[*]" by its modified mark while setWindowModified(true) holds and hides it
    // otherwise, so setDocumentEdited() need not touch the title.
    m_window->setWindowTitle(title + QStringLiteral("[*]"));
}

void QTKItemWindowController::setOriginWithStringWithPicture(const QString &, const QString &text, const QImage &picture)
{
    m_originText->setText(text);
    ItemWindow::showOriginPicture(m_originImage, picture);
}

// The label is the only store of this text, so it is empty until an origin has been set.
QString QTKItemWindowController::originString() const
{
    return m_originText->text();
}

void QTKItemWindowController::setMenuForLabelButton(QMenu *menu)
{
    m_labelMenuButton->setMenu(menu);
}

void QTKItemWindowController::changeLabelWithValue(const QString &name)
{
    m_labelButton->setText(name);
}

void QTKItemWindowController::tellProblem(const QString &title, const QString &message) const
{
    Alert alert;
    alert.title = title;
    alert.message = message;
    alert.begin(m_window);
}

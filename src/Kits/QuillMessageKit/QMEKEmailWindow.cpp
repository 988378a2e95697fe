/*
 * Builds the compose window for one e-mail or for a mailing and exposes its widgets as fields for
 * the owner to fill, read and connect. The window itself handles only what concerns its own
 * widgets: switching the body page, refreshing the HTML preview, inserting placeholders and
 * enabling the Remove button. The text mode ties the body together, since one number is at once
 * the enum value, the combo box index and the page of the stack. Requests to close end in one
 * signal, and the window does not close itself.
 */
#include "Kits/QuillMessageKit/QMEKEmailWindow.h"

#include "Kits/QuillMessageKit/QMEKTemplateFiller.h"
#include "Platform/Gui/HtmlView.h"
#include "Platform/Strings.h"
#include "Kits/QuillMessageKit/QMEKStrings.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLineEdit *lineEdit(const QString &placeholder = {})
{
    auto *field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    field->setClearButtonEnabled(true);
    return field;
}

} // namespace

// The mailing flag is fixed for the life of the window and decides which widgets exist. Fields
// that belong to the other kind stay null, so code that uses them has to check isMailing() or the
// pointer first.
QMEKEmailWindow::QMEKEmailWindow(bool mailing, QWidget *parent) : QWidget(parent, Qt::Window), m_mailing(mailing)
{
    setWindowTitle(mailing ? qmekText("New Emailing") : qmekText("New Message"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("mail-message-new")));

    auto *buttons = new QHBoxLayout;
    sendButton = new QPushButton(QIcon::fromTheme(QStringLiteral("mail-send")),
                                 mailing ? qmekText("Send Mailing") : qmekText("Send"));
    sendButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    // Read back from the button, so the tip follows the shortcut set just above and shows it in
    // the platform's notation.
    sendButton->setToolTip(sendButton->shortcut().toString(QKeySequence::NativeText));
    buttons->addWidget(sendButton);
    if (mailing) {
        saveTemplateButton = new QPushButton(QIcon::fromTheme(QStringLiteral("document-save")), qmekText("Save Template"));
        saveTemplateButton->setShortcut(QKeySequence::Save);
        buttons->addWidget(saveTemplateButton);
        placeholderButton = new QToolButton;
        placeholderButton->setText(qmekText("Insert Placeholder"));
        placeholderButton->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(placeholderButton);
        // The placeholder is captured by value because the loop variable is gone by the time the
        // user picks the menu entry.
        for (const QString &placeholder : QMEKTemplateFiller::placeholders())
            menu->addAction(placeholder, this, [this, placeholder] { insertIntoBody(placeholder); });
        placeholderButton->setMenu(menu);
        buttons->addWidget(placeholderButton);
    }
    buttons->addStretch();
    textModePopUp = new QComboBox;
    // The order has to match TextMode and the order in which the pages are added to bodyStack
    // below: index 2 is HTML in all three. Moving an entry in one place alone would show the wrong
    // editor.
    textModePopUp->addItems({qmekText("Plain Text"), qmekText("Rich Text"), qmekText("HTML")});
    buttons->addWidget(new QLabel(qmekText("Format:")));
    buttons->addWidget(textModePopUp);
    cancelButton = new QPushButton(qmekText("Cancel"));
    buttons->addWidget(cancelButton);

    auto *form = new QFormLayout;
    senderNameField = lineEdit(qmekText("Name"));
    senderField = lineEdit(qmekText("Address"));
    auto *from = new QHBoxLayout;
    from->addWidget(senderNameField, 1);
    from->addWidget(senderField, 2);
    form->addRow(qmekText("From:"), from);
    if (mailing) {
        sendModePopUp = new QComboBox;
        // The index is what other code reads, 0 for To and 1 for Bcc, so the order matters and the
        // translated text does not.
        sendModePopUp->addItems({qmekText("To"), qmekText("Bcc")});
        form->addRow(qmekText("Address in:"), sendModePopUp);
    } else {
        toField = lineEdit();
        ccField = lineEdit();
        bccField = lineEdit();
        form->addRow(qmekText("To:"), toField);
        form->addRow(qmekText("Cc:"), ccField);
        form->addRow(qmekText("Bcc:"), bccField);
    }
    subjectField = lineEdit();
    form->addRow(qmekText("Subject:"), subjectField);

    bodyStack = new QStackedWidget;
    plainBody = new QPlainTextEdit;
    richBody = new QTextEdit;
    richBody->setAcceptRichText(true);
    auto *html = new QSplitter(Qt::Horizontal);
    htmlBody = new QPlainTextEdit;
    htmlPreview = new HtmlView;
    html->addWidget(htmlBody);
    html->addWidget(htmlPreview);
    bodyStack->addWidget(plainBody);
    bodyStack->addWidget(richBody);
    bodyStack->addWidget(html);
    // Runs on every change of the source, whether typed or set by code, so the preview needs no
    // separate refresh after the body is loaded.
    connect(htmlBody, &QPlainTextEdit::textChanged, this,
            [this] { htmlPreview->showHtml(htmlBody->toPlainText()); });
    // Only the visible page changes. The three editors keep separate texts, and nothing is
    // converted or carried over from one to another here.
    connect(textModePopUp, &QComboBox::currentIndexChanged, bodyStack, &QStackedWidget::setCurrentIndex);

    auto *side = new QVBoxLayout;
    if (mailing) {
        side->addWidget(new QLabel(qmekText("Recipients:")));
        recipientsList = new QListWidget;
        side->addWidget(recipientsList, 2);
    }
    side->addWidget(new QLabel(qmekText("Attachments:")));
    attachmentsList = new QListWidget;
    attachmentsList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    side->addWidget(attachmentsList, 1);
    auto *attachmentButtons = new QHBoxLayout;
    addAttachmentButton = new QPushButton(QIcon::fromTheme(QStringLiteral("list-add")), qmekText("Add…"));
    removeAttachmentButton = new QPushButton(QIcon::fromTheme(QStringLiteral("list-remove")), qmekText("Remove"));
    // The list starts empty and itemSelectionChanged has not fired yet, so the first state is set
    // by hand.
    removeAttachmentButton->setEnabled(false);
    attachmentButtons->addWidget(addAttachmentButton);
    attachmentButtons->addWidget(removeAttachmentButton);
    side->addLayout(attachmentButtons);
    connect(attachmentsList, &QListWidget::itemSelectionChanged, this,
            [this] { removeAttachmentButton->setEnabled(!attachmentsList->selectedItems().isEmpty()); });

    auto *middle = new QHBoxLayout;
    middle->addWidget(bodyStack, 3);
    middle->addLayout(side, 1);

    // The widgets above were made without a parent. Adding the nested layouts to a layout
    // installed on this window makes the window their parent, which also gives it the duty of
    // deleting them.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(form);
    layout->addLayout(middle, 1);

    // A plain QWidget, unlike a QDialog, does nothing on Escape, so the key needs its own
    // shortcut.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QMEKEmailWindow::closeRequested);
    connect(cancelButton, &QPushButton::clicked, this, &QMEKEmailWindow::closeRequested);
    resize(820, 600);
}

QMEKEmailWindow::TextMode QMEKEmailWindow::textMode() const
{
    // The cast holds because the combo box has three entries, with indexes 0 to 2, and adding the
    // first entry to an empty combo box selects it. A fresh window is therefore in PlainText.
    return TextMode(textModePopUp->currentIndex());
}

void QMEKEmailWindow::setTextMode(TextMode mode)
{
    textModePopUp->setCurrentIndex(int(mode));
    // The combo box signals only a real change of index, and not while its signals are blocked.
    // Setting the page directly keeps it in step in those cases too.
    bodyStack->setCurrentIndex(int(mode));
}

void QMEKEmailWindow::insertIntoBody(const QString &text)
{
    // Each editor takes the text as plain characters, so in rich text any markup in it is inserted
    // literally. In HTML source the insertion also triggers the preview refresh through
    // textChanged.
    switch (textMode()) {
    case PlainText:
        plainBody->insertPlainText(text);
        break;
    case RichText:
        richBody->insertPlainText(text);
        break;
    case HtmlSource:
        htmlBody->insertPlainText(text);
        break;
    }
}

void QMEKEmailWindow::closeEvent(QCloseEvent *event)
{
    // The document decides whether and when its window goes.
    event->ignore();
    // Because the event is ignored, calling close() on this window only emits the signal again. An
    // owner that agrees to close has to hide or delete the window instead.
    emit closeRequested();
}

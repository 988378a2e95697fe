/*
 * Builds the first-run assistant's window: a stack of pages, a column of step dots beside it and
 * the buttons below. loadAssistant creates it all and fills the outlets, but connects no signals
 * and sets no dots. setStepImage then draws a dot by its index, which follows the order in which
 * the pages were added. Requests to close the window are handed to the shouldClose callback
 * instead of closing it.
 */
#include "Modules/Assistant/QABAssistant.h"

#include "Kits/QuillToolKit/QTKBorderView.h"
#include "Kits/QuillToolKit/QTKURLButton.h"
#include "Platform/Gui/PageStack.h"
#include "Platform/Strings.h"
#include "Platform/StringTables.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

const QString QABAssistant::CountryPage = QStringLiteral("Country");
const QString QABAssistant::MailboxPage = QStringLiteral("MailboxObserving");
const QString QABAssistant::OutgoingPage = QStringLiteral("OutgoingMail");
const QString QABAssistant::EndPage = QStringLiteral("End");
// These serve as names of the three states and are not opened as files; stepDot turns them into
// colours.
const QString QABAssistant::NotReachedImage = QStringLiteral("dot-grayD.tif");
const QString QABAssistant::LeftImage = QStringLiteral("dot-grayN.tif");
const QString QABAssistant::CurrentImage = QStringLiteral("dot-blueN.tif");

namespace {
const char StepImageProperty[] = "stepImage";

// The step dots are plain discs, drawn rather than shipped: pale for a step not reached, grey
// for one left behind, the highlight colour for the current one.
QPixmap stepDot(const QString &image, qreal ratio)
{
    const int size = 14;
    // Sized in device pixels: at a ratio of 2 the 14 point dot gets 28 by 28 pixels and stays
    // sharp. With the ratio set before the painter starts, the drawing below still counts in the
    // 14 logical units.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    // The fallback as well as the current step's colour: a name that is neither of the two tested
    // below gets the highlight.
    QColor colour = QApplication::palette().color(QPalette::Highlight);
    if (image == QABAssistant::NotReachedImage)
        colour = QColor(0xd0, 0xd0, 0xd0);
    else if (image == QABAssistant::LeftImage)
        colour = QColor(0x80, 0x80, 0x80);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // The disc is 11 wide and starts at 1.5, so it ends at 12.5 and leaves 1.5 free on each side
    // for the smoothed edge.
    painter.drawEllipse(QRectF(1.5, 1.5, size - 3, size - 3));
    return pixmap;
}

QLabel *wrapped(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Keeps the label from guessing the format, so a text that looks like markup is shown as
    // written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    QLabel *label = wrapped(text, parent);
    QFont font = label->font();
    font.setBold(true);
    // Scaled from the label's own font, so headings follow the user's font size: 10 points become
    // 12.5.
    font.setPointSizeF(font.pointSizeF() * 1.25);
    label->setFont(font);
    return label;
}

// Starts empty and hidden. The explicit hide matters: showing the window later does not reveal the
// label, it has to be shown itself once it has a text.
QLabel *noteLabel(QWidget *parent)
{
    QLabel *label = wrapped(QString(), parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->hide();
    return label;
}
} // namespace

// Does not call the base class, so Escape leaves the window open unless the callback closes it.
// With no callback set, nothing happens.
void QABAssistantWindow::reject()
{
    if (shouldClose)
        shouldClose();
}

void QABAssistantWindow::closeEvent(QCloseEvent *event)
{
    // Refused before the callback is asked, so the title bar's close button alone does not close
    // the window; the decision is left to shouldClose.
    event->ignore();
    if (shouldClose)
        shouldClose();
}

void QABAssistant::setStepImage(int index, const QString &image)
{
    // An index outside the list gives null and is ignored. Without the mailbox page there are
    // three cells, so index 3 does nothing.
    QLabel *cell = stepCells.value(index);
    if (!cell)
        return;
    // The name is kept beside the picture because it cannot be read back from the pixmap;
    // stepImageOf returns it, or an empty text for a cell not set yet.
    cell->setProperty(StepImageProperty, image);
    cell->setPixmap(stepDot(image, cell->devicePixelRatioF()));
}

QString QABAssistant::stepImageOf(const QLabel *cell)
{
    return cell->property(StepImageProperty).toString();
}

// Builds the window in page order: country, mailboxes if a view is given, outgoing mail, end. A
// null mailboxView leaves its page and its step out, so outgoing mail is step 2 with the view and
// step 1 without it, counted from 0. Code that moves between pages should therefore go by
// identifier rather than by fixed number.
void QABAssistant::loadAssistant(QWidget *mailboxView)
{
    assistantWindow = new QABAssistantWindow;
    assistantWindow->setObjectName(QStringLiteral("Assistant"));
    assistantWindow->setWindowTitle(cw7Text("Cardwell Assistant"));
    assistantWindow->setWindowIcon(QIcon::fromTheme(QStringLiteral("tools-wizard"), QIcon(QStringLiteral(":/Cardwell/Cardwell.png"))));

    stepTabview = new PageStack(assistantWindow);
    struct Page
    {
        QString identifier;
        QString step;
        QVBoxLayout *layout;
    };
    QList<Page> pages;
    // Adds a page to the stack, to stepBorderViews and to the local list in one go, which keeps
    // the three in the same order. The code after each call fills the page through pages.last(),
    // so it must come before the next addPage.
    auto addPage = [&](const QString &identifier, const QString &step, const QString &title) {
        auto *border = new QTKBorderView;
        stepBorderViews.append(border);
        auto *layout = new QVBoxLayout(border);
        layout->addWidget(heading(title, border));
        stepTabview->addPageWithIdentifier(identifier, border);
        pages.append({identifier, step, layout});
        return border;
    };

    QWidget *country = addPage(CountryPage, cw7Text("Country"), cw7Text("Welcome to Cardwell"));
    pages.last().layout->addWidget(
        wrapped(cw7Text("This assistant sets up Cardwell in a few steps. First choose the country of your addresses."), country));
    prefAddressPopupButton = new QComboBox(country);
    auto *countryForm = new QFormLayout;
    countryForm->addRow(cw7Text("Country:"), prefAddressPopupButton);
    pages.last().layout->addLayout(countryForm);
    pages.last().layout->addStretch();

    if (mailboxView) {
        QWidget *mailboxes = addPage(MailboxPage, cw7Text("Mailboxes"), cw7Text("Mailboxes"));
        pages.last().layout->addWidget(
            wrapped(cw7Text("Choose the mailboxes whose messages Cardwell keeps as e-mails of your contacts."), mailboxes));
        // The layout makes the given view a child of this page, so it is deleted with it. The
        // stretch of 1 gives it the free height, which is why this page has no empty stretch at
        // its end.
        pages.last().layout->addWidget(mailboxView, 1);
    }

    QWidget *outgoing = addPage(OutgoingPage, cw7Text("Outgoing mail"), cw7Text("Outgoing mail"));
    QVBoxLayout *rows = pages.last().layout;
    rows->addWidget(wrapped(cw7Text("Choose how Cardwell sends the e-mails you write to your contacts."), outgoing));
    outgoingMatrix = new QButtonGroup(outgoing);
    auto *mailProgram = new QRadioButton(cw7Text("Open new e-mails in my mail program"), outgoing);
    auto *smtpServer = new QRadioButton(cw7Text("Send e-mails directly through an SMTP server"), outgoing);
    // The row constants become the buttons' ids, so the group's checkedId tells the chosen way of
    // sending directly. The group is exclusive by default: checking one button releases the other.
    outgoingMatrix->addButton(mailProgram, MailProgramRow);
    outgoingMatrix->addButton(smtpServer, SmtpServerRow);
    // One row is checked from the start, so checkedId does not return -1 for "none".
    mailProgram->setChecked(true);
    rows->addWidget(mailProgram);
    rows->addWidget(smtpServer);
    auto *form = new QFormLayout;
    smtpTextField = new QLineEdit(outgoing);
    smtpTextField->setPlaceholderText(QStringLiteral("smtp.example.org"));
    form->addRow(cw7Text("SMTP server:"), smtpTextField);
    smtpProblemTextField = noteLabel(outgoing);
    // The empty label puts the note in the field column, right under the server name it belongs
    // to.
    form->addRow(QString(), smtpProblemTextField);
    smtpWithLoginPwdButton = new QCheckBox(cw7Text("The server needs a login"), outgoing);
    form->addRow(QString(), smtpWithLoginPwdButton);
    smtpLoginTextField = new QLineEdit(outgoing);
    form->addRow(cw7Text("Login:"), smtpLoginTextField);
    smtpPwdTextField = new QLineEdit(outgoing);
    smtpPwdTextField->setEchoMode(QLineEdit::Password);
    form->addRow(cw7Text("Password:"), smtpPwdTextField);
    smtpPwdNoteTextField = noteLabel(outgoing);
    form->addRow(QString(), smtpPwdNoteTextField);
    rows->addLayout(form);
    rows->addStretch();

    QWidget *end = addPage(EndPage, cw7Text("Done"), cw7Text("Cardwell is ready"));
    pages.last().layout->addWidget(
        wrapped(cw7Text("Click Apply to keep your choices. You can open this assistant again with Help > First-Run "
                    "Assistant, and change these settings in the preferences."),
                end));
    pages.last().layout->addSpacing(12);
    pages.last().layout->addWidget(wrapped(cw7Text("Help and news:"), end));
    urlButton1 = new QTKURLButton(end);
    urlButton2 = new QTKURLButton(end);
    // Aligned left to keep the button at its own width; otherwise the column would stretch it
    // across the page.
    pages.last().layout->addWidget(urlButton1, 0, Qt::AlignLeft);
    pages.last().layout->addWidget(urlButton2, 0, Qt::AlignLeft);
    pages.last().layout->addStretch();

    // The step indicator: one cell per page, with the page's name beside it.
    stepMatrix = new QWidget(assistantWindow);
    stepMatrix->setBackgroundRole(QPalette::AlternateBase);
    // Without this the background role set above would not be painted.
    stepMatrix->setAutoFillBackground(true);
    auto *steps = new QVBoxLayout(stepMatrix);
    steps->setContentsMargins(12, 16, 16, 16);
    // Made from the finished list, so a missing mailbox page has no cell and the cell at an index
    // belongs to the page at that index. The cells are blank until setStepImage is called.
    for (const Page &page : std::as_const(pages)) {
        auto *row = new QHBoxLayout;
        auto *cell = new QLabel(stepMatrix);
        // The dot is only a picture, so the step's name is given to screen readers here.
        cell->setAccessibleName(page.step);
        stepCells.append(cell);
        row->addWidget(cell);
        row->addWidget(new QLabel(page.step, stepMatrix), 1);
        steps->addLayout(row);
    }
    steps->addStretch();

    quitButton = new QPushButton(cw7Text("Quit"), assistantWindow);
    previousButton = new QPushButton(cw7Text("Previous"), assistantWindow);
    nextButton = new QPushButton(cw7Text("Next"), assistantWindow);
    // Return always means Next, whichever button has the keyboard.
    quitButton->setAutoDefault(false);
    previousButton->setAutoDefault(false);
    nextButton->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(quitButton);
    buttons->addStretch();
    buttons->addWidget(previousButton);
    buttons->addWidget(nextButton);
    auto *body = new QHBoxLayout;
    body->addWidget(stepMatrix);
    // The pages take the extra width when the window grows; the step column keeps its own.
    body->addWidget(stepTabview, 1);
    auto *layout = new QVBoxLayout(assistantWindow);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    assistantWindow->resize(640, 420);
}

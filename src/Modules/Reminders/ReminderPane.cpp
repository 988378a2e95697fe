/*
 * Builds the Reminders pane and the three small controls it needs. The pane's build only creates,
 * lays out and chains the widgets; it neither loads nor stores settings, so the caller fills the
 * controls and reads them back through the returned pointers. The colour button and the corner
 * picker keep their own value and accept it from code as well as from the user.
 */
#include "Modules/Reminders/ReminderPane.h"

#include "Platform/Strings.h"
#include "Platform/StringTables.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

ReminderColorButton::ReminderColorButton(QWidget *parent)
    : QPushButton(parent)
{
    setMinimumSize(56, 26);
    setAccessibleName(cw7Text("Window color"));
    // The dialog opens without blocking and deletes itself when closed. colorSelected comes only
    // when the user accepts, so cancelling leaves the colour as it was.
    connect(this, &QPushButton::clicked, this, [this] {
        auto *dialog = new QColorDialog(m_color, this);
        dialog->setOption(QColorDialog::ShowAlphaChannel);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QColorDialog::colorSelected, this, &ReminderColorButton::setColor);
        dialog->open();
    });
}

void ReminderColorButton::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ReminderColorButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    const QRect swatch = rect().adjusted(7, 7, -7, -7);
    // White goes under the colour so that a translucent one is seen blended with white and not
    // with the button's face.
    painter.fillRect(swatch, Qt::white);
    painter.fillRect(swatch, m_color);
    painter.setPen(palette().color(QPalette::Mid));
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, hence the
    // shrinking by one.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}

ReminderCornerPicker::ReminderCornerPicker(QWidget *parent)
    : QWidget(parent), m_group(new QButtonGroup(this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *screen = new QFrame(this);
    screen->setFrameShape(QFrame::Box);
    screen->setMinimumSize(180, 110);
    auto *grid = new QGridLayout(screen);
    const char *names[] = {"Top left", "Top right", "Bottom left", "Bottom right"};
    // The button's id is the corner number itself, which also gives its place: corner 2 is row 1,
    // column 0, the bottom left.
    for (int corner = 0; corner < 4; ++corner) {
        auto *button = new QRadioButton(cw7Text(names[corner]), screen);
        m_group->addButton(button, corner);
        const Qt::Alignment horizontal = corner % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight;
        const Qt::Alignment vertical = corner < 2 ? Qt::AlignTop : Qt::AlignBottom;
        grid->addWidget(button, corner / 2, corner % 2, horizontal | vertical);
    }
    outer->addWidget(screen);
    setWindowMode(0);
}

int ReminderCornerPicker::windowMode() const
{
    // checkedId is -1 when no button is checked; that reads as the top left.
    return std::max(0, m_group->checkedId());
}

void ReminderCornerPicker::setWindowMode(int mode)
{
    // A number outside 0 to 3, such as 7 from a damaged setting, selects the top left.
    if (QAbstractButton *button = m_group->button(mode >= 0 && mode <= 3 ? mode : 0))
        button->setChecked(true);
}

void ReminderTemplatePopUp::showPopup()
{
    // Runs before the base class opens the list, so that entries changed by the callback are
    // already in the list shown.
    if (aboutToShow)
        aboutToShow();
    QComboBox::showPopup();
}

ReminderPane ReminderPane::build()
{
    ReminderPane pane;
    // Created without a parent, so the caller must place or delete it; the other widgets go with
    // it.
    pane.prefView = new QWidget;
    pane.prefView->setObjectName(QStringLiteral("Reminder"));
    auto *layout = new QVBoxLayout(pane.prefView);

    auto *windowBox = new QGroupBox(cw7Text("Reminder windows"), pane.prefView);
    auto *windowForm = new QFormLayout(windowBox);
    pane.windowColorWell = new ReminderColorButton(windowBox);
    pane.windowColorWell->setMaximumWidth(90);
    auto *colorLabel = new QLabel(cw7Text("&Color:"), windowBox);
    // A row given a ready-made label gets no buddy from the form layout, and without one the
    // label's shortcut would not reach the button.
    colorLabel->setBuddy(pane.windowColorWell);
    windowForm->addRow(colorLabel, pane.windowColorWell);
    pane.windowPositionScreenView = new ReminderCornerPicker(windowBox);
    windowForm->addRow(cw7Text("Screen corner:"), pane.windowPositionScreenView);
    pane.bounceIconButton = new QCheckBox(cw7Text("Stop asking for attention once an e-mail is sent or an item opened"),
                                          windowBox);
    windowForm->addRow(pane.bounceIconButton);
    pane.testButton = new QPushButton(cw7Text("&Test"), windowBox);
    windowForm->addRow(pane.testButton);
    layout->addWidget(windowBox);

    auto *mailBox = new QGroupBox(cw7Text("E-mail reminders"), pane.prefView);
    auto *mailForm = new QFormLayout(mailBox);
    pane.emailTemplatePopUpButton = new ReminderTemplatePopUp(mailBox);
    auto *templateLabel = new QLabel(cw7Text("Te&mplate:"), mailBox);
    templateLabel->setBuddy(pane.emailTemplatePopUpButton);
    mailForm->addRow(templateLabel, pane.emailTemplatePopUpButton);
    pane.emailTemplateSwitchButton = new QCheckBox(cw7Text("Attach the task as a calendar file"), mailBox);
    mailForm->addRow(pane.emailTemplateSwitchButton);
    layout->addWidget(mailBox);
    layout->addStretch(1);

    // Each call puts its second widget right after its first, so the chain must be kept in this
    // order; a new control has to be linked in between its neighbours.
    QWidget::setTabOrder(pane.windowColorWell, pane.windowPositionScreenView);
    QWidget::setTabOrder(pane.windowPositionScreenView, pane.bounceIconButton);
    QWidget::setTabOrder(pane.bounceIconButton, pane.testButton);
    QWidget::setTabOrder(pane.testButton, pane.emailTemplatePopUpButton);
    QWidget::setTabOrder(pane.emailTemplatePopUpButton, pane.emailTemplateSwitchButton);
    return pane;
}

/*
 * Keeps a row of checkable buttons of which a click leaves exactly one checked, then runs the
 * action registered for it. An entry's place in m_buttons is also its place in the layout and the
 * index its click handler captures, so the three have to stay in step. Changes of look go through
 * applyLook() for the existing buttons, and new ones pass through it when added.
 */
#include "Kits/QuillToolKit/QTKNavigationBar.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QToolButton>

QTKNavigationBar::QTKNavigationBar(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addStretch(1);
    setSegmentedMode(false);
}

int QTKNavigationBar::addButtonWithTitleWithImageWithTargetWithAction(const QString &title, const QIcon &image,
                                                                      QObject *target, Action action)
{
    // The count before appending is the new button's index: with two buttons present it is 2,
    // which is also the stretch's place in the layout, so inserting there pushes the stretch
    // behind.
    const int index = numberOfButtons();
    auto *button = new QToolButton(this);
    button->setText(title);
    button->setIcon(image);
    button->setCheckable(true);
    // Has to follow setText(), because the style chosen depends on whether the title is empty.
    applyLook(button);
    connect(button, &QToolButton::clicked, this, [this, index] { buttonClicked(index); });
    m_layout->insertWidget(index, button); // before the closing stretch
    m_buttons.append({button, target, std::move(action)});
    return index;
}

void QTKNavigationBar::highlightButtonAtIndex(int index)
{
    // An index outside the row, such as -1, unchecks all buttons.
    for (int i = 0; i < numberOfButtons(); ++i)
        m_buttons.at(i).button->setChecked(i == index);
}

int QTKNavigationBar::highligthedButtonIndex() const
{
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (m_buttons.at(i).button->isChecked())
            return i;
    }
    return -1;
}

void QTKNavigationBar::setImagePosition(ImagePosition position)
{
    m_imagePosition = position;
    for (const Entry &entry : std::as_const(m_buttons))
        applyLook(entry.button);
}

void QTKNavigationBar::setSegmentedMode(bool segmented)
{
    m_segmented = segmented;
    m_layout->setSpacing(segmented ? 0 : 4);
    for (const Entry &entry : std::as_const(m_buttons))
        applyLook(entry.button);
}

QToolButton *QTKNavigationBar::buttonAtIndex(int index) const
{
    return index >= 0 && index < numberOfButtons() ? m_buttons.at(index).button : nullptr;
}

void QTKNavigationBar::buttonClicked(int index)
{
    // Clicking the checked button makes Qt uncheck it, and this checks it again. It also runs
    // before the action, which can therefore read the new index from the bar it is given.
    highlightButtonAtIndex(index);
    const Entry &entry = m_buttons.at(index);
    // Without a target or an action the click only moves the highlight.
    if (entry.target && entry.action)
        entry.action(this);
}

void QTKNavigationBar::applyLook(QToolButton *button) const
{
    switch (m_imagePosition) {
    case NoImage:
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        break;
    case ImageOnly:
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        break;
    case ImageLeft:
    case ImageAbove:
        // A button without a title (the main window's mode selector) keeps no room for one.
        if (button->text().isEmpty())
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        else
            button->setToolButtonStyle(m_imagePosition == ImageLeft ? Qt::ToolButtonTextBesideIcon
                                                                    : Qt::ToolButtonTextUnderIcon);
        break;
    }
    // Segmented buttons keep their raised frame; the others show it only under the mouse.
    button->setAutoRaise(!m_segmented);
}

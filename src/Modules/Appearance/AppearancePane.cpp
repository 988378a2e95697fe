/*
 * Builds the widgets of the Appearance pane and hands them out through the struct's pointers. The
 * load method makes the root view and calls tableGroup for the contacts and again for the tasks;
 * each call writes three outlets through its reference parameters, so the tab order can be set
 * only after both calls.
 */
#include "Modules/Appearance/AppearancePane.h"

#include "Modules/Appearance/ColorWell.h"
#include "Platform/Strings.h"
#include "Platform/StringTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// One group of the pane: the size pop-up, then the stripe box with its colour well.
QGroupBox *tableGroup(const char *title, QComboBox *&sizes, QCheckBox *&stripes, ColorWell *&well)
{
    auto *group = new QGroupBox(cw7Text(title));
    sizes = new QComboBox;
    sizes->addItems({cw7Text("Small"), cw7Text("Medium"), cw7Text("Large")});
    stripes = new QCheckBox(cw7Text("Alternate row color:"));
    well = new ColorWell;
    well->setAccessibleName(cw7Text("Alternate row color"));
    auto *stripeRow = new QHBoxLayout;
    stripeRow->addWidget(stripes);
    stripeRow->addWidget(well);
    stripeRow->addStretch(1);
    auto *form = new QFormLayout(group);
    auto *sizeLabel = new QLabel(cw7Text("Text &size:"));
    sizeLabel->setBuddy(sizes);
    form->addRow(sizeLabel, sizes);
    // The check box and the well were put in a row that had no parent; they become children of the
    // group here, when the row joins its form.
    form->addRow(stripeRow);
    return group;
}

} // namespace

void AppearancePane::load()
{
    prefView = new QWidget;
    prefView->setObjectName(QStringLiteral("AppearancePrefView"));
    auto *column = new QVBoxLayout(prefView);
    column->setContentsMargins(24, 20, 24, 20);
    column->addWidget(tableGroup("Contacts", contactFontSizePopupButton, contactAlternateRowButton, contactAlternateRowColor));
    column->addWidget(tableGroup("Tasks", taskFontSizePopupButton, taskAlternateRowButton, taskAlternateRowColor));
    column->addStretch(1);
    // Each call starts from the widget the one before ended at, so the five links make one chain
    // from the contact size to the task well.
    QWidget::setTabOrder(contactFontSizePopupButton, contactAlternateRowButton);
    QWidget::setTabOrder(contactAlternateRowButton, contactAlternateRowColor);
    QWidget::setTabOrder(contactAlternateRowColor, taskFontSizePopupButton);
    QWidget::setTabOrder(taskFontSizePopupButton, taskAlternateRowButton);
    QWidget::setTabOrder(taskAlternateRowButton, taskAlternateRowColor);
}

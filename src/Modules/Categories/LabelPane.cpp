/*
 * Builds the widgets of the categories pane and of its sheet for adding a category, and hands them
 * back in one struct of guarded pointers. No signal is connected here, so the caller gives the
 * buttons and fields their behaviour. Every widget hangs below prefView, which has no parent
 * itself: whoever takes the pane must give it a parent or delete it, and the rest goes with it.
 * Two small helpers supply the suggested names and the images with their fallback.
 */
#include "Modules/Categories/LabelPane.h"

#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/Strings.h"
#include "Platform/StringTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

QStringList suggestedCategoryNames()
{
    // The first six are the names of the built-in categories in the same order; the last three are
    // only suggestions.
    QStringList names;
    for (const char *name : {"Work", "Private", "Customers", "Suppliers", "Family", "Friends", "Business", "Hobbies", "Junk"})
        names.append(cw7Text(name));
    return names;
}

QIcon categoriesImage(const QString &themeName, const QString &bundledName)
{
    // The bundled icon is made in either case, since it is also what fromTheme() falls back to
    // when the theme has no such name.
    const QIcon bundled(QStringLiteral(":/Categories/%1.png").arg(bundledName));
    return themeName.isEmpty() ? bundled : QIcon::fromTheme(themeName, bundled);
}

LabelPane buildLabelPane()
{
    LabelPane pane;
    pane.prefView = new QWidget;
    auto *layout = new QVBoxLayout(pane.prefView);
    pane.categoryTableView = new QTKTableView(pane.prefView);
    pane.categoryTableView->setObjectName(QStringLiteral("categoryTableView"));
    layout->addWidget(pane.categoryTableView);

    auto *buttons = new QHBoxLayout;
    pane.addCategoryButton = new QToolButton(pane.prefView);
    pane.addCategoryButton->setIcon(QIcon::fromTheme(QStringLiteral("list-add")));
    // A tool button shows its icon alone by default; the text appears when the theme has no icon
    // to give.
    pane.addCategoryButton->setText(QStringLiteral("+"));
    pane.removeCategoryButton = new QToolButton(pane.prefView);
    pane.removeCategoryButton->setIcon(QIcon::fromTheme(QStringLiteral("list-remove")));
    pane.removeCategoryButton->setText(QStringLiteral("-"));
    buttons->addWidget(pane.addCategoryButton);
    buttons->addWidget(pane.removeCategoryButton);
    // The stretch keeps the two buttons at the left and pushes the switch to the right edge.
    buttons->addStretch();
    pane.colorTextSwitch = new QCheckBox(cw7Text("Draw texts in the category colour"), pane.prefView);
    buttons->addWidget(pane.colorTextSwitch);
    layout->addLayout(buttons);

    // As a child of the pane the dialog is deleted with it, yet it still opens as a window of its
    // own.
    pane.addView = new QDialog(pane.prefView);
    pane.addView->setObjectName(QStringLiteral("addView"));
    auto *grid = new QGridLayout(pane.addView);
    pane.addImageView = new QLabel(pane.addView);
    pane.addTitlePanel = new QLabel(pane.addView);
    // font() gives a read-only reference, so a copy is changed and set back, which keeps the
    // family and size.
    QFont bold = pane.addTitlePanel->font();
    bold.setBold(true);
    pane.addTitlePanel->setFont(bold);
    // The image spans rows 0 and 1, beside the title and the name field.
    grid->addWidget(pane.addImageView, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(pane.addTitlePanel, 0, 1, 1, 2);
    auto *nameLabel = new QLabel(cw7Text("Name:"), pane.addView);
    pane.addTitleComboBox = new QComboBox(pane.addView);
    pane.addTitleComboBox->setEditable(true);
    // Without this, pressing Enter in the field would add the typed name to the list of
    // suggestions.
    pane.addTitleComboBox->setInsertPolicy(QComboBox::NoInsert);
    nameLabel->setBuddy(pane.addTitleComboBox);
    grid->addWidget(nameLabel, 1, 1);
    grid->addWidget(pane.addTitleComboBox, 1, 2);
    auto *colorLabel = new QLabel(cw7Text("Color:"), pane.addView);
    pane.addColorWell = new QPushButton(pane.addView);
    colorLabel->setBuddy(pane.addColorWell);
    grid->addWidget(colorLabel, 2, 1);
    grid->addWidget(pane.addColorWell, 2, 2, Qt::AlignLeft);
    pane.addContactSwitch = new QCheckBox(cw7Text("Contacts"), pane.addView);
    pane.addGroupSwitch = new QCheckBox(cw7Text("Groups"), pane.addView);
    pane.addTaskSwitch = new QCheckBox(cw7Text("Tasks"), pane.addView);
    pane.addRecordSwitch = new QCheckBox(cw7Text("Communications"), pane.addView);
    grid->addWidget(pane.addContactSwitch, 3, 2);
    grid->addWidget(pane.addGroupSwitch, 4, 2);
    grid->addWidget(pane.addTaskSwitch, 5, 2);
    grid->addWidget(pane.addRecordSwitch, 6, 2);
    auto *sheetButtons = new QHBoxLayout;
    pane.addButtonCancel = new QPushButton(cw7Text("Cancel"), pane.addView);
    pane.addButtonOK = new QPushButton(cw7Text("OK"), pane.addView);
    // Enter in the sheet presses OK.
    pane.addButtonOK->setDefault(true);
    sheetButtons->addStretch();
    sheetButtons->addWidget(pane.addButtonCancel);
    sheetButtons->addWidget(pane.addButtonOK);
    grid->addLayout(sheetButtons, 7, 0, 1, 3);
    pane.addView->hide();
    return pane;
}


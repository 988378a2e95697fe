/*
 * Builds the widgets of the print tray preferences: a tab widget with the pages Trays, Page Setup,
 * Contacts and Tasks. make() creates an empty pane and passes it, or references to its members, to
 * one builder per page, which creates the controls and stores their pointers there. Contacts and
 * Tasks share a builder. No settings are loaded and no signals connected here, so whoever receives
 * the pane has to do both.
 */
#include "Plugins/PrintTray/PrintTrayPane.h"

#include "Contracts/ClassNames.h"
#include "QuillFoundationKit/QFKImage.h"
#include "Plugins/PrintTray/PrintTrayCommon.h"
#include "Plugins/PrintTray/QABPDPrefController.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using PrintTray::pdString;

// Items keep the order of the titles, so a title's position is its index in the box.
QComboBox *popup(const QStringList &titles)
{
    auto *box = new QComboBox;
    box->addItems(titles);
    return box;
}

QStringList localized(std::initializer_list<const char *> keys)
{
    QStringList titles;
    for (const char *key : keys)
        titles.append(pdString(key));
    return titles;
}

// A read-only list that selects one whole row at a time. It comes without a model, which has to be
// set before it shows anything.
QTableView *attributeTable()
{
    auto *table = new QTableView;
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    // Tab moves on to the next control of the page instead of from cell to cell.
    table->setTabKeyNavigation(false);
    return table;
}

// The orientation images of the address-book kit when it ships them, else our own.
QIcon orientationIcon(const QString &name)
{
    QImage image = QFK::imageNamedInBundleForClass(name, QStringLiteral("QABKContactKeyNoteController"));
    if (image.isNull())
        image = QFK::imageNamedInBundleForClass(name, QLatin1String(ClassName::QABPDPrefController));
    // When neither place has the image, the icon is empty and the radio button shows its text
    // alone.
    return QIcon(QPixmap::fromImage(image));
}

QWidget *traysPage(PrintTrayPane &pane)
{
    auto *page = new QWidget;
    auto *layout = new QFormLayout(page);
    // The member names do not tell what these boxes do: clearButton is the choice to keep the
    // trays between launches, setupButton the choice to print drops at once.
    pane.clearButton = new QCheckBox(pdString("Keep the print trays between launches"));
    pane.setupButton = new QCheckBox(pdString("Print what is dropped on a print tray at once"));
    // Index 0 shows the pages and 1 prints them, the same order as the "PrintTrayActionIndex"
    // values that startPrintWithElements() goes by, so the titles should not be reordered.
    pane.actionPopupButton = popup(localized({"Show the printed pages", "Send to the printer"}));
    layout->addRow(pane.clearButton);
    layout->addRow(pane.setupButton);
    layout->addRow(pdString("Printing at once:"), pane.actionPopupButton);
    return page;
}

QWidget *pageSetupPage(PrintTrayPane &pane)
{
    auto *page = new QWidget;
    auto *layout = new QFormLayout(page);
    pane.paperPopupButton = popup(QABPDPrefController::paperNames());
    layout->addRow(pdString("Paper:"), pane.paperPopupButton);

    // A button group is no widget and no layout adopts it, so the page is made its parent and
    // deletes it.
    pane.paperOrientationMatrix = new QButtonGroup(page);
    pane.portraitButton = new QRadioButton(pdString("Portrait"));
    pane.portraitButton->setIcon(orientationIcon(QStringLiteral("ABPortrait")));
    pane.landscapeButton = new QRadioButton(pdString("Landscape"));
    pane.landscapeButton->setIcon(orientationIcon(QStringLiteral("ABLandscape")));
    // The ids tell the choice apart: 0 is portrait, 1 is landscape. The group also keeps the two
    // exclusive.
    pane.paperOrientationMatrix->addButton(pane.portraitButton, 0);
    pane.paperOrientationMatrix->addButton(pane.landscapeButton, 1);
    auto *orientation = new QHBoxLayout;
    orientation->addWidget(pane.portraitButton);
    orientation->addWidget(pane.landscapeButton);
    orientation->addStretch();
    layout->addRow(pdString("Orientation:"), orientation);

    pane.horizontalCenterButton = new QCheckBox(pdString("Center horizontally"));
    pane.verticalCenterButton = new QCheckBox(pdString("Center vertically"));
    layout->addRow(pane.horizontalCenterButton);
    layout->addRow(pane.verticalCenterButton);

    // Unlike the other titles these are not translated. The four unit boxes share this list, so an
    // index means the same unit in each.
    const QStringList units = {QStringLiteral("pts"), QStringLiteral("cm"), QStringLiteral("inches")};
    auto *margins = new QGridLayout;
    // The double pointers are addresses of pane members, so the loop below can store each new
    // widget straight into the pane.
    struct Margin
    {
        const char *label;
        QLineEdit **field;
        QComboBox **unit;
    };
    const Margin rows[] = {
        {"Left:", &pane.leftMargeTextField, &pane.leftMargePopupButton},
        {"Right:", &pane.rightMargeTextField, &pane.rightMargePopupButton},
        {"Top:", &pane.topMargeTextField, &pane.topMargePopupButton},
        {"Bottom:", &pane.bottomMargeTextField, &pane.bottomMargePopupButton},
    };
    int row = 0;
    for (const Margin &margin : rows) {
        auto *field = new QLineEdit;
        // Accepts 0 to 10000 with up to two decimals: "12.75" passes, a third decimal is refused.
        // The C locale makes the point the decimal sign whatever the user's language, so code
        // reading the text has to parse it the same way. Standard notation rules out exponents
        // such as "1e3".
        auto *validator = new QDoubleValidator(0.0, 10000.0, 2, field);
        validator->setLocale(QLocale::c());
        validator->setNotation(QDoubleValidator::StandardNotation);
        field->setValidator(validator);
        *margin.field = field;
        *margin.unit = popup(units);
        auto *label = new QLabel(pdString(margin.label));
        label->setBuddy(field);
        margins->addWidget(label, row, 0);
        margins->addWidget(field, row, 1);
        margins->addWidget(*margin.unit, row, 2);
        ++row;
    }
    layout->addRow(pdString("Margins:"), margins);
    return page;
}

// Takes references to the caller's pointers and fills them in, so one builder serves both kinds of
// element. Style and font have the same type, as do the two buttons; swapping them in a call would
// still compile and attach the wrong control to a member.
QWidget *attributesPage(QComboBox *&style, QComboBox *&font, QTableView *&table, QPushButton *&all, QPushButton *&none)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    // List is index 0 and Cards 1; in the next box Regular is 0 and Large 1.
    style = popup(localized({"List", "Cards"}));
    font = popup(localized({"Regular", "Large"}));
    form->addRow(pdString("Style:"), style);
    form->addRow(pdString("Font:"), font);
    layout->addLayout(form);
    layout->addWidget(new QLabel(pdString("Printed attributes:")));
    table = attributeTable();
    layout->addWidget(table, 1);
    auto *buttons = new QHBoxLayout;
    all = new QPushButton(pdString("Select All"));
    none = new QPushButton(pdString("Select None"));
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch();
    layout->addLayout(buttons);
    return page;
}

} // namespace

PrintTrayPane PrintTrayPane::make()
{
    PrintTrayPane pane;
    // Created without a parent, so the receiver has to place or delete it. The tabs and their
    // pages become its descendants.
    pane.prefView = new QWidget;
    auto *layout = new QVBoxLayout(pane.prefView);
    auto *tabs = new QTabWidget;
    tabs->addTab(traysPage(pane), pdString("Trays"));
    tabs->addTab(pageSetupPage(pane), pdString("Page Setup"));
    tabs->addTab(attributesPage(pane.styleContactPopupButton, pane.fontContactPopupButton, pane.attributesContactTableView,
                                pane.allContactAttributesButton, pane.cleanContactAttributesButton),
                 pdString("Contacts"));
    tabs->addTab(attributesPage(pane.styleTaskPopupButton, pane.fontTaskPopupButton, pane.attributesTaskTableView,
                                pane.allTaskAttributesButton, pane.cleanTaskAttributesButton),
                 pdString("Tasks"));
    layout->addWidget(tabs);
    // Returned by value: copies of the pane point to the same widgets, and the pointers hold only
    // as long as prefView lives.
    return pane;
}

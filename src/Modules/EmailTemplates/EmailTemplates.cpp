/*
 * Builds the widgets of the template preferences tab and hands them back in a struct of guarded
 * pointers. load() fills the page from top to bottom with a caption, a table and the add and
 * remove buttons, then puts the page into a tab view. Nothing is connected and the table has no
 * model yet; both are left to the caller. The tab view is made without a parent, so the caller
 * must delete it or give it one.
 */
#include "Modules/EmailTemplates/EmailTemplates.h"

#include "Platform/Gui/RowHeight.h"
#include "Platform/Strings.h"
#include "Platform/StringTables.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *listButton(const char *themeName, const char *text, const char *tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(QIcon::fromTheme(QLatin1String(themeName)));
    // A tool button without an icon shows its text, so "+" or "-" appears when the icon theme
    // lacks the name.
    button->setText(QLatin1String(text));
    button->setToolTip(cw7Text(tip));
    // Without this, assistive tools would have only "+" or "-" to announce.
    button->setAccessibleName(cw7Text(tip));
    return button;
}

} // namespace

EmailTemplates EmailTemplates::load()
{
    EmailTemplates outlets;
    outlets.prefTabView = new QTabWidget;
    outlets.prefTabView->setObjectName(QStringLiteral("prefTabView"));

    outlets.templatesPage = new QWidget;
    outlets.templatesPage->setObjectName(QStringLiteral("templatesPage"));
    outlets.templatesPage->setWindowTitle(cw7Text("Templates"));
    auto *layout = new QVBoxLayout(outlets.templatesPage);
    auto *explanation = new QLabel(cw7Text("Templates offered for new e-mails and mailings:"), outlets.templatesPage);
    layout->addWidget(explanation);

    QTableView *table = new QTableView(outlets.templatesPage);
    table->setObjectName(QStringLiteral("templatesTableView"));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false); // no vertical separators
    table->setAlternatingRowColors(true);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->horizontalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    RowHeight::apply(table, 22);
    explanation->setBuddy(table);
    outlets.templatesTableView = table;
    layout->addWidget(table);

    auto *buttons = new QHBoxLayout;
    outlets.addTemplateButton = listButton("list-add", "+", "New Template", outlets.templatesPage);
    outlets.addTemplateButton->setObjectName(QStringLiteral("addTemplateButton"));
    outlets.remTemplateButton = listButton("list-remove", "-", "Remove Template", outlets.templatesPage);
    outlets.remTemplateButton->setObjectName(QStringLiteral("remTemplateButton"));
    buttons->addWidget(outlets.addTemplateButton);
    buttons->addWidget(outlets.remTemplateButton);
    buttons->addStretch();
    layout->addLayout(buttons);

    // addTab() makes the page a descendant of the tab view, so deleting the tab view also deletes
    // the page and its children, unless the page has been moved elsewhere by then.
    outlets.prefTabView->addTab(outlets.templatesPage, outlets.templatesPage->windowTitle());
    return outlets;
}

/*
 * Builds the pane's widgets afresh on each call and hands them back as plain pointers in a struct.
 * They all hang below one root widget without a parent, so deleting the root deletes the rest. No
 * model is set and no button is connected here, so the list has no rows and the buttons do nothing
 * until the owner sees to both.
 */
#include "Modules/ContactTemplate/Template.h"

#include "Platform/Gui/CheckBoxCell.h"
#include "Platform/Gui/HtmlView.h"
#include "Platform/Strings.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QString text(const char *key)
{
    return Strings::localized("Template", QString::fromLatin1(key));
}

} // namespace

Template Template::load()
{
    Template outlets;
    outlets.prefView = new QWidget;
    outlets.prefView->setObjectName(QStringLiteral("Template"));
    auto *columns = new QHBoxLayout(outlets.prefView);

    auto *groups = new QVBoxLayout;
    groups->addWidget(new QLabel(text("Cards show:"), outlets.prefView));
    outlets.templateTableView = new QTableView(outlets.prefView);
    outlets.templateTableView->setObjectName(QStringLiteral("templateTableView"));
    outlets.templateTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    outlets.templateTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    outlets.templateTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not take ownership of its delegate, so the table is also passed as the
    // delegate's parent to have both deleted together.
    outlets.templateTableView->setItemDelegate(new CheckBoxCell(outlets.templateTableView));
    outlets.templateTableView->horizontalHeader()->hide();
    outlets.templateTableView->horizontalHeader()->setStretchLastSection(true);
    outlets.templateTableView->verticalHeader()->hide();
    outlets.templateTableView->setShowGrid(false);
    // Tab leaves the table instead of moving from cell to cell, so the tab order set at the end
    // can be followed.
    outlets.templateTableView->setTabKeyNavigation(false);
    groups->addWidget(outlets.templateTableView, 1);
    auto *buttons = new QHBoxLayout;
    outlets.allButton = new QPushButton(text("All"), outlets.prefView);
    outlets.noneButton = new QPushButton(text("None"), outlets.prefView);
    outlets.allButton->setAutoDefault(false);
    outlets.noneButton->setAutoDefault(false);
    buttons->addWidget(outlets.allButton);
    buttons->addWidget(outlets.noneButton);
    buttons->addStretch(1);
    groups->addLayout(buttons);

    auto *preview = new QVBoxLayout;
    preview->addWidget(new QLabel(text("Preview:"), outlets.prefView));
    outlets.webPreview = new HtmlView(outlets.prefView);
    outlets.webPreview->setObjectName(QStringLiteral("webPreview"));
    preview->addWidget(outlets.webPreview, 1);

    // Width is shared 2 to 3 as far as minimum sizes allow: of 500 pixels the list gets 200 and
    // the preview 300.
    columns->addLayout(groups, 2);
    columns->addLayout(preview, 3);

    // Each call places its second widget right after its first, so the calls must run in this
    // order to form one chain.
    QWidget::setTabOrder(outlets.templateTableView, outlets.allButton);
    QWidget::setTabOrder(outlets.allButton, outlets.noneButton);
    QWidget::setTabOrder(outlets.noneButton, outlets.webPreview);
    return outlets;
}

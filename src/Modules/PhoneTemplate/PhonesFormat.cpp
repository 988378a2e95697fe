/*
 * Builds the widgets of the phone formats pane in code and hands them back as a set of outlets.
 * The left column holds the country choice, the search and the available formats, the right one
 * the user's own list with its buttons. No signals are connected and no models set here, so that
 * is left to the caller. prefView has no parent, so the caller must also see to its ownership; the
 * other outlets are its descendants and go when it is deleted.
 */
#include "Modules/PhoneTemplate/PhonesFormat.h"

#include "Modules/PhoneTemplate/PhoneFormatTableView.h"
#include "Platform/Strings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The English text serves as the lookup key in the "PhonesFormat" table, so changing a literal
// here also changes the key it is looked up by.
QString text(const char *key)
{
    return Strings::localized("PhonesFormat", QString::fromLatin1(key));
}

QPushButton *button(const char *title, const char *iconName, QWidget *parent)
{
    auto *made = new QPushButton(QIcon::fromTheme(QString::fromLatin1(iconName)), text(title), parent);
    // In a dialog, push buttons are auto-default, and Enter pressed in the search field could then
    // click one of them.
    made->setAutoDefault(false);
    return made;
}

} // namespace

PhonesFormat PhonesFormat::load()
{
    PhonesFormat outlets;
    outlets.prefView = new QWidget;
    outlets.prefView->setObjectName(QStringLiteral("PhonesFormat"));
    auto *columns = new QHBoxLayout(outlets.prefView);

    auto *available = new QVBoxLayout;
    auto *choice = new QGridLayout;
    outlets.formattersListPopUpButton = new QComboBox(outlets.prefView);
    auto *countryLabel = new QLabel(text("Country:"), outlets.prefView);
    countryLabel->setBuddy(outlets.formattersListPopUpButton);
    choice->addWidget(countryLabel, 0, 0);
    // Spans two columns because the row below needs a third cell for the progress indicator.
    choice->addWidget(outlets.formattersListPopUpButton, 0, 1, 1, 2);
    outlets.searchTextField = new QLineEdit(outlets.prefView);
    outlets.searchTextField->setClearButtonEnabled(true);
    outlets.searchTextField->setPlaceholderText(text("Example number"));
    auto *searchLabel = new QLabel(text("Search:"), outlets.prefView);
    searchLabel->setBuddy(outlets.searchTextField);
    outlets.searchProgressIndicator = new QProgressBar(outlets.prefView);
    outlets.searchProgressIndicator->setRange(0, 0); // busy, while a search runs
    outlets.searchProgressIndicator->setFixedWidth(48);
    outlets.searchProgressIndicator->setTextVisible(false);
    // Hidden until a search shows it; a hidden widget takes no room in the grid, so the search
    // field fills the space meanwhile.
    outlets.searchProgressIndicator->hide();
    choice->addWidget(searchLabel, 1, 0);
    choice->addWidget(outlets.searchTextField, 1, 1);
    choice->addWidget(outlets.searchProgressIndicator, 1, 2);
    choice->setColumnStretch(1, 1);
    available->addLayout(choice);
    available->addWidget(new QLabel(text("Available formats"), outlets.prefView));
    outlets.availableFormattersTableView = new PhoneFormatTableView(outlets.prefView);
    // Both tables are of the same class, so the object names tell them apart in lookups and style
    // sheets.
    outlets.availableFormattersTableView->setObjectName(QStringLiteral("availableFormattersTableView"));
    // A double click is not an edit trigger in this list, unlike in the user's own list below;
    // only the platform's edit key is.
    outlets.availableFormattersTableView->setEditTriggers(QAbstractItemView::EditKeyPressed);
    available->addWidget(outlets.availableFormattersTableView, 1);
    auto *availableButtons = new QHBoxLayout;
    outlets.addSelectedFormatersButton = button("Add to My Formats", "go-next", outlets.prefView);
    availableButtons->addStretch(1);
    availableButtons->addWidget(outlets.addSelectedFormatersButton);
    available->addLayout(availableButtons);

    auto *own = new QVBoxLayout;
    own->addWidget(new QLabel(text("My formats, the first that fits is used"), outlets.prefView));
    outlets.formatTableView = new PhoneFormatTableView(outlets.prefView);
    outlets.formatTableView->setObjectName(QStringLiteral("formatTableView"));
    outlets.formatTableView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    own->addWidget(outlets.formatTableView, 1);
    auto *ownButtons = new QHBoxLayout;
    outlets.addFormatButton = button("New Format", "list-add", outlets.prefView);
    outlets.remFormatButton = button("Remove", "list-remove", outlets.prefView);
    ownButtons->addWidget(outlets.addFormatButton);
    ownButtons->addWidget(outlets.remFormatButton);
    ownButtons->addStretch(1);
    own->addLayout(ownButtons);

    // Equal stretch factors share the extra width evenly between the two columns.
    columns->addLayout(available, 1);
    columns->addLayout(own, 1);

    // Each call places its second widget right after its first, so the pairs must form one chain:
    // down the left column, then down the right.
    QWidget::setTabOrder(outlets.formattersListPopUpButton, outlets.searchTextField);
    QWidget::setTabOrder(outlets.searchTextField, outlets.availableFormattersTableView);
    QWidget::setTabOrder(outlets.availableFormattersTableView, outlets.addSelectedFormatersButton);
    QWidget::setTabOrder(outlets.addSelectedFormatersButton, outlets.formatTableView);
    QWidget::setTabOrder(outlets.formatTableView, outlets.addFormatButton);
    QWidget::setTabOrder(outlets.addFormatButton, outlets.remFormatButton);
    return outlets;
}

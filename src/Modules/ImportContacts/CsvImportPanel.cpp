/*
 * Builds the mapping sheet and reports what the user does in it, without knowing the records or
 * the contacts. The record box, the skip box and Cancel are connected here; the table's model, the
 * preview's content and the answer to OK come from the owner. The owner calls showRecordCount()
 * once a text is loaded, and encloses an import in beginProgress() and endProgress(), with
 * setProgress() between them.
 */
#include "Modules/ImportContacts/CsvImportPanel.h"

#include "Platform/Gui/HtmlView.h"
#include "Platform/Strings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

// Qt comes here for the arrow buttons, the arrow keys and the wheel. The signal follows the base
// call so that it carries the value already held within the range, and it is sent even when a step
// at either end changes nothing. setValue() does not pass through here, so setting the number from
// code sends no numberChosen.
void CsvRecordNumberBox::stepBy(int steps)
{
    QSpinBox::stepBy(steps);
    emit numberChosen(value());
}

void CsvRecordNumberBox::keyPressEvent(QKeyEvent *event)
{
    QSpinBox::keyPressEvent(event);
    // The base class takes the number but leaves Return ignored, so it would go on to the dialog
    // and press the default button, starting the import.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}

// stringTable is kept as a pointer, not copied, so it must outlive the panel; a string literal
// does. Without withCountry, m_country stays null, and the later methods test for that.
CsvImportPanel::CsvImportPanel(const char *stringTable, bool withCountry, QWidget *parent)
    : QDialog(parent), m_strings(stringTable)
{
    auto text = [this](const char *key) { return Strings::localized(m_strings, QString::fromUtf8(key)); };
    setObjectName(QStringLiteral("csvImportPanel"));
    setWindowTitle(text("Import"));

    auto *recordLabel = new QLabel(text("Record:"), this);
    m_stepper = new CsvRecordNumberBox(this);
    m_stepper->setObjectName(QStringLiteral("indexStepper"));
    // Holds until showRecordCount() sets the real range.
    m_stepper->setRange(1, 1);
    m_stepper->setKeyboardTracking(false); // a typed number counts once Return is pressed
    m_stepper->setAccelerated(true);
    recordLabel->setBuddy(m_stepper);
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("indexTotalTextField"));
    m_statusButton = new QCheckBox(text("Do not import this record"), this);
    m_statusButton->setObjectName(QStringLiteral("csvStatusButton"));

    auto *top = new QHBoxLayout;
    top->addWidget(recordLabel);
    top->addWidget(m_stepper);
    top->addWidget(m_total);
    top->addSpacing(12);
    top->addWidget(m_statusButton);
    top->addStretch();
    if (withCountry) {
        auto *countryLabel = new QLabel(text("Address format:"), this);
        m_country = new QComboBox(this);
        m_country->setObjectName(QStringLiteral("prefAddressPopupButton"));
        countryLabel->setBuddy(m_country);
        top->addWidget(countryLabel);
        top->addWidget(m_country);
    }

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("csvTableView"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                             QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Tab leaves the table for the next control; the arrows move within it.
    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setAlternatingRowColors(true);
    QFont small = m_table->font();
    small.setPointSize(11);
    m_table->setFont(small);

    m_preview = new HtmlView(this);
    m_preview->setObjectName(QStringLiteral("previewWebView"));
    // Leaves the preview out of the Tab order while a click can still give it the focus, for
    // instance to select text.
    m_preview->setFocusPolicy(Qt::ClickFocus);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(m_table);
    splitter->addWidget(m_preview);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    // Neither the table nor the preview can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->hide();

    auto *buttons = new QDialogButtonBox(this);
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_cancel->setText(text("Cancel"));
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    m_ok->setText(text("Import"));
    m_ok->setDefault(true);
    // Only Cancel is connected to the dialog. OK closes nothing by itself, which leaves the owner
    // free to keep the sheet up and show the progress.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_progress, 1);
    bottom->addWidget(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);
    resize(860, 480);

    setTabOrder(m_stepper, m_statusButton);
    // Each call links one pair, so the chain is built from front to back: record, skip box,
    // country if there is one, table, Cancel, OK. The cast gives both branches of the choice one
    // type.
    setTabOrder(m_statusButton, withCountry ? static_cast<QWidget *>(m_country) : m_table);
    if (withCountry)
        setTabOrder(m_country, m_table);
    setTabOrder(m_table, m_cancel);
    setTabOrder(m_cancel, m_ok);

    connect(m_stepper, &CsvRecordNumberBox::numberChosen, this, &CsvImportPanel::recordChosen);
    // Qt sends editingFinished on Return and also when the field loses the focus. The owner can
    // therefore get recordChosen for the record already shown, for example after a step followed
    // by Tab.
    connect(m_stepper, &QAbstractSpinBox::editingFinished, this, [this] {
        // A number out of range is not taken: the field shows the current record again.
        m_stepper->lineEdit()->setText(QString::number(m_stepper->value()));
        emit recordChosen(m_stepper->value());
    });
    // toggled is also sent when code sets the box, so an owner that updates it for another record
    // has to block its signals, as showRecordCount() does.
    connect(m_statusButton, &QCheckBox::toggled, this, &CsvImportPanel::skipToggled);
}

void CsvImportPanel::showRecordCount(int count)
{
    // Both controls are set silently: the owner gets neither recordChosen nor skipToggled from
    // this call and has to show record 1 itself.
    const QSignalBlocker blockStepper(m_stepper);
    const QSignalBlocker blockSkip(m_statusButton);
    // The range is set before the value, which would otherwise be held to the old one. With no
    // records the box still reads 1, because a range from 1 to 0 is not usable, while the text
    // beside it says "of 0".
    m_stepper->setRange(1, std::max(count, 1));
    m_stepper->setValue(1);
    m_statusButton->setChecked(false);
    m_total->setText(Strings::format(Strings::localized(m_strings, QStringLiteral("of %d")), count));
    // Hides the bar only; controls disabled by beginProgress() stay so until endProgress().
    m_progress->hide();
}

void CsvImportPanel::beginProgress(int maximum)
{
    // Qt shows a bar with the range 0 to 0 as a busy indicator, so an import of nothing gets 0 to
    // 1.
    m_progress->setRange(0, std::max(maximum, 1));
    m_progress->setValue(0);
    m_progress->show();
    for (QWidget *control : {static_cast<QWidget *>(m_ok), static_cast<QWidget *>(m_cancel),
                             static_cast<QWidget *>(m_stepper), static_cast<QWidget *>(m_statusButton),
                             static_cast<QWidget *>(m_table)})
        control->setEnabled(false);
    if (m_country)
        m_country->setEnabled(false);
    // Painted at once, because the work that follows holds up the event loop.
    m_progress->repaint();
}

void CsvImportPanel::setProgress(int value)
{
    // The bar ignores a value outside the range set by beginProgress().
    m_progress->setValue(value);
    // The work runs on this thread: paint now rather than process events that could reach
    // the sheet in the middle of an import.
    m_progress->repaint();
}

// Must follow beginProgress() on every way out of an import, a failed one included, or Cancel and
// the other controls stay disabled.
void CsvImportPanel::endProgress()
{
    m_progress->hide();
    for (QWidget *control : {static_cast<QWidget *>(m_ok), static_cast<QWidget *>(m_cancel),
                             static_cast<QWidget *>(m_stepper), static_cast<QWidget *>(m_statusButton),
                             static_cast<QWidget *>(m_table)})
        control->setEnabled(true);
    if (m_country)
        m_country->setEnabled(true);
}

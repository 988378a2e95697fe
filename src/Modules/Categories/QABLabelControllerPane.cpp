// The Categories pane: the controller as the table's owner and the actions of the pane and of
// its add sheet.
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Modules/Categories/CategoryTableModel.h"
#include "Modules/Categories/LabelPane.h"
#include "Modules/Categories/QABLabelController.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/CheckBoxCell.h"
#include "Platform/Gui/Sheet.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Platform/StringTables.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace {

// The title column's editor: an editable combo box of the suggested names that completes what
// is typed.
class TitleCell : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Runs each time a title cell starts editing. The view's `parent` owns the combo box, so
    // nothing here deletes it.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->setFrame(false);
        // Pressing Enter on an unlisted title must not add it to the suggestions; the text reaches
        // the model through setModelData alone.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(suggestedCategoryNames());
        QFont font = combo->font();
        font.setPointSize(11);
        combo->setFont(font);
        // The completer exists only once the combo box is editable, so setEditable(true) has to
        // come before this line.
        combo->completer()->setCompletionMode(QCompleter::InlineCompletion);
        return combo;
    }
    // Loads the stored title into the edit line, whether or not it is among the suggestions, and
    // selects it so that the first key typed replaces it.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        combo->setEditText(index.data(Qt::EditRole).toString());
        combo->lineEdit()->selectAll();
    }
    // Takes the text of the edit line, not a list index, so a title of the user's own is accepted.
    // What becomes of an empty or duplicate title is left to the model's setData.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
    }
};

// The "color" property is the well's real value: the add sheet's OK action and the colour panel
// both read it back. The icon only pictures it, so the two must be set together, here.
void setWellColor(QPushButton *well, const QColor &color)
{
    well->setProperty("color", color);
    QPixmap swatch(32, 14);
    swatch.fill(color);
    well->setIcon(swatch);
    well->setIconSize(swatch.size());
}

} // namespace

// Builds the pane on the first call and does nothing on later ones. The other methods take a set
// m_pane as the sign that the pane was built, so model, delegates and connections are all made in
// this one pass.
void QABLabelController::setupPreferences()
{
    if (m_pane)
        return;
    m_pane = std::make_unique<LabelPane>(buildLabelPane());
    LabelPane &pane = *m_pane;
    m_model = new CategoryTableModel(this, pane.prefView);

    // The order changed: the row follows its category, once the editor has let go of it.
    connect(m_model, &CategoryTableModel::categoryRenamed, this,
            [this](const QString &key) {
                reloadTable();
                selectKey(key);
            },
            Qt::QueuedConnection);

    QTKTableView *table = pane.categoryTableView;
    // The model goes in before the widths are set below: a header without a model has no columns,
    // and widths set on it would be lost.
    table->setModel(m_model);
    table->setShowGrid(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    table->horizontalHeader()->setSectionsMovable(false);
    table->horizontalHeader()->setSectionsClickable(false);
    table->verticalHeader()->hide();
    table->activateColumnsManagement(false);
    // A view does not take ownership of its delegates, so each one is made a child of the table
    // and goes away with it.
    table->setItemDelegateForColumn(CategoryTableModel::TitleColumn, new TitleCell(table));
    // Relies on the check box columns lying side by side from ContactColumn to RecordColumn. Equal
    // lower and upper limits fix each at 20 pixels.
    for (int column = CategoryTableModel::ContactColumn; column <= CategoryTableModel::RecordColumn; ++column) {
        table->setItemDelegateForColumn(column, new CheckBoxCell(table));
        table->setColumnWidthLimits(CategoryTableModel::identifier(column), 20, 20);
        table->setColumnWidth(column, 20);
    }
    table->setColumnWidthLimits(QStringLiteral("CATEG_COLOR"), 24, 10000);
    // The 24-pixel colour chip and the cell's margins.
    table->setColumnWidth(CategoryTableModel::ColorColumn, 30);
    table->setColumnWidthLimits(QStringLiteral("CATEG_TITLE"), 373, 373);
    table->setColumnWidth(CategoryTableModel::TitleColumn, 373);
    table->horizontalHeader()->setStretchLastSection(false);
    table->setIconSize(QSize(24, 16));

    pane.addCategoryButton->setToolTip(cw7Text("Add a Category"));
    pane.removeCategoryButton->setToolTip(cw7Text("Remove a Category"));
    pane.addTitleComboBox->addItems(suggestedCategoryNames());
    pane.addImageView->setPixmap(categoriesImage({}, QStringLiteral("Labels")).pixmap(32, 32));

    connect(pane.addCategoryButton, &QToolButton::clicked, this, [this] { addCategoryButtonActivated(); });
    connect(pane.removeCategoryButton, &QToolButton::clicked, this, [this] { removeCategoryButtonActivated(); });
    connect(pane.colorTextSwitch, &QCheckBox::clicked, this, [this](bool on) { colorText(on); });
    connect(pane.addButtonOK, &QPushButton::clicked, this, [this] { addButtonOKActivated(); });
    connect(pane.addButtonCancel, &QPushButton::clicked, this, [this] { addButtonCancelActivated(); });
    // An empty title cannot be added, so OK follows the text as it is typed. addButtonOKActivated
    // checks again for itself.
    connect(pane.addTitleComboBox, &QComboBox::editTextChanged, this,
            [this](const QString &text) { m_pane->addButtonOK->setEnabled(!text.isEmpty()); });
    connect(pane.addColorWell, &QPushButton::clicked, this, [this] {
        // Set before setCurrentColor, which may announce a colour at once: colorChanged then gives
        // it to the well and not to the category edited last.
        m_colorForWell = true;
        QColorDialog *panel = colorPanel();
        panel->setCurrentColor(m_pane->addColorWell->property("color").value<QColor>());
        panel->show();
        panel->raise();
    });
    connect(table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == CategoryTableModel::ColorColumn)
            startColorEditing(index.row());
    });
    // WidgetShortcut limits the key to the table itself having the focus, so it stays quiet while
    // a cell editor is open. F2 edits the title of the current row whichever column is current.
    auto *rename = new QShortcut(QKeySequence(Qt::Key_F2), table, nullptr, nullptr, Qt::WidgetShortcut);
    connect(rename, &QShortcut::activated, this, [this] {
        QTKTableView *view = m_pane->categoryTableView;
        const int row = view->currentIndex().row();
        if (row >= 0)
            view->edit(m_model->index(row, CategoryTableModel::TitleColumn));
    });
    // The same limit matters more here: Delete pressed inside a title editor erases text and must
    // not remove the category.
    auto *remove = new QShortcut(QKeySequence::Delete, table, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, [this] { removeCategoryButtonActivated(); });

    m_prefIconbarItem = QPKIconbarPrefItem(QStringLiteral("CategoriesId"));
    m_prefIconbarItem.setCategoryName(cw7Text("Interface"));
    m_prefIconbarItem.setTitle(cw7Text("Categories"));
    m_prefIconbarItem.setImage(categoriesImage({}, QStringLiteral("Labels")));

    // Comes last because it fills the switch and the table made above.
    loadPreferences();
}

void QABLabelController::loadPreferences()
{
    if (!m_pane)
        return;
    // setChecked does not emit clicked, so showing the stored value does not run colorText as a
    // click by the user would.
    m_pane->colorTextSwitch->setChecked(UserDefaults::standardUserDefaults()->boolForKey(ColorTextKey));
    reloadTable();
}

// Restores the default categories and turns coloured text off. Both steps work without a pane;
// only the redisplay in loadPreferences needs one.
void QABLabelController::defaultsActivated(QObject *)
{
    setupLabelsWithDefault();
    UserDefaults::standardUserDefaults()->setBoolForKey(false, ColorTextKey);
    loadPreferences();
}

// Null until setupPreferences has run.
QWidget *QABLabelController::preferencesClientView()
{
    return m_pane ? m_pane->prefView.data() : nullptr;
}

void QABLabelController::reloadTable()
{
    if (m_model)
        m_model->reload();
}

// Row numbers are positions in m_keys, so the table must have been reloaded after a change of the
// keys before this is called. An unknown key gives -1 and leaves the selection alone.
void QABLabelController::selectKey(const QString &key)
{
    const int row = int(m_keys.indexOf(key));
    if (!m_pane || row < 0)
        return;
    QTKTableView *table = m_pane->categoryTableView;
    table->selectRow(row);
    table->setCurrentIndex(m_model->index(row, CategoryTableModel::TitleColumn));
    table->scrollTo(m_model->index(row, CategoryTableModel::TitleColumn));
}

// Needs a built pane, since m_pane is not tested here; the caller does that.
QWidget *QABLabelController::paneWindow() const
{
    return m_pane->prefView->window();
}

// One panel, made on first use, serves both the add sheet's colour well and the rows of the table.
// Whoever opens it must first set m_colorForWell, which decides where the colours go.
QColorDialog *QABLabelController::colorPanel()
{
    if (!m_colorPanel) {
        m_colorPanel = new QColorDialog;
        m_colorPanel->setOption(QColorDialog::ShowAlphaChannel);
        // Without buttons there is no accept or cancel step: each colour picked takes effect at
        // once through currentColorChanged.
        m_colorPanel->setOption(QColorDialog::NoButtons);
        m_colorPanel->setModal(false);
        connect(m_colorPanel, &QColorDialog::currentColorChanged, this, [this](const QColor &color) { colorChanged(color); });
    }
    return m_colorPanel;
}

// Sends a picked colour to one of two places: the well of the add sheet while that is open and
// asked for it, otherwise the category named by m_idForColorChange.
void QABLabelController::colorChanged(const QColor &color)
{
    if (m_colorForWell && m_pane && m_pane->addView->isVisible()) {
        setWellColor(m_pane->addColorWell, color);
        return;
    }
    // The panel is not modal, so the category may have been removed while it stayed open; its key
    // is then no longer in m_names.
    if (m_idForColorChange.isEmpty() || !m_names.contains(m_idForColorChange))
        return;
    setColorForKey(m_idForColorChange, color);
    const int row = int(m_keys.indexOf(m_idForColorChange));
    if (m_model && row >= 0)
        emit m_model->dataChanged(m_model->index(row, 0), m_model->index(row, CategoryTableModel::ColumnCount - 1));
}

// Makes the category in `row` the target of the colour panel. A row outside m_keys yields an empty
// key and is ignored.
void QABLabelController::startColorEditing(int row)
{
    const QString key = m_keys.value(row);
    if (key.isEmpty())
        return;
    m_idForColorChange = key;
    m_colorForWell = false;
    QColorDialog *panel = colorPanel();
    // Moving the panel to the category's colour is not a change of it.
    const QSignalBlocker blocker(panel);
    panel->setCurrentColor(colorForKey(key));
    panel->show();
    panel->raise();
    panel->activateWindow();
}

// Puts the sheet back to its starting values at each opening, so nothing of the previous entry
// remains: all four kinds on, the title "Work" and a blue well.
void QABLabelController::addCategoryButtonActivated()
{
    if (!m_pane)
        return;
    LabelPane &pane = *m_pane;
    pane.addButtonOK->setEnabled(false);
    pane.addTitlePanel->setText(cw7Text("Add Category"));
    pane.addView->setWindowTitle(pane.addTitlePanel->text());
    for (QCheckBox *kind : {pane.addContactSwitch, pane.addGroupSwitch, pane.addTaskSwitch, pane.addRecordSwitch})
        kind->setChecked(true);
    pane.addTitleComboBox->setEditText(cw7Text("Work"));
    setWellColor(pane.addColorWell, QColor(Qt::blue));
    // Set outright because editTextChanged does not fire when the text was "Work" already, and OK
    // would stay disabled.
    pane.addButtonOK->setEnabled(true);
    // However the sheet ends, later colours must no longer go to its well.
    Sheet::begin(pane.addView, paneWindow(), [this](int) { m_colorForWell = false; });
    pane.addTitleComboBox->setFocus();
    pane.addTitleComboBox->lineEdit()->selectAll();
}

void QABLabelController::addButtonOKActivated()
{
    LabelPane &pane = *m_pane;
    const QString name = pane.addTitleComboBox->currentText();
    if (name.isEmpty())
        return;
    // Names must be unique. On a clash the sheet stays open behind the alert, so the entry can be
    // corrected.
    if (!keyForName(name).isEmpty()) {
        Alert alert;
        alert.title = cw7Text("Name Already Used");
        alert.message = cw7Text("This name already exists, please find another name for this category.");
        alert.defaultButton = cw7Text("OK");
        alert.begin(pane.addView);
        return;
    }
    // One bit for each kind: record 8, contact 4, group 2, task 1. All four give 15; contact and
    // task alone give 4 + 1 = 5.
    const int mask = 8 * pane.addRecordSwitch->isChecked() + 4 * pane.addContactSwitch->isChecked()
        + 2 * pane.addGroupSwitch->isChecked() + 1 * pane.addTaskSwitch->isChecked();
    const QString key = addCategory(name, pane.addColorWell->property("color").value<QColor>(), mask);
    // The reload comes before selectKey, which can only select a row the table already has.
    reloadTable();
    selectKey(key);
    addButtonCancelActivated();
}

void QABLabelController::addButtonCancelActivated()
{
    if (m_pane)
        Sheet::end(m_pane->addView, 0);
}

// Removes the selected category without asking. The button and the Delete key both end here, and
// no selection means nothing to do.
void QABLabelController::removeCategoryButtonActivated()
{
    if (!m_pane)
        return;
    const QModelIndexList selected = m_pane->categoryTableView->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    removeCategory(m_keys.value(selected.first().row()));
    reloadTable();
    // The selection moves to the last row, not to a neighbour: removing row 1 of five leaves four,
    // and row 3 is selected. With no category left, nothing is.
    if (!m_keys.isEmpty())
        m_pane->categoryTableView->selectRow(int(m_keys.size()) - 1);
}

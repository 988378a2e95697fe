#include "Modules/Categories/LabelPane.h"

#include "Kits/QuillToolKit/QTKTableView.h"
#include "Modules/Categories/QABLabelController.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/CheckBoxCell.h"
#include "Platform/Gui/Sheet.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString tr7(const char *key)
{
    return Strings::localized("CW7Strings", QString::fromLatin1(key));
}

const char *const ColumnIdentifiers[] = {"CATEG_COLOR", "CATEG_TITLE", "CATEG_CONTACT", "CATEG_GROUP", "CATEG_TASK", "CATEG_RECORD"};
const char *const ColumnTitles[] = {"Color", "Title", "Contacts", "Groups", "Tasks", "Communications"};

struct HeaderImage
{
    const char *theme;
    const char *bundled;
};
const HeaderImage HeaderImages[] = {{"flag", "flagged_header"}, {nullptr, nullptr},
                                    {"avatar-default", "person_header"}, {"system-users", "group_header"},
                                    {"task-due", "task_header"}, {"mail-message", "comcenter_header"}};

QABLabelController::Kind kindOfColumn(int column)
{
    switch (column) {
    case CategoryTableModel::ContactColumn:
        return QABLabelController::Contact;
    case CategoryTableModel::GroupColumn:
        return QABLabelController::Group;
    case CategoryTableModel::TaskColumn:
        return QABLabelController::Task;
    default:
        return QABLabelController::Record;
    }
}

// The title column's editor: an editable combo box of the suggested names that completes what
// is typed.
class TitleCell : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->setFrame(false);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(suggestedCategoryNames());
        QFont font = combo->font();
        font.setPointSize(11);
        combo->setFont(font);
        combo->completer()->setCompletionMode(QCompleter::InlineCompletion);
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        combo->setEditText(index.data(Qt::EditRole).toString());
        combo->lineEdit()->selectAll();
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
    }
};

void setWellColor(QPushButton *well, const QColor &color)
{
    well->setProperty("color", color);
    QPixmap swatch(32, 14);
    swatch.fill(color);
    well->setIcon(swatch);
    well->setIconSize(swatch.size());
}

} // namespace

QStringList suggestedCategoryNames()
{
    QStringList names;
    for (const char *name : {"Work", "Private", "Customers", "Suppliers", "Family", "Friends", "Business", "Hobbies", "Junk"})
        names.append(tr7(name));
    return names;
}

QIcon categoriesImage(const QString &themeName, const QString &bundledName)
{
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
    pane.addCategoryButton->setText(QStringLiteral("+"));
    pane.removeCategoryButton = new QToolButton(pane.prefView);
    pane.removeCategoryButton->setIcon(QIcon::fromTheme(QStringLiteral("list-remove")));
    pane.removeCategoryButton->setText(QStringLiteral("-"));
    buttons->addWidget(pane.addCategoryButton);
    buttons->addWidget(pane.removeCategoryButton);
    buttons->addStretch();
    pane.colorTextSwitch = new QCheckBox(tr7("Draw texts in the category colour"), pane.prefView);
    buttons->addWidget(pane.colorTextSwitch);
    layout->addLayout(buttons);

    pane.addView = new QDialog(pane.prefView);
    pane.addView->setObjectName(QStringLiteral("addView"));
    auto *grid = new QGridLayout(pane.addView);
    pane.addImageView = new QLabel(pane.addView);
    pane.addTitlePanel = new QLabel(pane.addView);
    QFont bold = pane.addTitlePanel->font();
    bold.setBold(true);
    pane.addTitlePanel->setFont(bold);
    grid->addWidget(pane.addImageView, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(pane.addTitlePanel, 0, 1, 1, 2);
    auto *nameLabel = new QLabel(tr7("Name:"), pane.addView);
    pane.addTitleComboBox = new QComboBox(pane.addView);
    pane.addTitleComboBox->setEditable(true);
    pane.addTitleComboBox->setInsertPolicy(QComboBox::NoInsert);
    nameLabel->setBuddy(pane.addTitleComboBox);
    grid->addWidget(nameLabel, 1, 1);
    grid->addWidget(pane.addTitleComboBox, 1, 2);
    auto *colorLabel = new QLabel(tr7("Color:"), pane.addView);
    pane.addColorWell = new QPushButton(pane.addView);
    colorLabel->setBuddy(pane.addColorWell);
    grid->addWidget(colorLabel, 2, 1);
    grid->addWidget(pane.addColorWell, 2, 2, Qt::AlignLeft);
    pane.addContactSwitch = new QCheckBox(tr7("Contacts"), pane.addView);
    pane.addGroupSwitch = new QCheckBox(tr7("Groups"), pane.addView);
    pane.addTaskSwitch = new QCheckBox(tr7("Tasks"), pane.addView);
    pane.addRecordSwitch = new QCheckBox(tr7("Communications"), pane.addView);
    grid->addWidget(pane.addContactSwitch, 3, 2);
    grid->addWidget(pane.addGroupSwitch, 4, 2);
    grid->addWidget(pane.addTaskSwitch, 5, 2);
    grid->addWidget(pane.addRecordSwitch, 6, 2);
    auto *sheetButtons = new QHBoxLayout;
    pane.addButtonCancel = new QPushButton(tr7("Cancel"), pane.addView);
    pane.addButtonOK = new QPushButton(tr7("OK"), pane.addView);
    pane.addButtonOK->setDefault(true);
    sheetButtons->addStretch();
    sheetButtons->addWidget(pane.addButtonCancel);
    sheetButtons->addWidget(pane.addButtonOK);
    grid->addLayout(sheetButtons, 7, 0, 1, 3);
    pane.addView->hide();
    return pane;
}

// The table model

CategoryTableModel::CategoryTableModel(QABLabelController *controller, QObject *parent)
    : QAbstractTableModel(parent), m_controller(controller)
{
}

int CategoryTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_controller->categoryKeys().size());
}

int CategoryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString CategoryTableModel::keyAtRow(int row) const
{
    return m_controller->categoryKeys().value(row);
}

QVariant CategoryTableModel::data(const QModelIndex &index, int role) const
{
    if (index.row() < 0 || index.row() >= rowCount())
        return {};
    const QString key = keyAtRow(index.row());
    switch (index.column()) {
    case ColorColumn:
        return role == Qt::DecorationRole ? QVariant(m_controller->imageForKey(key)) : QVariant();
    case TitleColumn:
        return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(m_controller->nameForKey(key)) : QVariant();
    default:
        if (role == Qt::CheckStateRole)
            return (m_controller->maskForKey(key) & kindOfColumn(index.column())) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
}

QVariant CategoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    const HeaderImage image = HeaderImages[section];
    switch (role) {
    case QTKTableView::ColumnIdentifierRole:
        return QString::fromLatin1(ColumnIdentifiers[section]);
    case Qt::DisplayRole:
        // Image headers show their image; the title stays for the tooltip.
        return image.bundled ? QVariant() : QVariant(tr7(ColumnTitles[section]));
    case Qt::ToolTipRole:
        return tr7(ColumnTitles[section]);
    case Qt::DecorationRole:
        return image.bundled ? QVariant(categoriesImage(QString::fromLatin1(image.theme), QString::fromLatin1(image.bundled)))
                             : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags CategoryTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == TitleColumn)
        flags |= Qt::ItemIsEditable;
    else if (index.column() >= ContactColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool CategoryTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const QString key = keyAtRow(index.row());
    if (!index.isValid() || key.isEmpty())
        return false;
    if (index.column() == TitleColumn && role == Qt::EditRole) {
        m_controller->renameCategory(key, value.toString());
        emit categoryRenamed(key);
        return true;
    }
    if (index.column() >= ContactColumn && role == Qt::CheckStateRole) {
        m_controller->toggleKind(key, kindOfColumn(index.column()));
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }
    return false;
}

void CategoryTableModel::reload()
{
    beginResetModel();
    endResetModel();
}

// The pane side of the controller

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
    table->setModel(m_model);
    table->setShowGrid(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    table->horizontalHeader()->setSectionsMovable(false);
    table->horizontalHeader()->setSectionsClickable(false);
    table->verticalHeader()->hide();
    table->activateColumnsManagement(false);
    table->setItemDelegateForColumn(CategoryTableModel::TitleColumn, new TitleCell(table));
    for (int column = CategoryTableModel::ContactColumn; column <= CategoryTableModel::RecordColumn; ++column) {
        table->setItemDelegateForColumn(column, new CheckBoxCell(table));
        table->setColumnWidthLimits(QString::fromLatin1(ColumnIdentifiers[column]), 20, 20);
        table->setColumnWidth(column, 20);
    }
    table->setColumnWidthLimits(QStringLiteral("CATEG_COLOR"), 24, 10000);
    table->setColumnWidth(CategoryTableModel::ColorColumn, 24);
    table->setColumnWidthLimits(QStringLiteral("CATEG_TITLE"), 373, 373);
    table->setColumnWidth(CategoryTableModel::TitleColumn, 373);
    table->horizontalHeader()->setStretchLastSection(false);
    table->setIconSize(QSize(24, 16));

    pane.addCategoryButton->setToolTip(tr7("Add a Category"));
    pane.removeCategoryButton->setToolTip(tr7("Remove a Category"));
    pane.addTitleComboBox->addItems(suggestedCategoryNames());
    pane.addImageView->setPixmap(categoriesImage({}, QStringLiteral("Labels")).pixmap(32, 32));

    connect(pane.addCategoryButton, &QToolButton::clicked, this, [this] { addCategoryButtonActivated(); });
    connect(pane.removeCategoryButton, &QToolButton::clicked, this, [this] { removeCategoryButtonActivated(); });
    connect(pane.colorTextSwitch, &QCheckBox::clicked, this, [this](bool on) { colorText(on); });
    connect(pane.addButtonOK, &QPushButton::clicked, this, [this] { addButtonOKActivated(); });
    connect(pane.addButtonCancel, &QPushButton::clicked, this, [this] { addButtonCancelActivated(); });
    connect(pane.addTitleComboBox, &QComboBox::editTextChanged, this,
            [this](const QString &text) { m_pane->addButtonOK->setEnabled(!text.isEmpty()); });
    connect(pane.addColorWell, &QPushButton::clicked, this, [this] {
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
    auto *rename = new QShortcut(QKeySequence(Qt::Key_F2), table, nullptr, nullptr, Qt::WidgetShortcut);
    connect(rename, &QShortcut::activated, this, [this] {
        QTKTableView *view = m_pane->categoryTableView;
        const int row = view->currentIndex().row();
        if (row >= 0)
            view->edit(m_model->index(row, CategoryTableModel::TitleColumn));
    });
    auto *remove = new QShortcut(QKeySequence::Delete, table, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, [this] { removeCategoryButtonActivated(); });

    m_prefIconbarItem = QPKIconbarPrefItem(QStringLiteral("CategoriesId"));
    m_prefIconbarItem.setCategoryName(tr7("Interface"));
    m_prefIconbarItem.setTitle(tr7("Categories"));
    m_prefIconbarItem.setImage(categoriesImage({}, QStringLiteral("Labels")));

    loadPreferences();
}

void QABLabelController::loadPreferences()
{
    if (!m_pane)
        return;
    m_pane->colorTextSwitch->setChecked(UserDefaults::standardUserDefaults()->boolForKey(ColorTextKey));
    reloadTable();
}

void QABLabelController::defaultsActivated(QObject *)
{
    setupLabelsWithDefault();
    UserDefaults::standardUserDefaults()->setBoolForKey(false, ColorTextKey);
    loadPreferences();
}

QWidget *QABLabelController::preferencesClientView()
{
    return m_pane ? m_pane->prefView.data() : nullptr;
}

void QABLabelController::reloadTable()
{
    if (m_model)
        m_model->reload();
}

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

QWidget *QABLabelController::paneWindow() const
{
    return m_pane->prefView->window();
}

QColorDialog *QABLabelController::colorPanel()
{
    if (!m_colorPanel) {
        m_colorPanel = new QColorDialog;
        m_colorPanel->setOption(QColorDialog::ShowAlphaChannel);
        m_colorPanel->setOption(QColorDialog::NoButtons);
        m_colorPanel->setModal(false);
        connect(m_colorPanel, &QColorDialog::currentColorChanged, this, [this](const QColor &color) { colorChanged(color); });
    }
    return m_colorPanel;
}

void QABLabelController::colorChanged(const QColor &color)
{
    if (m_colorForWell && m_pane && m_pane->addView->isVisible()) {
        setWellColor(m_pane->addColorWell, color);
        return;
    }
    if (m_idForColorChange.isEmpty() || !m_names.contains(m_idForColorChange))
        return;
    setColorForKey(m_idForColorChange, color);
    const int row = int(m_keys.indexOf(m_idForColorChange));
    if (m_model && row >= 0)
        emit m_model->dataChanged(m_model->index(row, 0), m_model->index(row, CategoryTableModel::ColumnCount - 1));
}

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

void QABLabelController::addCategoryButtonActivated()
{
    if (!m_pane)
        return;
    LabelPane &pane = *m_pane;
    pane.addButtonOK->setEnabled(false);
    pane.addTitlePanel->setText(tr7("Add Category"));
    for (QCheckBox *kind : {pane.addContactSwitch, pane.addGroupSwitch, pane.addTaskSwitch, pane.addRecordSwitch})
        kind->setChecked(true);
    pane.addTitleComboBox->setEditText(tr7("Work"));
    setWellColor(pane.addColorWell, QColor(Qt::blue));
    pane.addButtonOK->setEnabled(true);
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
    if (!keyForName(name).isEmpty()) {
        Alert alert;
        alert.title = tr7("Name Already Used");
        alert.message = tr7("This name already exists, please find another name for this category.");
        alert.defaultButton = tr7("OK");
        alert.begin(pane.addView);
        return;
    }
    const int mask = 8 * pane.addRecordSwitch->isChecked() + 4 * pane.addContactSwitch->isChecked()
        + 2 * pane.addGroupSwitch->isChecked() + 1 * pane.addTaskSwitch->isChecked();
    const QString key = addCategory(name, pane.addColorWell->property("color").value<QColor>(), mask);
    reloadTable();
    selectKey(key);
    addButtonCancelActivated();
}

void QABLabelController::addButtonCancelActivated()
{
    if (m_pane)
        Sheet::end(m_pane->addView, 0);
}

void QABLabelController::removeCategoryButtonActivated()
{
    if (!m_pane)
        return;
    const QModelIndexList selected = m_pane->categoryTableView->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    removeCategory(m_keys.value(selected.first().row()));
    reloadTable();
    if (!m_keys.isEmpty())
        m_pane->categoryTableView->selectRow(int(m_keys.size()) - 1);
}

#pragma once

#include <QIcon>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QPushButton;
class QTKTableView;
class QToolButton;
class QWidget;

// The widgets of the Categories pane and its add sheet (the interface "Label").
struct LabelPane
{
    QPointer<QWidget> prefView;
    QPointer<QToolButton> addCategoryButton;
    QPointer<QToolButton> removeCategoryButton;
    QPointer<QTKTableView> categoryTableView;
    QPointer<QCheckBox> colorTextSwitch;

    QPointer<QDialog> addView;
    QPointer<QPushButton> addButtonOK;
    QPointer<QPushButton> addButtonCancel;
    QPointer<QCheckBox> addGroupSwitch;
    QPointer<QCheckBox> addContactSwitch;
    QPointer<QCheckBox> addTaskSwitch;
    QPointer<QCheckBox> addRecordSwitch;
    QPointer<QComboBox> addTitleComboBox;
    QPointer<QLabel> addTitlePanel;
    QPointer<QLabel> addImageView;
    QPointer<QPushButton> addColorWell;
};

// The builder of the interface "Label": the pane's view and the add sheet, not yet connected.
LabelPane buildLabelPane();

// The names offered for a category, in order.
QStringList suggestedCategoryNames();

// An image from the icon theme, else the pane's bundled one ("person_header").
QIcon categoriesImage(const QString &themeName, const QString &bundledName);

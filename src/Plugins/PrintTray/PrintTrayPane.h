#pragma once

#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

// The widgets of the print tray pane, built in code; members named as the pane's outlets.
struct PrintTrayPane
{
    // The preferences window takes the view into its own and may delete it; the other widgets
    // are inside it.
    QPointer<QWidget> prefView;
    // Trays
    QCheckBox *clearButton = nullptr; // keep the trays between launches
    QCheckBox *setupButton = nullptr; // print what is dropped on a tray
    QComboBox *actionPopupButton = nullptr;
    // Page set-up
    QComboBox *paperPopupButton = nullptr;
    QButtonGroup *paperOrientationMatrix = nullptr; // id 0 portrait, 1 landscape
    QRadioButton *portraitButton = nullptr;
    QRadioButton *landscapeButton = nullptr;
    QCheckBox *horizontalCenterButton = nullptr;
    QCheckBox *verticalCenterButton = nullptr;
    QLineEdit *leftMargeTextField = nullptr;
    QLineEdit *rightMargeTextField = nullptr;
    QLineEdit *topMargeTextField = nullptr;
    QLineEdit *bottomMargeTextField = nullptr;
    QComboBox *leftMargePopupButton = nullptr;
    QComboBox *rightMargePopupButton = nullptr;
    QComboBox *topMargePopupButton = nullptr;
    QComboBox *bottomMargePopupButton = nullptr;
    // Contacts
    QComboBox *styleContactPopupButton = nullptr;
    QComboBox *fontContactPopupButton = nullptr;
    QTableView *attributesContactTableView = nullptr;
    QPushButton *allContactAttributesButton = nullptr;
    QPushButton *cleanContactAttributesButton = nullptr;
    // Tasks
    QComboBox *styleTaskPopupButton = nullptr;
    QComboBox *fontTaskPopupButton = nullptr;
    QTableView *attributesTaskTableView = nullptr;
    QPushButton *allTaskAttributesButton = nullptr;
    QPushButton *cleanTaskAttributesButton = nullptr;

    // Builds the pane with its pop-ups filled; the controller connects the actions.
    static PrintTrayPane make();
};

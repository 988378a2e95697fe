#pragma once

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// The Tasks preference pane, built in code: the controls the tasks mode keeps as outlets.
struct TaskPane
{
    QWidget *taskPrefView = nullptr;
    QCheckBox *taskPrefBadgeButton = nullptr;
    QCheckBox *taskPrefColorWithLabelButton = nullptr;
    QCheckBox *taskPrefWeekStartOnMondayButton = nullptr;
    QCheckBox *taskPrefDeleteButton = nullptr;
    QLineEdit *taskPrefDeleteTextField = nullptr;
    QCheckBox *taskPrefStripButton = nullptr;
    QCheckBox *taskPrefSyncButton = nullptr;
    QLineEdit *taskPrefCalendarTextField = nullptr;
    QPushButton *taskPrefCalendarAddToICalButton = nullptr;
    QLabel *taskPrefCalendarWarningTextField = nullptr;
    QLabel *taskPrefCalendarWarningView = nullptr;
    QLabel *taskPrefCalendarFileNote = nullptr;
    QComboBox *taskPrefWarningDateRefPopupButton = nullptr;
    // The two columns of "DesktopSingleVCalFile": 0 one file for all dragged tasks, 1 one per task.
    QButtonGroup *filesMatrix = nullptr;
    QRadioButton *filesMatrixSingle = nullptr;
    QRadioButton *filesMatrixEach = nullptr;

    // Builds the pane (no parent: the preferences window takes it).
    static TaskPane load();
};

/*
 * Creates the preference controls group by group, from top to bottom, and returns a struct of
 * plain pointers to them. The controls are descendants of taskPrefView, so deleting that widget
 * deletes them and leaves the pointers in any copy of the struct dangling. No setting is read and
 * no signal is connected here: the code that receives the struct has to fill in the controls and
 * listen to them.
 */
#include "Plugins/TaskLocal/Controllers/TaskPane.h"

#include "Platform/Strings.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "Platform/StringTables.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TaskPane TaskPane::load()
{
    TaskPane pane;
    // Created without a parent, so it belongs to the caller until a window or layout adopts it. As
    // with any widget, the QApplication must exist first.
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("taskPrefView"));
    pane.taskPrefView = view;
    auto *layout = new QVBoxLayout(view);

    auto *display = new QGroupBox(tasksText("Display"), view);
    auto *displayLayout = new QVBoxLayout(display);
    pane.taskPrefBadgeButton = new QCheckBox(tasksText("Show the number of today's tasks on the application icon"), display);
    pane.taskPrefColorWithLabelButton = new QCheckBox(tasksText("Color tasks with their category"), display);
    pane.taskPrefWeekStartOnMondayButton = new QCheckBox(tasksText("Weeks start on Monday"), display);
    pane.taskPrefStripButton = new QCheckBox(tasksText("Strike completed tasks through"), display);
    auto *warningRow = new QHBoxLayout;
    auto *warningLabel = new QLabel(tasksText("A task is late after its:"), display);
    pane.taskPrefWarningDateRefPopupButton = new QComboBox(display);
    // The order matters: the due date has index 0 and the start date index 1, matching
    // "WarningDateRef", where 0 means the due date and any other value the start. New entries or
    // another order would break that match.
    pane.taskPrefWarningDateRefPopupButton->addItems({tasksText("Due Date"), tasksText("Start Date")});
    // Links label and popup for assistive tools and for a shortcut key, should a translation
    // contain one.
    warningLabel->setBuddy(pane.taskPrefWarningDateRefPopupButton);
    warningRow->addWidget(warningLabel);
    warningRow->addWidget(pane.taskPrefWarningDateRefPopupButton);
    warningRow->addStretch();
    // The order of this list is the order on screen; the parent given to each box does not place
    // it.
    for (QWidget *box : {static_cast<QWidget *>(pane.taskPrefBadgeButton), static_cast<QWidget *>(pane.taskPrefColorWithLabelButton),
                         static_cast<QWidget *>(pane.taskPrefWeekStartOnMondayButton), static_cast<QWidget *>(pane.taskPrefStripButton)})
        displayLayout->addWidget(box);
    displayLayout->addLayout(warningRow);
    layout->addWidget(display);

    auto *cleanup = new QGroupBox(tasksText("Completed Tasks"), view);
    auto *cleanupRow = new QHBoxLayout(cleanup);
    pane.taskPrefDeleteButton = new QCheckBox(tasksText("At quit, move to the trash completed tasks older than"), cleanup);
    pane.taskPrefDeleteTextField = new QLineEdit(cleanup);
    pane.taskPrefDeleteTextField->setMaximumWidth(60);
    // The words that explain this field stand in the check box before it and the label after it,
    // and neither is its buddy, so a screen reader needs a name set here.
    pane.taskPrefDeleteTextField->setAccessibleName(tasksText("Days"));
    cleanupRow->addWidget(pane.taskPrefDeleteButton);
    cleanupRow->addWidget(pane.taskPrefDeleteTextField);
    cleanupRow->addWidget(new QLabel(tasksText("days"), cleanup));
    cleanupRow->addStretch();
    layout->addWidget(cleanup);

    auto *calendar = new QGroupBox(tasksText("Calendar"), view);
    auto *calendarLayout = new QVBoxLayout(calendar);
    pane.taskPrefSyncButton = new QCheckBox(tasksText("Copy the tasks to a calendar after every change"), calendar);
    calendarLayout->addWidget(pane.taskPrefSyncButton);
    auto *nameRow = new QHBoxLayout;
    auto *nameLabel = new QLabel(tasksText("Calendar name:"), calendar);
    pane.taskPrefCalendarTextField = new QLineEdit(calendar);
    nameLabel->setBuddy(pane.taskPrefCalendarTextField);
    pane.taskPrefCalendarAddToICalButton = new QPushButton(tasksText("Copy Tasks Now"), calendar);
    nameRow->addWidget(nameLabel);
    // The stretch of 1 gives the name field all spare width, while label and button keep their
    // own.
    nameRow->addWidget(pane.taskPrefCalendarTextField, 1);
    nameRow->addWidget(pane.taskPrefCalendarAddToICalButton);
    calendarLayout->addLayout(nameRow);
    auto *warning = new QHBoxLayout;
    // The warning's picture and text both start empty and are filled by the holder of the struct.
    // Whatever the size of the picture set later, it is scaled to 16 by 16 pixels.
    pane.taskPrefCalendarWarningView = new QLabel(calendar);
    pane.taskPrefCalendarWarningView->setFixedSize(16, 16);
    pane.taskPrefCalendarWarningView->setScaledContents(true);
    pane.taskPrefCalendarWarningTextField = new QLabel(calendar);
    pane.taskPrefCalendarWarningTextField->setWordWrap(true);
    // Plain text keeps Qt from guessing: a message containing <b> is shown as written, not as
    // markup.
    pane.taskPrefCalendarWarningTextField->setTextFormat(Qt::PlainText);
    // Aligned to the top so that the picture stays beside the first line when the text wraps.
    warning->addWidget(pane.taskPrefCalendarWarningView, 0, Qt::AlignTop);
    warning->addWidget(pane.taskPrefCalendarWarningTextField, 1);
    calendarLayout->addLayout(warning);
    // The path is put in place of %@ once, when the pane is built; a later change of path would
    // not show here.
    pane.taskPrefCalendarFileNote = new QLabel(
        Strings::format(tasksText("Each copy rewrites the calendar file %@ with all your tasks; a calendar program can subscribe to it."),
                        QABTaskLocalModel::calendarCopyPath()),
        calendar);
    pane.taskPrefCalendarFileNote->setWordWrap(true);
    // A path may contain characters that look like markup, so it is shown literally; it can be
    // selected with the mouse for copying.
    pane.taskPrefCalendarFileNote->setTextFormat(Qt::PlainText);
    pane.taskPrefCalendarFileNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    calendarLayout->addWidget(pane.taskPrefCalendarFileNote);
    layout->addWidget(calendar);

    auto *drags = new QGroupBox(tasksText("Dragged Tasks"), view);
    auto *dragsLayout = new QVBoxLayout(drags);
    // The group is no widget and takes no place in a layout. It makes the two buttons exclusive
    // and gives them numbers, and the view as its parent sees to its deletion.
    pane.filesMatrix = new QButtonGroup(view);
    pane.filesMatrixSingle = new QRadioButton(tasksText("One calendar file for all dragged tasks"), drags);
    pane.filesMatrixEach = new QRadioButton(tasksText("One calendar file per task"), drags);
    // The numbers are the values of the setting, so they must not be swapped. Neither button is
    // checked here, so checkedId() is -1 until one is chosen.
    pane.filesMatrix->addButton(pane.filesMatrixSingle, 0);
    pane.filesMatrix->addButton(pane.filesMatrixEach, 1);
    dragsLayout->addWidget(pane.filesMatrixSingle);
    dragsLayout->addWidget(pane.filesMatrixEach);
    layout->addWidget(drags);
    // Takes up the height left over, which keeps the groups together at the top of a tall window.
    layout->addStretch();
    return pane;
}

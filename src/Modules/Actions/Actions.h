#pragma once

class QComboBox;
class QWidget;

// The interface file "Actions": the pane's view and its ten pop-ups, each labelled with what its
// choice does, in the order the Tab key visits them.
struct Actions
{
    QWidget *actionsView = nullptr;
    // Double clicks.
    QComboBox *doubleClickActionPopupButton = nullptr;     // on a contact
    QComboBox *doubleClickTaskActionPopupButton = nullptr; // on a task
    QComboBox *doubleClickComActionPopupButton = nullptr;  // on a communication record
    // Field actions.
    QComboBox *phoneActionPopUpButton = nullptr;
    QComboBox *emailActionPopUpButton = nullptr;
    QComboBox *addressActionPopUpButton = nullptr;
    QComboBox *aimActionPopUpButton = nullptr;
    QComboBox *chatActionPopUpButton = nullptr;
    QComboBox *webActionPopUpButton = nullptr;
    QComboBox *dateActionPopUpButton = nullptr;

    // Builds the outlets; the view is nobody's until the preferences window takes it.
    static Actions load();
};

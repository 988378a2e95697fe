#pragma once

class HtmlView;
class QPushButton;
class QTableView;
class QWidget;

// The "Template" interface: the list of the card's groups of fields with their check boxes and
// the All and None buttons on the left, the preview of a sample card on the right. The owner
// sets the list's model and connects the buttons.
struct Template
{
    QWidget *prefView = nullptr;
    QTableView *templateTableView = nullptr;
    HtmlView *webPreview = nullptr;
    QPushButton *allButton = nullptr;
    QPushButton *noneButton = nullptr;

    static Template load();
};

/*
 * Builds the view of the Actions pane: two group boxes, one for double clicks and one for clicks
 * on a card's fields, with a labelled pop-up in each row. Actions::load creates the pop-ups first,
 * then lays them out, and at the end chains them for the Tab key. It only builds the widgets; it
 * neither reads settings nor reacts to choices.
 */
#include "Modules/Actions/Actions.h"

#include "Platform/Strings.h"
#include "Platform/StringTables.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <initializer_list>
#include <iterator>

namespace {

// A pop-up whose item at each index says what that stored index makes its reader do.
QComboBox *popUp(const char *name, std::initializer_list<const char *> items)
{
    // Positions carry the meaning, so a new item belongs at the end: inserting or reordering would
    // change what an index already stored stands for. The first item is also what index 0 selects.
    auto *button = new QComboBox;
    button->setObjectName(QLatin1String(name));
    for (const char *item : items)
        button->addItem(cw7Text(item));
    // Focus comes by Tab or click but not by the mouse wheel, so scrolling over the pane does not
    // move it.
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

void addRow(QFormLayout *form, const char *label, QComboBox *button)
{
    auto *text = new QLabel(cw7Text(label));
    // The "&" in a label works only through its buddy: the shortcut letter moves the focus to the
    // pop-up.
    text->setBuddy(button);
    // Screen readers get the label without the shortcut sign: "C&hat:" is read as "Chat:".
    button->setAccessibleName(text->text().remove(u'&'));
    form->addRow(text, button);
}

} // namespace

Actions Actions::load()
{
    Actions outlets;
    // Has no parent, so whoever calls load must give it one or delete it.
    outlets.actionsView = new QWidget;
    outlets.actionsView->setObjectName(QStringLiteral("Actions"));

    // The second and third items stand for the same behaviour; the third keeps a stored index of 2
    // within the list.
    outlets.doubleClickActionPopupButton = popUp(
        "doubleClickActionPopupButton",
        {"Edit it", "Open it in its own window", "Open it in its own window (older setting)"});
    outlets.doubleClickTaskActionPopupButton =
        popUp("doubleClickTaskActionPopupButton", {"Edit it", "Open it in its own window"});
    outlets.doubleClickComActionPopupButton = popUp(
        "doubleClickComActionPopupButton", {"Open it for editing in its own window", "Open it for reading in its own window"});

    outlets.phoneActionPopUpButton = popUp("phoneActionPopUpButton", {"Dial it", "Show it in large type"});
    outlets.emailActionPopUpButton =
        popUp("emailActionPopUpButton", {"Send it as set in the Emails pane", "Write it in Cardwell's message window"});
    outlets.addressActionPopUpButton = popUp("addressActionPopUpButton", {"Show it on a map", "Copy it"});
    outlets.aimActionPopUpButton = popUp("aimActionPopUpButton", {"Start a chat", "Copy it"});
    outlets.chatActionPopUpButton = popUp("chatActionPopUpButton", {"Start a chat", "Copy it"});
    outlets.webActionPopUpButton = popUp("webActionPopUpButton", {"Open it in the web browser", "Copy it"});
    outlets.dateActionPopUpButton = popUp("dateActionPopUpButton", {"Show it in the calendar", "Copy it"});

    auto *doubleClicks = new QGroupBox(cw7Text("Double click"));
    auto *doubleForm = new QFormLayout(doubleClicks);
    // The ten labels of the pane use ten different shortcut letters, which is why "co&mmunication"
    // and "C&hat" do not use their first. A new row needs a free letter.
    addRow(doubleForm, "On a &contact:", outlets.doubleClickActionPopupButton);
    addRow(doubleForm, "On a &task:", outlets.doubleClickTaskActionPopupButton);
    addRow(doubleForm, "On a co&mmunication:", outlets.doubleClickComActionPopupButton);

    auto *fields = new QGroupBox(cw7Text("Click on a field of a card"));
    auto *fieldForm = new QFormLayout(fields);
    addRow(fieldForm, "&Phone number:", outlets.phoneActionPopUpButton);
    addRow(fieldForm, "&E-mail address:", outlets.emailActionPopUpButton);
    addRow(fieldForm, "&Address:", outlets.addressActionPopUpButton);
    addRow(fieldForm, "&Instant messaging:", outlets.aimActionPopUpButton);
    addRow(fieldForm, "C&hat:", outlets.chatActionPopUpButton);
    addRow(fieldForm, "&Web address:", outlets.webActionPopUpButton);
    addRow(fieldForm, "&Date:", outlets.dateActionPopUpButton);

    auto *layout = new QVBoxLayout(outlets.actionsView);
    layout->addWidget(doubleClicks);
    layout->addWidget(fields);
    // Takes up spare height, so the groups stay together at the top.
    layout->addStretch();

    QComboBox *const order[] = {
        outlets.doubleClickActionPopupButton, outlets.doubleClickTaskActionPopupButton,
        outlets.doubleClickComActionPopupButton, outlets.phoneActionPopUpButton, outlets.emailActionPopUpButton,
        outlets.addressActionPopUpButton, outlets.aimActionPopUpButton, outlets.chatActionPopUpButton,
        outlets.webActionPopUpButton, outlets.dateActionPopUpButton,
    };
    // Each call links one pair, so ten pop-ups need nine calls, made from first to last. Qt links
    // only widgets of the same window, so this must follow the layouts, which give them their
    // common parent.
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    return outlets;
}

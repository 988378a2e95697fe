#pragma once

#include "Platform/Gui/ItemWindow.h"

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;

// What the controllers of the separate item windows (tasks, records, enterprise groups,
// contacts) share, whatever the item: the window with its question before closing over unsaved
// edits, the edited mark, the origin line, the category button, the Edit button and the
// Save/Cancel buttons with the editing keys. A subclass adds its page and its form and answers
// the editing calls below for its item and its store.
//
// Save: saveItem() tells the user itself when the item cannot be kept and leaves the window in
// edit mode with its edited mark, so the buttons and keys that start a save need no answer; the
// question before closing closes the window only once saving worked. Don't Save reverts and
// clears the mark.
//
// The controller owns its window. It emits windowWillClose when the window closes; whoever owns
// the controller deletes it later (deleteLater), not from that signal.
class QTKItemWindowController : public QObject
{
    Q_OBJECT

public:
    ~QTKItemWindowController() override;

    ItemWindow *itemWindow() const { return m_window; }
    bool isReadOnly() const { return m_readOnly; }

    // The window's unsaved-edits mark.
    bool isDocumentEdited() const { return m_documentEdited; }
    void setDocumentEdited(bool edited);

    // The origin line: where the item comes from, in words and picture.
    void setOriginWithStringWithPicture(const QString &origin, const QString &text, const QImage &picture);
    QString originString() const;

    // The category button: its menu (one without a parent becomes the window's), the text it
    // shows, what runs when an item is chosen (while `target` lives) and who is told just before
    // the menu opens.
    void setMenuForLabelButton(QMenu *menu);
    void setTargetForLabelButton(QObject *target) { m_labelMenuButton->setTarget(target); }
    void setActionForLabelButton(std::function<void(QAction *chosen)> action) { m_labelMenuButton->setAction(std::move(action)); }
    void setObserverForLabelButton(std::function<void(QToolButton *button)> observer) { m_labelMenuButton->setObserver(std::move(observer)); }
    void changeLabelWithValue(const QString &name);
    QToolButton *labelButton() const { return m_labelButton; }
    QMenu *labelMenu() const { return m_labelMenuButton->menu(); }

    QToolButton *editButton() const { return m_editButton; }
    // Null for a window without them.
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

signals:
    void windowWillClose(QTKItemWindowController *controller);
    // The user chose to keep editing when asked about unsaved edits at closing.
    void closeCancelled(QTKItemWindowController *controller);

protected:
    // The window's own words and choices; texts already localised.
    struct Frame
    {
        ItemWindow::Question question;
        QString objectName;
        QString categoryToolTip;
        QString editText;
        QString editToolTip;
        QString editAccessibleName;
        QIcon editFallbackIcon;     // when the theme lacks "document-edit"
        bool editToggles = false;      // a checkable Edit button, whose second click saves
        bool escapeKeepsEdits = false; // Escape leaves only an unchanged editor
    };

    explicit QTKItemWindowController(bool readOnly);

    // Makes the window, the origin line, the category button and the Edit button, in that
    // order (the keyboard's); the subclass lays them out with originBar. Called once, from the
    // subclass's constructor.
    void buildFrame(const Frame &frame);
    // The origin picture and text, then `afterOrigin`, a stretch, `buttons` and the Edit button.
    QHBoxLayout *originBar(const QList<QWidget *> &afterOrigin, const QList<QWidget *> &buttons) const;
    // Makes the Cancel and Save buttons (after the form, for the keyboard's order): a stretch,
    // Cancel and Save.
    QHBoxLayout *saveBar(const QString &cancelText, const QString &saveText);
    // The window's title, with its edited mark.
    void setWindowTitleText(const QString &title);
    // Follows edit mode: Edit ticked and enabled as canEditItem says, Save and Cancel shown.
    void updateEditButtons();
    // Tells the user why the item cannot be kept, over the window.
    void tellProblem(const QString &title, const QString &message) const;
    // For a subclass that must take the window down before its own members.
    void deleteWindow();

    // The item's editing, as the subclass does it.
    virtual bool isEditingItem() const = 0;
    virtual void editItem() = 0;
    // False when the item could not be kept: the user has been told, the window still edits.
    virtual bool saveItem() = 0;
    virtual void revertItem() = 0;
    // The user's Cancel (the button, Escape): the edits dropped, by default the window kept.
    virtual void cancelItem() { revertItem(); }
    virtual bool canEditItem() const { return true; }
    // A window without unsaved edits is closing.
    virtual void closingUnedited() { revertItem(); }
    // The window is closing, just before windowWillClose.
    virtual void windowClosing() {}

private:
    void editButtonClicked();

    const bool m_readOnly;
    bool m_escapeKeepsEdits = false;
    bool m_documentEdited = false;
    ItemWindow *m_window = nullptr;
    QLabel *m_originImage = nullptr;
    QLabel *m_originText = nullptr;
    QToolButton *m_labelButton = nullptr;
    QToolButton *m_editButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    std::optional<ItemMenuButton> m_labelMenuButton;
};

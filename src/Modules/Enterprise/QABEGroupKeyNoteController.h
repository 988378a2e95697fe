#pragma once

#include "Contracts/ContractTypes.h"
#include "Platform/Gui/ItemWindow.h"

#include <QObject>
#include <QRect>

#include <functional>
#include <optional>

class HtmlView;
class QABEGroupEditionController;
class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QTKNavigationBar;
class QToolButton;

// The window of one enterprise group: its Overview or Details page, the category button, the
// origin line, the action button and the Edit button, which swaps the page for the editor
// (QABEGroupEditionController). Leaving edit mode with changes writes the group, adds a new
// group to the address book and the enterprise store, or saves the store; when the store cannot
// be written the user is told and the window stays in edit mode with its changes. While
// editing the window takes the editor's size and cannot be resized. A window with unsaved edits
// asks before it closes.
//
// The text size step of the page (-2 to +1) is shared by every such window under the defaults
// key "QABContactWebView"; the notices "QABContactWebViewFontBiggerNotification" and
// "…SmallerNotification" step it.
//
// The controller owns its window; it emits windowWillClose when the window closes, and its
// owner deletes it later.
class QABEGroupKeyNoteController : public QObject
{
    Q_OBJECT

public:
    explicit QABEGroupKeyNoteController(bool readOnly);
    ~QABEGroupKeyNoteController() override;

    QWidget *egroupWindow() const;
    HtmlView *egroupWebView() const { return egroupWebView_; }
    QCKOrganizationGroupPtr displayedGroup() const { return m_displayedGroup; }
    // Null is ignored.
    void setDisplayedGroup(const QCKOrganizationGroupPtr &group);

    void setOriginWithStringWithPicture(const QString &origin, const QString &text, const QImage &picture);
    QString originString() const;
    void setActionForLabelButton(std::function<void(QAction *chosen)> action) { m_labelMenuButton->setAction(std::move(action)); }
    void setTargetForLabelButton(QObject *target) { m_labelMenuButton->setTarget(target); }
    void setMenuForLabelButton(QMenu *menu);
    void setObserverForLabelButton(std::function<void(QToolButton *button)> observer) { m_labelMenuButton->setObserver(std::move(observer)); }
    QMenu *labelMenu() const { return m_labelMenuButton->menu(); }
    QToolButton *labelButton() const { return labelButton_; }
    void changeLabelWithValue(const QString &title);
    void labelDidChange(const QString &title) { changeLabelWithValue(title); }

    // In edit mode.
    bool isEdited() const { return m_isEditing; }
    // The window's unsaved-edits mark.
    bool isDocumentEdited() const { return m_documentEdited; }
    void setDocumentEdited(bool edited);
    // Toggles edit mode (leaving it saves the changes).
    void editGroup();
    // Leaves edit mode, saving the changes; false when they could not be kept.
    bool saveDocument();
    void loadFromGroup(const QCKOrganizationGroupPtr &group);
    void reloadGroupWebView();
    void overviewActivated();
    void detailsActivated();
    bool showsOverview() const { return m_showsOverview; }

    // Text size.
    void fontBigger();
    void fontSmaller();
    int currentSizeIndex() const { return m_currentSizeIndex; }

    QABEGroupEditionController *editionController() const { return m_editionController; }
    QToolButton *editionButton() const { return editionButton_; }
    QToolButton *actionButton() const { return actionButton_; }
    QTKNavigationBar *modeNavigBar() const { return modeNavigBar_; }

signals:
    void windowWillClose(QABEGroupKeyNoteController *controller);
    // The user answered Cancel to the question asked before closing.
    void closeCancelled(QABEGroupKeyNoteController *controller);

private:
    void buildWindow();
    void enterEditMode();
    // Leaves edit mode, writing the changes when `save` and the window holds some; false (still
    // editing) when they could not be kept.
    bool leaveEditMode(bool save);
    bool storeGroup();
    void loadCurrentPage();
    void updateTitle(const QString &title);
    void showProblem(const QString &title, const QString &message);

    const bool m_readOnly;
    ItemWindow *egroupWindow_ = nullptr;
    HtmlView *egroupWebView_ = nullptr;
    QTKNavigationBar *modeNavigBar_ = nullptr;
    QToolButton *labelButton_ = nullptr;
    QToolButton *actionButton_ = nullptr;
    QToolButton *editionButton_ = nullptr;
    QLabel *cardOriginTextField_ = nullptr;
    QLabel *cardOriginImage_ = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *egroupBorderWebView_ = nullptr;
    std::optional<ItemMenuButton> m_labelMenuButton;
    QCKOrganizationGroupPtr m_displayedGroup;
    QABEGroupEditionController *m_editionController = nullptr;
    QRect m_oldFrame;
    int m_currentSizeIndex = 0;
    int m_appliedSizeIndex = 0; // the steps the page view has taken
    bool m_firstPageLoaded = false;
    bool m_showsOverview = true;
    bool m_isEditing = false;
    bool m_documentEdited = false;
};

#pragma once

#include "Contracts/ContractTypes.h"
#include "Kits/QuillToolKit/QTKItemWindowController.h"

#include <QObject>
#include <QRect>

class HtmlView;
class QABEGroupEditionController;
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
class QABEGroupKeyNoteController : public QTKItemWindowController
{
    Q_OBJECT

public:
    explicit QABEGroupKeyNoteController(bool readOnly);
    ~QABEGroupKeyNoteController() override;

    QWidget *egroupWindow() const { return itemWindow(); }
    HtmlView *egroupWebView() const { return egroupWebView_; }
    QCKOrganizationGroupPtr displayedGroup() const { return m_displayedGroup; }
    // Null is ignored.
    void setDisplayedGroup(const QCKOrganizationGroupPtr &group);

    // The origin line; the category button shows from then on, unless the window is read-only.
    void setOriginWithStringWithPicture(const QString &origin, const QString &text, const QImage &picture);

    // In edit mode.
    bool isEdited() const { return m_isEditing; }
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
    QToolButton *editionButton() const { return editButton(); }
    QToolButton *actionButton() const { return actionButton_; }
    QTKNavigationBar *modeNavigBar() const { return modeNavigBar_; }

protected:
    bool isEditingItem() const override { return m_isEditing; }
    void editItem() override { enterEditMode(); }
    bool saveItem() override { return saveDocument(); }
    void revertItem() override { closeEditor(); }
    void windowClosing() override;

private:
    void buildWindow();
    void enterEditMode();
    // Puts the page back in place of the editor, the changes given up.
    void closeEditor();
    bool storeGroup();
    void loadCurrentPage();
    void updateTitle(const QString &title);

    HtmlView *egroupWebView_ = nullptr;
    QTKNavigationBar *modeNavigBar_ = nullptr;
    QToolButton *actionButton_ = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *egroupBorderWebView_ = nullptr;
    QCKOrganizationGroupPtr m_displayedGroup;
    QABEGroupEditionController *m_editionController = nullptr;
    QRect m_oldFrame;
    int m_currentSizeIndex = 0;
    int m_appliedSizeIndex = 0; // the steps the page view has taken
    bool m_firstPageLoaded = false;
    bool m_showsOverview = true;
    bool m_isEditing = false;
};

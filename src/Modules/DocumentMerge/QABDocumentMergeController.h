#pragma once

#include "Contracts/ContractTypes.h"
#include "Contracts/Import.h"
#include "Kits/QuillPrefKit/QABPreferencesProtocol.h"
#include "Modules/DocumentMerge/DocumentMergeInterface.h"
#include "Modules/DocumentMerge/QABDocumentMergeModel.h"
#include "Platform/DelayedPerform.h"

#include <QFileDialog>
#include <QList>
#include <QObject>
#include <QFutureWatcher>
#include <QPointer>
#include <QString>

#include <memory>

class QABMergeArrayController;
class QABMergeScriptHost;

// Document merge as the user sees it: the "Merge" pane with the list of letter templates
// ("mergeTemplatesPath.plist", a folder of six sample letters made the first time), the merge
// sheet that a merge of selected contacts opens, and the progress panel that ends with the
// engine's result. The engine runs off the main thread while the progress panel, modal to its
// window, waits; the pane's list reaches its file only through savePreferences.
class QABDocumentMergeController : public QObject, public QABPreferencesProtocol, public DocumentMerge
{
    Q_OBJECT

public:
    static constexpr qint64 ResultPauseMsecs = 1000;

    static QABDocumentMergeController *sharedInstance();

    // Reads the list (or lists the default letters, copying them on the first run) and builds
    // the interface. Letters are filled by `host`, the program's own when none is given.
    explicit QABDocumentMergeController(std::shared_ptr<QABMergeScriptHost> host = nullptr, QObject *parent = nullptr);
    ~QABDocumentMergeController() override;

    // Pane operations.
    void setupPreferences() override;
    void loadPreferences() override;
    // Writes the list (atomically; never over a file that could not be read) and rebuilds the
    // merge sheet's template pop-up.
    void savePreferences() override;
    // Asks, in an alert on the sender's window, whether to append the six default letters.
    void defaultsActivated(QObject *sender) override;
    QWidget *preferencesClientView() override;
    QPKIconbarPrefItem iconbarPrefItem() const override;

    // Opens the merge sheet on `window` for the persons; nothing for none or while a merge runs.
    void activateMergeForContactsWindow(const QList<QCKPersonPtr> &persons, QWidget *window) override;
    // A merge under way stops before its next letter; returns once it has.
    void applicationIsTerminating() override;

    // Pane actions.
    void addActivated();
    void addChooseActivated();
    void addValidActivated();
    void addCancelActivated();
    void editActivated();
    void editChangedActivated();
    void editValidActivated();
    void editCancelActivated();
    void removeActivated();

    // Merge sheet and progress panel actions.
    void mergeValidButtonActivated();
    void mergeCancelButtonActivated();
    void mergeFolderSetButtonActivated();
    void launchPrefsActivated();
    void mergingValidButtonActivated();

    const DocumentMergeInterface &interface() const { return m_outlets; }
    QABMergeArrayController *mergeArrayController() const { return m_mergeArrayController; }
    // The file panel on screen (add, edit or folder choice); null when none.
    QFileDialog *openPanel() const { return m_openPanel; }
    bool isMerging() const { return m_merging; }

    // The localized result texts for an engine result: title and status. A destination that
    // cannot take the letters is named, with the reason; so are a template that cannot be merged
    // and the contact whose letter could not be made (`failure`).
    static QString resultTitle(int result);
    static QString resultStatus(int result, const QString &destination = QString(),
                                const QABDocumentMergeModel::Failure &failure = {});

signals:
    // The engine has returned `result`; the result texts follow after the pause.
    void mergeDidReturn(int result);
    // The progress panel shows the result texts.
    void mergeResultShown(int result);

private:
    void awakeFromNib();
    void buildTemplatePopUp();
    void selectionDidChange();
    void showResult(int result, const QString &destination, const QABDocumentMergeModel::Failure &failure);
    QFileDialog *openFilePanel(QWidget *window, const QString &folder, const QString &selected);

    QPKIconbarPrefItem prefIconbarItem;
    QString editedTemplateFilePath;
    QString addedTemplateFilePath;
    QList<QCKPersonPtr> mergedContacts;
    QPointer<QWidget> theModalWindow;

    DocumentMergeInterface m_outlets;
    QPointer<QWidget> prefView; // the preferences window takes it into its page stack
    QABMergeArrayController *m_mergeArrayController = nullptr;
    std::shared_ptr<QABMergeScriptHost> m_host;
    std::shared_ptr<QABDocumentMergeModel> m_model;
    QPointer<QFileDialog> m_openPanel;
    QPointer<QFutureWatcher<qint32>> m_run; // the merge under way
    DelayedPerform m_resultPause;
    bool m_merging = false;
    bool m_observing = false;
};

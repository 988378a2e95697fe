#pragma once

#include "Contracts/Communications.h"
#include "Kits/QuillComKit/QCMKRecordKeyNoteController.h"
#include "Kits/QuillToolKit/QTKItemWindows.h"

#include <QObject>
#include <QStringList>

class QAction;

// The separate record windows, one per record unique id, placed in a cascade. Each window has a
// category pop-up over the categories service ("QABLabelController"; absent: no categories).
// Quitting: closeAllWindows stops at the first edited window; closeAllEditedWindows asks each
// edited window to close and every one that then closes asks the application to quit again. A
// window whose close the user cancels ends that quit.
class QABComCenterWindowController : public QObject, public ComWindowManager
{
    Q_OBJECT

public:
    QABComCenterWindowController();
    ~QABComCenterWindowController() override;
    static QABComCenterWindowController *sharedInstance();

    void openInSeparateWindow(const QList<QCMKRecordPtr> &records) override;
    void editInSeparateWindow(const QList<QCMKRecordPtr> &records) override;
    void editInSeparateWindowIsEdited(const QCMKRecordPtr &record, bool edited) override;
    bool closeAllWindows() override;
    void closeAllEditedWindows() override;
    void forceClosingWindowForRecord(const QCMKRecordPtr &record);
    void forceClosingWindowsForRecords(const QList<QCMKRecordPtr> &records) override;
    void reloadRecordLabel(const QCMKRecordPtr &record) override;

    bool isRecordEdited(const QCMKRecordPtr &record) const;
    void reloadWindowForRecord(const QCMKRecordPtr &record);
    void closeWindowForRecord(const QCMKRecordPtr &record);

    // For tests.
    QCMKRecordKeyNoteController *controllerForRecord(const QString &uniqueId) const { return m_windows.value(uniqueId); }
    QStringList openRecordIds() const { return m_windows.order(); }
    bool mustCloseAllWindow() const { return m_windows.mustCloseAllWindow(); }
    const WindowCascade &cascade() const { return m_windows.cascade(); }

private:
    void openRecord(const QCMKRecordPtr &record, bool editMode, bool edited, bool readOnly);
    void setupLabelMenuForController(QCMKRecordKeyNoteController *controller);
    void labelButtonActivated(QCMKRecordKeyNoteController *controller, QAction *chosen);
    void labelChanged();

    QTKItemWindows<QCMKRecordKeyNoteController> m_windows; // by record unique id
};

#pragma once

#include "Contracts/Import.h"
#include "Platform/DelayedPerform.h"
#include "Platform/Expected.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include <QDialog>
#include <QFuture>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class ICalCalendarTableModel;
class QABEncodingOpenPanel;
class QButtonGroup;
class QFileDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QTKTableView;

// The task import: a choice sheet between calendar files, the calendars of the iCal folder
// layout and tab-separated text. Calendar files and calendars are read by the task store's own
// reader and added to the local task store at once, behind a progress sheet that cannot be
// cancelled nor closed; tab-separated text goes to the task mapping sheet
// ("QABTaskCsvImportController").
//
// An import is one unit: its files are read on a worker, one after the other, while the window
// keeps answering, and their tasks go into the store together, in one step at the end, then are
// saved. Whatever stops it (a quit, which first carries it to its end; a kill) the store keeps all
// of it or none. A restore is refused while it runs, and it is refused while a restore runs.
class QABTaskImportController : public QObject, public TaskImport
{
    Q_OBJECT
public:
    // The rows of the choice sheet.
    enum Choice { CalendarFiles = 0, ICalCalendars = 1, TextFile = 2 };
    // The delay between a file panel and what follows it, so that one sheet is gone before the
    // next begins.
    static constexpr qint64 PanelDelayMsecs = 200;

    static QABTaskImportController *sharedInstance();
    ~QABTaskImportController() override;

    void import(QObject *sender) override;
    void importTasksWithFilenames(const QStringList &paths) override;
    void importCsvActivated(QObject *sender) override;
    bool isImporting() const override { return m_importing; }
    void finishForQuit() override;

    // The choice sheet's OK and Cancel.
    void validImportDialogActivated();
    void cancelImportDialogActivated();
    // The file panel of calendar files.
    void importVCalActivated();
    // The calendar sheet, its Import and its Cancel.
    void importICalMenuActivated();
    void importICalImportActivated();
    void cancelICalImportActivated();

    QDialog *dialogPanel() const { return m_dialogPanel; }
    QButtonGroup *choiceMatrix() const { return m_choiceMatrix; }
    QDialog *importICalPanel() const { return m_importICalPanel; }
    QTKTableView *iCalCalendarTableView() const { return m_iCalCalendarTableView; }
    ICalCalendarTableModel *calendarModel() const { return m_calendarModel; }
    QPushButton *importICalImportButton() const { return m_importICalImportButton; }
    QPushButton *cancelICalImportButton() const { return m_cancelICalImportButton; }
    QDialog *panelImporting() const { return m_panelImporting; }
    QProgressBar *panelProgressIndicator() const { return m_panelProgressIndicator; }
    QLabel *panelTitle() const { return m_panelTitle; }
    QLabel *panelStatusTextField() const { return m_panelStatusTextField; }
    // The file panels while they are on screen; null otherwise.
    QFileDialog *calendarFilePanel() const { return m_calendarFilePanel.get(); }
    QABEncodingOpenPanel *openPanel() const { return m_openPanel.get(); }
    // The alert naming the files that could not be read, while it is on screen.
    QMessageBox *unreadableFilesAlert() const { return m_unreadableFilesAlert; }

signals:
    // The import loop has ended and the progress sheet is gone.
    void importationEnded();

private:
    QABTaskImportController();
    void buildTaskDialog();
    void buildTaskImport();
    void buildCalendarSheet();
    void buildProgressPanel();
    void setupCalendars();
    void importTaskFromPanel(int returnCode);
    void importCsvTaskFromPanel(int returnCode);
    void startImportation(const QStringList &paths);
    void readNextFile();
    void fileRead(const QString &path, const Expected<QList<QVKCalendarTodoPtr>> &read, int unread);
    // `unread`: the tasks the file begins that could not be read.
    void takeFile(const QString &path, const Expected<QList<QVKCalendarTodoPtr>> &read, int unread);
    void beginAdding();
    void addNextTasks();
    void addTasks(qsizetype count);
    void saveStore();
    void finishImportation();
    void setStatus(const QString &text);
    // The files that could not be read, and those read in part with the count of tasks left out.
    void showUnreadableFiles(const QStringList &paths, const QList<std::pair<QString, int>> &partlyRead);
    // The same in the log, for a quit that carries the import to its end.
    void logUnreadableFiles(const QStringList &paths, const QList<std::pair<QString, int>> &partlyRead);

    QPointer<QDialog> m_dialogPanel;
    QButtonGroup *m_choiceMatrix = nullptr;

    QPointer<QDialog> m_importICalPanel;
    QTKTableView *m_iCalCalendarTableView = nullptr;
    ICalCalendarTableModel *m_calendarModel = nullptr;
    QLabel *m_importICalImageView = nullptr;
    QPushButton *m_cancelICalImportButton = nullptr;
    QPushButton *m_importICalImportButton = nullptr;

    QPointer<QDialog> m_panelImporting;
    QProgressBar *m_panelProgressIndicator = nullptr;
    QLabel *m_panelTitle = nullptr;
    QLabel *m_panelStatusTextField = nullptr;

    std::unique_ptr<QFileDialog> m_calendarFilePanel;
    std::unique_ptr<QABEncodingOpenPanel> m_openPanel;
    QPointer<QMessageBox> m_unreadableFilesAlert;
    QStringList m_importPaths; // of the import running
    qsizetype m_nextPath = 0;
    QStringList m_unreadable;
    QList<std::pair<QString, int>> m_partlyRead;
    QList<QVKCalendarTodoPtr> m_readTasks; // of the files read so far
    qsizetype m_addedTasks = 0;            // of m_readTasks, in the store (the saves held meanwhile)
    QString m_readingPath;                 // the file on the worker now
    QFuture<Expected<QList<QVKCalendarTodoPtr>>> m_reading;
    std::shared_ptr<int> m_readingUnread;  // its count of tasks that could not be read, once read
    bool m_importing = false;
    DelayedPerform m_importChosenFiles;
    DelayedPerform m_displayMappingSheet;
};

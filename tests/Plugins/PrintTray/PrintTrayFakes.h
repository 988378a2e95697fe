/*
 * Test doubles that let print tray and pane code run without the real source lists, task model or
 * system print dialogs. Node reloads, tray refreshes and print panel calls are appended to string
 * journals, so a test can check both what was called and in which order. Drags and the task store
 * work the other way: the test fills a public member and the code under test reads it through the
 * interface. The print panels install themselves as the current ones for their lifetime, send
 * output to PDF files and run their callbacks before returning.
 */
#pragma once

#include "QuietTaskList.h"

#include "Contracts/PrintTray.h"
#include "Contracts/Shell.h"
#include "Contracts/SourceProviders.h"
#include "Contracts/Tasks.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Plugins/PrintTray/PDPrintPanels.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPrinter>
#include <QStringList>
#include <QTemporaryDir>

// Stand-ins for the classes the trays and the pane reach by name, journalling what they are told.

inline QString numberOf(const QFKNodePtr &node)
{
    // The node is dereferenced unchecked, so it must not be null. A node numbered 12 is journalled
    // as "reloadContactPluginNode(12)".
    return node->nodeData().value(QLatin1String(SourceNodeKey::Number)).toString();
}

// Only a contact node reload leaves a trace here. The other calls are silent, so an empty journal
// does not prove that the list was left alone.
class FakeContactSourceList : public QObject, public ContactSourceList
{
public:
    QStringList journal;

    QFKNodePtr selectedNode() override { return nullptr; }
    QWidget *pluginView() override { return nullptr; }
    void loadOutlineViewWithLocalPluginNode() override {}
    void reloadContactPluginNode(const QFKNodePtr &node) override
    {
        journal << QStringLiteral("reloadContactPluginNode(%1)").arg(numberOf(node));
    }
    void reloadPluginData() override {}
    void selectPluginNode(const QFKNodePtr &) override {}
};

class FakeTaskSourceList : public QObject, public TaskSourceList
{
public:
    QStringList journal;

    QFKNodePtr selectedNode() override { return nullptr; }
    QWidget *pluginView() override { return nullptr; }
    void loadOutlineViewWithLocalPluginNode() override {}
    void reloadTaskPluginNode(const QFKNodePtr &node) override
    {
        journal << QStringLiteral("reloadTaskPluginNode(%1)").arg(numberOf(node));
    }
};

// A contact view that started a drag.
class FakeContactDragSource : public QObject, public QABPluginProtocol
{
public:
    // Set by the test before the drop; it stays empty otherwise, which stands for a drag without
    // contacts.
    QList<QCKPersonPtr> dragged;

    QList<QCKPersonPtr> draggedContacts() override { return dragged; }
    QString searchTextFieldPlaceHolderString() override { return {}; }
    bool isSearchable() override { return true; }
    void searchActivated(QObject *) override {}
    QString lastResearch() override { return {}; }
    QFKNodePtr pluginNode() override { return nullptr; }
    QWidget *displayView() override { return nullptr; }
    QWidget *groupView() override { return nullptr; }
    bool validateMenuItem(QFKMenuItem *) override { return true; }
};

// The task list, which started a drag.
class FakeTaskList : public QuietTaskList
{
public:
    QList<QVKCalendarTodoPtr> dragged;

    QList<QVKCalendarTodoPtr> draggedTasks() override { return dragged; }
};

// The local task model with a store of its own.
class FakeTaskModel : public QObject, public QABTaskModelProtocol
{
public:
    QVKCalendarTodoManager store;

    QImage statusTaskImage() override { return {}; }
    QString statusTaskString() override { return {}; }
    bool isReadOnly() override { return false; }
    QDateTime lastCalendarDate() override { return {}; }
    void setLastCalendarDate(const QDateTime &) override {}
    int taskMode() override { return 0; }
    void setTaskMode(int) override {}
    QString lastSearch() override { return {}; }
    void setLastSearch(const QString &) override {}
    void saveDataSource() override {}
    void setPathForTodoManager(const QString &) override {}
    bool loadTodoManagerWithContentsOfFile(const QString &) override { return true; }
    QVKCalendarTodoManager *todoManager() override { return &store; }
};

// A tray as the pane sees it after a save.
class RecordingTrayPrinting : public QObject, public TrayPrinting
{
public:
    // The journal is borrowed and must outlive the tray. Trays given the same journal show their
    // relative order, with the name as prefix: "a" yields "a.updatePrintInfo".
    RecordingTrayPrinting(QString name, QStringList *journal) : m_name(std::move(name)), m_journal(journal) {}

    void updatePrintInfo() override { *m_journal << m_name + QStringLiteral(".updatePrintInfo"); }
    void updatePreview() override { *m_journal << m_name + QStringLiteral(".updatePreview"); }

private:
    QString m_name;
    QStringList *m_journal;
};

// The system's print panels as the tests see them while one of these lives: each call journalled
// ("panel", "spool", "preview"), the panel confirmed or cancelled as told, and every job printed
// into a PDF file of its own.
class RecordingPrintPanels : public PDPrintPanels
{
public:
    RecordingPrintPanels() { PDPrintPanels::setCurrent(this); }
    // Clears the current panels instead of restoring earlier ones, so keep a single instance alive
    // at a time.
    ~RecordingPrintPanels() override { PDPrintPanels::setCurrent(nullptr); }

    QStringList journal;
    // Paths are added when the printer is redirected, before any painting, so a cancelled panel
    // adds one too.
    QStringList files; // one per job, in order
    // Read during runPrintPanel, so set it before the print starts.
    bool confirm = true;
    // Parent given to the latest panel or preview; spooling leaves it unchanged.
    QWidget *window = nullptr;

    void runPrintPanel(QPrinter *printer, QWidget *parent, std::function<void(bool)> done) override
    {
        journal << QStringLiteral("panel");
        window = parent;
        toPdf(printer);
        // Comes after the redirect because the callback may start printing at once.
        done(confirm);
    }
    void willSpool(QPrinter *printer) override
    {
        journal << QStringLiteral("spool");
        toPdf(printer);
    }
    void runPreview(QPrinter *printer, QWidget *parent, std::function<void(QPrinter *)> paint,
                    std::function<void()> closed) override
    {
        journal << QStringLiteral("preview");
        window = parent;
        toPdf(printer);
        paint(printer);
        // Comes last, so whatever the callback releases is no longer needed for painting.
        closed();
    }

private:
    void toPdf(QPrinter *printer)
    {
        // The size is read before the append: with two paths listed, the next is job-3.pdf.
        // Clearing the list would restart at job-1.pdf and reuse that path.
        files << m_folder.filePath(QStringLiteral("job-%1.pdf").arg(files.size() + 1));
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(files.last());
    }

    // Deletes the folder with its PDFs on destruction, so inspect them while this object lives.
    QTemporaryDir m_folder;
};

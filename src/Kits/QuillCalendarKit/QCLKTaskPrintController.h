#pragma once

#include "Contracts/TaskWindows.h"
#include "Platform/Expected.h"

#include <QObject>
#include <QSet>

#include <memory>

class QPrintPreviewWidget;
class QPrinter;
class QTextDocument;
class QWidget;

// The print window of tasks: a preview of their print page with the chosen properties, a Print
// button (the system's print dialog) and a Save as PDF button. The page is written once, when
// the window is shown.
class QCLKTaskPrintController : public QObject, public TaskPrintWindow
{
    Q_OBJECT

public:
    QCLKTaskPrintController();
    ~QCLKTaskPrintController() override;

    void initWithTasks(const QList<QVKCalendarTodoPtr> &tasks) override { m_tasks = tasks; }
    void setDefaultProperties(const std::optional<QStringList> &properties) override;
    void showWindow() override;

    // The properties a print shows: those set, or every printable one.
    QSet<QString> properties() const { return m_properties; }
    static QStringList printableProperties();

    // Writes the pages as a PDF file.
    Status writePdf(const QString &path);

    // For tests.
    QWidget *printWindow() const { return m_window; }
    QTextDocument *document() const { return m_document.get(); }
    QPrintPreviewWidget *preview() const { return m_preview; }

private:
    void buildWindow();
    void loadDocument();
    void printActivated();
    void saveAsPdfActivated();

    QList<QVKCalendarTodoPtr> m_tasks;
    QSet<QString> m_properties;
    std::unique_ptr<QTextDocument> m_document;
    std::unique_ptr<QPrinter> m_printer;
    QWidget *m_window = nullptr;
    QPrintPreviewWidget *m_preview = nullptr;
};

#pragma once

#include <QPointer>

class QTabWidget;
class QTableView;
class QToolButton;
class QWidget;

// The widgets of the interface "EmailTemplates": a tab view whose one page is the template tab
// (the list of templates with its add and remove buttons), not yet connected.
struct EmailTemplates
{
    QPointer<QTabWidget> prefTabView;
    QPointer<QWidget> templatesPage; // titled by its window title
    QPointer<QTableView> templatesTableView;
    QPointer<QToolButton> addTemplateButton;
    QPointer<QToolButton> remTemplateButton;

    static EmailTemplates load();
};

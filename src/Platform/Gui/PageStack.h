#pragma once

#include <QTabWidget>

// A tab view without tabs or border: pages, one of them on show, each known by an identifier.
// Like every tab view here, a page's identifier is the data of its (hidden) tab, so
// QFK::hasItemWithIdentifier answers for it too.
class PageStack : public QTabWidget
{
    Q_OBJECT

public:
    explicit PageStack(QWidget *parent = nullptr);

    // Adds a page showing `view` (an empty page when there is none). An identifier already
    // used keeps its first page: answers false and adds nothing.
    bool addPageWithIdentifier(const QString &identifier, QWidget *view);
    int indexOfIdentifier(const QString &identifier) const; // -1 when no page has it
    // False, and the page on show stays, when no page has that identifier.
    bool selectPageWithIdentifier(const QString &identifier);
    QString selectedIdentifier() const; // empty when there is no page
};

#pragma once

#include <QStackedWidget>
#include <QStringList>

// Pages without tabs or border, one of them on show, each known by an identifier.
class PageStack : public QStackedWidget
{
    Q_OBJECT

public:
    explicit PageStack(QWidget *parent = nullptr);

    // Adds a page showing `view` (an empty page when there is none). An identifier already
    // used keeps its first page: answers false and adds nothing.
    bool addPageWithIdentifier(const QString &identifier, QWidget *view);
    bool hasItemWithIdentifier(const QString &identifier) const;
    // False, and the page on show stays, when no page has that identifier.
    bool selectPageWithIdentifier(const QString &identifier);
    QString selectedIdentifier() const; // empty when there is no page

private:
    QStringList m_identifiers; // in page order
};

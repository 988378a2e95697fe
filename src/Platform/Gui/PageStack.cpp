#include "Platform/Gui/PageStack.h"

#include "Platform/Log.h"

PageStack::PageStack(QWidget *parent)
    : QStackedWidget(parent)
{
    setFrameShape(QFrame::NoFrame);
}

bool PageStack::addPageWithIdentifier(const QString &identifier, QWidget *view)
{
    if (m_identifiers.contains(identifier)) {
        Log::line(QStringLiteral("PageStack: a page \"%@\" exists already"), identifier);
        return false;
    }
    addWidget(view ? view : new QWidget);
    m_identifiers.append(identifier);
    return true;
}

bool PageStack::hasItemWithIdentifier(const QString &identifier) const
{
    return m_identifiers.contains(identifier);
}

bool PageStack::selectPageWithIdentifier(const QString &identifier)
{
    const qsizetype index = m_identifiers.indexOf(identifier);
    if (index < 0)
        return false;
    setCurrentIndex(int(index));
    return true;
}

QString PageStack::selectedIdentifier() const
{
    const int index = currentIndex();
    return index >= 0 && index < m_identifiers.size() ? m_identifiers.at(index) : QString();
}

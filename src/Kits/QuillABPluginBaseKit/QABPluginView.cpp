/*
 * Stacks a bar with two titles, a sunken rule and a content view without gaps. A null content view
 * is replaced by an empty widget, and the second title is shown only while it has a text.
 */
#include "Kits/QuillABPluginBaseKit/QABPluginView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QABPluginView::QABPluginView(const QString &title, QWidget *view, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(title))
    , m_secondTitle(new QLabel)
    , m_view(view ? view : new QWidget)
{
    QFont small = m_title->font();
    small.setBold(true);
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_title->setFont(small);
    m_title->setContentsMargins(6, 2, 6, 2);
    // Plain text keeps a title that looks like markup from being drawn as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_secondTitle->setFont(small);
    m_secondTitle->setContentsMargins(6, 2, 6, 2);
    m_secondTitle->setTextFormat(Qt::PlainText);
    m_secondTitle->setObjectName(QStringLiteral("secondTitle"));
    m_secondTitle->hide();
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    // Both labels share the bar by equal stretches; while the second is hidden, the first has the
    // whole width.
    bar->addWidget(m_title, 1);
    bar->addWidget(m_secondTitle, 1);

    auto *rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The bar had no parent until now: here its labels become children of this view.
    layout->addLayout(bar);
    layout->addWidget(rule);
    layout->addWidget(m_view, 1);
}

QString QABPluginView::title() const
{
    return m_title->text();
}

void QABPluginView::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString QABPluginView::secondTitle() const
{
    return m_secondTitle->text();
}

void QABPluginView::setSecondTitle(const QString &title)
{
    m_secondTitle->setText(title);
    m_secondTitle->setVisible(!title.isEmpty());
}

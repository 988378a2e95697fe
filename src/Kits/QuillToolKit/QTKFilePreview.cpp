/*
 * Shows a picture above a word-wrapped title and hands dropped files to a delegate. Both title
 * setters and a change of the enabled state go through updateTitle, which fills the label, and the
 * picture is painted into the room the label leaves. The three drag handlers share one test,
 * takesDrag, so that they agree on what is accepted.
 */
#include "Kits/QuillToolKit/QTKFilePreview.h"

#include "Kits/QuillToolKit/QTKFilePreviewDelegateProtocol.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

QTKFilePreview::QTKFilePreview(QWidget *parent)
    : QWidget(parent), m_titleLabel(new QLabel(this))
{
    setAcceptDrops(true);
    m_titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // A file name with angle brackets is shown as written and not read as markup.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addStretch(1);
    layout->addWidget(m_titleLabel);
}

void QTKFilePreview::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void QTKFilePreview::setTitle(const QString &title)
{
    m_title = title;
    updateTitle();
}

QString QTKFilePreview::title() const
{
    return m_title;
}

void QTKFilePreview::setDisabledTitle(const QString &title)
{
    m_disabledTitle = title;
    updateTitle();
}

QString QTKFilePreview::shownTitle() const
{
    return isEnabled() ? m_title : m_disabledTitle;
}

void QTKFilePreview::updateTitle()
{
    m_titleLabel->setText(shownTitle());
    // A hidden label lets paintEvent give its room to the picture.
    m_titleLabel->setVisible(!shownTitle().isEmpty());
    update();
}

void QTKFilePreview::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        updateTitle();
    QWidget::changeEvent(event);
}

void QTKFilePreview::paintEvent(QPaintEvent *)
{
    if (!isEnabled() || m_image.isNull())
        return;
    QRect area = rect().adjusted(4, 4, -4, -4);
    if (m_titleLabel->isVisible())
        area.setBottom(m_titleLabel->geometry().top() - 4);
    if (area.width() <= 0 || area.height() <= 0)
        return;
    QSize size = m_image.size();
    // Pictures are shrunk but not enlarged. One of 800 x 400 in an area of 200 x 200 becomes 200 x
    // 100 and is centred, with 50 free above and below.
    if (size.width() > area.width() || size.height() > area.height())
        size.scale(area.size(), Qt::KeepAspectRatio);
    const QRect target(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
                       size.width(), size.height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}

bool QTKFilePreview::takesDrag(const QMimeData *data) const
{
    return data && data->hasUrls() && m_delegate && m_delegate->canDragFiles();
}

void QTKFilePreview::dragEnterEvent(QDragEnterEvent *event)
{
    if (takesDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void QTKFilePreview::dragMoveEvent(QDragMoveEvent *event)
{
    if (takesDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void QTKFilePreview::dropEvent(QDropEvent *event)
{
    // Asked again because the delegate's answer can change during the drag. Passing the test also
    // proves that m_delegate is not null for the call below.
    if (!takesDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_delegate->appendFilesFromDraggingInfo(event->mimeData());
}

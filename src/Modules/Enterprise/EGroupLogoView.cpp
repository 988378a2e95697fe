/*
 * Shows a logo in a square well and turns clicks, keys and drops into requests to the owner.
 * Adding and removing leave as signals and dropped bytes go to the callback; the picture itself
 * changes through setImage(), which stores it, redraws the well and emits changed(). The enabled
 * state of the two buttons is shared: a disabled button also turns off its keys, and the add
 * button the double click.
 */
#include "Modules/Enterprise/EGroupLogoView.h"

#include "Kits/QuillAddressBookKit/QABKImagePickerController.h"
#include "Kits/QuillAddressBookKit/QABKLabels.h"

#include <QDragEnterEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int Side = 96;

} // namespace

EGroupLogoView::EGroupLogoView(QWidget *parent) : QWidget(parent)
{
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QABKLabels::text("Logo"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_picture = new QLabel(this);
    m_picture->setFixedSize(Side, Side);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFrameShape(QFrame::StyledPanel);
    m_picture->setWordWrap(true);
    layout->addWidget(m_picture, 0, Qt::AlignHCenter);
    auto *buttons = new QHBoxLayout;
    m_addButton = new QToolButton(this);
    m_addButton->setIcon(QABKLabels::icon(QStringLiteral("list-add")));
    m_addButton->setToolTip(QABKLabels::text("Choose a logo"));
    m_addButton->setAccessibleName(m_addButton->toolTip());
    m_removeButton = new QToolButton(this);
    m_removeButton->setIcon(QABKLabels::icon(QStringLiteral("list-remove")));
    m_removeButton->setToolTip(QABKLabels::text("Remove the logo"));
    m_removeButton->setAccessibleName(m_removeButton->toolTip());
    buttons->addStretch(1);
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_removeButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(m_addButton, &QToolButton::clicked, this, &EGroupLogoView::addRequested);
    connect(m_removeButton, &QToolButton::clicked, this, &EGroupLogoView::removeRequested);
    // Starts in the empty state. The changed() emitted here reaches nobody, since no one can be
    // connected before the constructor ends.
    setImage(QImage());
}

void EGroupLogoView::setImage(const QImage &image)
{
    m_image = image;
    if (image.isNull()) {
        m_picture->setPixmap(QPixmap());
        m_picture->setText(QABKLabels::text("Drag Logo Here"));
        m_picture->setEnabled(false);
    } else {
        m_picture->setEnabled(true);
        // The longer side is fitted to the well: a 400 by 200 logo is drawn 96 by 48. m_image
        // keeps the full-size picture for image().
        m_picture->setPixmap(QPixmap::fromImage(image.scaled(Side, Side, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    emit changed();
}

void EGroupLogoView::mouseDoubleClickEvent(QMouseEvent *)
{
    if (m_addButton->isEnabled())
        emit addRequested();
}

void EGroupLogoView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && m_addButton->isEnabled()) {
        emit addRequested();
        return;
    }
    // A key whose button is disabled falls through to QWidget, which leaves the event for the
    // parent.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && m_removeButton->isEnabled()) {
        emit removeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void EGroupLogoView::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (mime->hasImage() || (mime->hasUrls() && mime->urls().value(0).isLocalFile()))
        event->acceptProposedAction();
}

void EGroupLogoView::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    // Stays empty when the file is too large or does not open, or when no format matches. The
    // callback is called all the same, so the owner has to cope with an empty array.
    QByteArray data;
    if (mime->hasUrls() && mime->urls().value(0).isLocalFile()) {
        QFile file(mime->urls().value(0).toLocalFile());
        if (file.size() <= QABKImagePickerController::MaxFileSize && file.open(QIODevice::ReadOnly))
            data = file.readAll();
    } else {
        // The first matching format in the order given by the drag's source wins.
        for (const QString &format : mime->formats()) {
            if (format.startsWith(QLatin1String("image/")) || format == QLatin1String("application/pdf")) {
                data = mime->data(format);
                break;
            }
        }
    }
    event->acceptProposedAction();
    if (dropped)
        dropped(data);
}

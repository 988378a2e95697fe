/*
 * Runs one reusable window in which the user frames a square of a picture, and passes the scaled
 * result to a delegate. Both display calls end in display(), while a chosen or dropped file comes
 * in through takeImageFile(). Each of these paths loads the crop view first, then puts the slider
 * back to 100 and updates the Set button. Set leads to setImage(), which crops, closes and then
 * calls the delegate. The static functions do the decoding and the geometry and need no window.
 */
#include "Kits/QuillAddressBookKit/QABKImagePickerController.h"

#include "Kits/QuillAddressBookKit/QABKImageCropView.h"
#include "Kits/QuillAddressBookKit/QABKImagePickerProtocol.h"
#include "Kits/QuillAddressBookKit/QABKLabels.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Strings.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QVBoxLayout>

CW_REGISTER_SHARED_CLASS(QABKImagePickerController, ContactImagePicker);

QABKImagePickerController *QABKImagePickerController::sharedInstance()
{
    static QABKImagePickerController *const instance = new QABKImagePickerController;
    return instance;
}

QABKImagePickerController::QABKImagePickerController() = default;

bool QABKImagePickerController::isUsed()
{
    return m_window && m_window->isVisible();
}

void QABKImagePickerController::displayWithABPersonDelegate(const QCKPersonPtr &person, QABKImagePickerProtocol *delegate)
{
    // Stays null without a person or when the data cannot be decoded; the window then opens empty
    // with Set disabled.
    QImage image;
    if (person)
        image.loadFromData(person->imageData());
    display(image, delegate);
}

void QABKImagePickerController::displayWithOriginalImageDelegate(const QImage &image, QABKImagePickerProtocol *delegate)
{
    display(image, delegate);
}

void QABKImagePickerController::display(const QImage &image, QABKImagePickerProtocol *delegate)
{
    buildWindow();
    // The pointer is not owned: a delegate that goes away while the picker is open has to call
    // closePicker() first.
    m_delegate = delegate;
    m_cropView->setImage(image);
    // Follows setImage(), which already frames the largest square. If the slider stood at 40, this
    // emits valueChanged and so calls setZoom(100) for the new picture; if it stood at 100,
    // nothing is emitted and nothing is needed.
    m_zoom->setValue(100);
    m_setButton->setEnabled(!image.isNull());
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void QABKImagePickerController::closePicker()
{
    m_delegate = nullptr;
    if (m_window)
        m_window->hide();
}

void QABKImagePickerController::buildWindow()
{
    // m_window is a QPointer and turns null if the window is destroyed. The child pointers set
    // below are plain: they last only as long as that window and are all set again on a rebuild.
    if (m_window)
        return;
    m_window = new QWidget(nullptr, Qt::Window);
    m_window->setWindowTitle(QABKLabels::text("Picture"));
    m_window->setObjectName(QStringLiteral("QABKImagePicker"));
    auto *layout = new QVBoxLayout(m_window);
    m_cropView = new QABKImageCropView(m_window);
    layout->addWidget(m_cropView, 1);
    connect(m_cropView, &QABKImageCropView::fileDropped, this, &QABKImagePickerController::takeImageFile);
    connect(m_cropView, &QABKImageCropView::imageDropped, this, [this](const QImage &image) {
        if (image.isNull()) {
            refuse(QABKLabels::text("The dropped item is not a picture Cardwell can read."));
            return;
        }
        m_cropView->setImage(image);
        m_zoom->setValue(100);
        m_setButton->setEnabled(true);
    });

    auto *zoomLine = new QHBoxLayout;
    auto *zoomLabel = new QLabel(QABKLabels::text("Zoom"), m_window);
    m_zoom = new QSlider(Qt::Horizontal, m_window);
    m_zoom->setRange(10, 100);
    m_zoom->setValue(100);
    m_zoom->setInvertedAppearance(true); // to the right: a smaller square, a closer picture
    m_zoom->setAccessibleName(zoomLabel->text());
    zoomLabel->setBuddy(m_zoom);
    connect(m_zoom, &QSlider::valueChanged, m_cropView, &QABKImageCropView::setZoom);
    zoomLine->addWidget(zoomLabel);
    zoomLine->addWidget(m_zoom, 1);
    layout->addLayout(zoomLine);

    auto *buttons = new QHBoxLayout;
    auto *choose = new QPushButton(QIcon::fromTheme(QStringLiteral("document-open")), QABKLabels::text("Choose…"), m_window);
    connect(choose, &QPushButton::clicked, this, [this] {
        // open() returns at once, so the dialog lives on the heap and deletes itself when closed;
        // the choice arrives later through fileSelected.
        auto *dialog = new QFileDialog(m_window, QABKLabels::text("Choose a Picture"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilter(QABKLabels::text("Pictures (*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff *.webp)"));
        connect(dialog, &QFileDialog::fileSelected, this, &QABKImagePickerController::takeImageFile);
        dialog->open();
    });
    auto *cancel = new QPushButton(QABKLabels::text("Cancel"), m_window);
    connect(cancel, &QPushButton::clicked, this, &QABKImagePickerController::closePicker);
    m_setButton = new QPushButton(QABKLabels::text("Set"), m_window);
    m_setButton->setDefault(true);
    connect(m_setButton, &QPushButton::clicked, this, &QABKImagePickerController::setImage);
    buttons->addWidget(choose);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_setButton);
    layout->addLayout(buttons);

    // A plain QWidget does not close on Escape as a QDialog does. Both shortcuts go through
    // closePicker() so that the delegate is dropped too.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_window);
    connect(escape, &QShortcut::activated, this, &QABKImagePickerController::closePicker);
    auto *close = new QShortcut(QKeySequence::Close, m_window);
    connect(close, &QShortcut::activated, this, &QABKImagePickerController::closePicker);
    m_window->resize(380, 440);
}

bool QABKImagePickerController::takeImageFile(const QString &path)
{
    buildWindow();
    const Expected<QImage> image = imageFromFile(path);
    if (!image) {
        refuse(image.error());
        return false;
    }
    m_cropView->setImage(image.value());
    m_zoom->setValue(100);
    m_setButton->setEnabled(true);
    return true;
}

void QABKImagePickerController::setImage()
{
    if (!m_window || m_cropView->image().isNull())
        return;
    // Copied first because closePicker() clears m_delegate. The delegate is called last, with the
    // picker already closed, so it can open the picker again without that being undone here.
    QABKImagePickerProtocol *delegate = m_delegate;
    const QImage cropped = croppedImage(m_cropView->image(), m_cropView->square());
    closePicker();
    if (delegate)
        delegate->setCroppedImage(cropped);
}

QRect QABKImagePickerController::cropSquare() const
{
    return m_cropView ? m_cropView->square() : QRect();
}

void QABKImagePickerController::refuse(const QString &why)
{
    Alert alert;
    alert.title = QABKLabels::text("This picture cannot be used.");
    alert.message = why;
    alert.begin(m_window);
}

Expected<QImage> QABKImagePickerController::imageFromFile(const QString &path)
{
    const QFileInfo info(path);
    // size() is 0 for a missing file, which passes here and gets its message from open() below.
    if (info.size() > MaxFileSize)
        return Expected<QImage>::failure(
            Strings::format(QABKLabels::text("The picture “%@” is larger than 20 MB."), info.fileName()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Expected<QImage>::failure(
            Strings::format(QABKLabels::text("The file “%@” cannot be read: %@"), info.fileName(), file.errorString()));
    // One byte past the limit is enough to notice a file that grew or reported a smaller size,
    // without reading all of it: 20971521 bytes means too large.
    const QByteArray data = file.read(MaxFileSize + 1);
    if (data.size() > MaxFileSize)
        return Expected<QImage>::failure(
            Strings::format(QABKLabels::text("The picture “%@” is larger than 20 MB."), info.fileName()));
    const Expected<QImage> image = imageFromData(data);
    if (!image)
        return Expected<QImage>::failure(
            Strings::format(QABKLabels::text("The file “%@” is not a picture Cardwell can read."), info.fileName()));
    return image;
}

Expected<QImage> QABKImagePickerController::imageFromData(const QByteArray &data)
{
    if (data.size() > MaxFileSize)
        return Expected<QImage>::failure(QABKLabels::text("The picture is larger than 20 MB."));
    QBuffer buffer;
    buffer.setData(data);
    // The buffer is not open yet; QImageReader opens it read-only and finds the format from the
    // bytes, as no file name is given.
    QImageReader reader(&buffer);
    // Applies the orientation stored in the picture's metadata, so the square is framed on the
    // turned picture.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return Expected<QImage>::failure(QABKLabels::text("This is not a picture Cardwell can read."));
    return image;
}

QRect QABKImagePickerController::centredSquare(const QSize &size)
{
    if (size.isEmpty())
        return {};
    // For 640 × 480 the side is 480 and the square starts at (80, 0).
    const int side = std::min(size.width(), size.height());
    return QRect((size.width() - side) / 2, (size.height() - side) / 2, side, side);
}

QImage QABKImagePickerController::croppedImage(const QImage &image, const QRect &square)
{
    // A square partly outside is cut, then made square again by its shorter side: 100 × 100 at
    // (-10, 0) on a 200 × 150 picture leaves 90 × 100, then 90 × 90 at (0, 0). One wholly outside
    // falls back to the centred square, and a null picture gives a null result.
    QRect kept = square.intersected(image.rect());
    if (kept.isEmpty())
        kept = centredSquare(image.size());
    if (kept.isEmpty())
        return {};
    const int side = std::min(kept.width(), kept.height());
    kept.setSize({side, side});
    return image.copy(kept).scaled(PictureSize, PictureSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

/*
 * Shows one line of text as large as the screen's width allows. showCentered() picks the font and
 * sizes the window from it, and paintEvent() draws with that same font, so the window should be
 * opened through showCentered().
 */
#include "Kits/QuillToolKit/QTKBigStringStatusWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace {

constexpr int Margin = 24;
constexpr int LargestPointSize = 96;
constexpr int SmallestPointSize = 12;

} // namespace

QTKBigStringStatusWindow::QTKBigStringStatusWindow(const QString &string, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_string(string)
{
    // The window must be created with new, since closing it deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
}

void QTKBigStringStatusWindow::showCentered()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // On a screen 1920 wide this is 1728 less 48 for the margins, so 1680.
    const int widest = available.width() * 9 / 10 - 2 * Margin;
    QFont big = font();
    big.setBold(true);
    int size = LargestPointSize;
    // Tries 96, 92 and so on down to 16. If none fits, size ends at 12, unmeasured, and
    // paintEvent() shortens the text with an ellipsis.
    for (; size > SmallestPointSize; size -= 4) {
        big.setPointSize(size);
        if (QFontMetrics(big).horizontalAdvance(m_string) <= widest)
            break;
    }
    // Needed when no size fitted: the font still holds 16 then.
    big.setPointSize(size);
    setFont(big);
    const QFontMetrics metrics(big);
    const QSize text(std::min(metrics.horizontalAdvance(m_string), widest), metrics.height());
    resize(text + QSize(2 * Margin, 2 * Margin));
    move(available.center() - rect().center());
    show();
    raise();
    activateWindow();
}

void QTKBigStringStatusWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), Margin, Margin);
    painter.fillPath(panel, QColor(0, 0, 0, 200));
    painter.setPen(Qt::white);
    painter.drawText(rect().adjusted(Margin, Margin, -Margin, -Margin), Qt::AlignCenter,
                     QFontMetrics(font()).elidedText(m_string, Qt::ElideRight, width() - 2 * Margin));
}

void QTKBigStringStatusWindow::mousePressEvent(QMouseEvent *)
{
    close();
}

void QTKBigStringStatusWindow::keyPressEvent(QKeyEvent *)
{
    close();
}

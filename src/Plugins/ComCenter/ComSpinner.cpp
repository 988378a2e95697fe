/*
 * Draws a ring of fading spokes that a timer moves on, on a widget that lets mouse events through.
 * The timer's existence is the spinning state: startAnimation() makes one if there is none, and
 * stopAnimation() deletes it and hides the widget. The step is not reset, so a new start goes on
 * from the last spoke.
 */
#include "Plugins/ComCenter/ComSpinner.h"

#include "Platform/Clock.h"
#include "Platform/Timer.h"

#include <QPainter>
#include <QtMath>

ComSpinner::ComSpinner(int side, QWidget *parent) : QWidget(parent)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

ComSpinner::~ComSpinner()
{
    stopAnimation();
}

void ComSpinner::startAnimation()
{
    show();
    raise();
    if (!m_timer) {
        m_timer = new Timer(Clock::now().addMSecs(StepMsecs), StepMsecs, true, this);
        connect(m_timer, &Timer::fired, this, [this] {
            m_step = (m_step + 1) % Spokes;
            update();
        });
    }
    // Drawn now: the work that follows may hold the event loop.
    if (isVisible())
        repaint();
}

void ComSpinner::stopAnimation()
{
    if (m_timer) {
        m_timer->invalidate();
        // Deleting the timer clears the QPointer, so isSpinning() turns false and a second stop
        // just hides.
        delete m_timer.data();
    }
    hide();
}

void ComSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    QPen pen(palette().color(QPalette::WindowText));
    pen.setWidthF(qMax<qreal>(1.5, side / 12.0));
    pen.setCapStyle(Qt::RoundCap);
    for (int spoke = 0; spoke < Spokes; ++spoke) {
        // The current step is brightest, the ones behind it fade.
        const int behind = (m_step - spoke + Spokes) % Spokes;
        QColor color = pen.color();
        // The current spoke gets 1.0, the one behind it about 0.93, the last, 11 behind, 0.25.
        color.setAlphaF(1.0 - 0.75 * behind / (Spokes - 1));
        pen.setColor(color);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * spoke / Spokes);
        painter.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.42));
        painter.restore();
    }
}

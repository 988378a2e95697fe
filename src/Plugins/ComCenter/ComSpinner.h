#pragma once

#include <QPointer>
#include <QWidget>

class Timer;

// The busy spinner of the communications mode: twelve spokes, the brightest one turning a step
// every twelfth of a second while it spins, on the program's clock. Hidden while stopped.
class ComSpinner : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Spokes = 12;
    static constexpr qint64 StepMsecs = 1000 / Spokes;

    explicit ComSpinner(int side, QWidget *parent = nullptr);
    ~ComSpinner() override;

    // Shows the spinner and draws it at once, before the caller goes on with its work.
    void startAnimation();
    void stopAnimation();
    bool isSpinning() const { return !m_timer.isNull(); }
    // The spoke drawn brightest.
    int step() const { return m_step; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<Timer> m_timer;
    int m_step = 0;
};

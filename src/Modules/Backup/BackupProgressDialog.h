#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress of a backup or a restore: the step under way, a busy indicator and Cancel, which
// is offered only while stopping changes nothing. Closing the window is asking to cancel.
class BackupProgressDialog : public QDialog
{
    Q_OBJECT

public:
    explicit BackupProgressDialog(QWidget *parent = nullptr);

    void setStep(const QString &text);
    void setCancellable(bool cancellable);
    QString step() const;
    bool isCancellable() const;

signals:
    void cancelRequested();

protected:
    void reject() override;

private:
    QLabel *m_step;
    QProgressBar *m_progress;
    QPushButton *m_cancel;
};

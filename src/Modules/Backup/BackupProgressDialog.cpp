/*
 * Shows the step under way over a busy bar and turns Cancel, Escape and closing into one signal to
 * the owner. Nothing here ends the window: it stays up until the owner takes it away.
 */
#include "Modules/Backup/BackupProgressDialog.h"

#include "Platform/Strings.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

BackupProgressDialog::BackupProgressDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_step(new QLabel),
      m_progress(new QProgressBar)
{
    setObjectName(QStringLiteral("BackupProgress"));
    setWindowTitle(Strings::localized("CW7Strings", QStringLiteral("Backup")));
    m_step->setWordWrap(true);
    // A range from 0 to 0 makes QProgressBar show a busy state: how much work is left is not
    // known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::rejected, this, &BackupProgressDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_step);
    layout->addWidget(m_progress);
    layout->addWidget(buttons);
    setMinimumWidth(380);
}

void BackupProgressDialog::setStep(const QString &text)
{
    m_step->setText(text);
}

QString BackupProgressDialog::step() const
{
    return m_step->text();
}

void BackupProgressDialog::setCancellable(bool cancellable)
{
    m_cancel->setEnabled(cancellable);
}

bool BackupProgressDialog::isCancellable() const
{
    return m_cancel->isEnabled();
}

// QDialog sends Escape and closing here too. The base class is not called, which keeps the window
// open; with Cancel disabled the request is dropped.
void BackupProgressDialog::reject()
{
    // The owner closes the window once the work has stopped.
    if (m_cancel->isEnabled())
        emit cancelRequested();
}

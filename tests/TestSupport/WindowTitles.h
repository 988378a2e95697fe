#pragma once

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QStringList>
#include <QWidget>

#include <cstdio>

// Every dialog, sheet and progress window the program shows carries a title of its own: one
// without is listed under the program's file name by the desktop, which tells the user nothing.
// (Panes a test shows on their own are not windows of the program, so only dialogs count.)
class UntitledWindows : public QObject
{
public:
    explicit UntitledWindows(QApplication *application) { application->installEventFilter(this); }

    // The windows shown without a title, by class and object name; told on stderr.
    const QStringList &found() const { return m_found; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        const auto *widget = qobject_cast<const QDialog *>(watched);
        if (!widget || !widget->isWindow())
            return false;
        if (!widget->windowTitle().trimmed().isEmpty())
            return false;
        const QString name = QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()),
                                                             widget->objectName());
        if (!m_found.contains(name)) {
            std::fprintf(stderr, "UNTITLED WINDOW: %s\n", qPrintable(name));
            m_found.append(name);
        }
        return false;
    }

private:
    QStringList m_found;
};

#pragma once

#include "Kits/QuillToolKit/QTKTableView.h"

#include <QApplication>
#include <QDrag>
#include <QIcon>
#include <QMimeData>
#include <QMouseEvent>
#include <QObject>

#include <algorithm>
#include <functional>

// Starts a drag of a task table's selected rows once the mouse moved far enough with the button
// held. `write` fills the drag's data from the rows (in row order) and the identifier of the
// column where the press was; false refuses the drag. Installed on the table's viewport.
class TaskTableDrag : public QObject
{
public:
    using Writer = std::function<bool(const QList<int> &rows, const QString &identifier, QMimeData *data)>;

    TaskTableDrag(QTKTableView *table, Writer write) : QObject(table), m_table(table), m_write(std::move(write)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            m_pressed = mouse->button() == Qt::LeftButton;
            m_start = mouse->position().toPoint();
        } else if (event->type() == QEvent::MouseMove && m_pressed) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if ((mouse->position().toPoint() - m_start).manhattanLength() < QApplication::startDragDistance())
                return false;
            m_pressed = false;
            const QString identifier = m_table->identifierOfColumn(m_table->columnAt(m_start.x()));
            QList<int> rows;
            for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
                rows.append(index.row());
            std::sort(rows.begin(), rows.end());
            auto *data = new QMimeData;
            if (rows.isEmpty() || !m_write(rows, identifier, data)) {
                delete data;
                return false;
            }
            auto *drag = new QDrag(m_table);
            drag->setMimeData(data);
            drag->setPixmap(QIcon(QStringLiteral(":/TaskLocal/Tasks.png")).pixmap(32, 32));
            drag->exec(Qt::CopyAction);
            return true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_pressed = false;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTKTableView *m_table;
    Writer m_write;
    QPoint m_start;
    bool m_pressed = false;
};

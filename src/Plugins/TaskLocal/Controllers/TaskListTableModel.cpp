/*
 * Answers a table view's questions about each task cell by role: displayValue() gives the text,
 * image() the pictures, and data() adds check state, font, colour and alignment. Cell values are
 * not cached, so after a change of the list reload() has to make the views ask again. Edits go the
 * other way: setData() changes nothing itself but passes a click to a handler given to
 * setHandlers(). data(), flags() and setData() all find their task through taskAtRow() and treat
 * one that is open for editing differently.
 */
#include "Plugins/TaskLocal/Controllers/TaskListTableModel.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/TaskWindows.h"
#include "Contracts/Tasks.h"
#include "Kits/QuillToolKit/QTKImage.h"
#include "Kits/QuillToolKit/QTKMultiEditableImageCell.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/CalendarDateFormat.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Clock.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Plugins/TaskLocal/Models/TaskCompletion.h"
#include "Plugins/TaskLocal/Models/TaskTableLayout.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "Plugins/TaskLocal/TaskLocalServices.h"

#include <QBrush>
#include <QFont>
#include <QIcon>

using Column = TaskSortOrder::Column;

namespace {

// An empty key stands for no category, and is also the result while no category service is
// registered.
QString categoryKeyOf(const QVKCalendarTodoPtr &task)
{
    CategoryService *service = categories();
    return service ? service->linkForKey(task->uid()) : QString();
}

bool isEdited(const QVKCalendarTodoPtr &task)
{
    auto *windows = ClassRegistry::find<TaskWindows>(ClassName::QABTaskWindowController);
    return windows && windows->editedTask(task);
}

// Gives an empty text for a missing or invalid date. The date is converted to local time before
// formatting, so the day shown is the user's day. Without a format in the settings, 5 March 2024
// reads 2024-03-05.
QString dateText(const QVKCalendarTodoPtr &task, const QString &key)
{
    const QDateTime date = task->objectForKey(key).toDateTime();
    if (!date.isValid())
        return {};
    QString format = defaults()->stringForKey(QStringLiteral("NSShortDateFormatString"));
    if (format.isEmpty())
        format = QStringLiteral("%Y-%m-%d");
    return CalendarDateFormat::format(date.toLocalTime(), format);
}

// Zero leaves the cell blank, so that only tasks with attachments or people show a number.
QString countText(qsizetype count)
{
    return count > 0 ? QString::number(count) : QString();
}

bool takesTextColour(Column column)
{
    return column != Column::Status && column != Column::Reminder && column != Column::Priority;
}

// The desktop theme's icon is preferred where the column names one; the bundled image serves as
// fallback when the theme lacks it.
QIcon headerIcon(const TaskTableLayout::ColumnSpec &spec)
{
    const QIcon bundled(QStringLiteral(":/TaskLocal/%1.png").arg(QLatin1String(spec.headerIcon)));
    return spec.themeIcon ? QIcon::fromTheme(QLatin1String(spec.themeIcon), bundled) : bundled;
}

} // namespace

// Both pictures are loaded once here, since image() is asked for them at each repaint. The theme's
// warning icon is turned into an image of at most 14 by 14 pixels, with the bundled one as
// fallback.
TaskListTableModel::TaskListTableModel(Rows rows, QObject *parent)
    : QAbstractTableModel(parent),
      m_rows(std::move(rows)),
      m_alarm(QStringLiteral(":/TaskLocal/Alarm.png")),
      m_alert(QIcon::fromTheme(QStringLiteral("dialog-warning"), QIcon(QStringLiteral(":/TaskLocal/Alert.png")))
                  .pixmap(14, 14)
                  .toImage())
{
}

// The empty reset is enough because the rows live outside the model. Views drop their selection
// and current index on a reset, so a caller that wants to keep them must restore them afterwards.
void TaskListTableModel::reload()
{
    beginResetModel();
    endResetModel();
}

// The list is fetched anew at each call, so a row number kept across a change may name another
// task or none. A row outside the list gives null, which callers have to check.
QVKCalendarTodoPtr TaskListTableModel::taskAtRow(int row) const
{
    const QList<QVKCalendarTodoPtr> &tasks = m_rows();
    return row >= 0 && row < tasks.size() ? tasks.at(row) : nullptr;
}

int TaskListTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : int(m_rows().size());
}

int TaskListTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : TaskSortOrder::ColumnCount;
}

QVariant TaskListTableModel::displayValue(const QVKCalendarTodoPtr &task, Column column) const
{
    switch (column) {
    case Column::Title:
        return task->objectForKey(kQVKSummaryProperty).toString();
    case Column::Attach: {
        auto *attachments = ClassRegistry::find<AttachmentModel>(ClassName::QABAttachmentModel);
        return countText(attachments ? attachments->attachedFilesForTask(task).size() : 0);
    }
    case Column::People:
        return countText(task->objectForKey(kQVKContactIdProperty).toStringList().size());
    case Column::StartDate:
        return dateText(task, kQVKDTStartProperty);
    case Column::DueDate:
        return dateText(task, kQVKDueProperty);
    case Column::CompletedDate:
        return dateText(task, kQVKCompletedProperty);
    case Column::Label: {
        // The category's name is looked up at each draw, so a renamed category shows its new name
        // without any change to the task.
        const QString key = categoryKeyOf(task);
        CategoryService *service = categories();
        return key.isEmpty() || !service ? QString() : service->nameForKey(key);
    }
    case Column::Priority:
        return QVKCalendarTodo::number2stars(task->objectForKey(kQVKPriorityProperty).toString());
    default:
        return {}; // drawn as images
    }
}

QVariant TaskListTableModel::image(const QVKCalendarTodoPtr &task, Column column) const
{
    switch (column) {
    case Column::Reminder:
        return task->reminders().isEmpty() ? QVariant() : QVariant(m_alarm);
    case Column::Warning: {
        // The setting picks which date makes a task late. A task without that date, or a completed
        // one, gets no alert. The comparison includes the moment itself: a date of 10:00 raises
        // the alert at 10:00 sharp.
        const QString key = TaskSortOrder::warningDateKey(defaults()->integerForKey(QStringLiteral("WarningDateRef")) != 0);
        const QDateTime reference = task->objectForKey(key).toDateTime();
        const bool due = reference.isValid() && !TaskCompletion::isCompleted(task) && reference <= Clock::now();
        return due ? QVariant(m_alert) : QVariant();
    }
    case Column::Status: {
        const bool completed = TaskCompletion::isCompleted(task);
        // The category key is looked up only while "ColorWithLabel" is on, but the service, if
        // there is one, draws the box either way. Without a service the plain box is drawn with an
        // invalid colour, meaning no tint was chosen.
        const QString key = defaults()->boolForKey(QStringLiteral("ColorWithLabel")) ? categoryKeyOf(task) : QString();
        if (CategoryService *service = categories())
            return completed ? service->checkedImageForKey(key, true) : service->switchImageForKey(key, true);
        return completed ? QTKImage::checkedImageWithColor(QColor()) : QTKImage::emptyImageWithColor(QColor());
    }
    default:
        return {};
    }
}

QVariant TaskListTableModel::data(const QModelIndex &index, int role) const
{
    // An index left over from a longer list finds no task and gets an empty answer for every role.
    const QVKCalendarTodoPtr task = index.isValid() ? taskAtRow(index.row()) : nullptr;
    if (!task)
        return {};
    const Column column = columnAt(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return displayValue(task, column);
    case Qt::DecorationRole:
        return image(task, column);
    case Qt::CheckStateRole:
        if (column != Column::Status)
            return {};
        return TaskCompletion::isCompleted(task) ? Qt::Checked : Qt::Unchecked;
    case Qt::FontRole:
        if (column == Column::Title && defaults()->boolForKey(QStringLiteral("TaskStripped"))
            && TaskCompletion::isCompleted(task)) {
            // Sets nothing but the strike-out; Qt's standard delegates fill in family and size
            // from the view's own font.
            QFont struck;
            struck.setStrikeOut(true);
            return struck;
        }
        return {};
    case Qt::ForegroundRole: {
        if (!takesTextColour(column))
            return {};
        // Tested before the category colour, so a task open for editing is grey whatever its
        // category.
        if (isEdited(task))
            return QBrush(Qt::gray);
        // Black is used when the setting is off, when the task has no category and when there is
        // no service.
        if (defaults()->boolForKey(QStringLiteral("QABLabelControllerColorText"))) {
            CategoryService *service = categories();
            const QString key = categoryKeyOf(task);
            return QBrush(service && !key.isEmpty() ? service->textColorForKey(key) : QColor(Qt::black));
        }
        return QBrush(Qt::black);
    }
    case Qt::TextAlignmentRole:
        if (column == Column::Attach || column == Column::People || column == Column::Warning)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case QTKMultiEditableImageCell::WithColorRole:
        if (column != Column::Priority)
            return {};
        return defaults()->boolForKey(QStringLiteral("ColorWithLabel"));
    default:
        return {};
    }
}

// Only the two clickable columns are disabled for a task open for editing. Its other cells stay
// enabled, so the row can still be selected.
Qt::ItemFlags TaskListTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Column column = columnAt(index.column());
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (column == Column::Status || column == Column::Priority) {
        const QVKCalendarTodoPtr task = taskAtRow(index.row());
        if (task && isEdited(task))
            flags &= ~Qt::ItemIsEnabled;
    }
    return flags;
}

bool TaskListTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const QVKCalendarTodoPtr task = index.isValid() ? taskAtRow(index.row()) : nullptr;
    // Asks flags() again, because setData() can be called directly, without a view that respects
    // disabled cells.
    if (!task || !(flags(index) & Qt::ItemIsEnabled))
        return false;
    const Column column = columnAt(index.column());
    if (column == Column::Priority && role == Qt::EditRole) {
        // Only the star cell's text counts.
        if (value.typeId() != QMetaType::QString || !m_handlers.starClicked)
            return false;
        m_handlers.starClicked(task, value.toString());
        return true;
    }
    // The new check state is ignored: the handler receives only the task and has to work out the
    // new state from it. Without a handler the click is refused.
    if (column == Column::Status && role == Qt::CheckStateRole && m_handlers.completionClicked) {
        m_handlers.completionClicked(task);
        return true;
    }
    return false;
}

QVariant TaskListTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The range test has to come before at(), which does not accept a section outside the list.
    if (orientation != Qt::Horizontal || section < 0 || section >= TaskSortOrder::ColumnCount)
        return {};
    // The header goes by the position in columns(), while columnAt() casts the same number to a
    // Column. Each spec must therefore stand at the position of its column's enum value, or
    // headers and cells would disagree.
    const TaskTableLayout::ColumnSpec &spec = TaskTableLayout::columns().at(section);
    const QString title = Strings::localized("TasksStrings", QLatin1String(spec.title));
    switch (role) {
    case Qt::DisplayRole:
        // A column with an icon shows no text in its header; its title remains available as the
        // tooltip.
        return spec.headerIcon ? QString() : title;
    case Qt::ToolTipRole:
        return title;
    case Qt::DecorationRole:
        return spec.headerIcon ? headerIcon(spec) : QVariant();
    case Qt::TextAlignmentRole:
        return spec.column == Column::Priority ? QVariant(int(Qt::AlignCenter)) : QVariant();
    case QTKTableView::ColumnIdentifierRole:
        return TaskSortOrder::identifier(spec.column);
    default:
        return {};
    }
}

#pragma once

#include <QAbstractListModel>
#include <QVariantList>
#include <QVariantMap>

class QItemSelectionModel;

// The list controller of the Merge pane: it holds the template list (entries of
// QABMergeTemplateList) and is the model of the pane's table, with its selection. A row shows
// "templateDisplay" (the name, and after the marker the file's name), the file's icon, and its
// subtitle grey while the file exists, red once it does not.
class QABMergeArrayController : public QAbstractListModel
{
    Q_OBJECT

public:
    // The subtitle's colour (QColor) of a row.
    static constexpr int SubtitleColorRole = Qt::UserRole + 1;

    explicit QABMergeArrayController(QObject *parent = nullptr);

    const QVariantList &content() const { return m_content; }
    void setContent(const QVariantList &content);
    QItemSelectionModel *selectionModel() const { return m_selection; }
    // The selected rows, in order.
    QList<int> selectionIndexes() const;

    // An entry made of the kept name and file.
    QVariantMap newObject() const;
    // Appends an entry for `name` and `path` (an empty name reads "Unnamed template").
    void addTemplateWithFile(const QString &name, const QString &path);
    // Changes the first selected entry; nothing without a selection.
    void editSelectedTemplateWithFile(const QString &name, const QString &path);
    // Appends the entries after whatever the list holds.
    void addObjects(const QVariantList &entries);
    // Removes the selected entries.
    void removeSelectedObjects();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    QString templateName;
    QString templateFile;

private:
    QVariantList m_content;
    QItemSelectionModel *m_selection;
};

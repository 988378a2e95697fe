#pragma once

#include <QFileDialog>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

// A save panel offering a choice of file types ("vcf" named "vCard", "tsv" named "Tabulated
// Text"…): the name typed gets the chosen type's extension when it has none. The program's own
// panel, so that the choice of type is always shown.
class QABExportPanel : public QFileDialog
{
    Q_OBJECT
public:
    // A new panel starting in the home folder with no file name.
    static std::unique_ptr<QABExportPanel> savePanel();

    // The types offered as (extension, name), the first chosen at the start.
    void setAvailableTypes(const QList<QPair<QString, QString>> &types);
    // Chooses the offered type with that extension.
    void setRequiredFileType(const QString &extension);
    // The extension of the type chosen; empty when none is offered.
    QString requiredFileType() const;
    // The chosen path, with the chosen type's extension added when its name has none; empty when
    // nothing was chosen.
    QString filename() const;

private:
    QABExportPanel();

    QList<QPair<QString, QString>> m_types;
};

/*
 * Builds a save dialog whose name filters run parallel to a list of (extension, name) pairs. The
 * position of the selected filter is the position of its type in m_types, and types are both
 * chosen and read back through that shared order.
 */
#include "Kits/QuillABPluginBaseKit/QABExportPanel.h"

#include <QDir>
#include <QFileInfo>

std::unique_ptr<QABExportPanel> QABExportPanel::savePanel()
{
    return std::unique_ptr<QABExportPanel>(new QABExportPanel);
}

QABExportPanel::QABExportPanel()
{
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setOption(QFileDialog::DontUseNativeDialog);
    setDirectory(QDir::homePath());
    selectFile(QString());
    // A name typed without an extension takes that of the type chosen last.
    connect(this, &QFileDialog::filterSelected, this, [this] { setDefaultSuffix(requiredFileType()); });
}

void QABExportPanel::setAvailableTypes(const QList<QPair<QString, QString>> &types)
{
    m_types = types;
    QStringList filters;
    // The pair of vcf and vCard becomes the filter vCard (*.vcf).
    for (const auto &[extension, name] : types)
        filters.append(QStringLiteral("%1 (*.%2)").arg(name, extension));
    setNameFilters(filters);
    if (!types.isEmpty())
        setRequiredFileType(types.first().first);
}

void QABExportPanel::setRequiredFileType(const QString &extension)
{
    // An extension that is not offered leaves the filter and the suffix as they were.
    for (qsizetype i = 0; i < m_types.size(); ++i) {
        if (m_types.at(i).first == extension) {
            selectNameFilter(nameFilters().value(i));
            // filterSelected tells of the user's choices, so a choice made by code sets the suffix
            // itself.
            setDefaultSuffix(extension);
            return;
        }
    }
}

QString QABExportPanel::requiredFileType() const
{
    const qsizetype index = nameFilters().indexOf(selectedNameFilter());
    return index >= 0 && index < m_types.size() ? m_types.at(index).first : QString();
}

QString QABExportPanel::filename() const
{
    const QStringList files = selectedFiles();
    // A folder counts as nothing chosen.
    if (files.isEmpty() || files.first().isEmpty() || QFileInfo(files.first()).isDir())
        return {};
    QString path = files.first();
    const QString extension = requiredFileType();
    // With vcf chosen, report becomes report.vcf, while report.txt keeps its own ending.
    if (!extension.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + extension;
    return path;
}

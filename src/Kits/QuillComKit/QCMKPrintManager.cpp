/*
 * Lays records out as a table in a text document and prints that document. showWindow is the
 * interactive path: accepting the dialog calls print, which builds the table through document at
 * that moment, so the columns must be set before the user accepts. Once showWindow has been called
 * the object ends with the dialog, so a caller must not use it after that.
 */
#include "Kits/QuillComKit/QCMKPrintManager.h"

#include "Platform/Strings.h"
#include "QuillComKit/Classes/QCMKRecord.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTextTableFormat>

namespace {

// Lists are joined by calling this again for each item, so {1, {2, 3}} prints as "1, 2, 3". A type
// with no conversion to text gives an empty cell.
QString textOf(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        return QLocale().toString(value.toDateTime().toLocalTime(), QLocale::ShortFormat);
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QStringList parts;
        const QVariantList list = value.toList();
        for (const QVariant &item : list)
            parts.append(textOf(item));
        return parts.join(QStringLiteral(", "));
    }
    // QVariant's own conversion would print "true" and "false".
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return value.canConvert<QString>() ? value.toString() : QString();
    }
}

} // namespace

QCMKPrintManager::QCMKPrintManager(const QList<QCMKRecordPtr> &records, QObject *parent)
    : QObject(parent), m_records(records), m_properties(allProperties())
{
}

QCMKPrintManager::~QCMKPrintManager() = default;

QStringList QCMKPrintManager::allProperties()
{
    return {kQCMKDateProperty, kQCMKDirectionProperty, kQCMKSummaryProperty, kQCMKSubjectProperty,
            kQCMKDurationProperty, kQCMKCommentProperty};
}

void QCMKPrintManager::setDefaultProperties(const QVariant &properties)
{
    const bool isList = properties.metaType().id() == QMetaType::QStringList
                        || properties.metaType().id() == QMetaType::QVariantList;
    QStringList keys;
    if (isList) {
        const QVariantList list = properties.toList();
        for (const QVariant &key : list) {
            if (key.metaType().id() == QMetaType::QString && !key.toString().isEmpty())
                keys.append(key.toString());
        }
    }
    // Entries that are empty or not text have been dropped by now. A list that held nothing else,
    // such as {"", 5}, counts as no choice and brings back the full set of columns.
    m_properties = keys.isEmpty() ? allProperties() : keys;
}

std::unique_ptr<QTextDocument> QCMKPrintManager::document() const
{
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    QTextTableFormat format;
    // Qt repeats header rows on each page that the table runs over.
    format.setHeaderRowCount(1);
    format.setCellPadding(3);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    // One row more than there are records, for the headings: record 0 goes to table row 1. Without
    // records only the headings are printed.
    QTextTable *table = cursor.insertTable(int(m_records.size()) + 1, int(m_properties.size()), format);
    for (int column = 0; column < m_properties.size(); ++column)
        table->cellAt(0, column).firstCursorPosition().insertText(
            Strings::localized("QCMKStrings", m_properties.at(column)));
    for (int row = 0; row < m_records.size(); ++row) {
        for (int column = 0; column < m_properties.size(); ++column) {
            const QCMKRecord &record = *m_records.at(row);
            const QString &key = m_properties.at(column);
            const QVariant value = key == kQCMKSummaryProperty ? QVariant(record.plainSummary()) : record.valueForProperty(key);
            // insertText takes the value as plain text: markup in it is printed as written
            table->cellAt(row + 1, column).firstCursorPosition().insertText(textOf(value));
        }
    }
    return document;
}

void QCMKPrintManager::print(QPrinter *printer) const
{
    document()->print(printer);
}

void QCMKPrintManager::showWindow()
{
    auto *printer = new QPrinter(QPrinter::HighResolution);
    auto *dialog = new QPrintDialog(printer, QApplication::activeWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(static_cast<QDialog *>(dialog), &QDialog::accepted, this, [this, printer] { print(printer); });
    // The dialog only borrows the printer, so it is freed here, once the dialog is gone and any
    // printing started by accepted is over. deleteLater lets this handler return before the
    // manager dies.
    connect(dialog, &QObject::destroyed, this, [this, printer] {
        delete printer;
        deleteLater();
    });
    dialog->open();
}

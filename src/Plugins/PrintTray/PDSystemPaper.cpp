/*
 * Translates what the system reports as its default paper into a paper identifier. The printer's
 * answer goes through a switch over Qt's page sizes, the papersize text through a hash of
 * lower-case names. No result is kept, so each call asks the printer, and if need be the file,
 * again.
 */
#include "Plugins/PrintTray/PDSystemPaper.h"

#include <QFile>
#include <QHash>
#include <QPrinterInfo>
#include <QStringList>

namespace {

// Small system file: a name and a comment at most.
constexpr qint64 MaxPapersizeBytes = 4096;

} // namespace

QString PDSystemPaper::papersizeFile()
{
    return QStringLiteral("/etc/papersize");
}

QString PDSystemPaper::defaultPaperID()
{
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (!printer.isNull()) {
        const QPageSize size = printer.defaultPageSize();
        // A valid size ends the search even when the switch lacks it: a printer set to A3 gives an
        // empty identifier and the file is not consulted.
        if (size.isValid())
            return paperIDForPageSize(size.id());
    }
    QFile file(papersizeFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return paperIDForPapersizeText(QString::fromLatin1(file.read(MaxPapersizeBytes)));
}

QString PDSystemPaper::paperIDForPageSize(QPageSize::PageSizeId size)
{
    switch (size) {
    case QPageSize::Letter:
        return QStringLiteral("na-letter");
    case QPageSize::Legal:
        return QStringLiteral("na-legal");
    case QPageSize::A4:
        return QStringLiteral("iso-a4");
    case QPageSize::A5:
        return QStringLiteral("iso-a5");
    case QPageSize::Folio:
        return QStringLiteral("folio");
    case QPageSize::Ledger:
        return QStringLiteral("ledger");
    case QPageSize::Tabloid:
        return QStringLiteral("tabloid");
    case QPageSize::Executive:
    case QPageSize::ExecutiveStandard:
        return QStringLiteral("Executive");
    default:
        return {};
    }
}

QString PDSystemPaper::paperIDForPapersizeText(const QString &text)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("letter"), QStringLiteral("na-letter")}, {QStringLiteral("legal"), QStringLiteral("na-legal")},
        {QStringLiteral("a4"), QStringLiteral("iso-a4")},        {QStringLiteral("a5"), QStringLiteral("iso-a5")},
        {QStringLiteral("folio"), QStringLiteral("folio")},      {QStringLiteral("ledger"), QStringLiteral("ledger")},
        {QStringLiteral("tabloid"), QStringLiteral("tabloid")},  {QStringLiteral("11x17"), QStringLiteral("tabloid")},
        {QStringLiteral("executive"), QStringLiteral("Executive")},
    };
    const QStringList lines = text.split(u'\n');
    for (const QString &line : lines) {
        // Cuts the comment, trims, then takes the first word in lower case: "  A4 paper # tray 1"
        // gives "a4", while "# a4" gives nothing and the loop moves on.
        const QString word = line.section(u'#', 0, 0).simplified().section(u' ', 0, 0).toLower();
        // The first line with a word decides. An unknown name such as "b5" returns empty, and
        // later lines are not tried.
        if (!word.isEmpty())
            return names.value(word);
    }
    return {};
}

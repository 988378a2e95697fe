#pragma once

#include <QPageSize>
#include <QString>

// The system's default paper as an identifier of the print tray's paper table ("na-letter",
// "iso-a4" …): the default printer's page size, else the paper named in /etc/papersize. Empty
// when neither answers or the paper is not in the table.
class PDSystemPaper
{
public:
    static QString defaultPaperID();

    // The table's identifier for a page size; empty for one the table lacks.
    static QString paperIDForPageSize(QPageSize::PageSizeId size);
    // The table's identifier for the text of a papersize file (its first word that is not a
    // comment, as libpaper reads it); empty when it names no paper of the table.
    static QString paperIDForPapersizeText(const QString &text);

    static QString papersizeFile();
};

#pragma once

#include "Kits/QuillContactKit/QCKPerson.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// What reading vCard data gave: a new person (in no store) for each card that could be read, in
// the order of the cards, and one sentence for each problem met (a card without its end, a
// picture that is not valid base64, lines outside any card …), naming the card and its line.
struct QCKVCardReadResult
{
    QList<QCKPersonPtr> people;
    QStringList errors;
};

// Reads vCards as other programs write them: versions 2.1 and 3.0, and 4.0 as far as they share
// their forms. The data may hold several cards; it is UTF-8 unless a byte-order mark or its
// zero bytes say UTF-16, and values in 2.1 cards may name their own character set and be
// quoted-printable. Lines may end in CRLF, LF or CR, and continue on lines that start with a
// blank or a tab.
//
// Every property the address book has is mapped (names, organisation, e-mails, phones,
// addresses with their country code, web pages, instant-messaging accounts, related names, the
// birthday and other dates, the note, the picture and the company flag), entry labels come from
// TYPE parameters or from the "X-ABLabel" of their itemN group, and PREF chooses the primary
// entry. Every other line is kept, in vCard 3.0 form, in kQCKVCardExtrasProperty for the writer.
// Nothing stops at bad input: what can be read is read, and the rest is named in the errors.
class QCKVCardReader
{
public:
    static QCKVCardReadResult read(const QByteArray &data);
};

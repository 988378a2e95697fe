#pragma once

#include <QByteArray>

class QCKPerson;

// Writes a person as one vCard 3.0, the form the reader takes back whole: UTF-8 text, CRLF line
// ends, lines folded at 75 octets (never inside a character), values escaped, the picture in
// base64. Labels travel as TYPE parameters where vCard has one for them, otherwise in an
// "itemN" group with an "X-ABLabel" line ("_$!<Spouse>!$_" for the address book's own labels);
// the primary entry of a list of several carries PREF. The lines the reader kept
// (kQCKVCardExtrasProperty) are written back as they came. A person just read keeps its values
// packed: they are written from there.
class QCKVCardWriter
{
public:
    // Appends the card's bytes to `out`.
    static void append(const QCKPerson &person, bool withNote, QByteArray &out);
};

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The contact properties a column of tab-separated text can be given: the positions of the
// property menu (0 "Do not import", separators between the groups, 44 the note), the label or
// date pattern each position starts with and the labels it offers.
class CsvContactMapping
{
public:
    enum class Kind {
        None,        // "Do not import"
        Separator,
        Text,        // replaces the value
        Date,        // read with the column's pattern
        List,        // a labelled entry added
        AddressPart, // a part of an address carrying the column's label
    };

    struct Property
    {
        Kind kind = Kind::None;
        QString key; // the property, or the address part
    };

    static constexpr int DoNotImport = 0;
    static constexpr int Birthday = 13;
    static constexpr int OtherDates = 14;
    static constexpr int RelatedNames = 42;

    // The 45 positions, in menu order.
    static const QList<Property> &properties();
    static Property property(int position); // Kind::None out of range
    // The menu title: the property's name from the contact kit, the address parts named with
    // their address ("Address (Street 1)"), texts of the string table "ABStrings".
    static QString title(int position);
    // The labels offered for a labelled position (none for dates and single values).
    static QStringList labels(int position);
    // The label or pattern a column gets when the position is chosen; empty for none.
    static QString initialLabel(int position);
};

// A column's choice: its position in the property menu and its label or date pattern (empty
// for none).
struct CsvContactColumn
{
    int position = CsvContactMapping::DoNotImport;
    QString label;

    bool operator==(const CsvContactColumn &other) const = default;
};

#pragma once

#include <QtGlobal>

// How QFKArchiver writes compact values and QFKUnarchiver reads them (internal to the kit).
// Counts are unsigned LEB128 numbers (seven bits a byte, lowest first), integers the same after
// a zigzag step, so that small negative numbers stay short.
namespace QFKArchiveForm {

// A text: one of these, then for a new text its length and code units; a number from
// FirstRepeatedString on names the text that was new (count - FirstRepeatedString)-th.
enum StringForm : quint8 { NullString = 0, NewUtf8String = 1, NewUtf16String = 2, FirstRepeatedString = 3 };

// A date: NewDate and its kind and fields, or 1 + the number of a date that was new before.
constexpr quint8 NewDate = 0;
enum DateKind : quint8 { InvalidDate = 0, LocalDate = 1, UtcDate = 2, OffsetDate = 3, DataStreamDate = 4 };

enum VariantKind : quint8 {
    NoValue = 0,
    StringValue = 1,
    DateValue = 2,
    StringListValue = 3,
    ListValue = 4,
    MapValue = 5,
    DataStreamValue = 6, // length, then the QVariant as QDataStream writes it
};

constexpr int MaxCountBytes = 10;
constexpr int MillisecondsPerDay = 86400000;

} // namespace QFKArchiveForm

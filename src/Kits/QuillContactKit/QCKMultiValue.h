#pragma once

#include <QMetaType>
#include <QSharedDataPointer>
#include <QString>
#include <QVariant>

// An ordered list of (identifier, label, value) entries, the value of a multi-valued property
// (e-mail addresses, phones, addresses …). A value type: copies are independent, so a changed
// copy is set back on the record with setValueForProperty. Every entry gets an identifier when
// it is added; it stays the same through edits, saves and reloads and is unique in its list.
// One entry is the primary one: the one chosen with setPrimaryIdentifier, else the first.
class QCKMultiValue
{
public:
    QCKMultiValue();
    QCKMultiValue(const QCKMultiValue &other);
    QCKMultiValue(QCKMultiValue &&other) noexcept;
    QCKMultiValue &operator=(const QCKMultiValue &other);
    QCKMultiValue &operator=(QCKMultiValue &&other) noexcept;
    ~QCKMultiValue();

    int count() const;
    bool isEmpty() const { return count() == 0; }
    // Out-of-range indexes answer an empty value, label or identifier.
    QVariant valueAtIndex(int index) const;
    QString labelAtIndex(int index) const;
    QString identifierAtIndex(int index) const;
    int indexForIdentifier(const QString &identifier) const; // -1 when absent
    QString primaryIdentifier() const;                       // empty when there is no entry
    QVariant primaryValue() const;                           // invalid when there is no entry
    QVariant valueForLabel(const QString &label) const;      // the first value with it, or invalid

    // Each answers the new entry's identifier.
    QString addValue(const QVariant &value, const QString &label);
    QString insertValue(const QVariant &value, const QString &label, int index); // clamped to the list
    bool replaceValueAtIndex(int index, const QVariant &value);
    bool replaceLabelAtIndex(int index, const QString &label);
    bool removeValueAndLabelAtIndex(int index);
    bool setPrimaryIdentifier(const QString &identifier); // false when no entry has it

    // Same entries (identifiers included), in the same order, with the same primary entry.
    bool operator==(const QCKMultiValue &other) const;
    bool operator!=(const QCKMultiValue &other) const { return !(*this == other); }

private:
    friend class QCKRecordCodec; // reads and writes the stored form, identifiers included

    void appendEntry(const QString &identifier, const QString &label, const QVariant &value);

    class Data;
    QSharedDataPointer<Data> d;
};

// Relocatable, so that a QVariant holds it in place rather than on the heap.
Q_DECLARE_TYPEINFO(QCKMultiValue, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(QCKMultiValue)

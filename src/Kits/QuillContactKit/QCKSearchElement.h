#pragma once

#include "Kits/QuillContactKit/QCKProperties.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <memory>

class QCKRecord;
class QCKSearchElement;
using QCKSearchElementPtr = std::shared_ptr<const QCKSearchElement>;

// The numbers are those callers pass (0 equal, 6 equal ignoring case …).
enum class QCKSearchComparison : int {
    Equal = 0,
    NotEqual = 1,
    LessThan = 2,
    LessThanOrEqual = 3,
    GreaterThan = 4,
    GreaterThanOrEqual = 5,
    EqualCaseInsensitive = 6,
    ContainsSubString = 7,
    ContainsSubStringCaseInsensitive = 8,
    PrefixMatch = 9,
    PrefixMatchCaseInsensitive = 10,
};

enum class QCKSearchConjunction : int {
    And = 0, // every element must match
    Or = 1,  // one element is enough
};

// A test of persons: one property (optionally one label of a multi-value, one key of a
// dictionary value) compared with a value, or several elements joined by a conjunction.
// Immutable once made; made by QCKPerson::searchElementForProperty and searchElementForConjunction.
//
// What matches:
// - A multi-value matches when one of its entries (with the label, when one is given) does.
// - With a key, the value under that key of a dictionary is compared; without one, a dictionary
//   matches when one of its values does.
// - Texts compare as texts, numbers as numbers, dates as dates; values of different kinds are
//   never equal (so NotEqual matches) and never ordered.
// - A record without a value (the property absent, an empty text, no entry with the label, no
//   value under the key) matches NotEqual only.
// - An element without a value (invalid, or an empty text) asks whether there is one: Equal
//   matches records without a value, NotEqual records with one, every other comparison nothing.
// - Elements only ever match persons.
class QCKSearchElement
{
public:
    static QCKSearchElementPtr searchElementForConjunction(QCKSearchConjunction conjunction, const QList<QCKSearchElementPtr> &children);

    bool matchesRecord(const QCKRecord &record) const;

    bool isConjunction() const { return m_isConjunction; }
    QString property() const { return m_property; }
    QString label() const { return m_label; }
    QString key() const { return m_key; }
    QVariant value() const { return m_value; }
    QCKSearchComparison comparison() const { return m_comparison; }
    QCKSearchConjunction conjunction() const { return m_conjunction; }
    QList<QCKSearchElementPtr> children() const { return m_children; }

    bool operator==(const QCKSearchElement &other) const;

private:
    friend class QCKPerson;
    friend class QCKRecordCodec;

    static QCKSearchElementPtr forProperty(const QString &property, const QString &label, const QString &key, const QVariant &value,
                                           QCKSearchComparison comparison);
    bool matchesLocked(const QCKRecord &record) const; // the record's lock is held
    bool matchesValue(const QVariant &value) const;

    bool m_isConjunction = false;
    QString m_property;
    QString m_label;
    QString m_key;
    QVariant m_value;
    QCKPropertyType m_valueType = QCKPropertyType::Unknown;
    QCKSearchComparison m_comparison = QCKSearchComparison::Equal;
    QCKSearchConjunction m_conjunction = QCKSearchConjunction::And;
    QList<QCKSearchElementPtr> m_children;
};

Q_DECLARE_METATYPE(QCKSearchElementPtr)

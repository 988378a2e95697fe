#pragma once

#include "Kits/QuillAddressBookKit/QABKLabels.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Platform/Expected.h"

#include <QList>
#include <QVariant>
#include <QWidget>

#include <memory>

class QButtonGroup;
class QComboBox;
class QCKPerson;
class QGridLayout;
class QLineEdit;
class QRadioButton;
class QToolButton;

// The editor of one list of a person (phones, e-mail addresses, web addresses, addresses,
// instant-messaging accounts, other dates, related names): one row per entry with its label
// (the kit's or a custom one), its value, the primary choice and a remove button, and an add
// button under the rows. The editor holds the values: the person changes only in
// saveToContact, which keeps the identifiers of the entries that stay, drops empty rows and
// keeps an untouched entry's value exactly as it was.
class QABKContactMultiValueEditor : public QWidget
{
    Q_OBJECT

public:
    QABKContactMultiValueEditor(const QString &property, QABKLabels::Kind kind, const QString &title,
                                QWidget *parent = nullptr);
    ~QABKContactMultiValueEditor() override;

    QString property() const { return m_property; }
    QABKLabels::Kind kind() const { return m_kind; }

    // Shows the person's list (none: no rows).
    void loadFromContact(const QCKPerson &person);
    void loadFromMultiValue(const QCKMultiValue &list);
    // The list as the rows say; an error naming the row when a value cannot be read (a date).
    Expected<QCKMultiValue> editedMultiValue() const;
    // Writes the list into the person (an empty list removes the property). Nothing is written
    // when a value cannot be read: the error says which.
    Status saveToContact(QCKPerson &person) const;
    // True when a row was added, removed or changed since the last load.
    bool isEdited() const;

    int rowCount() const { return int(m_rows.size()); }
    // Appends an empty row with the default label and puts the focus in its value.
    void addRow();
    void removeRow(int row);
    // The row's widgets, for the form's keyboard order and for tests.
    QComboBox *labelBoxAtRow(int row) const;
    QLineEdit *valueFieldAtRow(int row, int part = 0) const; // part: an address's field, in order
    QRadioButton *primaryButtonAtRow(int row) const;
    QToolButton *removeButtonAtRow(int row) const;
    QToolButton *addButton() const { return m_addButton; }

    // The address fields, in the order of valueFieldAtRow's parts.
    static QList<QString> addressKeys();

signals:
    void edited();

private:
    struct Row;

    void appendRow(const QString &identifier, const QString &label, const QVariant &value);
    void layoutRows();
    QString labelOfRow(const Row &row) const;
    Expected<QVariant> valueOfRow(const Row &row) const;
    void changed();

    const QString m_property;
    const QABKLabels::Kind m_kind;
    QCKMultiValue m_loaded;
    QList<std::shared_ptr<Row>> m_rows;
    QGridLayout *m_grid = nullptr;
    QButtonGroup *m_primaryGroup = nullptr;
    QToolButton *m_addButton = nullptr;
    bool m_edited = false;
    bool m_loading = false;
};

#pragma once

#include "Kits/QuillContactKit/QCKSearchElement.h"
#include "Kits/QuillContactKit/QCKSmartGroup.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

// Told when the smart-group editor closes: the element built, or null when cancelled.
class QABSmartListDelegate
{
public:
    virtual ~QABSmartListDelegate() = default;
    virtual void smartPanelClosedWithData(const QCKSearchElementPtr &element) = 0;
};

// The smart-group editor: a window-modal dialog with a name and rules (property, comparison,
// value), all or any of which a person must match. A smart group handed in is shown as rules;
// one whose element has another shape keeps that element untouched and only its name can be
// edited, which the editor says.
class QABSmartListDatasource : public QDialog
{
    Q_OBJECT

public:
    // One rule as the editor shows it.
    struct Rule
    {
        int property = 0;   // index in properties()
        int comparison = 0; // index in comparisons()
        QString value;
    };
    struct Property
    {
        QString property;
        QString key; // of an address part; empty otherwise
    };

    // initWithABSmartValues: an editor with one empty rule.
    QABSmartListDatasource();
    ~QABSmartListDatasource() override;

    void setDelegate(QABSmartListDelegate *delegate) { m_delegate = delegate; }
    // Loads the group's element back into rules (see the class comment).
    void setEditionData(const QCKSmartGroupPtr &group);
    void setSmartTitle(const QString &title);
    QString smartTitle() const;
    // Shows the editor as a sheet on the window; the delegate is told once when it closes.
    void showModalOnWindow(QWidget *window);

    // The rules as shown; false while an element they cannot show is kept.
    bool showsRules() const { return !m_keptElement; }
    QList<Rule> rules() const;
    void setRules(const QList<Rule> &rules, bool matchAll);
    void addRule();
    // The element of the rules (null when no rule has a value), or the kept one.
    QCKSearchElementPtr searchElement() const;

    static const QList<Property> &properties();
    static const QList<QCKSearchComparison> &comparisons();
    // The rules of an element made by this editor; nothing when it has another shape.
    static std::optional<QPair<QList<Rule>, bool>> rulesForElement(const QCKSearchElementPtr &element);

    QLineEdit *nameField() const { return m_nameField; }
    QComboBox *conjunctionPopUp() const { return m_conjunction; }
    QLabel *keptNotice() const { return m_keptNotice; }
    QPushButton *okButton() const { return m_okButton; }

private:
    struct RuleRow
    {
        QWidget *row;
        QComboBox *property;
        QComboBox *comparison;
        QLineEdit *value;
    };
    void appendRow(const Rule &rule);
    void removeRow(QWidget *row);
    void finish(int result);

    QABSmartListDelegate *m_delegate = nullptr;
    QCKSearchElementPtr m_keptElement;
    QLineEdit *m_nameField = nullptr;
    QComboBox *m_conjunction = nullptr;
    QLabel *m_keptNotice = nullptr;
    QWidget *m_ruleBox = nullptr;
    QVBoxLayout *m_ruleLayout = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_okButton = nullptr;
    QList<RuleRow> m_rows;
    bool m_told = false;
};

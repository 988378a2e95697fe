#pragma once

#include "Contracts/Categories.h"
#include "Contracts/ContractTypes.h"
#include "Kits/QuillContactKit/QCKContactRatings.h"
#include "Kits/QuillPrefKit/QABPreferencesProtocol.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>

class HtmlView;
class QTableView;
class TemplateAttributeModel;

// Which groups of fields the contact cards show, and the contacts' ratings. A template is a list
// of the seventeen attribute keys ("withPhonetic" … "withAddresses"); the default template
// applies to every contact without its own. Both are kept in "contactTemplate.plist" of the data
// folder ("DefaultTemplate" and contact id to template), the ratings in "contactRating.plist"
// (contact id to the rating as a decimal text). Files are written whole and atomically; a file
// that is not a property-list dictionary is set aside under a new name before it could be
// written over, and wrong-typed entries are skipped.
//
// The same controller is the "Template" pane: the seventeen groups as check boxes, All and
// None, and a preview of a sample card. Changes act on the default template at once; the file
// is written and the cards shown are refreshed by the pane's save.
class QABContactTemplateController : public QObject,
                                     public ContactTemplates,
                                     public QCKContactRatings,
                                     public QABPreferencesProtocol
{
    Q_OBJECT

public:
    static const QString DefaultTemplateKey; // "DefaultTemplate"
    static const QString DemoKey;            // "isDemo", marks the preview's card

    static QABContactTemplateController *sharedInstance();

    // Reads both files; the pane is built by setupPreferences.
    explicit QABContactTemplateController(QObject *parent = nullptr);
    ~QABContactTemplateController() override;

    QStringList allAttributes() override { return m_allAttributes; }
    QStringList allLocalizedAttributes() override { return m_allLocalizedAttributes; }
    QStringList attributesForContactId(const QString &uniqueId) override;
    void setAttributesForContactId(const QStringList &attributes, const QString &uniqueId) override;
    int ratingForContactId(const QString &uniqueId) const override;
    int ratingForContactId(const QString &uniqueId) override;
    void setRatingForContactId(int rating, const QString &uniqueId) override;
    void suicideReload() override;
    PersonComparison ratingComparison() override;

    // The pane.
    void setupPreferences() override;
    void loadPreferences() override;
    // Stores the default template, writes both files and refreshes the cards shown.
    void savePreferences() override;
    void defaultsActivated(QObject *sender) override; // every group
    // Rebuilds the preview first.
    QWidget *preferencesClientView() override;
    QPKIconbarPrefItem iconbarPrefItem() const override;
    void allActivated(QObject *sender);
    void noneActivated(QObject *sender);
    // The group at `row` is added to the default template when missing, removed when present.
    void selectTemplateAttribute(int row);

    // The default template in effect, as the pane edits it.
    QStringList defaultAttributes() const { return localAttributes; }
    QTableView *tableView() const { return templateTableView; }
    HtmlView *preview() const { return webPreview; }
    QCKPersonPtr sampleContact() const { return examplePerson; }

private:
    void readFiles();
    void writeTemplateFile();
    void writeRatingFile();
    void setDefaultAttributes(const QStringList &attributes);
    void reloadPreview();
    void makeSampleContact();

    QPointer<QWidget> prefView; // the preferences window takes it into its page stack
    HtmlView *webPreview = nullptr;
    QTableView *templateTableView = nullptr;
    TemplateAttributeModel *m_tableModel = nullptr;
    QMap<QString, QStringList> templateDictionary; // "DefaultTemplate" and contact id to template
    QHash<QString, int> rateDictionary;
    QStringList m_allLocalizedAttributes;
    QStringList m_allAttributes;
    QStringList localAttributes;
    QPKIconbarPrefItem prefIconbarItem;
    QCKPersonPtr examplePerson;
    // A damaged file that could not be set aside stays in place, never written over.
    bool m_templateFileKept = false;
    bool m_ratingFileKept = false;
};

// Persons by rating, the lower first; equal ratings, and two unrated persons, by unique id.
int QCKPersonCompareRating(const QCKPerson &a, const QCKPerson &b);

#pragma once

#include "Contracts/Import.h"
#include "Modules/ImportContacts/QABImportModel.h"

#include <QObject>

class HtmlView;
class QCheckBox;
class QDialog;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTKNavigationBar;

// The review of duplicates after a vCard import: a sheet on the main window in which the user
// decides, for each pair of an imported card and a stored card it matches, to keep the old card,
// keep the new one, keep both or update the old card; OK applies the decisions and hands the
// cards to add to the contacts mode's "Last Import" group, Cancel imports nothing.
class QABImportController : public QObject, public DuplicateReview
{
    Q_OBJECT

public:
    static QABImportController *sharedInstance();
    QABImportController();
    ~QABImportController() override;

    void startReviewWithContacts(const QList<Candidate> &contacts) override;

    // What the sheet is made of, for the hand that drives it.
    QDialog *importPanel() const { return m_panel; }
    QTableView *importNewCardsTableView() const { return m_newCardsTable; }
    QTableView *importLocalCardsTableView() const { return m_localCardsTable; }
    QCheckBox *importAllContactsButton() const { return m_allContactsButton; }
    QTKNavigationBar *importNavigationBar() const { return m_navigationBar; }
    QStackedWidget *importTabWebview() const { return m_tabView; }
    HtmlView *importKeepOldWebview() const { return m_keepOldWebview; }
    HtmlView *importKeepNewWebview() const { return m_keepNewWebview; }
    HtmlView *importKeepBothFirstWebview() const { return m_keepBothFirstWebview; }
    HtmlView *importKeepBothSecondWebview() const { return m_keepBothSecondWebview; }
    HtmlView *importUpdateWebview() const { return m_updateWebview; }
    // The cards to add so far: the imported cards that matched nothing.
    QList<QCKPersonPtr> noReviewedArray() const { return m_noReviewedArray; }

    void importValidButtonActivated();
    void importCancelButtonActivated();

    // A card's name as the tables show it.
    static QString displayName(const QCKPerson &person);

private:
    class NewCardsModel;
    class LocalCardsModel;

    void build();
    void decide(int status);
    void selectPage(int index);
    void setLabelForAllContacts(bool all);
    void tableViewDidChange(bool fromNewCards);
    void changeWebviewsWithItem(const QABImportDataPtr &data);
    // Only the shown pair's pages are on the disk: those of the pair shown before go.
    void writePairPages(const QABImportDataPtr &pair);
    void removePairPages(const QABImportDataPtr &gone, const QABImportDataPtr &shown);
    void reloadTables();
    void endReview();
    QCKPersonPtr selectedNewPerson() const;
    QABImportDataPtr selectedPair() const;

    QList<QCKPersonPtr> m_noReviewedArray;
    QABImportDataPtr m_shownPair; // its pages are on the disk
    QDialog *m_panel = nullptr; // owned
    QTableView *m_newCardsTable = nullptr;
    QTableView *m_localCardsTable = nullptr;
    NewCardsModel *m_newCardsModel = nullptr;
    LocalCardsModel *m_localCardsModel = nullptr;
    QCheckBox *m_allContactsButton = nullptr;
    QTKNavigationBar *m_navigationBar = nullptr;
    QStackedWidget *m_tabView = nullptr;
    HtmlView *m_keepOldWebview = nullptr;
    HtmlView *m_keepNewWebview = nullptr;
    HtmlView *m_keepBothFirstWebview = nullptr;
    HtmlView *m_keepBothSecondWebview = nullptr;
    HtmlView *m_updateWebview = nullptr;
};

#pragma once

#include "Contracts/ContractTypes.h"
#include "Kits/QuillAddressBookKit/QABKImagePickerProtocol.h"
#include "Platform/Expected.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantMap>

class EGroupLogoView;
class EGroupPeopleTableModel;
class EGroupPeopleTableView;
class QABEGroupCategoryArrayController;
class QABEGroupIndustryArrayController;
class QABKContactMultiAddress;
class QABKContactMultiPhone;
class QABKContactWeb;
class QAbstractItemModel;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPushButton;
class QStackedWidget;
class QTKNavigationBar;
class QTKTableView;
class QTableView;
class QToolButton;

// The editing form of one enterprise group: the company's name and numbers, category and
// industry (lists the user extends, kept in "categoryTemplates.plist" and
// "industryTemplates.plist"), logo, addresses, phones, web addresses, and the related people
// with their roles. The form holds the values; the group changes only in saveToGroup. Every
// change the user makes is told by `edited` (the window marks itself as holding unsaved edits).
class QABEGroupEditionController : public QObject, public QABKImagePickerProtocol
{
    Q_OBJECT

public:
    // Role of the people tables' rows holding the person.
    static constexpr int PersonRole = Qt::UserRole + 1;
    // The drag format between the two people tables.
    static const QString InternalDragType;

    QABEGroupEditionController();
    ~QABEGroupEditionController() override;

    QWidget *editionView() const { return editionView_; }
    QLineEdit *groupNameTextField() const { return groupNameTextField_; }

    void loadFromGroup(const QCKOrganizationGroupPtr &group);
    // Writes the form into the group: its card, logo, numbers, category, industry, members and
    // roles. Nothing is written when a list entry cannot be read (the error names it).
    Status saveToGroup(const QCKOrganizationGroupPtr &group);
    // The window closes: the list panels let go of their lists.
    void windowWillClose();

    QString windowTitle() const;
    bool imageViewState() const { return m_imageViewState; }
    void setImageViewState(bool state);
    QList<QVariantMap> &categoryTemplateArray() { return m_categoryTemplateArray; }
    void setCategoryTemplateArray(const QList<QVariantMap> &array);
    QList<QVariantMap> &industryTemplateArray() { return m_industryTemplateArray; }
    QABEGroupCategoryArrayController *categoryArrayController() const { return m_categoryArrayController; }
    QABEGroupIndustryArrayController *industryArrayController() const { return m_industryArrayController; }

    // Category and industry.
    void categoryActivated(const QString &title);
    void industryActivated(const QString &title);
    void openCategoryListPanel();
    void closeCategoryListPanel();
    void openIndustryListPanel();
    void closeIndustryListPanel();
    void addCustomCategoryActivated();
    void customCategoryValidButtonActivated();
    void customCategoryCancelButtonActivated();
    void addCustomIndustryActivated();
    void customIndustryValidButtonActivated();
    void customIndustryCancelButtonActivated();

    // Logo.
    void addPhotoActivated();
    void removePhotoActivated();
    void photoActivated();
    void setCroppedImage(const QImage &image) override;
    // A picture dropped or pasted on the logo: taken when Qt reads it; a PDF or anything else is
    // refused, the user told why.
    bool takeLogoData(const QByteArray &data);
    bool pictureHasChanged() const { return m_pictureHasChanged; }

    // People.
    void panelAddContactActivated();
    void panelRemoveContactActivated();
    void deleteItemsForTableView(QTableView *table);
    void searchInPanelActivated(const QString &text);
    void addContactsToRelatedPeople(const QList<QCKPersonPtr> &persons);
    void removeContactsFromRelatedPeople(const QList<QCKPersonPtr> &persons);
    const QList<QCKPersonPtr> &availableContacts() const { return m_availableContacts; }
    const QList<QCKPersonPtr> &relatedContacts() const { return m_relatedContacts; }
    QString roleOf(const QCKPersonPtr &person) const;
    // The drag out of a table: the people of these rows; the drop checks and the drop itself.
    QMimeData *tableViewWriteRows(QTableView *table, const QList<int> &rows);
    bool tableViewValidateDrop(QTableView *table, const QMimeData *data, QObject *source) const;
    bool tableViewAcceptDrop(QTableView *table, const QMimeData *data, QObject *source);
    void tableViewSelectionDidChange();

    // Roles: the role menu's items ("None", the roles, then "Custom..."), the index shown for a
    // related person, and a choice.
    QStringList roleMenuTitles() const;
    int roleMenuIndexForRow(int row) const;
    void tableViewSetRoleIndexForRow(int menuIndex, int row);
    void changeContactRole();
    void eGroupRoleCustomizationOK();
    void eGroupRoleCustomizationCancel();
    QMenu *eGroupPeopleRoleMenu() const { return eGroupPeopleRoleMenu_; }

    void anyActionThatNeedsToBeSaved();

    // Widgets, for the window and tests.
    QTKNavigationBar *navigBar() const { return navigBar_; }
    QStackedWidget *groupEditionTabView() const { return groupEditionTabView_; }
    QLabel *mainTextField() const { return mainTextField_; }
    QLabel *subTextField() const { return subTextField_; }
    QLineEdit *fieldForProperty(const QString &property) const { return m_fields.value(property); }
    QComboBox *groupCategoryPopUpButton() const { return groupCategoryPopUpButton_; }
    QComboBox *groupIndustryPopUpButton() const { return groupIndustryPopUpButton_; }
    EGroupLogoView *groupLogoImageView() const { return groupLogoImageView_; }
    QLineEdit *eGroupPeopleSearchTextField() const { return eGroupPeopleSearchTextField_; }
    QToolButton *eGroupPeopleAddContactButton() const { return eGroupPeopleAddContactButton_; }
    QToolButton *eGroupPeopleRemoveContactButton() const { return eGroupPeopleRemoveContactButton_; }
    EGroupPeopleTableView *eGroupPeopleAllContactsTableView() const { return eGroupPeopleAllContactsTableView_; }
    EGroupPeopleTableView *eGroupPeopleRelatedPeopleTableView() const { return eGroupPeopleRelatedPeopleTableView_; }
    QDialog *editListCategoryPanel() const { return editListCategoryPanel_; }
    QDialog *categoryPanel() const { return categoryPanel_; }
    QLineEdit *categoryTextField() const { return categoryTextField_; }
    QPushButton *categoryValidButton() const { return categoryValidButton_; }
    QDialog *rolePanel() const { return rolePanel_; }
    QLineEdit *roleTextField() const { return roleTextField_; }
    QPushButton *roleValidButton() const { return roleValidButton_; }
    QABKContactMultiAddress *addressController() const { return m_addressController; }
    QABKContactMultiPhone *phoneController() const { return m_phoneController; }
    QABKContactWeb *webController() const { return m_webController; }

signals:
    // The user changed something: the window holds unsaved edits.
    void edited();
    // The heading changed; the window shows it as its title.
    void titleChanged(const QString &title);

private:
    // The builder of the form ("EnterpriseGroup").
    void buildEnterpriseGroup();
    QWidget *buildCompanyPage();
    QWidget *buildListsPage();
    QWidget *buildPeoplePage();
    void buildPanels();
    QDialog *buildListPanel(const QString &title, QTKTableView **table, const std::function<void()> &close,
                            QAbstractItemModel *model, const std::function<void()> &add,
                            const std::function<void(const QList<int> &)> &remove);
    QDialog *buildCustomPanel(const QString &title, QLineEdit **field, QPushButton **ok,
                              const std::function<void()> &valid, const std::function<void()> &cancel);

    void updateMainTextFieldAndTitle();
    void refreshPopUp(QComboBox *popUp, const QList<QVariantMap> &list);
    void selectInPopUp(QComboBox *popUp, const QString &title);
    void popUpActivated(QComboBox *popUp, int index);
    void closeListPanel(QDialog *panel, QComboBox *popUp, const QList<QVariantMap> &list, const QString &last,
                        const QString &fileName);
    void addCustomEntry(QDialog *panel, QLineEdit *field, QComboBox *popUp, QList<QVariantMap> &list,
                        QABEGroupCategoryArrayController *category, QABEGroupIndustryArrayController *industry,
                        const QString &fileName);
    void saveList(const QList<QVariantMap> &list, const QString &fileName);
    void showCustomPanel(QDialog *panel, QLineEdit *field, QPushButton *ok);
    void updateEnterpriseRoleMenu();
    void reloadTables();
    QList<QCKPersonPtr> allContactsExceptRelated() const;
    QList<QCKPersonPtr> peopleAtRows(const QList<QCKPersonPtr> &list, const QList<int> &rows) const;
    void selectPeople(EGroupPeopleTableView *table, const QList<QCKPersonPtr> &list, const QList<QCKPersonPtr> &people);
    void showProblem(const QString &title, const QString &message);

    // Frame.
    QWidget *editionView_ = nullptr;
    QTKNavigationBar *navigBar_ = nullptr;
    QLabel *mainTextField_ = nullptr;
    QLabel *subTextField_ = nullptr;
    QLabel *groupImageView_ = nullptr;
    // Company.
    QLineEdit *groupNameTextField_ = nullptr;
    QStackedWidget *groupEditionTabView_ = nullptr;
    QHash<QString, QLineEdit *> m_fields; // by property
    QComboBox *groupCategoryPopUpButton_ = nullptr;
    QComboBox *groupIndustryPopUpButton_ = nullptr;
    EGroupLogoView *groupLogoImageView_ = nullptr;
    // People.
    QLineEdit *eGroupPeopleSearchTextField_ = nullptr;
    QToolButton *eGroupPeopleAddContactButton_ = nullptr;
    QToolButton *eGroupPeopleRemoveContactButton_ = nullptr;
    EGroupPeopleTableView *eGroupPeopleAllContactsTableView_ = nullptr;
    EGroupPeopleTableView *eGroupPeopleRelatedPeopleTableView_ = nullptr;
    EGroupPeopleTableModel *m_availableModel = nullptr;
    EGroupPeopleTableModel *m_relatedModel = nullptr;
    QMenu *eGroupPeopleRoleMenu_ = nullptr;
    // Panels.
    QLineEdit *categoryTextField_ = nullptr;
    QDialog *categoryPanel_ = nullptr;
    QPushButton *categoryValidButton_ = nullptr;
    QLineEdit *industryTextField_ = nullptr;
    QDialog *industryPanel_ = nullptr;
    QPushButton *industryValidButton_ = nullptr;
    QDialog *editListCategoryPanel_ = nullptr;
    QDialog *editListIndustryPanel_ = nullptr;
    QTKTableView *categoryTableView_ = nullptr;
    QTKTableView *industryTableView_ = nullptr;
    QLineEdit *roleTextField_ = nullptr;
    QDialog *rolePanel_ = nullptr;
    QPushButton *roleValidButton_ = nullptr;

    // State.
    bool m_imageViewState = true;
    bool m_pictureHasChanged = false;
    bool m_loading = false;
    QList<QVariantMap> m_industryTemplateArray;
    QList<QVariantMap> m_categoryTemplateArray;
    QABEGroupCategoryArrayController *m_categoryArrayController = nullptr;
    QABEGroupIndustryArrayController *m_industryArrayController = nullptr;
    QABKContactMultiAddress *m_addressController = nullptr;
    QABKContactMultiPhone *m_phoneController = nullptr;
    QABKContactWeb *m_webController = nullptr;
    QString m_lastCategoryString;
    QString m_lastIndustryString;
    QList<QCKPersonPtr> m_draggedContacts;
    QList<QCKPersonPtr> m_relatedContacts;
    QHash<QString, QString> m_relatedContactRoles; // person unique id to role label
    QSet<QString> m_customRoles;
    QStringList m_groupRoleLabels; // the group's related-names labels when loaded
    QList<QCKPersonPtr> m_availableContacts;
    QCKOrganizationGroupPtr m_editedEGroup;
    QString m_oldPanelSearchFieldValue;
};

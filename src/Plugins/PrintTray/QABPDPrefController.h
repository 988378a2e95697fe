#pragma once

#include "Kits/QuillPrefKit/QABPreferencesProtocol.h"
#include "Plugins/PrintTray/PrintTrayPane.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include "Plugins/PrintTray/PDAttributeTableModel.h"

// The print tray's preference pane: keeping the trays, printing on drop, the page set-up
// (paper, orientation, centring, margins) and, for contacts and tasks apart, the print style,
// the font and the printed attributes. Check boxes, pop-ups and attribute rows store their
// setting at once; saving stores the rest and has both trays apply the page set-up again.
// It also owns the paper table the trays print on.
class QABPDPrefController : public QObject, public QABPreferencesProtocol
{
    Q_OBJECT

public:
    static QABPDPrefController *sharedInstance();

    // The paper table: display names in order, and each name's paper identifier.
    static QStringList paperNames();
    static QVariantMap paperDictionary();
    // "DefaultPaperIndex" when it names a row of the paper table, else -1 (as if absent).
    static int storedPaperIndex();
    // The stored names of the contact attributes ("Photo" first) and the task property keys.
    static QStringList contactAttributeNames();
    static QStringList taskAttributeKeys();

    // QABPreferencesProtocol
    void setupPreferences() override;
    void loadPreferences() override;
    void savePreferences() override;
    void defaultsActivated(QObject *sender) override;
    QWidget *preferencesClientView() override { return m_pane.prefView; }
    QPKIconbarPrefItem iconbarPrefItem() const override { return m_iconbarPrefItem; }

    // Control actions; each stores its setting at once.
    void cleanPDButtonActivated(QObject *sender);
    void printNowPDButtonActivated(QObject *sender);
    void paperPopupButtonActivated(QObject *sender);
    void paperOrientationMatrixActivated(QObject *sender);
    void verticalCenterButtonActivated(QObject *sender);
    void horizontalCenterButtonActivated(QObject *sender);
    void styleContactPopupButtonActivated(QObject *sender);
    void styleTaskPopupButtonActivated(QObject *sender);
    void fontContactPopupButtonActivated(QObject *sender);
    void fontTaskPopupButtonActivated(QObject *sender);
    void allContactAttributesActivated(QObject *sender);
    void cleanContactAttributesActivated(QObject *sender);
    void allTaskAttributesActivated(QObject *sender);
    void cleanTaskAttributesActivated(QObject *sender);
    // A contact or task attribute row was ticked or unticked.
    void attributeContactActivated(int row);
    void attributeTaskActivated(int row);

    const PrintTrayPane &outlets() const { return m_pane; }
    QStringList propertiesContactArray() const { return m_propertiesContactArray; }
    QStringList propertiesTaskArray() const { return m_propertiesTaskArray; }
    bool withPhoto() const { return m_withPhoto; }

private:
    QABPDPrefController();
    void awakeFromNib();
    void selectPaperIdentifier(const QString &identifier);
    void selectSystemPaper();
    void reloadAttributeTables();

    PrintTrayPane m_pane;
    QPointer<PDAttributeTableModel> m_contactModel; // owned by the view
    QPointer<PDAttributeTableModel> m_taskModel;
    QStringList m_contactLabels;
    QStringList m_taskLabels;
    QStringList m_propertiesContactArray;
    QStringList m_propertiesTaskArray;
    bool m_withPhoto = false;
    QPKIconbarPrefItem m_iconbarPrefItem;
};

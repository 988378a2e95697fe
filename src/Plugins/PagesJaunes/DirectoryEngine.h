#pragma once

#include "Kits/QuillWebKit/QWKRequest.h"
#include "Plugins/PagesJaunes/YPPluginProtocol.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The frame every directory engine follows: the wanted contact, the total, the pages read one
// after the other on the search's thread, and the notifications.
class DirectoryEngine : public QObject, public YPPluginProtocol
{
    Q_OBJECT
    Q_INTERFACES(YPPluginProtocol)

public:
    ~DirectoryEngine() override;

    int typeOfSearch() const override { return m_yellowPages ? 1 : 0; }
    QSet<QString> countryCodes() const override { return {m_countryCode}; }
    QString name() const override;
    void setName(const QString &name) override;
    QUrl serviceURL() const override;
    void goFindInfosForPerson(const QCKPersonPtr &person) override;

    QString sessionCode() const;
    void setSessionCode(const QString &code);

protected:
    using Extraction = std::function<QList<QCKPersonPtr>(const QString &page)>;

    DirectoryEngine(const QString &name, bool yellowPages, const QString &countryCode, const QString &serviceKey,
                    const QString &resultPath);

    // The search of the wanted person, on the calling thread.
    virtual void search() = 0;

    QCKPersonPtr wantedPerson() const { return m_wantedPerson; }
    bool yellowPages() const { return m_yellowPages; }
    // The service's address, when its setting holds one that may be fetched.
    std::optional<QUrl> serviceAddress() const;
    // Whether the wanted record is of the kind this engine looks for.
    bool isWantedKind() const;
    QString firstAddressLabel() const;
    QVariantMap firstAddress() const;
    QString wantedValue(const QString &property) const;

    static QString localized(const QString &key);
    // The page at `url`, empty when there is none to fetch.
    static QString page(const std::optional<QUrl> &url);
    // `address`, made of our fixed text and page text, kept only when it is still on the service's
    // scheme, host and port.
    std::optional<QUrl> addressOnService(const QString &address) const;

    // The total of this search: `found`, lowered to the host's maximum and to `cap`; posts the
    // first progress notice. `defaultCap` applies when no host is there to ask.
    void setTotal(int found, std::optional<int> cap, std::optional<int> defaultCap = std::nullopt);
    int total() const { return m_totalNbrOfResults; }
    // Posts the progress notice of a page read (before its records are added).
    void postPageProgress();
    void addRecords(const QList<QCKPersonPtr> &records);
    // Reads the further pages one after the other, counting them down, and ends the search
    // with every record after the last.
    void readFurtherPages(const QList<std::optional<QUrl>> &pages, const Extraction &extract);
    void endWithRecords();
    void endWithError(const QString &message, const std::optional<QString> &request);

private:
    void post(const QString &notificationName, const QVariantMap &userInfo);

    mutable QMutex m_nameMutex;
    QString m_name;
    const bool m_yellowPages;
    const QString m_countryCode;
    const QString m_serviceKey;
    const QString m_resultPath;

    QMutex m_searchMutex; // one search at a time
    int m_totalNbrOfResults = 0;
    QCKPersonPtr m_wantedPerson;
    QString m_sessionCode;
    mutable QMutex m_allPersonsLock;
    unsigned m_threadCounter = 0;
    QList<QCKPersonPtr> m_allPersons;
};

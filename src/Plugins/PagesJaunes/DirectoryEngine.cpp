/*
 * Runs a directory search from start to end around the search() of a subclass.
 * goFindInfosForPerson resets the state and calls search(), which checks the wanted contact, sets
 * the total, adds the first page's records and hands the remaining addresses to readFurtherPages.
 * Pages are read in order on the calling thread, and the results leave through
 * ypProgressNotification and ypEndNotification. m_searchMutex is held for a whole search, while
 * m_allPersonsLock is held only briefly around the record list and the page counter.
 */
#include "Plugins/PagesJaunes/DirectoryEngine.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillWebKit/QWKHTMLString.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"

DirectoryEngine::DirectoryEngine(const QString &name, bool yellowPages, const QString &countryCode,
                                 const QString &serviceKey, const QString &resultPath)
    : m_name(name)
    , m_yellowPages(yellowPages)
    , m_countryCode(countryCode)
    , m_serviceKey(serviceKey)
    , m_resultPath(resultPath)
{
}

DirectoryEngine::~DirectoryEngine()
{
    QMutexLocker wait(&m_searchMutex); // a search still running ends first
}

QString DirectoryEngine::name() const
{
    // The name has its own mutex, so it can be read or changed while a search holds m_searchMutex.
    QMutexLocker lock(&m_nameMutex);
    return m_name;
}

void DirectoryEngine::setName(const QString &name)
{
    QMutexLocker lock(&m_nameMutex);
    m_name = name;
}

QString DirectoryEngine::sessionCode() const
{
    return m_sessionCode;
}

void DirectoryEngine::setSessionCode(const QString &code)
{
    m_sessionCode = code;
}

std::optional<QUrl> DirectoryEngine::serviceAddress() const
{
    // An unset or blank setting gives no address silently; a setting that holds something
    // unfetchable is logged as well.
    const QString text = UserDefaults::standardUserDefaults()->stringForKey(m_serviceKey).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QUrl address(text, QUrl::StrictMode);
    if (!QWKHTMLString::isFetchable(address)) {
        Log::line("%@: the setting \"%@\" is not an https address; nothing is fetched", metaObject()->className(),
                  m_serviceKey);
        return std::nullopt;
    }
    return address;
}

QUrl DirectoryEngine::serviceURL() const
{
    const std::optional<QUrl> service = serviceAddress();
    return service ? QUrl(service->toString(QUrl::StripTrailingSlash) + m_resultPath) : QUrl();
}

void DirectoryEngine::goFindInfosForPerson(const QCKPersonPtr &person)
{
    // A second caller waits here until the running search has returned. QMutex is not recursive,
    // so search() must not call this method on its own thread.
    QMutexLocker oneAtATime(&m_searchMutex);
    // A null contact is replaced by an empty one, which lets the helpers below dereference
    // m_wantedPerson without a check.
    m_wantedPerson = person ? person : QCKPerson::create();
    m_totalNbrOfResults = 0;
    m_sessionCode.clear();
    {
        QMutexLocker lock(&m_allPersonsLock);
        m_threadCounter = 0;
        m_allPersons.clear();
    }
    search();
}

bool DirectoryEngine::isWantedKind() const
{
    // Any non-zero flag value counts as a company; a contact without flags reads as 0, a person.
    const bool company = m_wantedPerson->valueForProperty(kABPersonFlags).toLongLong() != 0;
    return company == m_yellowPages;
}

QString DirectoryEngine::firstAddressLabel() const
{
    // A contact without the address property reads as an empty QCKMultiValue, not as an error.
    return m_wantedPerson->valueForProperty(kABAddressProperty).value<QCKMultiValue>().labelAtIndex(0);
}

QVariantMap DirectoryEngine::firstAddress() const
{
    return m_wantedPerson->valueForProperty(kABAddressProperty).value<QCKMultiValue>().valueAtIndex(0).toMap();
}

QString DirectoryEngine::wantedValue(const QString &property) const
{
    return m_wantedPerson->valueForProperty(property).toString();
}

QString DirectoryEngine::localized(const QString &key)
{
    return Strings::localized("InfoBelStrings", key);
}

QString DirectoryEngine::page(const std::optional<QUrl> &url)
{
    return url ? QWKHTMLString::htmlStringFromURL(*url) : QString();
}

std::optional<QUrl> DirectoryEngine::addressOnService(const QString &address) const
{
    const std::optional<QUrl> service = serviceAddress();
    // The address may contain text taken from a page, hence the tolerant parsing followed by the
    // comparison with the service. A port written out differs from one left out: an address with
    // :443 is refused when the setting names no port.
    const QUrl url(address, QUrl::TolerantMode);
    if (!service || !url.isValid() || url.scheme().compare(service->scheme(), Qt::CaseInsensitive) != 0
        || url.host().compare(service->host(), Qt::CaseInsensitive) != 0 || url.port(-1) != service->port(-1))
        return std::nullopt;
    return url;
}

void DirectoryEngine::setTotal(int found, std::optional<int> cap, std::optional<int> defaultCap)
{
    int total = found;
    // The host's maximum replaces defaultCap, and cap applies in both cases. With 340 found, a
    // host maximum of 250 and a cap of 100, the total is 100; with 3000 found, no host and a
    // defaultCap of 1000, it is 1000.
    if (const DirectoryEngineHost *host = ClassRegistry::find<DirectoryEngineHost>(ClassName::QABPJController)) {
        total = std::min(total, host->maxNbrOfResults());
    } else if (defaultCap && total > *defaultCap) {
        Log::line("%@: %d results found; with no directory host to ask, the first %d are read",
                  metaObject()->className(), total, *defaultCap);
        total = *defaultCap;
    }
    if (cap)
        total = std::min(total, *cap);
    m_totalNbrOfResults = total;
    post(QStringLiteral("ypProgressNotification"),
         {{QStringLiteral("wantedPerson"), QVariant::fromValue(m_wantedPerson)},
          {QStringLiteral("totalNbrOfResults"), total}});
}

void DirectoryEngine::postPageProgress()
{
    // The count is taken under the lock but posted after its release, since an observer that came
    // back for the list would otherwise block. A page's own records are not in it yet: with full
    // pages of 24, the first notice says 0 and the second 24.
    qsizetype gathered = 0;
    {
        QMutexLocker lock(&m_allPersonsLock);
        gathered = m_allPersons.size();
    }
    post(QStringLiteral("ypProgressNotification"),
         {{QStringLiteral("wantedPerson"), QVariant::fromValue(m_wantedPerson)},
          {QStringLiteral("totalNbrOfResults"), m_totalNbrOfResults},
          {QStringLiteral("processingResult"), int(gathered)}});
}

void DirectoryEngine::addRecords(const QList<QCKPersonPtr> &records)
{
    QMutexLocker lock(&m_allPersonsLock);
    m_allPersons.append(records);
}

void DirectoryEngine::readFurtherPages(const QList<std::optional<QUrl>> &pages, const Extraction &extract)
{
    // The countdown below would never reach zero without a page, so the end is posted here.
    if (pages.isEmpty()) {
        endWithRecords();
        return;
    }
    {
        QMutexLocker lock(&m_allPersonsLock);
        // The full number is added before the first page is read; counting up page by page would
        // reach zero after each one and end the search early.
        m_threadCounter += unsigned(pages.size());
    }
    for (const std::optional<QUrl> &url : pages) {
        // An entry without an address gives an empty text and is still counted down, so one
        // unusable page does not keep the search from ending.
        addRecords(extract(page(url)));
        bool last = false;
        {
            QMutexLocker lock(&m_allPersonsLock);
            last = --m_threadCounter == 0;
        }
        if (last)
            endWithRecords();
    }
}

void DirectoryEngine::endWithRecords()
{
    // Posted outside the lock with a copy, so that an observer may call back into the engine and
    // may keep the records; the engine's own list is emptied after delivery.
    QList<QCKPersonPtr> records;
    {
        QMutexLocker lock(&m_allPersonsLock);
        records = m_allPersons;
    }
    post(QStringLiteral("ypEndNotification"), {{QStringLiteral("allPersonsArray"), QVariant::fromValue(records)},
                                               {QStringLiteral("wantedPerson"), QVariant::fromValue(m_wantedPerson)}});
    QMutexLocker lock(&m_allPersonsLock);
    m_allPersons.clear();
}

void DirectoryEngine::endWithError(const QString &message, const std::optional<QString> &request)
{
    QVariantMap info{{QStringLiteral("errorMsg"), message},
                     {QStringLiteral("wantedPerson"), QVariant::fromValue(m_wantedPerson)}};
    // An absent request leaves the key out of the notification, whereas an empty string is still
    // passed on as an entry.
    if (request)
        info.insert(QStringLiteral("request"), *request);
    post(QStringLiteral("ypEndNotification"), info);
}

void DirectoryEngine::post(const QString &notificationName, const QVariantMap &userInfo)
{
    NotificationCenter::defaultCenter()->postNotification(notificationName, this, userInfo);
}

#pragma once

#include "Kits/QuillContactKit/QCKPerson.h"

#include <QSet>
#include <QString>
#include <QUrl>
#include <QtPlugin>

// The interface of a directory engine plug-in. Its host makes one engine and hands it contacts
// to look up, each on a thread of the host's; the engine answers only by notifications, with
// itself as sender, posted on that thread:
//   "ypProgressNotification"  "wantedPerson" (QCKPersonPtr), "totalNbrOfResults" (int), and after
//                             each result page "processingResult" (int: records gathered before it)
//   "ypEndNotification"       "wantedPerson" and either "allPersonsArray" (QList<QCKPersonPtr>) or
//                             "errorMsg" (QString) with "request" (QString, absent for the session
//                             step's errors)
// A search for a record of the wrong kind posts nothing.
class YPPluginProtocol
{
public:
    virtual ~YPPluginProtocol() = default;

    // 0: persons (white pages), 1: companies (yellow pages).
    virtual int typeOfSearch() const = 0;
    virtual QSet<QString> countryCodes() const = 0;
    virtual QString name() const = 0;
    virtual void setName(const QString &name) = 0;
    // The service's result page; empty while the service's address is not set.
    virtual QUrl serviceURL() const = 0;
    // Runs one search on the calling thread; a second call waits for the first to end.
    virtual void goFindInfosForPerson(const QCKPersonPtr &person) = 0;
};

#define YPPluginProtocol_iid "org.cardwell.YPPluginProtocol/1.0"
Q_DECLARE_INTERFACE(YPPluginProtocol, YPPluginProtocol_iid)

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// The user's settings: registered defaults (never written) under the application domain, an
// XML property list in the preferences folder (~/.config/Cardwell). Values keep their property-list types. Safe to use
// from any thread; changes are written on synchronize() and soon after each change.
class UserDefaults : public QObject
{
    Q_OBJECT

public:
    static const QString ApplicationDomain;

    static UserDefaults *standardUserDefaults();

    // Answers the value of the application domain, else the registered default, else nothing.
    QVariant objectForKey(const QString &key) const;
    QString stringForKey(const QString &key) const;      // strings, and numbers as text
    qint64 integerForKey(const QString &key) const;      // numbers, and a text's leading digits
    double doubleForKey(const QString &key) const;
    bool boolForKey(const QString &key) const;           // numbers, and texts such as "YES" or "1"
    QVariantList arrayForKey(const QString &key) const;
    QStringList stringArrayForKey(const QString &key) const; // empty unless every item is a string
    QVariantMap dictionaryForKey(const QString &key) const;
    QByteArray dataForKey(const QString &key) const;
    QDateTime dateForKey(const QString &key) const;

    void setObjectForKey(const QVariant &value, const QString &key); // an invalid value removes the key
    void setIntegerForKey(qint64 value, const QString &key) { setObjectForKey(QVariant(value), key); }
    void setBoolForKey(bool value, const QString &key) { setObjectForKey(QVariant(value), key); }
    void setDoubleForKey(double value, const QString &key) { setObjectForKey(QVariant(value), key); }
    void removeObjectForKey(const QString &key);

    void registerDefaults(const QVariantMap &defaults);
    QVariantMap registeredDefaults() const;

    // Writes pending changes, or rereads the file when another process changed it.
    bool synchronize();

    // The persistent domains of other applications, by name ("com.apple.mail").
    QVariantMap persistentDomainForName(const QString &domain) const;
    bool setPersistentDomainForName(const QVariantMap &values, const QString &domain);
    bool removePersistentDomainForName(const QString &domain);

    // Conversions shared with the other readers of settings-like values.
    static qint64 integerValue(const QVariant &value);
    static double doubleValue(const QVariant &value);
    static bool boolValue(const QVariant &value);

private:
    UserDefaults();
    void loadIfNeeded() const;
    void reload() const; // rereads the file when its content changed since we last read or wrote it
    void scheduleSave();
    bool damagedFileOutOfTheWay() const;

    mutable QMutex m_mutex;
    mutable bool m_loaded = false;
    mutable QByteArray m_fileStamp; // the file's content as last read or written (see contentStamp)
    mutable QVariantMap m_domain;
    // The domain file could not be read nor moved aside: it is kept, so nothing is written.
    mutable bool m_damagedInPlace = false;
    QVariantMap m_registered;
    bool m_dirty = false;
    bool m_saveScheduled = false;
};

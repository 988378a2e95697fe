/*
 * Checks the rules behind the update check with plain values, without a network, a clock or a
 * window. Version lists of many shapes go in and a number comes out, with 0 for whatever cannot be
 * read as a version. The other tests cover the date of the next check with its period, and the
 * addresses built from a server and a language.
 */
#include "Modules/Update/UpdateCheck.h"

#include "TestMain.h"

#include <QTimeZone>

class TestUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void versionOf_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<qint64>("version");
        QTest::newRow("integer") << QVariant(qint64(265)) << qint64(265);
        // The fraction is cut off, not rounded: 300.7 gives 300.
        QTest::newRow("real") << QVariant(300.7) << qint64(300);
        QTest::newRow("text") << QVariant(QStringLiteral("300")) << qint64(300);
        QTest::newRow("dotted text reads its leading digits") << QVariant(QStringLiteral("2.7")) << qint64(2);
        QTest::newRow("text without digits") << QVariant(QStringLiteral("new")) << qint64(0);
        QTest::newRow("negative text") << QVariant(QStringLiteral("-5")) << qint64(0);
        // Converting the QVariant directly would give 1, so a boolean has to be turned down by its
        // type. The list below is refused although it holds a number.
        QTest::newRow("boolean") << QVariant(true) << qint64(0);
        QTest::newRow("list") << QVariant(QVariantList{qint64(300)}) << qint64(0);
        QTest::newRow("missing") << QVariant() << qint64(0);
    }

    void versionOf()
    {
        QFETCH(QVariant, value);
        QFETCH(qint64, version);
        QVariantMap application;
        // An invalid value stands for a missing key, so the key is left out altogether.
        if (value.isValid())
            application.insert(QStringLiteral("0"), value);
        const QVariantMap list{
            {QStringLiteral("CW"), QVariantMap{{QStringLiteral("APPL"), application}}}};
        QCOMPARE(UpdateCheck::versionOf(list), version);
    }

    void versionOfAnotherShape()
    {
        QCOMPARE(UpdateCheck::versionOf(QVariant()), qint64(0));
        // Text stands where a dictionary is expected; the lookup has to end with 0 there.
        QCOMPARE(UpdateCheck::versionOf(QVariantMap{{QStringLiteral("CW"), QStringLiteral("APPL")}}), qint64(0));
    }

    void nextCheckDate_data()
    {
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<QDateTime>("last");
        QTest::addColumn<QDateTime>("next");
        QTest::addColumn<qint64>("period");
        const QTimeZone paris("Europe/Paris");
        const QDateTime march(QDate(2026, 3, 1), QTime(10, 0), paris);
        QTest::newRow("daily") << qint64(0) << march << QDateTime(QDate(2026, 3, 2), QTime(10, 0), paris) << qint64(86400);
        QTest::newRow("weekly") << qint64(1) << march << QDateTime(QDate(2026, 3, 8), QTime(10, 0), paris) << qint64(604800);
        // February 2026 has no 31st, so the date falls back to the 28th. The period is a fixed 30
        // days and does not follow the length of the month.
        QTest::newRow("monthly from 31 January")
            << qint64(2) << QDateTime(QDate(2026, 1, 31), QTime(10, 0), paris)
            << QDateTime(QDate(2026, 2, 28), QTime(10, 0), paris) << qint64(30 * 86400);
        QTest::newRow("any other value is daily")
            << qint64(7) << march << QDateTime(QDate(2026, 3, 2), QTime(10, 0), paris) << qint64(86400);
    }

    void nextCheckDate()
    {
        QFETCH(qint64, interval);
        QFETCH(QDateTime, last);
        QFETCH(QDateTime, next);
        QFETCH(qint64, period);
        // The date and the period come from separate functions and can differ: from 31 January to
        // 28 February is 28 days, while the period is 30.
        QCOMPARE(UpdateCheck::nextCheckDate(last, interval), next);
        QCOMPARE(UpdateCheck::periodSeconds(interval), period);
    }

    void addresses()
    {
        // Ends with a slash on purpose: the results must have a single slash before the language.
        const QString server = QStringLiteral("https://updates.example.org/");
        QCOMPARE(UpdateCheck::versionListUrl(server).toString(),
                 QStringLiteral("https://updates.example.org/en/store/download/update/CW-APPL-0/version.plist"));
        // The language changes the address of the release notes alone; the version list and the
        // download stay under "en".
        QCOMPARE(UpdateCheck::releaseNotesUrl(server, QStringLiteral("fr")).toString(),
                 QStringLiteral("https://updates.example.org/fr/store/download/update/CW-APPL-0/releaseNote.html"));
        QCOMPARE(UpdateCheck::downloadUrl(server).toString(),
                 QStringLiteral("https://updates.example.org/en/store/download/update/CW-APPL-0/Cardwell.tar.gz"));
        // A language code from the translations that could change the address falls back.
        QCOMPARE(UpdateCheck::languageCode(QStringLiteral("pt-BR")), QStringLiteral("pt-BR"));
        // As part of a path this text would climb out of the folder, so it gives "en", and so does
        // an empty code.
        QCOMPARE(UpdateCheck::languageCode(QStringLiteral("../../x")), QStringLiteral("en"));
        QCOMPARE(UpdateCheck::languageCode(QString()), QStringLiteral("en"));
    }
};

CW_TEST_MAIN(TestUpdateCheck)
#include "tst_UpdateCheck.moc"

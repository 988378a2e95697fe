/*
 * Checks text formatting with printf-style and %@ directives, the lookup of translated strings,
 * and the shape of log lines. The formatting rows run through one slot that passes the arguments
 * as a list, while a second slot calls the variadic form. The lookup test installs a small
 * translator of its own and removes it again, and the log test reads back what was logged through
 * a capture object.
 */
#include "Platform/Log.h"
#include "Platform/Strings.h"
#include "LogCapture.h"
#include "TestMain.h"

#include <QTranslator>

// Stands in for a loaded translation catalogue: it knows one text in one context and answers a
// null string for the rest, which Qt takes as "no translation here".
class TableTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (QByteArray(context) == "CW7Strings" && QByteArray(sourceText) == "Cardwell - Tasks")
            return QStringLiteral("Cardwell - Tâches");
        return {};
    }
    // A translator with no file loaded reports itself empty by default, so this one has to say
    // that it holds something.
    bool isEmpty() const override { return false; }
};

class TestStrings : public QObject
{
    Q_OBJECT

private slots:
    void format_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("objects") << "%@ - %@" << QVariantList{"Cardwell", "Tasks"} << "Cardwell - Tasks";
        QTest::newRow("positional") << "%2$@ %1$@" << QVariantList{"world", "hello"} << "hello world";
        QTest::newRow("integer") << "%d tasks" << QVariantList{42} << "42 tasks";
        QTest::newRow("long") << "%ld/%lu/%i" << QVariantList{-5, 7, 3} << "-5/7/3";
        // 3.14 takes four characters, so a width of five puts one space before it.
        QTest::newRow("real") << "[%5.2f]" << QVariantList{3.14159} << "[ 3.14]";
        QTest::newRow("zero padded") << "%02d:%02d" << QVariantList{7, 5} << "07:05";
        QTest::newRow("hex") << "%x %X" << QVariantList{255, 255} << "ff FF";
        QTest::newRow("percent") << "100%% sure" << QVariantList{} << "100% sure";
        // A percent sign with nothing after it is plain text, not a broken directive.
        QTest::newRow("trailing percent") << "100%" << QVariantList{} << "100%";
        QTest::newRow("argument is never a format") << "%@" << QVariantList{"%d %@ %n"} << "%d %@ %n";
        // A missing object leaves nothing in its place, a missing number becomes 0.
        QTest::newRow("missing argument") << "%@|%d|" << QVariantList{} << "|0|";
        // An argument that is present but null is told apart from a missing one, which the row
        // above prints as nothing.
        QTest::newRow("nil argument") << "%@" << QVariantList{QVariant()} << "(null)";
        // An unknown directive is copied as it stands and uses up no argument, so "x" still goes
        // to the %@ after it.
        QTest::newRow("unknown directive") << "%y %@" << QVariantList{"x"} << "%y x";
        QTest::newRow("padding") << "[%-4@][%4@]" << QVariantList{"a", "b"} << "[a   ][   b]";
        // The width is held to 4096 characters: 4095 spaces and the digit.
        QTest::newRow("huge width") << "%99999999d" << QVariantList{1} << QString(4095, u' ') + u'1';
        QTest::newRow("c string") << "%s and %.2s" << QVariantList{"abc", "xyz"} << "abc and xy";
        QTest::newRow("quoted bug text") << "%@\n\nDo you want to send us this \"bug\" ?" << QVariantList{"E, r"}
                                         << "E, r\n\nDo you want to send us this \"bug\" ?";
    }

    void format()
    {
        QFETCH(QString, format);
        QFETCH(QVariantList, args);
        QFETCH(QString, expected);
        QCOMPARE(Strings::format(format, args), expected);
    }

    void variadicFormat()
    {
        QCOMPARE(Strings::format(QStringLiteral("%@/%@"), QStringLiteral("a"), "b"), QStringLiteral("a/b"));
        QCOMPARE(Strings::format(QStringLiteral("/tmp/%@-%@"), QStringLiteral("ann"), QStringLiteral("Cardwell")), QStringLiteral("/tmp/ann-Cardwell"));
        QCOMPARE(Strings::format(QStringLiteral("%d%%"), 12), QStringLiteral("12%"));
    }

    void localizedFallsBackToTheKey()
    {
        QCOMPARE(Strings::localized("CW7Strings", QStringLiteral("Cardwell - Tasks")), QStringLiteral("Cardwell - Tasks"));
        TableTranslator translator;
        QCoreApplication::installTranslator(&translator);
        QCOMPARE(Strings::localized("CW7Strings", QStringLiteral("Cardwell - Tasks")), QStringLiteral("Cardwell - Tâches"));
        // The same key under another context finds no translation, so the context is part of the
        // lookup.
        QCOMPARE(Strings::localized("TasksStrings", QStringLiteral("Cardwell - Tasks")), QStringLiteral("Cardwell - Tasks"));
        QCoreApplication::removeTranslator(&translator);
    }

    void logWritesOneLinePerFailure()
    {
        LogCapture log;
        // The line break inside the argument must come out as a backslash and an n, or one failure
        // would fill two lines of the log.
        Log::line(QStringLiteral("QABController: bundle: %@ failed loading !"), QStringLiteral("/x/evil\nsecond line"));
        Log::line(QStringLiteral("QABMenuController: problem creating tmp directories at path: /tmp/a-b"));
        QCOMPARE(log.lines(), (QStringList{QStringLiteral("QABController: bundle: /x/evil\\nsecond line failed loading !"),
                                           QStringLiteral("QABMenuController: problem creating tmp directories at path: /tmp/a-b")}));
    }
};

CW_TEST_MAIN(TestStrings)
#include "tst_Strings.moc"

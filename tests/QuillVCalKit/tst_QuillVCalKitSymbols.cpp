/*
 * Runs nm on a built shared library and checks the demangled names of its dynamic symbols in two
 * directions. initTestCase goes first and fills m_symbols, which the two tests then read. One test
 * looks up required names among the symbols; the other walks the symbols and stops at one that no
 * list, linker or sanitizer rule accepts and that is not weak. Names are compared as text, so the
 * lists must spell each type the way the demangler prints it.
 */
#include "TestMain.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

// The interface of the library: the task property keys, the label function and the classes the
// program and the print-tray plug-in call.
const QStringList PublicClasses = {
    QStringLiteral("QVKCalendarTodo"),      QStringLiteral("QVKCalendarReminder"),
    QStringLiteral("QVKCalendarReminderManager"), QStringLiteral("QVKCalendarReminderProtocol"),
    QStringLiteral("QVKReminderTimer"),     QStringLiteral("QVKContactDirectory"),
    QStringLiteral("QVKTodoPageCache"),     QStringLiteral("QVKTodoDisplayPage"),
    QStringLiteral("QVKTodoPrintPages"),    QStringLiteral("QVKExportExtensions"),
    QStringLiteral("QVKCalendarTodoManager"), QStringLiteral("QVKCalendarTodoManagerObserver"),
    QStringLiteral("QVKReminderArming"),    QStringLiteral("QVKTodoPageWriter"),
    QStringLiteral("QVKTaskMetadataFiles"), QStringLiteral("QVKTaskFileBatch"),
    QStringLiteral("QVKArchiveSave"),
};

// Used both ways: each key must be exported, and isPublic accepts it. A variable demangles to its
// bare name, so these are compared whole.
const QStringList Keys = {
    QStringLiteral("kQVKSummaryProperty"),     QStringLiteral("kQVKUIDProperty"),
    QStringLiteral("kQVKDTStartProperty"),     QStringLiteral("kQVKDueProperty"),
    QStringLiteral("kQVKCompletedProperty"),   QStringLiteral("kQVKStatusProperty"),
    QStringLiteral("kQVKPriorityProperty"),    QStringLiteral("kQVKPercentCompleteProperty"),
    QStringLiteral("kQVKDescriptionProperty"), QStringLiteral("kQVKLocationProperty"),
    QStringLiteral("kQVKURLProperty"),         QStringLiteral("kQVKSequenceProperty"),
    QStringLiteral("kQVKDTStampProperty"),     QStringLiteral("kQVKRelatedToProperty"),
    QStringLiteral("kQVKContactIdProperty"),   QStringLiteral("kQVKAttendeesProperty"),
};

// The "::" after the class name keeps a shared prefix from matching: QVKCalendarTodo does not
// admit QVKCalendarTodoManager::addObserver, which passes through its own entry. A listed class
// has all its members admitted, those of nested types included.
bool isPublic(const QString &name)
{
    if (Keys.contains(name) || name == QLatin1String("QVKLocalizedPropertyOrLabel(QString const&)"))
        return true;
    for (const QString &cls : PublicClasses) {
        // The vtable and typeinfo names put the class last, so they are compared whole.
        if (name.startsWith(cls + QLatin1String("::")) || name == QLatin1String("vtable for ") + cls
            || name == QLatin1String("typeinfo for ") + cls || name == QLatin1String("typeinfo name for ") + cls)
            return true;
    }
    return false;
}

// What AddressSanitizer and UndefinedBehaviorSanitizer add to an instrumented library (the
// tests' build): the one-definition markers of exported variables and the runtime's own.
bool isSanitizerSymbol(const QString &name)
{
    // "__odr_asan" has no closing underscore, so it matches whatever character follows it.
    for (const char *prefix : {"__odr_asan", "__asan_", "__ubsan_", "__sanitizer_", "__lsan_"}) {
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

struct Symbol
{
    // The letter nm prints for the kind of symbol, such as T for code or W for weak.
    QChar type;
    QString name;
};

} // namespace

class TestQuillVCalKitSymbols : public QObject
{
    Q_OBJECT

private:
    // Filled once, before the tests run. They loop over it through std::as_const so that the loops
    // cannot detach the list.
    QList<Symbol> m_symbols;

private slots:
    void initTestCase()
    {
        QProcess nm;
        // -D reads the dynamic table, which is what other binaries link against. --defined-only
        // drops the imports; they have no address and would not fit the pattern below.
        nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral("-C"),
                                        QStringLiteral(QUILLVCALKIT_PATH)});
        // Also false when nm could not be started, not just after the 60 seconds.
        QVERIFY2(nm.waitForFinished(60000), "nm (binutils) must be installed");
        QCOMPARE(nm.exitCode(), 0);
        // Address, one type letter, then the rest of the line, because demangled names contain
        // spaces: "0000000000012a40 T QVKCalendarTodo::icsStringRepresentation()" yields T and the
        // whole signature.
        const QRegularExpression line(QStringLiteral("^[0-9a-fA-F]+ (\\S) (.+)$"));
        for (const QString &text : QString::fromUtf8(nm.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch match = line.match(text);
            // A line that does not fit fails the setup instead of being skipped, so no symbol
            // drops out of the checks unnoticed.
            QVERIFY2(match.hasMatch(), qPrintable(text));
            m_symbols.append({match.captured(1).at(0), match.captured(2)});
        }
        // With an empty list exportsNothingElseOfItsOwn would pass without checking anything.
        QVERIFY(!m_symbols.isEmpty());
    }

    void exportsTheInterface()
    {
        QStringList names;
        for (const Symbol &symbol : std::as_const(m_symbols))
            names.append(symbol.name);
        for (const QString &key : Keys)
            QVERIFY2(names.contains(key), qPrintable(key));
        // Parameter types are part of the name, so changing one fails here until the entry is
        // changed too. Typedefs appear resolved, a const method ends in " const", and nested
        // templates close with "> >".
        for (const char *name : {"QVKLocalizedPropertyOrLabel(QString const&)",
                                 "QVKCalendarTodo::initWithVCalObject(icalcomponent_impl*)",
                                 "QVKCalendarTodo::icsStringRepresentation()",
                                 "QVKCalendarReminder::computeRunTimeCalendarDateWithTrigger(QDateTime const&, QString const&)",
                                 "QVKCalendarReminderManager::sharedInstance()",
                                 "QVKCalendarReminderManager::computerIsGoingToSleepNotification()",
                                 "QVKCalendarReminderManager::computerIsGoingToWakeUpNotification()",
                                 "typeinfo for QVKCalendarReminderProtocol",
                                 "QVKTodoPageCache::createHtmlCache()",
                                 "QVKTodoPageCache::todoReadOnlyURL(QVKCalendarTodo const&)",
                                 "QVKTodoDisplayPage::createHtmlDisplayString(QVKCalendarTodo const&)",
                                 "QVKTodoPrintPages::createHtmlPrintWithTasksAndPropertiesWithIndexFont(QList<std::shared_ptr<QVKCalendarTodo> > const&, QSet<QString> const&, int)",
                                 "QVKExportExtensions::csvExportTasksWithTemplateWithSeparatorToFile(QList<std::shared_ptr<QVKCalendarTodo> > const&, QList<QString> const&, QString const&, QString const&)",
                                 "QVKCalendarTodoManager::initWithArchiveFile(QString const&)",
                                 "QVKCalendarTodoManager::todoFromICalFile(QString const&)",
                                 "QVKCalendarTodoManager::findTodoWithContactsId(QList<QString> const&) const",
                                 "QVKCalendarTodoManager::addObserver(QVKCalendarTodoManagerObserver*)",
                                 "typeinfo for QVKReminderArming",
                                 "typeinfo for QVKTodoPageWriter",
                                 "QVKCalendarTodoManager::staticMetaObject"})
            QVERIFY2(names.contains(QString::fromLatin1(name)), name);
    }

    void exportsNothingElseOfItsOwn()
    {
        // Names the linker itself defines; they come from no source file.
        const QStringList linkerSymbols = {QStringLiteral("_init"), QStringLiteral("_fini"), QStringLiteral("__bss_start"),
                                           QStringLiteral("_edata"), QStringLiteral("_end")};
        for (const Symbol &symbol : std::as_const(m_symbols)) {
            if (isPublic(symbol.name) || linkerSymbols.contains(symbol.name) || isSanitizerSymbol(symbol.name))
                continue;
            // What remains are weak copies of library templates (std::, Qt containers) that
            // the compiler may emit in any library; nothing of the library's own code.
            const bool weak = symbol.type == u'W' || symbol.type == u'V' || symbol.type == u'u';
            // A strong symbol, for example type T, fails here whatever its name is.
            QVERIFY2(weak, qPrintable(QStringLiteral("exported: ") + symbol.name));
            // Being weak is not enough for the library's own classes: an inline QVK method outside
            // the list is weak but starts with "QVK" and fails. A container instance such as
            // QList<std::shared_ptr<QVKCalendarTodo> >::~QList() passes, since it merely mentions
            // the class.
            QVERIFY2(!symbol.name.startsWith(QLatin1String("QVK")) && !symbol.name.contains(QLatin1String("QVK::")),
                     qPrintable(QStringLiteral("exported: ") + symbol.name));
        }
    }
};

CW_TEST_MAIN(TestQuillVCalKitSymbols)
#include "tst_QuillVCalKitSymbols.moc"

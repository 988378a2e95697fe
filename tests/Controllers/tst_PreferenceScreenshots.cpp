// The program's own preferences window with every pane the program registers, offscreen: each
// pane is shown in turn, saved as a PNG under the build folder (SCREENSHOT_FOLDER) and checked for
// controls cut by the window (a label or button smaller than its text, or one reaching past the
// window's edge, a table column narrower than its texts). The phone formats pane opens on the country stored by the first-run assistant.
#include "Controllers/QABApplication.h"
#include "Controllers/QABApplicationMain.h"
#include "Controllers/QABController.h"
#include "Kits/QuillPrefKit/QPKPreferenceController.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Controls inside a scrolled area may reach past what is shown: they are scrolled to.
bool insideScrollArea(const QWidget *widget, const QWidget *page)
{
    // Starts at the parent and stops before the page, so a scroll area is itself still checked
    // while its contents are skipped. A table's cells area and headers are skipped this way, but
    // the table is not.
    for (const QWidget *parent = widget->parentWidget(); parent && parent != page; parent = parent->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(parent))
            return true;
    }
    return false;
}

// Why `widget` is cut, or nothing.
QString cut(const QWidget *widget, const QWidget *window)
{
    // The position is converted to window coordinates, since a widget's own are relative to its
    // parent. A label at x 380 that is 50 wide ends at 430 and is reported in a window 400 wide.
    const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
    if (!window->rect().contains(inWindow))
        return QStringLiteral("reaches past the window (%1,%2 %3x%4)")
            .arg(inWindow.x()).arg(inWindow.y()).arg(inWindow.width()).arg(inWindow.height());
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        if (label->text().isEmpty())
            return {};
        if (label->wordWrap()) {
            // A wrapping label adapts to its width, so only the height can fall short: text that
            // needs two lines of 17 px in a label 17 px high gives "needs 34 px of height, has
            // 17".
            const int needed = label->heightForWidth(label->width());
            return needed > label->height() ? QStringLiteral("needs %1 px of height, has %2").arg(needed).arg(label->height())
                                            : QString();
        }
        const QSize needed = label->minimumSizeHint();
        return needed.width() > label->width() || needed.height() > label->height()
            ? QStringLiteral("needs %1x%2, has %3x%4").arg(needed.width()).arg(needed.height()).arg(label->width()).arg(label->height())
            : QString();
    }
    // Stops at the first column that is too narrow. Hidden columns are skipped, and a column
    // without rows needs 0 px and passes.
    if (const auto *table = qobject_cast<const QTableView *>(widget); table && table->model()) {
        // A column narrower than the texts it shows at opening cuts them.
        for (int column = 0; column < table->model()->columnCount(); ++column) {
            if (table->isColumnHidden(column))
                continue;
            int needed = 0;
            for (int row = 0; row < table->model()->rowCount(); ++row)
                needed = std::max(needed, table->sizeHintForIndex(table->model()->index(row, column)).width());
            if (needed > table->columnWidth(column))
                return QStringLiteral("column %1 needs %2 px, has %3").arg(column).arg(needed).arg(table->columnWidth(column));
        }
        return {};
    }
    if (qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget)) {
        const QSize needed = widget->minimumSizeHint();
        return needed.width() > widget->width() || needed.height() > widget->height()
            ? QStringLiteral("needs %1x%2, has %3x%4").arg(needed.width()).arg(needed.height()).arg(widget->width()).arg(widget->height())
            : QString();
    }
    // Other kinds of widget are checked only against the window's edge.
    return {};
}

// Returns the exit code, 0 or 1. A missing shell, window or set of panes ends the check at once;
// faults in single panes are counted instead, so that one run reports them all.
int checkPanes()
{
    QABController *shell = QABController::sharedInstance();
    if (!shell)
        return std::fprintf(stderr, "FAIL: no shell\n"), 1;
    // The first opening registers the panes, so the client list is read only after this.
    shell->startWindowPreferences();
    QPKPreferenceController *preferences = QPKPreferenceController::sharedPreferenceController();
    QWidget *window = preferences->window();
    if (!QTest::qWaitForWindowExposed(window))
        return std::fprintf(stderr, "FAIL: the preferences window is not shown\n"), 1;
    QDir().mkpath(QStringLiteral(SCREENSHOT_FOLDER));
    int failures = 0;
    const QList<QABPreferencesProtocol *> clients = preferences->preferenceClients();
    // Without a lower limit, a window with hardly any panes would pass because there was little to
    // check.
    if (clients.size() < 10)
        return std::fprintf(stderr, "FAIL: only %d panes\n", int(clients.size())), 1;
    for (QABPreferencesProtocol *client : clients) {
        const QString identifier = client->iconbarPrefItem().identifier();
        preferences->showPreferencesPanelWithClient(client);
        // Lets the pending layout and paint events of the new pane run before it is pictured and
        // measured.
        QCoreApplication::processEvents();
        // Each run of other characters becomes one hyphen, so "A / B" gives "A-B". The replacement
        // works on a copy because the identifier is still needed for the messages.
        const QString file = QStringLiteral(SCREENSHOT_FOLDER "/preferences-pane-%1.png")
                                 .arg(QString(identifier).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-")));
        if (!window->grab().save(file)) {
            std::fprintf(stderr, "FAIL: %s cannot be saved\n", qPrintable(file));
            ++failures;
        }
        std::printf("%s: %d x %d\n", qPrintable(identifier), window->width(), window->height());
        const auto *stack = window->findChild<QStackedWidget *>();
        QWidget *page = stack ? stack->currentWidget() : nullptr;
        if (!page)
            continue;
        for (const QWidget *widget : page->findChildren<QWidget *>()) {
            // Leaves out widgets hidden within the window, whose size and position do not matter
            // to the user.
            if (!widget->isVisibleTo(window) || insideScrollArea(widget, page))
                continue;
            if (const QString why = cut(widget, window); !why.isEmpty()) {
                const auto *label = qobject_cast<const QLabel *>(widget);
                const auto *button = qobject_cast<const QAbstractButton *>(widget);
                // Names the control by its label or button text, and falls back on the object name
                // for other kinds.
                std::fprintf(stderr, "FAIL: %s: %s \"%s\" %s\n", qPrintable(identifier), widget->metaObject()->className(),
                             qPrintable(label ? label->text() : button ? button->text() : widget->objectName()), qPrintable(why));
                ++failures;
            }
        }
    }
    // The phone formats pane starts on the country chosen at the first run.
    for (QABPreferencesProtocol *client : clients) {
        if (client->iconbarPrefItem().identifier() != QLatin1String("PhonesFormatId"))
            continue;
        preferences->showPreferencesPanelWithClient(client);
        // The first combo box found in the pane is taken as the country list. Its text must match
        // the PhoneCountryCode that main() stored.
        const auto *countries = client->preferencesClientView()->findChild<QComboBox *>();
        if (!countries || countries->currentText() != QLatin1String("United States")) {
            std::fprintf(stderr, "FAIL: the phone formats pane shows %s\n", countries ? qPrintable(countries->currentText()) : "no country");
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    // The single-instance socket of this run alone, never a running Cardwell's.
    QTemporaryDir runtime;
    // Set before the application is built, so that it is in place for whatever the application
    // opens. The folder object is declared earlier than the application and therefore outlives it.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    QABApplication application(argc, argv);
    // As the first-run assistant leaves them.
    UserDefaults::standardUserDefaults()->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
    UserDefaults::standardUserDefaults()->setObjectForKey(QStringLiteral("United States"), QStringLiteral("PhoneCountryCode"));
    // Stays a failure unless checkPanes() runs to its end, so a program that quits early does not
    // pass.
    int result = 1;
    // The timer fires once the event loop runs, which happens inside QABApplicationMain(), so the
    // checks see the started program.
    QTimer::singleShot(0, &application, [&] {
        result = checkPanes();
        QDir(Paths::temporaryFolder()).removeRecursively();
        // Ends the event loop; without it the program would wait for a user.
        QCoreApplication::exit(result);
    });
    const int code = QABApplicationMain(application);
    // The program's own error code comes first. If it ended with 0, the result of the checks
    // decides, so 0 and a failed check give 1.
    return code != 0 ? code : result;
}

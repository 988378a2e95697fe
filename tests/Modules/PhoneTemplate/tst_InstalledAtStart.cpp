// The program's start (as main runs it, offscreen, with an empty profile) installs the phone
// format model for call summaries and the card template controller for card pages.
#include "Contracts/ClassNames.h"
#include "Controllers/QABApplication.h"
#include "Controllers/QABApplicationMain.h"
#include "Kits/QuillContactKit/QCKContactRatings.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKPersonPage.h"
#include "Modules/ContactTemplate/QABContactTemplateController.h"
#include "Modules/PhoneTemplate/PhoneFormatRecord.h"
#include "Modules/PhoneTemplate/QABPhoneFormatModel.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKRecordKeys.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Writes the reason to stderr and gives back 1, so that a check can report and leave in one return
// statement.
int fail(const char *why)
{
    std::fprintf(stderr, "FAIL: %s\n", why);
    return 1;
}

// Runs inside the event loop started by main and stops at the first failing check; 0 means that
// all of them held.
int checkInstalled()
{
    if (QCMKPhoneNumberFormatter::sharedFormatter() != QABPhoneFormatModel::sharedInstance())
        return fail("the phone format model is not installed for call summaries");
    if (QCKContactRatings::sharedRatings() != QABContactTemplateController::sharedInstance())
        return fail("the card template controller is not installed for card pages");

    UserDefaults::standardUserDefaults()->setObjectForKey(QVariantList{PhoneFormatRecord::recordForPattern("## ## ## ## ##", 0)},
                                                          PhoneFormatRecord::UserFormatsKey);
    // The model keeps the formats it has already read, so without this call the record stored
    // above would have no effect on it.
    QABPhoneFormatModel::sharedInstance()->formattersChanged();
    // The ten digits fill the five pairs of the stored pattern, so 0140203040 must appear as "01
    // 40 20 30 40" in the summary.
    const QCMKCall call(QVariantMap{{"SUBJECT", "S"}, {"CALL-PHONE-NUMBER", "0140203040"}});
    if (call.valueForProperty(kQCMKSummaryProperty).toString() != QLatin1String("S<!--NB-->01 40 20 30 40 - 00:00:00"))
        return fail("a call summary does not use the user's phone formats");

    const QCKPersonPtr person = QCKPerson::create();
    QABContactTemplateController::sharedInstance()->setRatingForContactId(2, person->uniqueId());
    // A rating of 2 out of five shows as two filled stars (U+2605) followed by three empty ones
    // (U+2606).
    if (!QCKPersonPage::html(*person, false, true, {"withRating"}).contains(QString(2, QChar(0x2605)) + QString(3, QChar(0x2606))))
        return fail("a card page does not show the rating");
    std::printf("phone formats and ratings installed at start\n");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    // The single-instance socket of this run alone, never a running Cardwell's.
    QTemporaryDir runtime;
    // Set before the application object exists, so that start-up code sees the new folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    QABApplication application(argc, argv);
    // Starts as a failure: a loop that ends with code 0 without having run the check still makes
    // the program return 1.
    int result = 1;
    // A zero timer fires once the event loop runs, that is, after the start-up work done ahead of
    // the loop. The lambda may capture by reference because main's locals outlive the loop.
    QTimer::singleShot(0, &application, [&] {
        result = checkInstalled();
        QDir(Paths::temporaryFolder()).removeRecursively();
        QCoreApplication::exit(result);
    });
    const int code = QABApplicationMain(application);
    // Both shared pointers must be null again once the application's main function has returned.
    if (QCMKPhoneNumberFormatter::sharedFormatter() || QCKContactRatings::sharedRatings())
        return fail("the formats and ratings stay installed after the run");
    return code != 0 ? code : result;
}

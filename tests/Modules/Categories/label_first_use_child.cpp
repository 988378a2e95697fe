// A process that uses the categories once and ends at once, for tst_QABLabelController: the
// image build their first use starts may still be drawing when the application object goes.
#include "Modules/Categories/QABLabelController.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QABLabelController::sharedInstance()->getContactKeys();
    return 0;
}

/*
 * Tests a view that puts a title label above another widget and gives that widget the full width
 * and the remaining height.
 */
#include "Kits/QuillABPluginBaseKit/QABPluginView.h"
#include "TestMain.h"

#include <QLabel>
#include <QTreeView>

class TestQABPluginView : public QObject
{
    Q_OBJECT

private slots:
    void titleStandsAboveTheViewThatTakesTheRest()
    {
        auto *outline = new QTreeView;
        QABPluginView view(QStringLiteral("<b>Sources</b>"), outline);
        view.resize(100, 300);
        view.show();
        QCOMPARE(view.view(), outline);
        QCOMPARE(view.title(), QStringLiteral("<b>Sources</b>"));
        auto *title = view.findChild<QLabel *>();
        // As plain text the tags stay visible; with Qt's automatic format the label would show a
        // bold word instead.
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QVERIFY(title->geometry().bottom() < outline->geometry().top());
        // QRect::bottom() is top + height - 1, so the lowest row of a view 300 high is 299.
        QCOMPARE(outline->geometry().bottom(), view.height() - 1);
        QCOMPARE(outline->width(), view.width());

        view.setTitle(QStringLiteral("Sources"));
        QCOMPARE(title->text(), QStringLiteral("Sources"));
    }
};

CW_TEST_MAIN(TestQABPluginView)
#include "tst_QABPluginView.moc"

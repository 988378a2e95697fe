/*
 * Checks the shared cache that puts a coloured dot on a small image, by reading back pixels of the
 * result and by counting how often something was drawn. The cache is one object for the whole run,
 * so each test starts by clearing it, which also brings the count back to zero.
 */
#include "TestMain.h"
#include "Plugins/AddressBook/Views/QABCategoryIconCache.h"

#include <QTest>

class tst_QABCategoryIconCache : public QObject
{
    Q_OBJECT

private slots:
    void init() { QABCategoryIconCache::shared().clear(); }

    void dotInLowerRightCorner_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("size");
        QTest::newRow("red 16") << QColor(Qt::red) << 16;
        QTest::newRow("blue 16") << QColor(Qt::blue) << 16;
        QTest::newRow("green 32") << QColor(0, 160, 0) << 32;
    }

    void dotInLowerRightCorner()
    {
        QFETCH(QColor, colour);
        QFETCH(int, size);
        QPixmap white(16, 16);
        // White all over, so a pixel that is not white can only come from the dot.
        white.fill(Qt::white);
        const QImage icon = QABCategoryIconCache::shared().labelOnImage(QStringLiteral("white"), white, colour, size).toImage();
        QCOMPARE(icon.size(), QSize(size, size));
        // The dot's centre takes the colour; the upper left keeps the image.
        const QColor centre = icon.pixelColor(size * 23 / 32, size * 23 / 32);
        // The sampled point is 11,11 at size 16 and 23,23 at size 32. A difference of 8 per
        // channel is accepted, so blended edges do not fail the test.
        QVERIFY2(qAbs(centre.red() - colour.red()) <= 8 && qAbs(centre.green() - colour.green()) <= 8 &&
                     qAbs(centre.blue() - colour.blue()) <= 8,
                 qPrintable(centre.name()));
        QCOMPARE(icon.pixelColor(2, 2), QColor(Qt::white));
    }

    void noColourGivesTheImage()
    {
        QPixmap grey(16, 16);
        grey.fill(Qt::gray);
        const QImage icon = QABCategoryIconCache::shared().labelOnImage(QStringLiteral("grey"), grey, QColor(), 16).toImage();
        QCOMPARE(icon.pixelColor(12, 12), QColor(Qt::gray));
    }

    void drawnOncePerImageColourAndSize()
    {
        QABCategoryIconCache &cache = QABCategoryIconCache::shared();
        QPixmap image(16, 16);
        image.fill(Qt::white);
        // Six calls but two distinct keys, red and no colour, so the count stops at 2.
        for (int i = 0; i < 3; ++i) {
            cache.labelOnImage(QStringLiteral("a"), image, Qt::red);
            cache.labelOnImage(QStringLiteral("a"), image, QColor());
        }
        QCOMPARE(cache.drawnCount(), 2);
        // Another name, another colour and another size each make a new key: 2 + 3 = 5.
        cache.labelOnImage(QStringLiteral("b"), image, Qt::red);
        cache.labelOnImage(QStringLiteral("a"), image, Qt::blue);
        cache.labelOnImage(QStringLiteral("a"), image, Qt::red, 32);
        QCOMPARE(cache.drawnCount(), 5);
    }
};

CW_TEST_MAIN(tst_QABCategoryIconCache)
#include "tst_QABCategoryIconCache.moc"

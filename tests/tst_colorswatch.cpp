// The preview swatch: its colour, to every pixel, and its focus cue.
#include "controls/ColorContrast.h"
#include "controls/ColorSwatch.h"
#include "controls/ColorValue.h"
#include "controls/LimitedEdit.h"

#include <QTest>

// Qt Test runs each private slot as a test case; a slot ending in _data supplies the rows that its
// namesake reads with QFETCH.
class tst_ColorSwatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void swatchKeepsAndPaintsItsColor();
    void swatchShowsFocusWithoutChangingItsColor_data();
    void swatchShowsFocusWithoutChangingItsColor();
};

void tst_ColorSwatch::swatchKeepsAndPaintsItsColor()
{
    ColorSwatch swatch;
    swatch.resize(20, 10);
    // A new swatch starts black, before any call to setColor.
    QCOMPARE(swatch.color(), RGB(0, 0, 0));
    swatch.setColor(RGB(200, 128, 0));
    // The stored value keeps red in the low byte: 200 is 0xC8 and 128 is 0x80, so RGB(200, 128, 0)
    // equals ColorValue(0x0080C8).
    QCOMPARE(swatch.color(), ColorValue(0x0080C8));
    const QImage picture = swatch.grab().toImage();
    // (10, 5) is the centre of the 20 by 10 grab, away from every edge.
    QCOMPARE(picture.pixelColor(10, 5), QColor(200, 128, 0));
}

void tst_ColorSwatch::swatchShowsFocusWithoutChangingItsColor_data()
{
    QTest::addColumn<ColorValue>("color");
    QTest::newRow("black") << RGB(0, 0, 0);
    QTest::newRow("white") << RGB(255, 255, 255);
    QTest::newRow("mid grey") << RGB(128, 128, 128);
    QTest::newRow("navy") << RGB(0, 0, 128);
    QTest::newRow("lime") << RGB(0, 255, 0);
}

void tst_ColorSwatch::swatchShowsFocusWithoutChangingItsColor()
{
    QFETCH(ColorValue, color);
    const QColor fill = toQColor(color);

    QWidget window;
    auto *swatch = new ColorSwatch(&window);
    swatch->setGeometry(10, 10, 111, 45);
    swatch->setFocusPolicy(Qt::StrongFocus);
    swatch->setColor(color);
    auto *other = new LimitedEdit(&window);
    other->move(10, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Focus goes to the other field first, so the first grab shows the swatch unfocused, and every
    // pixel of it must then be the plain fill.
    other->setFocus();

    const auto pixels = [&] { return swatch->grab().toImage(); };
    const QImage unfocused = pixels();
    for (int y = 0; y < unfocused.height(); ++y) {
        for (int x = 0; x < unfocused.width(); ++x)
            QCOMPARE(unfocused.pixelColor(x, y), fill);
    }

    swatch->setFocus(Qt::TabFocusReason);
    QVERIFY(swatch->hasFocus());
    const QImage focused = pixels();
    const int inset = ColorSwatch::FocusCueInset;
    // The ring is the one-pixel outline of the swatch rectangle shrunk by FocusCueInset on each
    // side; every pixel off that outline must stay the fill.
    const QRect cue = swatch->rect().adjusted(inset, inset, -inset, -inset);
    // cuePixels counts the ring pixels that differ from the fill; the dotted check below needs it
    // strictly between a third and two thirds of ringPixels, so a ring of 100 pixels passes with
    // 34 to 66 of them.
    int cuePixels = 0;
    int ringPixels = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            const QColor pixel = focused.pixelColor(x, y);
            const bool onRing = cue.contains(x, y)
                && (x == cue.left() || x == cue.right() || y == cue.top() || y == cue.bottom());
            if (!onRing) {
                QCOMPARE(pixel, fill); // the edge, the inside: the colour itself
                continue;
            }
            ++ringPixels;
            if (pixel != fill) {
                ++cuePixels;
                QVERIFY(contrastRatio(pixel, fill) >= ReadableContrast);
            }
        }
    }
    // Dotted: about every other pixel of the ring.
    QVERIFY2(cuePixels * 3 > ringPixels && cuePixels * 3 < ringPixels * 2,
        qPrintable(QStringLiteral("%1 of %2").arg(cuePixels).arg(ringPixels)));
    QCOMPARE(swatch->color(), color);

    other->setFocus();
    // Losing focus must give back the unfocused picture exactly.
    QCOMPARE(pixels(), unfocused);
}

QTEST_MAIN(tst_ColorSwatch)
#include "tst_colorswatch.moc"

// Contrast between colours, and fixed text colours kept readable on dark backgrounds.
#include "controls/ColorContrast.h"

#include <QTest>

#include <cmath>

// Data-driven Qt test of the contrast helpers. Each test slot reads the rows its matching _data
// slot adds and checks the helpers against them.
class tst_ColorContrast : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void luminanceAndContrast_data();
    void luminanceAndContrast();
    void lightBackgroundKeepsTheColor_data();
    void lightBackgroundKeepsTheColor();
    void darkBackgroundKeepsHueAndReaches45_data();
    void darkBackgroundKeepsHueAndReaches45();
    void blackOrWhiteStandsOut_data();
    void blackOrWhiteStandsOut();
};

void tst_ColorContrast::luminanceAndContrast_data()
{
    QTest::addColumn<QColor>("first");
    QTest::addColumn<QColor>("second");
    QTest::addColumn<double>("luminance"); // of the first
    QTest::addColumn<double>("ratio");

    // The ratio is (lighter + 0.05) / (darker + 0.05). For white on black that is 1.05 / 0.05 =
    // 21, the largest ratio possible.
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 0.0 << 21.0;
    QTest::newRow("white on white") << QColor(Qt::white) << QColor(Qt::white) << 1.0 << 1.0;
    // Grey at 128 has a luminance of 0.2159, so against black the ratio is 0.2659 / 0.05 = 5.318.
    QTest::newRow("mid grey on black")
        << QColor(128, 128, 128) << QColor(Qt::black) << 0.2159 << 5.318;
    QTest::newRow("maroon on a light window")
        << QColor(128, 0, 0) << QColor(0xef, 0xef, 0xef) << 0.0459 << 9.523;
    QTest::newRow("green on a light window")
        << QColor(0, 128, 0) << QColor(0xef, 0xef, 0xef) << 0.1544 << 4.47;
    QTest::newRow("black on the darker scheme's window")
        << QColor(Qt::black) << QColor(0x22, 0x20, 0x20) << 0.0 << 1.295;
    QTest::newRow("navy on the darker scheme's edits")
        << QColor(0, 0, 128) << QColor(0x3d, 0x3d, 0x3d) << 0.0156 << 1.47;
}

void tst_ColorContrast::luminanceAndContrast()
{
    QFETCH(QColor, first);
    QFETCH(QColor, second);
    QFETCH(double, luminance);
    QFETCH(double, ratio);

    // The tolerances match the data's precision: four decimals for luminance and two or three for
    // the ratio. On failure, the value actually computed is printed.
    QVERIFY2(std::abs(relativeLuminance(first) - luminance) < 0.0005,
        QByteArray::number(relativeLuminance(first)).constData());
    QVERIFY2(std::abs(contrastRatio(first, second) - ratio) < 0.005,
        QByteArray::number(contrastRatio(first, second)).constData());
    // The ratio must not depend on argument order, so the lighter colour is always the one on top.
    QCOMPARE(contrastRatio(second, first), contrastRatio(first, second));
}

namespace {

// Every one of the window's text colours (and white) on each background.
void addTextsOn(std::initializer_list<QColor> backgrounds)
{
    QTest::addColumn<QColor>("designed");
    QTest::addColumn<QColor>("background");
    const std::pair<const char *, QColor> texts[] = { { "black", QColor(Qt::black) },
        { "maroon", QColor(128, 0, 0) }, { "green", QColor(0, 128, 0) },
        { "navy", QColor(0, 0, 128) }, { "white", QColor(Qt::white) } };
    for (const QColor &background : backgrounds) {
        // Row names come from QColor::name(), for example "green on #efefef". Each background
        // therefore yields five rows, all of them sharing the two columns added above.
        for (const auto &[name, color] : texts)
            QTest::addRow("%s on %s", name, qPrintable(background.name())) << color << background;
    }
}

} // namespace

void tst_ColorContrast::lightBackgroundKeepsTheColor_data()
{
    // These greys, from white down to #c8c8c8, must all count as light backgrounds. Together with
    // the dark list, this pins isDarkBackground's threshold between #6e6e6e and #c8c8c8.
    addTextsOn({ QColor(Qt::white), QColor(0xef, 0xef, 0xef), QColor(0xf0, 0xf0, 0xf0),
        QColor(0xc8, 0xc8, 0xc8) });
}

void tst_ColorContrast::lightBackgroundKeepsTheColor()
{
    QFETCH(QColor, designed);
    QFETCH(QColor, background);
    QVERIFY(!isDarkBackground(background));
    // Exactly as chosen, even green on #efefef at 4.47:1 (and white, unreadable there).
    QCOMPARE(textColorOn(designed, background), designed);
}

void tst_ColorContrast::darkBackgroundKeepsHueAndReaches45_data()
{
    // These backgrounds must all count as dark, including #102060, which is tinted rather than
    // grey.
    addTextsOn({ QColor(Qt::black), QColor(0x22, 0x20, 0x20), QColor(0x3d, 0x3d, 0x3d),
        QColor(0x5a, 0x5a, 0x5a), QColor(0x10, 0x20, 0x60), QColor(0x6e, 0x6e, 0x6e) });
}

void tst_ColorContrast::darkBackgroundKeepsHueAndReaches45()
{
    QFETCH(QColor, designed);
    QFETCH(QColor, background);
    QVERIFY(isDarkBackground(background));

    const QColor shown = textColorOn(designed, background);
    // On failure, the message shows the shown colour's hex name followed by its ratio.
    QVERIFY2(contrastRatio(shown, background) >= ReadableContrast,
        qPrintable(shown.name() + QString::number(contrastRatio(shown, background))));
    // Dark text turns light.
    QVERIFY(relativeLuminance(shown) > relativeLuminance(background));
    const QColor before = designed.toHsl();
    const QColor after = shown.toHsl();
    // For achromatic colours Qt reports a hue of -1, so greys and any result pushed all the way to
    // white are checked only for zero saturation.
    if (before.hslSaturation() == 0 || after.lightness() == 255) {
        QVERIFY(after.hslSaturation() == 0); // a grey stays grey; white is the last resort
    } else {
        // The hue distance wraps around the colour circle. Hues 359 and 1 give an absolute shift
        // of 358, and min(358, 2) = 2 passes.
        const int hueShift = std::abs(after.hslHue() - before.hslHue());
        QVERIFY2(std::min(hueShift, 360 - hueShift) <= 2, qPrintable(shown.name()));
        // Saturation is allowed to drift by 3 out of 255.
        QVERIFY(std::abs(after.hslSaturation() - before.hslSaturation()) <= 3);
    }
}

void tst_ColorContrast::blackOrWhiteStandsOut_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("navy") << QColor(0, 0, 128) << QColor(Qt::white);
    QTest::newRow("lime") << QColor(0, 255, 0) << QColor(Qt::black);
    QTest::newRow("mid grey") << QColor(128, 128, 128) << QColor(Qt::black);
    QTest::newRow("red") << QColor(255, 0, 0) << QColor(Qt::black);
}

void tst_ColorContrast::blackOrWhiteStandsOut()
{
    QFETCH(QColor, color);
    QFETCH(QColor, expected);
    const QColor cue = blackOrWhiteAgainst(color);
    // A colour at luminance L is equally far from both extremes when (L + 0.05)^2 = 0.0525. That
    // gives L + 0.05 ≈ 0.229 and a ratio of 0.229 / 0.05 ≈ 4.58, so the better of black or white
    // never falls below it.
    QCOMPARE(cue, expected);
    // Whatever the colour, one of the two reaches the square root of 21.
    QVERIFY(contrastRatio(cue, color) >= 4.58);
}

// No QApplication is constructed here, so the helpers under test must run without one.
QTEST_APPLESS_MAIN(tst_ColorContrast)
#include "tst_colorcontrast.moc"

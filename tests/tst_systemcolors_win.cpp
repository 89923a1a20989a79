// Colour values naming a system colour, resolved through Windows' own table.
#include "codes/unitColor2Hex.h"
#include "controls/SystemColors.h"

#include <QTest>

#include <windows.h>

using namespace Qt::StringLiterals;

namespace {

// Sets system colour `index` for the session while it lives, as the display settings do.
class SystemColorSet {
public:
    // Reads the colour at `index` before changing it, so the destructor can put it back, and keeps
    // whether SetSysColors succeeded so that only a change that happened is undone.
    SystemColorSet(int index, COLORREF color)
        : m_index(index)
        , m_before(GetSysColor(index))
    {
        m_set = SetSysColors(1, &m_index, &color) != FALSE;
    }
    // Restores the earlier colour only when the change took effect, so a failed set leaves the
    // session's colour alone.
    ~SystemColorSet()
    {
        if (m_set)
            SetSysColors(1, &m_index, &m_before);
    }
    // A copy would restore the same colour a second time when it went out of scope, so copying is
    // refused.
    SystemColorSet(const SystemColorSet &) = delete;
    SystemColorSet &operator=(const SystemColorSet &) = delete;

    bool set() const { return m_set; }

private:
    int m_index;
    COLORREF m_before;
    bool m_set = false;
};

} // namespace

class tst_SystemColorsWin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyIndexAsTheSystemGivesIt();
    void onlyTheLowByteNamesTheIndex_data();
    void onlyTheLowByteNamesTheIndex();
    void followsTheSystemWhenItChanges_data();
    void followsTheSystemWhenItChanges();
    void invalidColourIsSystemColour255();
    void plainColoursStay_data();
    void plainColoursStay();
};

void tst_SystemColorsWin::everyIndexAsTheSystemGivesIt()
{
    // Those Windows has (0 to 30) and those it does not, which it gives as 0.
    for (int index = 0; index <= 0xFF; ++index) {
        QCOMPARE(systemColor(index), ColorValue(GetSysColor(index)));
        QCOMPARE(resolveColor(0x80000000u | ColorValue(index)), ColorValue(GetSysColor(index)));
    }
    // Index 31 stands for the indexes past the last one: GetSysColor gives 0 for it, and the loop
    // above shows the lookups give the same.
    QCOMPARE(GetSysColor(31), DWORD(0));
    // Wine's colours of a new prefix, as Windows 10's: a white window with black text.
    QCOMPARE(codeOf(0x80000000u | COLOR_WINDOW), u"FFFFFF"_s);
    QCOMPARE(codeOf(0x80000000u | COLOR_WINDOWTEXT), u"000000"_s);
}

void tst_SystemColorsWin::onlyTheLowByteNamesTheIndex_data()
{
    QTest::addColumn<ColorValue>("value");
    QTest::addColumn<int>("index");
    QTest::newRow("button face") << ColorValue(0x8000000F) << COLOR_BTNFACE;
    // Only the low byte counts: 0xFF12340F has low byte 0x0F, which is COLOR_BTNFACE (15), though
    // bits other than the top one are set too.
    QTest::newRow("high bits besides the top one") << ColorValue(0xFF12340F) << COLOR_BTNFACE;
    QTest::newRow("highlight") << ColorValue(0x8000000D) << COLOR_HIGHLIGHT;
    QTest::newRow("number 255") << ColorValue(0x800000FF) << 255;
}

void tst_SystemColorsWin::onlyTheLowByteNamesTheIndex()
{
    QFETCH(ColorValue, value);
    QFETCH(int, index);
    QCOMPARE(resolveColor(value), ColorValue(GetSysColor(index)));
}

void tst_SystemColorsWin::followsTheSystemWhenItChanges_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<ColorValue>("color");
    QTest::addColumn<QString>("code");
    // RGB stores red in the low byte, so this value is 0x00563412, yet its code reads red first:
    // 18, 52, 86 give "123456".
    QTest::newRow("button face") << COLOR_BTNFACE << ColorValue(RGB(18, 52, 86)) << u"123456"_s;
    QTest::newRow("highlight") << COLOR_HIGHLIGHT << ColorValue(RGB(255, 128, 0)) << u"FF8000"_s;
}

void tst_SystemColorsWin::followsTheSystemWhenItChanges()
{
    QFETCH(int, index);
    QFETCH(ColorValue, color);
    QFETCH(QString, code);
    // The guard restores the colour at the end of each row, even when a comparison fails and the
    // function returns early.
    const SystemColorSet changed(index, color);
    QVERIFY(changed.set());
    QCOMPARE(resolveColor(0x80000000u | ColorValue(index)), color);
    QCOMPARE(codeOf(0x80000000u | ColorValue(index)), code);
}

void tst_SystemColorsWin::invalidColourIsSystemColour255()
{
    // What a pixel that cannot be read comes back as: Windows gives black for number 255.
    QCOMPARE(resolveColor(InvalidColor), ColorValue(GetSysColor(255)));
    QCOMPARE(codeOf(InvalidColor), u"000000"_s);
}

void tst_SystemColorsWin::plainColoursStay_data()
{
    QTest::addColumn<ColorValue>("value");
    QTest::newRow("black") << ColorValue(RGB(0, 0, 0));
    QTest::newRow("sea green") << ColorValue(RGB(0x2E, 0x8B, 0x57));
    QTest::newRow("white") << ColorValue(RGB(255, 255, 255));
    // 0x7FFFFFFF has every bit set but the top one, so it is still a plain colour and comes back
    // unchanged.
    QTest::newRow("below the top bit") << ColorValue(0x7FFFFFFF);
}

void tst_SystemColorsWin::plainColoursStay()
{
    QFETCH(ColorValue, value);
    QCOMPARE(resolveColor(value), value);
}

QTEST_APPLESS_MAIN(tst_SystemColorsWin)
#include "tst_systemcolors_win.moc"

// Picking through the real desktop portal: xdg-desktop-portal with GNOME's, KDE's or the
// wlroots backend, each on its own compositor running headless (tests/support/
// with-desktop.sh). The pointer and the keys come through the compositor's own input
// injection, so the picker gets what a person's mouse would give it: the right button
// pressed and released on the preview, then a click on a pixel of a window whose every pixel
// names its place, or Esc.
#include "codes/unitColor2Hex.h"
#include "controls/ColorPickPortal.h"
#include "controls/ColorSwatch.h"
#include "controls/LimitedEdit.h"
#include "controls/QtStartup.h"
#include "editor/Unit1.h"
#include "tests/support/DesktopInput.h"
#include "tests/support/PatternWindow.h"
#include "tests/support/PortalTools.h"
#include "tests/support/Windows.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int Patience = 20000; // ms

} // namespace

class tst_DesktopPortals : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void rightClickOnThePreview_data();
    void rightClickOnThePreview();

private:
    // The preview's middle and the chosen pixel of the pattern, on the screen.
    QPoint previewOnScreen() const;
    QPoint targetOnScreen() const { return *patternOrigin + target; }
    // Waits until the picker has taken the pointer from the program's windows.
    bool waitForThePicker();
    // The pointer from one point to another in steps, as a hand moves it, and held there a
    // moment, as a hand does before it clicks: a click at once may come before the move.
    bool moveAsAHand(QPoint from, QPoint to);

    std::unique_ptr<DesktopInput> input;
    std::unique_ptr<PointerWatch> watch;
    std::unique_ptr<Windows> windows;
    std::unique_ptr<PatternWindow> pattern;
    std::optional<QPoint> formOrigin;
    std::optional<QPoint> patternOrigin;
    QPoint target; // in the pattern window
};

void tst_DesktopPortals::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"wayland"_s);
    QCoreApplication::setApplicationName(u"Tintora"_s);
    keepQtSettingsOffDisk();
    input = desktopInput(QStringLiteral(TINTORA_KWIN_INPUT), QStringLiteral(TINTORA_WLROOTS_INPUT));
    QVERIFY2(input, "run through CTest: tests/support/with-desktop.sh names the desktop");
    QVERIFY(input->ready());
    watch = std::make_unique<PointerWatch>();

    // The pattern first, the main window over it.
    pattern = std::make_unique<PatternWindow>();
    pattern->setFixedSize(600, 400);
    pattern->show();
    QVERIFY(QTest::qWaitForWindowExposed(pattern.get()));
    windows = std::make_unique<Windows>();
    QVERIFY(windows->show());
    auto *portal = windows->form1.findChild<ColorPickPortal *>();
    QTRY_COMPARE_WITH_TIMEOUT(portal->support(), ColorPickPortal::Support::Available, Patience);

    formOrigin = watch->locate(*input, windows->form1.windowHandle());
    QVERIFY2(formOrigin, "the pointer never came over the main window");
    patternOrigin = watch->locate(*input, pattern->windowHandle());
    QVERIFY2(patternOrigin, "the pointer never came over the pattern");
    // A pixel of the pattern that the main window leaves in sight, away from its edges.
    const QList<QPoint> candidates { { 37, 29 }, { 563, 29 }, { 37, 371 }, { 563, 371 },
        { 300, 29 }, { 300, 371 } };
    bool found = false;
    for (const QPoint candidate : candidates) {
        const PointerWatch::Seen seen = watch->moveAndSee(*input, *patternOrigin + candidate, 200);
        if (seen.window == pattern->windowHandle() && seen.at == candidate) {
            target = candidate;
            found = true;
            break;
        }
    }
    QVERIFY2(found, "the main window covers the pattern");
}

void tst_DesktopPortals::cleanupTestCase()
{
    windows.reset();
    pattern.reset();
    watch.reset();
    input.reset();
}

QPoint tst_DesktopPortals::previewOnScreen() const
{
    const TForm1 &form = windows->form1;
    return *formOrigin + form.Memo1->mapTo(&form, form.Memo1->rect().center());
}

bool tst_DesktopPortals::waitForThePicker()
{
    // GNOME Shell and KWin take the pointer for the picker, slurp covers the screen with a
    // surface of its own: either way the pointer leaves the program's windows, for good.
    QDeadlineTimer deadline(Patience);
    QElapsedTimer away;
    while (!deadline.hasExpired()) {
        if (watch->under())
            away.invalidate();
        else if (!away.isValid())
            away.start();
        else if (away.elapsed() >= 100)
            return true;
        QTest::qWait(5);
    }
    return false;
}

bool tst_DesktopPortals::moveAsAHand(QPoint from, QPoint to)
{
    constexpr int Steps = 10;
    for (int step = 1; step <= Steps; ++step) {
        if (!input->move(from + (to - from) * step / Steps))
            return false;
        QTest::qWait(10);
    }
    QTest::qWait(150);
    return true;
}

void tst_DesktopPortals::rightClickOnThePreview_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("click, then a pixel") << "pick";
    QTest::newRow("click, then Esc") << "cancel";
    // As sampling goes without a portal: the release over the pixel, which the picker's
    // click then takes.
    QTest::newRow("drag to the pixel, then a click there") << "drag";
}

void tst_DesktopPortals::rightClickOnThePreview()
{
    QFETCH(QString, way);
    TForm1 &form = windows->form1;
    auto *portal = form.findChild<ColorPickPortal *>();
    form.color->setText(u"1F40C0"_s);
    StandardErrorCapture errors;

    QVERIFY(input->move(previewOnScreen()));
    QVERIFY(input->button(RightButton, true));
    QTRY_VERIFY(QGuiApplication::mouseButtons() & Qt::RightButton);
    // Nothing is asked while the button is down.
    QVERIFY(!portal->requestOpen());
    if (way == u"drag")
        QVERIFY(moveAsAHand(previewOnScreen(), targetOnScreen()));
    QVERIFY(input->button(RightButton, false));
    QTRY_VERIFY(portal->requestOpen());
    QVERIFY2(waitForThePicker(), "the picker never came up");

    if (way == u"cancel") {
        QVERIFY(input->escape());
    } else {
        if (way != u"drag")
            QVERIFY(moveAsAHand(previewOnScreen(), targetOnScreen()));
        QVERIFY(input->click(LeftButton));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!portal->requestOpen(), Patience);

    if (way == u"cancel") {
        expectEditorState(form, u"1F40C0"_s, 0x1F, 0x40, 0xC0);
    } else {
        const QRgb pixel = PatternWindow::at(target);
        expectEditorState(form, Color2Hex(qRed(pixel), qGreen(pixel), qBlue(pixel)), qRed(pixel),
            qGreen(pixel), qBlue(pixel));
    }
    const QByteArray printed = errors.text();
    QVERIFY2(!printed.contains("Tintora:"), printed.constData());
}

QTEST_MAIN(tst_DesktopPortals)
#include "tst_desktop_portals.moc"

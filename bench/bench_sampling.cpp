// One sampling step of a right-drag from the preview: read the pixel under the pointer, bring
// every view of the colour into line and move the magnifier with the pixels around the pointer.
// Needs an X display (run under xvfb-run -a).
// With a session bus of its own (dbus-run-session), a pick through the fake desktop portal
// is timed as well.
#include "controls/ColorPickPortal.h"
#include "controls/ColorSwatch.h"
#include "controls/LimitedEdit.h"
#include "controls/Magnifier.h"
#include "controls/PixelSource.h"
#include "editor/Unit1.h"

#ifdef TINTORA_FAKE_PORTAL
#include "tests/support/PortalTools.h"
#endif

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QScreen>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Two areas of the screen in different colours, for the pointer to go between.
class TwoColors : public QWidget {
public:
    TwoColors()
        : QWidget(nullptr, Qt::FramelessWindowHint)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(0, 0, width() / 2, height(), QColor(255, 0, 0));
        painter.fillRect(width() / 2, 0, width() - width() / 2, height(), QColor(0x12, 0x34, 0x56));
    }
};

struct Scene {
    TForm1 form;
    TwoColors colors;
    QPoint red;
    QPoint other;
    // Two physical pixels apart, either side of the edge between the colours.
    QPoint redAtEdge;
    QPoint otherAtEdge;

    Scene()
    {
        Form1 = &form;
        form.show();
        // A strip the magnifier below the pointer never covers: what the magnifier uncovers
        // repaints in the program it belongs to, which is not this one on a user's desktop.
        colors.setGeometry(40, 40, 200, 30);
        colors.show();
        red = colors.mapToGlobal(QPoint(50, 15));
        other = colors.mapToGlobal(QPoint(150, 15));
        redAtEdge = colors.mapToGlobal(QPoint(99, 15));
        otherAtEdge = colors.mapToGlobal(QPoint(101, 15));
        settle();
        // Sampling runs while the preview holds the grab, as after a right press on it.
        form.Memo1->grabMouse();
        settle();
        if (QWidget::mouseGrabber() != form.Memo1)
            std::abort();
    }

    static void settle()
    {
        for (int round = 0; round < 20; ++round)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    void pointAt(QPoint where)
    {
        QCursor::setPos(where);
        while (QCursor::pos() != where)
            QCoreApplication::processEvents();
    }

    // The motion events of the warps would sample again; only repaints may run.
    static void repaint() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }
};

// Made in main once the application exists, and gone before it goes.
Scene *theScene = nullptr;

Scene &scene()
{
    return *theScene;
}

void BM_ReadPixelUnderPointer(benchmark::State &state)
{
    Scene &s = scene();
    s.pointAt(s.red);
    ScreenPixels pixels;
    for (auto _ : state)
        benchmark::DoNotOptimize(pixels.pixel(pixels.cursorPosition()));
    if (pixels.pixel(pixels.cursorPosition()) != RGB(255, 0, 0))
        state.SkipWithError("the pointer is not over red");
}
BENCHMARK(BM_ReadPixelUnderPointer)->Unit(benchmark::kMicrosecond);

// What the magnifier shows.
void BM_ReadPixelsAroundPointer(benchmark::State &state)
{
    Scene &s = scene();
    s.pointAt(s.red);
    ScreenPixels pixels;
    for (auto _ : state)
        benchmark::DoNotOptimize(pixels.pixelsAround(pixels.cursorPosition(), Magnifier::Radius));
    const QImage around = pixels.pixelsAround(pixels.cursorPosition(), Magnifier::Radius);
    if (around.pixel(0, 0) != qRgb(255, 0, 0) || around.pixel(14, 14) != qRgb(255, 0, 0))
        state.SkipWithError("the pointer is not over red");
}
BENCHMARK(BM_ReadPixelsAroundPointer)->Unit(benchmark::kMicrosecond);

// The pointer rests: the code stays as it is and the update stops at once.
void BM_SamplingStepSameColor(benchmark::State &state)
{
    Scene &s = scene();
    s.pointAt(s.red);
    s.form.Memo1MouseMove({}, 0, 0);
    for (auto _ : state)
        s.form.Memo1MouseMove({}, 0, 0);
    if (s.form.color->text() != QStringLiteral("FF0000"))
        state.SkipWithError("the code did not follow the pointer");
}
BENCHMARK(BM_SamplingStepSameColor)->Unit(benchmark::kMicrosecond);

// Every step finds a new colour: the code, the sliders, the component fields and the
// preview all change; with `repaint`, the window then repaints as the event loop would
// have it before the next move. The pointer's jump is not timed.
void samplingStepNewColor(benchmark::State &state, bool repaint)
{
    using Clock = std::chrono::steady_clock;
    Scene &s = scene();
    bool onRed = false;
    for (auto _ : state) {
        onRed = !onRed;
        s.pointAt(onRed ? s.red : s.other);
        const auto start = Clock::now();
        s.form.Memo1MouseMove({}, 0, 0);
        if (repaint)
            Scene::repaint();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!repaint)
            Scene::repaint();
        if (s.form.color->text() != (onRed ? QStringLiteral("FF0000") : QStringLiteral("123456"))) {
            state.SkipWithError("the code did not follow the pointer");
            break;
        }
    }
}

void BM_SamplingStepNewColor(benchmark::State &state)
{
    samplingStepNewColor(state, false);
}
BENCHMARK(BM_SamplingStepNewColor)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SamplingStepNewColorAndRepaint(benchmark::State &state)
{
    samplingStepNewColor(state, true);
}
BENCHMARK(BM_SamplingStepNewColorAndRepaint)->UseManualTime()->Unit(benchmark::kMicrosecond);

// What a mouse does while it samples: a move of two pixels, here across the edge between the
// colours, so that every step finds a new one. Timed: reading the pointer and its pixel, the
// update chain, the magnifier following with the pixels around the pointer, and the repaint
// that follows (repaint() paints everything the step changed in the window: the preview, the
// code, the sliders and the fields) and the magnifier's.
void BM_SamplingStepWithMagnifier(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    Scene &s = scene();
    bool onRed = false;
    s.form.Memo1MouseMove({}, 0, 0);
    auto *magnifier = s.form.findChild<Magnifier *>();
    for (auto _ : state) {
        onRed = !onRed;
        s.pointAt(onRed ? s.redAtEdge : s.otherAtEdge);
        const auto start = Clock::now();
        s.form.Memo1MouseMove({}, 0, 0);
        s.form.Memo1->repaint();
        magnifier->repaint();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        Scene::repaint();
        if (s.form.color->text() != (onRed ? QStringLiteral("FF0000") : QStringLiteral("123456"))) {
            state.SkipWithError("the code did not follow the pointer");
            break;
        }
    }
}
BENCHMARK(BM_SamplingStepWithMagnifier)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The portal's colour arrives: the preview, the code and everything after them, and the
// window's repaint. The same chain as a sampling step, without reading the screen.
void BM_PortalAnswerToPreview(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    Scene &s = scene();
    bool orange = false;
    for (auto _ : state) {
        orange = !orange;
        const auto start = Clock::now();
        s.form.portalColorPicked(orange ? RGB(255, 128, 0) : RGB(0x12, 0x34, 0x56));
        Scene::repaint();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (s.form.color->text()
            != (orange ? QStringLiteral("FF8000") : QStringLiteral("123456"))) {
            state.SkipWithError("the code did not take the portal's colour");
            break;
        }
    }
}
BENCHMARK(BM_PortalAnswerToPreview)->UseManualTime()->Unit(benchmark::kMicrosecond);

#ifdef TINTORA_FAKE_PORTAL
// Made in main when there is a session bus, before the scene.
FakePortal *theFakePortal = nullptr;

// From the right press to the repainted preview, through the fake portal answering at once:
// the PickColor call, its Response signal on the bus and the update chain.
void BM_PortalPickRoundTrip(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    Scene &s = scene();
    auto *portal = s.form.findChild<ColorPickPortal *>();
    if (!theFakePortal || !theFakePortal->ready()) {
        state.SkipWithError("no fake portal: run under dbus-run-session");
        return;
    }
    portal->askSupport();
    const QDeadlineTimer asked(FakePortal::Patience);
    while (portal->support() == ColorPickPortal::Support::Asking && !asked.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    if (portal->support() != ColorPickPortal::Support::Available) {
        state.SkipWithError("the fake portal was not taken as available");
        return;
    }
    for (auto _ : state) {
        // The fake answers FF8000 every time: another colour first, so the chain runs whole.
        s.form.color->setText(QStringLiteral("123456"));
        Scene::repaint();
        const auto start = Clock::now();
        s.form.Memo1MouseDown(Qt::RightButton, {}, 0, 0);
        while (portal->requestOpen())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        Scene::repaint();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (s.form.color->text() != QStringLiteral("FF8000")) {
            state.SkipWithError("the code did not take the portal's colour");
            break;
        }
    }
}
BENCHMARK(BM_PortalPickRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond);
#endif

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
#ifdef TINTORA_FAKE_PORTAL
    // A bus of the benchmark's own, never the user's, where the real portal may be; before
    // the application, which may join the session bus as it starts.
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--nofork"), QStringLiteral("--print-address"),
            QStringLiteral("--config-file=" TINTORA_SESSION_BUS_CONFIG) });
    if (bus.waitForReadyRead(FakePortal::Patience))
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
    else
        std::fputs("bench_sampling: no dbus-daemon, the portal is not timed\n", stderr);
#endif
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        std::fprintf(stderr, "bench_sampling reads a real screen: run it under xvfb-run -a\n");
        return 1;
    }
#ifdef TINTORA_FAKE_PORTAL
    std::unique_ptr<FakePortal> fakePortal;
    if (bus.state() == QProcess::Running) {
        fakePortal = std::make_unique<FakePortal>(
            QStringList { QStringLiteral("--answer"), QStringLiteral("color=1,0.5,0") },
            QStringLiteral(TINTORA_FAKE_PORTAL));
        theFakePortal = fakePortal.get();
    }
#endif
    {
        Scene scene;
        theScene = &scene;
        benchmark::RunSpecifiedBenchmarks();
        theScene = nullptr;
    }
#ifdef TINTORA_FAKE_PORTAL
    theFakePortal = nullptr;
    fakePortal.reset();
    bus.terminate();
    bus.waitForFinished();
#endif
    benchmark::Shutdown();
    return 0;
}

// One sampling step of a right-drag from the preview: read the pixel under the pointer and
// bring every view of the colour into line. Needs an X display (run under xvfb-run -a).
#include "controls/ColorSwatch.h"
#include "controls/LimitedEdit.h"
#include "controls/PixelSource.h"
#include "editor/Unit1.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QScreen>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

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

    Scene()
    {
        Form1 = &form;
        form.show();
        colors.setGeometry(40, 40, 200, 100);
        colors.show();
        red = colors.mapToGlobal(QPoint(50, 50));
        other = colors.mapToGlobal(QPoint(150, 50));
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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        std::fprintf(stderr, "bench_sampling reads a real screen: run it under xvfb-run -a\n");
        return 1;
    }
    {
        Scene scene;
        theScene = &scene;
        benchmark::RunSpecifiedBenchmarks();
        theScene = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}

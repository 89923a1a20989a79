// The editor's update chains and the colour base window with a large base, offscreen.
#include "base/BaseFile.h"
#include "base/BaseGrid.h"
#include "base/Unit2.h"
#include "controls/LimitedEdit.h"
#include "controls/TrackBar.h"
#include "editor/Unit1.h"
#include "tests/support/Windows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

void fillBase(BaseList &list, int entries)
{
    list.setRowCount(entries + 1);
    for (int row = 1; row <= entries; ++row)
        list.setCellText(
            1, row, QByteArray::number(row * 97 % 0xFFFFFF, 16).rightJustified(6, '0'));
    list.setCellText(0, 0, "\xD6\xE2\xE5\xF2");
    list.setCellText(1, 0, "\xCA\xEE\xE4");
    list.setColumnWidth(1, 80);
}

// A user step of the red slider: slider, field, code, sliders, preview.
void sliderStepChain(benchmark::State &state)
{
    Windows windows;
    windows.show();
    TrackBar *bar = windows.form1.RBar;
    bool up = true;
    for (auto _ : state) {
        bar->triggerAction(
            up ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
        up = !up;
    }
    benchmark::DoNotOptimize(windows.form1.color->text());
}
BENCHMARK(sliderStepChain);

// Six key presses that make a complete code, the last one running the whole chain.
void typeCompleteCode(benchmark::State &state)
{
    Windows windows;
    windows.show();
    LimitedEdit *code = windows.form1.color;
    code->setFocus();
    bool first = true;
    for (auto _ : state) {
        code->selectAll();
        QTest::keyClicks(code, first ? QStringLiteral("1F40C0") : QStringLiteral("C0401F"));
        first = !first;
    }
}
BENCHMARK(typeCompleteCode);

// Opening the base window on a million entries, up to its first complete paint.
void openBaseWindowMillion(benchmark::State &state)
{
    Windows windows;
    windows.show();
    fillBase(windows.form2.baseList(), 1'000'000);
    for (auto _ : state) {
        windows.form2.show();
        benchmark::DoNotOptimize(windows.form2.grab()); // a complete paint of the window
        state.PauseTiming();
        windows.form2.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(openBaseWindowMillion)->Unit(benchmark::kMillisecond);

// Scrolling the million entries from top to bottom one page at a time, each page painted.
void scrollBaseWindowMillion(benchmark::State &state)
{
    Windows windows;
    windows.show();
    fillBase(windows.form2.baseList(), 1'000'000);
    windows.form2.show();
    QScrollBar *scroll = windows.form2.StringGrid1()->verticalScrollBar();
    for (auto _ : state) {
        scroll->setValue(
            scroll->value() >= scroll->maximum() ? 0 : scroll->value() + scroll->pageStep());
        benchmark::DoNotOptimize(windows.form2.StringGrid1()->viewport()->grab());
    }
    state.counters["pages"] = double(scroll->maximum()) / scroll->pageStep();
}
BENCHMARK(scrollBaseWindowMillion)->Unit(benchmark::kMicrosecond);

// Loading a million-entry file into the window's list as the main window's first show does:
// into the list alone (0), or through its grid (1), which tells the view once.
void loadMillionIntoWindow(benchmark::State &state)
{
    Windows windows;
    windows.show();
    BaseList source;
    fillBase(source, 1'000'000);
    const QString path = QDir::temp().filePath(QStringLiteral("tintora-bench-base.txt"));
    saveBase(source, path);
    BaseList &list = windows.form2.baseList();
    for (auto _ : state) {
        if (state.range(0) == 0)
            loadBase(list, path);
        else
            windows.form2.StringGrid1()->changeList([&] { loadBase(list, path); });
    }
    QFile::remove(path);
}
BENCHMARK(loadMillionIntoWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// "Добавить текущий" on a list of a million entries, told to the grid.
void addToMillionThroughTheGrid(benchmark::State &state)
{
    Windows windows;
    windows.show();
    BaseList &list = windows.form2.baseList();
    windows.form2.StringGrid1()->changeList([&] { fillBase(list, 1'000'000); });
    for (auto _ : state) {
        windows.form2.addCurrent(QStringLiteral("FF0000"));
        state.PauseTiming();
        windows.form2.StringGrid1()->deleteRow(list.RowCount() - 1);
        state.ResumeTiming();
    }
}
BENCHMARK(addToMillionThroughTheGrid)->Iterations(100)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tintora"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

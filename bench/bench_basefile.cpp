// Loading, saving and deleting in a colour base of a million codes, what the list holds, the
// save at closing and on a signal, and the merge with a file another copy has changed.
#include "base/BaseFile.h"
#include "base/BaseList.h"
#include "base/ColorBase.h"
#include "base/ContentHash.h"
#include "controls/RunEnd.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr int Codes = 1'000'000;

QByteArray millionCodes()
{
    QByteArray bytes;
    bytes.reserve(Codes * 8);
    for (int i = 0; i < Codes; ++i) {
        bytes += QByteArray::number((i * 2654435761u) & 0xFFFFFF, 16)
                     .rightJustified(6, '0')
                     .toUpper();
        bytes += "\r\n";
    }
    return bytes;
}

// A base file of a million codes in a folder of its own, made once.
struct BaseOnDisk {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("base.txt"));

    BaseOnDisk()
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(millionCodes()) != Codes * 8)
            std::abort();
    }
};

BaseOnDisk &baseOnDisk()
{
    static BaseOnDisk base;
    return base;
}

double residentBytes()
{
    long pages = 0;
    long resident = 0;
    if (std::FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(::sysconf(_SC_PAGESIZE));
}

// What a loaded base of a million codes costs: the bytes the list holds, and the growth of
// the resident set over the load. Runs first, before
// the other benchmarks leave freed memory with the allocator.
void BM_MemoryOfMillionCodes(benchmark::State &state)
{
    const QString path = baseOnDisk().path;
    for (auto _ : state) {
        const double before = residentBytes();
        BaseList list;
        loadBase(list, path);
        state.counters["list_MB"] = double(list.memoryBytes()) / 1e6;
        state.counters["rss_growth_MB"] = (residentBytes() - before) / 1e6;
        state.counters["rss_MB"] = residentBytes() / 1e6;
    }
}
BENCHMARK(BM_MemoryOfMillionCodes)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LoadMillionCodes(benchmark::State &state)
{
    const QString path = baseOnDisk().path;
    for (auto _ : state) {
        BaseList list;
        loadBase(list, path);
        benchmark::DoNotOptimize(list.RowCount());
    }
    state.SetItemsProcessed(state.iterations() * Codes);
    state.SetBytesProcessed(state.iterations() * Codes * 8);
}
BENCHMARK(BM_LoadMillionCodes)->Unit(benchmark::kMillisecond);

void BM_SaveMillionCodes(benchmark::State &state)
{
    BaseList list;
    loadBase(list, baseOnDisk().path);
    const QString path = baseOnDisk().dir.filePath(QStringLiteral("saved.txt"));
    for (auto _ : state)
        saveBase(list, path);
    state.SetItemsProcessed(state.iterations() * Codes);
    state.SetBytesProcessed(state.iterations() * Codes * 8);
}
BENCHMARK(BM_SaveMillionCodes)->Unit(benchmark::kMillisecond);

void BM_DeleteNearTopOfMillion(benchmark::State &state)
{
    BaseList list;
    loadBase(list, baseOnDisk().path);
    for (auto _ : state) {
        list.DeleteBaseRow(2);
        state.PauseTiming();
        list.addCurrent(QStringLiteral("FF0000"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteNearTopOfMillion)->Unit(benchmark::kMicrosecond);

// What the fingerprint adds to every load and save: the hash of the file's 8 MB.
void BM_HashMillionCodes(benchmark::State &state)
{
    const QByteArray bytes = millionCodes();
    for (auto _ : state) {
        ContentHash hash;
        for (qsizetype at = 0; at < bytes.size(); at += BaseReadBlock)
            hash.add(QByteArrayView(bytes).sliced(at, std::min(BaseReadBlock, bytes.size() - at)));
        benchmark::DoNotOptimize(hash.value());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_HashMillionCodes)->Unit(benchmark::kMillisecond);

// A copy of the base file that a benchmark may change, and the run's colour base loaded from it.
struct Run {
    QString path = baseOnDisk().dir.filePath(QStringLiteral("run.txt"));
    BaseList list;
    ColorBase base { list };

    Run()
    {
        QFile::remove(path);
        if (!QFile::copy(baseOnDisk().path, path))
            std::abort();
        base.load(path);
    }

    // What a user does in a run: 50 codes added, 50 entries deleted all over the list.
    void change()
    {
        for (int i = 0; i < 50; ++i) {
            list.addCurrent(QStringLiteral("ABC%1").arg(i, 3, 10, QLatin1Char('0')));
            list.DeleteBaseRow(1 + i * (Codes / 50));
        }
    }
};

// The save at closing of a list the file still holds: the normal path, with the look at the
// file that tells whether another copy changed it.
void BM_SaveAtClosingMillionCodes(benchmark::State &state)
{
    Run run;
    for (auto _ : state)
        run.base.save(run.path, SaveRule::Closing);
    state.SetItemsProcessed(state.iterations() * Codes);
}
BENCHMARK(BM_SaveAtClosingMillionCodes)->Unit(benchmark::kMillisecond);

// A million-code file that another copy has changed (ten codes added at its end), saved at
// closing with this run's 100 changes merged in.
void BM_MergeMillionCodesWith100Changes(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Run run;
        run.change();
        {
            QFile file(run.path);
            if (!file.open(QIODevice::Append)
                || file.write(QByteArray("00AA00\r\n").repeated(10)) != 80)
                std::abort();
        }
        state.ResumeTiming();
        if (!run.base.save(run.path, SaveRule::Closing))
            std::abort(); // it must have merged
    }
}
BENCHMARK(BM_MergeMillionCodesWith100Changes)->Iterations(10)->Unit(benchmark::kMillisecond);

// From SIGTERM to the saved file: the signal reaches the event loop and the save at the end of
// the run writes the list of a million codes with this run's 100 changes.
void BM_SaveOnSignalMillionCodes(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Run run;
        run.change();
        bool saved = false;
        TerminationSignals terminated([&] {
            run.base.save(run.path, SaveRule::EndOfRun);
            saved = true;
        });
        state.ResumeTiming();
        std::raise(SIGTERM);
        while (!saved)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
BENCHMARK(BM_SaveOnSignalMillionCodes)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The signal reaches the save through the event loop.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

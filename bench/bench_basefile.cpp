// Loading, saving and deleting in a colour base of a million codes, what the list holds, the
// save at closing and on a signal, and the merge with a file another copy has changed.
#include "base/BaseFile.h"
#include "base/BaseList.h"
#include "base/ColorBase.h"
#include "base/ContentHash.h"
#include "controls/RunEnd.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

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

// How another copy left the file of a million codes that a run then saves at closing with its
// own 100 changes merged in: ten codes added at its end; as well, 50 entries deleted all over
// (others than this run's); or the whole file turned upside down, the worst case, which lines
// up with nothing.
enum class Other { Added, AddedAndDeleted, Reversed };

void mergeMillionCodes(benchmark::State &state, Other other)
{
    for (auto _ : state) {
        state.PauseTiming();
        Run run;
        run.change();
        {
            BaseList file;
            loadBase(file, run.path);
            if (other == Other::Reversed) {
                BaseList reversed;
                reversed.setRowCount(file.RowCount());
                for (int row = 1; row < file.RowCount(); ++row)
                    reversed.setCellText(1, row, file.cellText(1, file.RowCount() - row));
                std::swap(file, reversed);
            } else if (other == Other::AddedAndDeleted) {
                for (int i = 0; i < 50; ++i)
                    file.DeleteBaseRow(7 + i * (Codes / 50) - i);
            }
            for (int i = 0; other != Other::Reversed && i < 10; ++i)
                file.addCurrent(QStringLiteral("00AA00"));
            saveBase(file, run.path);
        }
        state.ResumeTiming();
        if (!run.base.save(run.path, SaveRule::Closing))
            std::abort(); // it must have merged
    }
}

void BM_MergeMillionCodesWith100Changes(benchmark::State &state)
{
    mergeMillionCodes(state, Other::Added);
}
BENCHMARK(BM_MergeMillionCodesWith100Changes)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_MergeMillionCodesDeletedThereToo(benchmark::State &state)
{
    mergeMillionCodes(state, Other::AddedAndDeleted);
}
BENCHMARK(BM_MergeMillionCodesDeletedThereToo)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_MergeMillionCodesReversedThere(benchmark::State &state)
{
    mergeMillionCodes(state, Other::Reversed);
}
BENCHMARK(BM_MergeMillionCodesReversedThere)->Iterations(3)->Unit(benchmark::kMillisecond);

// The memory of a copy that merges, against one that does not, in processes of their own on a
// base of state.range(0) codes: each loads it and adds a code; the first saves, then the second
// merges that into its own. Peaks and resident sizes at the end, as the kernel counts them
// (VmHWM, VmRSS), and how long each save took; run it alone: a forked process starts with
// the benchmark's own pages.
void BM_MemoryOfAMerge(benchmark::State &state)
{
    const auto codes = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("base.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        QByteArray block;
        for (int i = 0; i < codes; ++i) {
            block += QByteArray::number((i * 2654435761u) & 0xFFFFFF, 16)
                         .rightJustified(6, '0')
                         .toUpper();
            block += "\r\n";
            if (block.size() >= 1 << 20 || i == codes - 1) {
                if (file.write(block) != block.size())
                    std::abort();
                block.clear();
            }
        }
    }
    // Each copy in a process of its own; the second waits for the first to have saved.
    const auto copy = [&](const char *code, int waitFor, int tell) {
        const pid_t child = ::fork();
        if (child != 0)
            return child;
        BaseList list;
        ColorBase base(list);
        base.load(path);
        list.addCurrent(QString::fromLatin1(code));
        char go = 0;
        if (waitFor >= 0 && ::read(waitFor, &go, 1) != 1)
            ::_exit(2);
        QElapsedTimer clock;
        clock.start();
        const bool merged = base.save(path, SaveRule::Closing);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        if (tell >= 0 && ::write(tell, "s", 1) != 1)
            ::_exit(2);
        long peak = 0;
        long resident = 0;
        if (std::FILE *status = std::fopen("/proc/self/status", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, status)) {
                std::sscanf(line, "VmHWM: %ld", &peak);
                std::sscanf(line, "VmRSS: %ld", &resident);
            }
            std::fclose(status);
        }
        std::printf("%s %ld %ld %zu %f\n", merged ? "merged" : "saved", peak, resident,
            list.memoryBytes() / 1024, seconds);
        std::fflush(stdout);
        ::_exit(0);
    };
    for (auto _ : state) {
        int saved[2];
        if (::pipe(saved) != 0)
            std::abort();
        int report[2];
        if (::pipe(report) != 0)
            std::abort();
        const int out = ::dup(STDOUT_FILENO);
        ::dup2(report[1], STDOUT_FILENO);
        const pid_t first = copy("AAAAAA", -1, saved[1]);
        const pid_t second = copy("BBBBBB", saved[0], -1);
        ::dup2(out, STDOUT_FILENO);
        ::close(out);
        ::close(report[1]);
        int status = 0;
        ::waitpid(first, &status, 0);
        ::waitpid(second, &status, 0);
        std::FILE *lines = ::fdopen(report[0], "r");
        char what[16];
        long peak = 0, resident = 0;
        std::size_t list = 0;
        double seconds = 0;
        while (std::fscanf(lines, "%15s %ld %ld %zu %lf", what, &peak, &resident, &list, &seconds)
            == 5) {
            const std::string name(what);
            state.counters[name + "_save_s"] = seconds;
            state.counters[name + "_peak_MB"] = double(peak) / 1024;
            state.counters[name + "_rss_MB"] = double(resident) / 1024;
            state.counters[name + "_list_MB"] = double(list) / 1024;
        }
        std::fclose(lines);
        ::close(saved[0]);
        ::close(saved[1]);
    }
    state.counters["merged_peak_over_saved_rss"]
        = state.counters["merged_peak_MB"] / state.counters["saved_rss_MB"];
}
BENCHMARK(BM_MemoryOfAMerge)
    ->Arg(1'000'000)
    ->Arg(25'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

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

// Loading, saving and deleting in a colour base of a million codes, and what the list holds.
#include "BaseFile.h"
#include "BaseList.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK_MAIN();

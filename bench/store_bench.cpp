// One durable write (committed and synced: it survives a power cut) and one read of the store,
// on a file in a fresh temp folder. Each prints its median and its worst repetition.
// It has its own main, so it links with benchmark::benchmark or benchmark::benchmark_main alike.
#include <store/Store.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

double worst(const std::vector<double>& runs) { return *std::max_element(runs.begin(), runs.end()); }

class BenchFolder {
public:
    BenchFolder() {
        std::string tmpl = (fs::temp_directory_path() / "store-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~BenchFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    std::string storePath() const { return (path_ / "store.db").string(); }

private:
    fs::path path_;
};

void BM_StoreSetInt(benchmark::State& state) {
    BenchFolder folder;
    eng::Store store(folder.storePath());
    if (!store.isOpen()) {
        state.SkipWithError("store did not open");
        return;
    }
    std::int32_t value = 0;
    for (auto _ : state) store.setInt("bench.value", value++);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreSetInt)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ComputeStatistics("max", worst);

void BM_StoreGetInt(benchmark::State& state) {
    BenchFolder folder;
    eng::Store store(folder.storePath());
    if (!store.isOpen()) {
        state.SkipWithError("store did not open");
        return;
    }
    store.setInt("bench.value", 42);
    for (auto _ : state) benchmark::DoNotOptimize(store.getInt("bench.value"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreGetInt)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ComputeStatistics("max", worst);

}  // namespace

BENCHMARK_MAIN();

// Save-file costs: encoding and decoding a full progress record (72 levels, 72 scrolls,
// 17 achievements), and the atomic save of it, fsync included.
#include "core/save_codec.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

// The two loops give 8 × 9 = 72 entries in each list; world 3, level 4 adds the name "World_3:4"
// and the scroll ID "34". The achievements run from 0 to kAchievementCount - 1.
SaveRecord FullRecord() {
  SaveRecord record;
  for (int world = 1; world <= 8; ++world) {
    for (int level = 1; level <= 9; ++level) {
      record.names.push_back("World_" + std::to_string(world) + ":" + std::to_string(level));
      record.scrollID.push_back(std::to_string(world) + std::to_string(level));
    }
  }
  record.storyCount = 8;
  for (int32_t ach = 0; ach < kAchievementCount; ++ach) record.achievements.push_back(ach);
  return record;
}

void BM_EncodeDecodeFull(benchmark::State& state) {
  const SaveRecord record = FullRecord();
  for (auto _ : state) {
    // Each pass decodes what it has just encoded, so the time is the sum of both directions.
    const DecodeResult result = DecodeSaveRecord(EncodeSaveRecord(record));
    benchmark::DoNotOptimize(result.ok);
  }
}
BENCHMARK(BM_EncodeDecodeFull);

void BM_EncodeFull(benchmark::State& state) {
  const SaveRecord record = FullRecord();
  for (auto _ : state) benchmark::DoNotOptimize(EncodeSaveRecord(record));
}
BENCHMARK(BM_EncodeFull);

void BM_DecodeFull(benchmark::State& state) {
  // Encoded once, ahead of the loop, so that only decoding is timed.
  const std::vector<uint8_t> bytes = EncodeSaveRecord(FullRecord());
  for (auto _ : state) benchmark::DoNotOptimize(DecodeSaveRecord(bytes).ok);
  // The library wants the total for the whole run, hence iterations times the size of one record.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_DecodeFull);

// What SaveData costs: encode, then temp file, fsync, backup link, rename, folder fsync.
void BM_AtomicSaveFull(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "shellwalk-bench-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer; from here
  // on folder holds the real path.
  if (!mkdtemp(folder.data())) {
    state.SkipWithError("cannot create a temp folder");
    return;
  }
  const std::string path = folder + "/GameData.dat";
  const SaveRecord record = FullRecord();
  for (auto _ : state) {
    const std::string error = WriteFileAtomically(path, EncodeSaveRecord(record), true);
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      // SkipWithError does not leave the loop by itself. A break, unlike a return, still reaches
      // the remove_all below.
      break;
    }
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AtomicSaveFull)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// The product mix with the large catalogue (large_catalogue.h). Building the product
// picker with its defined costs, whole and to its first screen, and one pass of the mix
// screen on a file of 500 entries (read the file, cost the entries, draw the totals and
// the window) and its analysis, each reported as a ratio ("x_read") to one sequential
// read of the files it uses, timed in the same run. Beside them the built program
// itself, started as a user starts it: its start-up, and `kalmira --analyse` of the mix
// against `cat` of its files.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "large_catalogue.h"
#include "console/scripted_platform.h"
#include "data/mix_file.h"
#include "data/product_file.h"
#include "data/stock_file.h"
#include "forms/list_box.h"
#include "mix/mix_screen.h"
#include "mix/product_picker.h"
#include "shell/analyse.h"

namespace {

using namespace kalmira;
using Clock = std::chrono::steady_clock;

using bench::kProducts;
using bench::InDir;
using bench::SequentialRead;

constexpr int kMixEntries = 500;

const std::filesystem::path& CatalogueDir() {
  static bench::CatalogueFolder folder;
  static const std::filesystem::path dir = [] {
    std::mt19937 rng(7);
    bench::WriteLargeCatalogue(folder, "kalmira-mix-bench-", rng);
    std::ofstream mix(folder.path / "BIG.MMX", std::ios::binary);
    for (int i = 1; i <= kMixEntries; ++i) {
      data::MixEntry e;
      e.number = static_cast<std::int32_t>(rng() % kProducts) + 1;
      e.quantity = static_cast<float>(1 + rng() % 50);
      e.description = "Stale description";  // every entry shows the confirm text
      bench::Append(mix, data::EncodeMixRecord(e));
    }
    return folder.path;
  }();
  return dir;
}

// "Calculating and Sorting .....": every product costed and sorted in one go.
void BM_BuildProductPicker(benchmark::State& state) {
  InDir in(CatalogueDir());
  const double read = SequentialRead({"PROD.DAT", "STOCK.DAT", "ARRNG.DAT"});
  double total = 0;
  mix::ProductSelection selection;
  for (auto _ : state) {
    const auto start = Clock::now();
    selection = mix::ProductSelection{};
    mix::BuildProductSelection(selection);
    benchmark::DoNotOptimize(selection.entries.entries.data());
    total += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["x_read"] = total / static_cast<double>(state.iterations()) / read;
  state.counters["read_ms"] = read * 1000;
  state.counters["products"] = selection.entries.shown;
}

// The picker as the first F3 on a mix shows it: every product in order and the first
// screen costed and drawn ("x_read"), then the other products costed ("full_x_read").
void BM_BuildProductPickerFirstScreen(benchmark::State& state) {
  InDir in(CatalogueDir());
  mix::PickerHighlight() = 1;
  bench::TimeFirstScreen<mix::ProductSelection>(
      state, SequentialRead({"PROD.DAT", "STOCK.DAT", "ARRNG.DAT"}),
      [](mix::ProductSelection& selection, forms::ListBox& box) {
        mix::BuildProductSelection(selection, true);
        box.frameRow = 17;
        box.leftCol = 15;
        box.innerWidth = 53;
        box.maxRows = 4;
        box.count = selection.entries.shown;
        box.rowText = [&selection](std::int32_t i) {
          return mix::PickerRowText(selection.Entry(i), selection.entries.sortChoice);
        };
      },
      [](mix::ProductSelection& selection) { mix::CompleteProductSelection(selection); });
}

void BM_DrawMixScreen(benchmark::State& state) {
  InDir in(CatalogueDir());
  console::ScriptedPlatform platform;
  console::SetPlatform(&platform);
  const console::ColourSet colours;
  const double read = SequentialRead({"BIG.MMX", "PROD.DAT", "STOCK.DAT", "ARRNG.DAT"});
  double total = 0;
  mix::MixSession session;
  session.fileName = "BIG.MMX";
  for (auto _ : state) {
    const auto start = Clock::now();
    forms::ListBox box;
    mix::ShowMixFile(session, box, colours);
    forms::CloseListBox(box);
    total += std::chrono::duration<double>(Clock::now() - start).count();
  }
  console::SetPlatform(nullptr);
  state.counters["x_read"] = total / static_cast<double>(state.iterations()) / read;
  state.counters["read_ms"] = read * 1000;
  state.counters["entries"] = static_cast<double>(session.file.entries.size());
}

// The menu-engineering analysis of the 500-entry mix as --analyse makes it: the file and
// the catalogues read, the entries costed, analysed and written as CSV.
void BM_AnalyseMix(benchmark::State& state) {
  InDir in(CatalogueDir());
  std::size_t bytes = 0;
  bench::TimeAgainstRead(state, SequentialRead({"BIG.MMX", "PROD.DAT", "STOCK.DAT", "ARRNG.DAT"}), [&] {
    std::string csv, error;
    shell::AnalyseMixCommand("BIG.MMX", csv, error);
    bytes = csv.size();
    benchmark::DoNotOptimize(csv.data());
  });
  state.counters["csv_bytes"] = static_cast<double>(bytes);
}

// Starts a program with its output to /dev/null and waits for it; its time in seconds,
// or a negative number when it could not be run or failed.
double RunToNull(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// Runs program and then, untimed, its yardstick once per iteration: the program's time
// is the benchmark's; "x_cat" is the ratio of their mean times, "best_x_cat" of their
// best, with both best times in milliseconds beside them.
void TimeAgainstProgram(benchmark::State& state, const std::vector<std::string>& program,
                        const std::vector<std::string>& yardstick) {
  double total = 0, yardTotal = 0, best = 1e9, yardBest = 1e9;
  for (auto _ : state) {
    const double t = RunToNull(program);
    state.PauseTiming();
    const double y = RunToNull(yardstick);
    state.ResumeTiming();
    if (t < 0 || y < 0) {
      state.SkipWithError(((t < 0 ? program : yardstick)[0] + " failed").c_str());
      return;
    }
    total += t;
    yardTotal += y;
    best = std::min(best, t);
    yardBest = std::min(yardBest, y);
  }
  state.counters["x_cat"] = total / yardTotal;
  state.counters["best_x_cat"] = best / yardBest;
  state.counters["best_ms"] = best * 1000;
  state.counters["cat_best_ms"] = yardBest * 1000;
}

// The program's start-up and end alone: `kalmira --help` against `cat /dev/null`.
void BM_ProgramStartUp(benchmark::State& state) {
  TimeAgainstProgram(state, {KALMIRA_BINARY, "--help"}, {"cat", "/dev/null"});
}

// `kalmira --analyse BIG.MMX`, start-up included, against `cat` of the files it reads.
void BM_AnalyseMixProgram(benchmark::State& state) {
  InDir in(CatalogueDir());
  TimeAgainstProgram(state, {KALMIRA_BINARY, "--analyse", "BIG.MMX"},
                     {"cat", "BIG.MMX", "PROD.DAT", "STOCK.DAT", "ARRNG.DAT"});
}

BENCHMARK(BM_BuildProductPicker)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildProductPickerFirstScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawMixScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseMix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramStartUp)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseMixProgram)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

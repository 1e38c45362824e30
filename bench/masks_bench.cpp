// FormatMask and NumberText by themselves, on values like those of the reports: line
// costs of a quantity and a unit cost (doubles of 17 digits), prices in cents, and
// percentages in single precision.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "console/masks.h"
#include "console/numtext.h"

namespace {

using namespace kalmira::console;

std::vector<double> LineCosts() {
  std::mt19937 rng(3);
  std::vector<double> v(4096);
  for (double& x : v) x = static_cast<double>(0.5f * static_cast<float>(1 + rng() % 8)) * (0.01 * (rng() % 10000));
  return v;
}

std::vector<float> Percents() {
  std::mt19937 rng(4);
  std::vector<float> v(4096);
  for (float& x : v) x = 100.0f * static_cast<float>(rng() % 10000) / static_cast<float>(1 + rng() % 10000);
  return v;
}

void BM_FormatMaskLineCost(benchmark::State& state) {
  const std::vector<double> v = LineCosts();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(FormatMask(v[i++ & 4095], "$$####,.####"));
}

void BM_FormatMaskPercent(benchmark::State& state) {
  const std::vector<float> v = Percents();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(FormatMask(v[i++ & 4095], "###.#"));
}

// As the reports format: a mask read once, the text added to a kept line.
void BM_AppendMaskLineCost(benchmark::State& state) {
  const std::vector<double> v = LineCosts();
  const NumberMask mask = ParseNumberMask("$$####,.####");
  std::string line;
  std::size_t i = 0;
  for (auto _ : state) {
    line.clear();
    AppendMask(line, v[i++ & 4095], mask);
    benchmark::DoNotOptimize(line.data());
  }
}

void BM_NumberTextLineCost(benchmark::State& state) {
  const std::vector<double> v = LineCosts();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(NumberText(v[i++ & 4095]));
}

BENCHMARK(BM_FormatMaskLineCost);
BENCHMARK(BM_FormatMaskPercent);
BENCHMARK(BM_AppendMaskLineCost);
BENCHMARK(BM_NumberTextLineCost);

}  // namespace

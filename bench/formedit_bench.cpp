// One form editor step on the stock item form: leaving a changed purchase cost (store,
// recalculate UNITCOST, redisplay), against the same cycle on a field without
// dependants.
#include <benchmark/benchmark.h>

#include <string>

#include "console/input.h"
#include "console/scripted_platform.h"
#include "forms/formedit.h"
#include "stock/stock_form_def.h"

namespace {

using namespace kalmira;

struct Form {
  console::ScriptedPlatform platform;
  forms::FieldTable fields;
  forms::FormText texts;
  forms::FormState state;
  console::ColourSet colours;
  int action = forms::kFormStart;

  explicit Form(int field) {
    console::SetPlatform(&platform);
    console::MouseReset();
    stock::LoadStockForm(fields, texts);
    texts(stock::kPackCnt, 0) = "3";
    texts(stock::kCntPerPk, 0) = "12";
    texts(stock::kYield, 0) = "90";
    texts(stock::kPurcCost, 0) = "36.00";
    texts(stock::kCostDate, 0) = "12-22-2026";
    state.CurField = static_cast<std::int16_t>(field);
    platform.Wait(1);
    Step();
  }
  ~Form() { console::SetPlatform(nullptr); }
  void Step() { forms::FormEdit(texts, fields, state, colours, action); }
  void Key(int code) {
    platform.Key(code);
    Step();
  }
};

// Type a digit into the field (first key replaces the number), Tab out of it (the
// measured step: store and recalculation), Shift-Tab back.
void Cycle(benchmark::State& bench, int field, bool timeOnlyTheLeave) {
  Form form(field);
  for (auto _ : bench) {
    if (timeOnlyTheLeave) bench.PauseTiming();
    form.Key('5');
    if (timeOnlyTheLeave) bench.ResumeTiming();
    form.Key(console::kTab);
    if (timeOnlyTheLeave) bench.PauseTiming();
    form.Key(console::kShiftTab);
    if (timeOnlyTheLeave) bench.ResumeTiming();
  }
}

void BM_LeaveChangedPurchaseCost(benchmark::State& bench) { Cycle(bench, stock::kPurcCost, true); }
void BM_LeaveChangedDescription(benchmark::State& bench) { Cycle(bench, stock::kItmDescr, true); }
void BM_ThreeStepCyclePurchaseCost(benchmark::State& bench) { Cycle(bench, stock::kPurcCost, false); }
void BM_ThreeStepCycleDescription(benchmark::State& bench) { Cycle(bench, stock::kItmDescr, false); }

BENCHMARK(BM_LeaveChangedPurchaseCost);
BENCHMARK(BM_LeaveChangedDescription);
BENCHMARK(BM_ThreeStepCyclePurchaseCost);
BENCHMARK(BM_ThreeStepCycleDescription);

}  // namespace

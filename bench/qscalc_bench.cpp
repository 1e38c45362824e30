// The formula evaluator on the final product form's five pricing formulas, and the
// recalculation chains that follow a stored field: the stock item form's PURCCOST ->
// UNITCOST and the product form's defined cost and desired gross profit %.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "console/numtext.h"
#include "forms/qscalc.h"
#include "forms/recordio.h"
#include "stock/stock_form_def.h"

namespace {

using namespace kalmira;
using namespace kalmira::forms;

// The pricing formulas with defined cost 4.25, price 12.5, desired gross profit $5 and
// 60 %, as the recalculation hands them to the evaluator (values in 23-character slots).
std::vector<std::string> PricingTexts() {
  // Pads a value with trailing blanks to kTokenLength; resize would also cut a longer one to that
  // length.
  auto slot = [](const std::string& v) {
    std::string s = v;
    s.resize(kTokenLength, ' ');
    return s;
  };
  const std::string cost = slot(" 4.25"), price = slot(" 12.5"), dollars = slot(" 5"), percent = slot(" 60");
  // With these values the five formulas come to 34, 8.25, 66, 9.25 and 10.625; the last is 4.25 /
  // ((100 - 60) / 100) = 4.25 / 0.4.
  return {
      "(" + cost + " / " + price + ") * 100.00",
      "(" + price + " - " + cost + ")",
      "((" + price + " - " + cost + ") / " + price + ") * 100.00",
      "(" + dollars + " + " + cost + ")",
      " 4.25/ ((100 - " + percent + ") / 100)",
  };
}

void BM_EvaluatePricingFormulas(benchmark::State& state) {
  const std::vector<std::string> texts = PricingTexts();
  for (auto _ : state) {
    for (const std::string& t : texts) {
      // A fresh copy for each evaluation keeps the prepared texts the same on every pass; the
      // copying is part of the measured time.
      std::string expr = t;
      double result = 0;
      EvaluateExpression(expr, result);
      benchmark::DoNotOptimize(result);
    }
  }
  // Counts formulas, not passes, so the reported rate is per formula evaluated.
  state.SetItemsProcessed(state.iterations() * static_cast<long>(texts.size()));
}
BENCHMARK(BM_EvaluatePricingFormulas);

FieldDef Field(int pos, int row, int left, int right, int type, const char* name, int decimals,
               double lo, double hi) {
  return MakeField(pos, row, left, right, 0, type, name, decimals, lo, hi);
}

// The product form's numeric fields (positions and types as the form has them).
struct ProductForm {
  FieldTable fields;
  FormText texts;
  FormState state;
  ProductForm() {
    constexpr double kMax = 1.79769313486231E+308;
    fields.resize(13);
    // Element 0 describes no field: its Position is the number of the last field, and its Row
    // equals the length of the blank text put in texts(0, 0) below.
    fields[0].Position = 12;
    fields[0].Row = 318;
    // Positions start at 1 and follow on without gaps: a text takes its width (columns 17 to 41
    // are 25 characters, so the next field is at 26), money 8, a date 2 and a single 4. Changing
    // one field's size moves all the positions after it.
    fields[1] = Field(1, 8, 17, 41, kText, "MDescrip", 0, 0, 0);
    fields[2] = Field(26, 9, 17, 24, kText, "MDept", 0, 0, 0);
    fields[3] = Field(34, 11, 66, 75, kMoney, "CurrPrc", 2, 0, 9999.99);
    fields[4] = Field(42, 9, 37, 46, kDate, "PriceDate", 0, 0, 0);
    fields[5] = Field(44, 9, 66, 77, kMoney, "TotlCost", 4, -kMax, kMax);
    fields[6] = Field(52, 10, 66, 74, kSingle, "CostPercnt", 1, -kMax, kMax);
    fields[7] = Field(56, 12, 66, 77, kMoney, "ProfDollar", 4, -kMax, kMax);
    fields[8] = Field(64, 13, 66, 74, kSingle, "ProfPercnt", 1, -kMax, kMax);
    fields[9] = Field(68, 12, 13, 24, kMoney, "DGPDllar", 4, 0, 9999.99);
    fields[10] = Field(76, 12, 37, 46, kMoney, "ReqPrc1", 3, -kMax, kMax);
    fields[11] = Field(84, 13, 15, 23, kSingle, "DGPPrcnt", -1, 0, 99);
    fields[12] = Field(88, 13, 37, 46, kMoney, "ReqPrc2", 3, -kMax, kMax);
    texts.Dim(12, 3);
    texts(0, 0) = std::string(318, ' ');
    const char* values[] = {"", "Rose bouquet", "FLOWERS", "12.5", "01-01-2000", "4.25", "0", "0", "0",
                            "5", "0", "60", "0"};
    // The unused first value keeps the array in step with the field numbers. Each text is brought
    // to its field's width before it is stored.
    for (int i = 1; i <= 12; ++i) {
      texts(i, 0) = values[i];
      texts(i, 0).resize(fields[i].Width(), ' ');
      StoreField(i, texts, fields);
    }
    texts(6, 2) = "(TotlCost / CurrPrc) * 100.00";
    texts(7, 2) = "(CurrPrc - TotlCost)";
    texts(8, 2) = "((CurrPrc - TotlCost) / CurrPrc) * 100.00";
    texts(10, 2) = "(DGPDllar + TotlCost)";
    // The cost stands here as a number, not as TotlCost, so this formula names DGPPrcnt alone.
    // That is why the benchmark recalculates from field 11 as well as from field 5.
    texts(12, 2) = console::NumberText(4.25f) + "/ ((100 - DGPPrcnt) / 100)";
    PrepareFormulas(fields, texts);
    state.PageStart = 0;
  }
};

void BM_RecalcProductCost(benchmark::State& state) {
  ProductForm form;
  for (auto _ : state) {
    // The inputs stay the same between passes, so each pass repeats the same chain.
    RecalcDependants(form.state, 5, form.texts, form.fields);   // 6, 7, 8, 10
    RecalcDependants(form.state, 11, form.texts, form.fields);  // 12
    benchmark::DoNotOptimize(form.texts(12, 0).data());
  }
}
BENCHMARK(BM_RecalcProductCost);

void BM_RecalcStockUnitCost(benchmark::State& state) {
  FieldTable fields;
  FormText texts;
  stock::LoadStockForm(fields, texts);
  texts(0, 0) = std::string(257, ' ');
  const char* values[] = {"", "Roses", "", "", "case", "dozen", "3", "each", "12", "90", "36"};
  for (int i = 1; i <= 23; ++i) {
    // Only fields 1 to 10 have a value in the array; the test keeps the index inside it, and
    // fields 11 to 23 are stored blank.
    texts(i, 0) = i <= 10 ? values[i] : "";
    texts(i, 0).resize(fields[i].Width(), ' ');
    StoreField(i, texts, fields);
  }
  FormState form;
  for (auto _ : state) {
    // Loading and filling the form stay outside the loop, so only the chain from the purchase cost
    // is timed.
    RecalcDependants(form, stock::kPurcCost, texts, fields);
    benchmark::DoNotOptimize(texts(stock::kUnitCost, 0).data());
  }
}
BENCHMARK(BM_RecalcStockUnitCost);

}  // namespace

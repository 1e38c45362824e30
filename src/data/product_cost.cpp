#include "data/product_cost.h"

#include "data/arrangement_cost.h"
#include "data/arrangement_file.h"
#include "data/record_bytes.h"
#include "data/record_file.h"
#include "data/stock_file.h"

namespace kalmira::data {

namespace {

namespace so = stock_offsets;
namespace ao = arrangement_offsets;


// Stored UNITCOST of a live stock item, 0 for a missing or free record.
double UnitCostOf(RecordFile& file, std::int32_t n) {
  std::string b;
  if (!file.Read(n, b) || bytes::GetI32(b, so::INGRNUM) == 0) return 0;
  return bytes::GetDouble(b, so::UNITCOST);
}

struct ArrangementTerms {
  float s = 0, q = 0, y = 0;
};

ArrangementTerms TermsOf(RecordFile& stockFile, RecordFile& arrFile,
                         std::int32_t n) {
  ArrangementTerms t;
  std::string b;
  if (!arrFile.Read(n, b) || bytes::GetI32(b, ao::Number) == 0) return t;
  const auto a = DecodeArrangementRecord(b);
  for (int i = 0; i < kArrangementLines; ++i)
    if (a.LineItem[i] != 0)
      t.s = AddLineCost(t.s, a.LineQty[i], UnitCostOf(stockFile, a.LineItem[i]));
  t.q = a.RQty;
  t.y = a.RYield;
  return t;
}

}  // namespace

float ProductDefinedCost(const ProductRecord& record) {
  RecordFile stockFile(kStockFileName, kStockRecordSize);
  RecordFile arrFile(kArrangementFileName,
                            kArrangementRecordLength);
  float total = 0;
  for (int i = 0; i < kProductLines; ++i) {
    if (record.MItem[i] == 0) continue;
    if (record.MSrc[i] == 1) {
      total = AddLineCost(total, record.MQty[i], UnitCostOf(stockFile, record.MItem[i]));
    } else {
      const ArrangementTerms t = TermsOf(stockFile, arrFile, record.MItem[i]);
      if (t.q == 0 || t.y == 0) continue;
      total = total + record.MQty[i] / (t.q * t.y) * t.s * 100.0f;
    }
  }
  return total;
}

double LineUnitCost(const ProductRecord& record, int line) {
  if (line < 0 || line >= kProductLines || record.MItem[line] == 0) return 0;
  RecordFile stockFile(kStockFileName, kStockRecordSize);
  if (record.MSrc[line] == 1) return UnitCostOf(stockFile, record.MItem[line]);
  RecordFile arrFile(kArrangementFileName,
                            kArrangementRecordLength);
  const ArrangementTerms t = TermsOf(stockFile, arrFile, record.MItem[line]);
  if (t.q == 0 || t.y == 0) return 0;
  return t.s / (t.q * t.y) * 100.0f;
}

ProductPricing PriceProduct(float definedCost, const ProductRecord& record) {
  ProductPricing p;
  const double cost = definedCost, price = record.CurrPrc;
  p.cost = cost;
  p.costPercent = price == 0 ? 0 : cost / price * 100.0;
  p.grossProfit = price - cost;
  p.grossProfitPercent = price == 0 ? 0 : (price - cost) / price * 100.0;
  p.requiredAtDollar = cost + record.DGPDllar;
  p.requiredAtPercent = record.DGPPrcnt == 100 ? 0 : cost / (100.0 - record.DGPPrcnt) * 100.0;
  return p;
}

}  // namespace kalmira::data

#include "data/catalogue_export.h"

#include <bit>

#include "console/cp437.h"
#include "data/arrangement_cost.h"
#include "data/csv.h"
#include "data/product_cost.h"
#include "data/record_bytes.h"
#include "data/record_scan.h"
#include "data/stock_file.h"
#include "forms/recordio.h"

namespace kalmira::data {

namespace {

namespace so = stock_offsets;
namespace ao = arrangement_offsets;
namespace po = product_offsets;

// One row being written: fields separated by commas.
struct RowWriter {
  std::string& out;
  bool first = true;

  void Sep() {
    if (!first) out += ',';
    first = false;
  }
  // Text of the data files: UTF-8 as the screens show it, trailing blanks dropped.
  void Text(std::string_view cp437Text) {
    Sep();
    std::size_t n = cp437Text.size();
    while (n > 0 && (cp437Text[n - 1] == ' ' || cp437Text[n - 1] == '\0')) --n;
    csv::AppendField(out, cp437::TextToUtf8(cp437Text.substr(0, n)));
  }
  void Plain(std::string_view text) {
    Sep();
    csv::AppendField(out, text);
  }
  template <class T>
  void Number(T value, int places) {
    Sep();
    out += csv::Decimal(value, places);
  }
  // A stored field that may hold the blank value of an empty form field.
  void Single(std::string_view rec, int offset, int places) {
    if (bytes::GetU32(rec, offset) == forms::kBlankSingleBits) return Plain("");
    Number(bytes::GetSingle(rec, offset), places);
  }
  void Double(std::string_view rec, int offset, int places) {
    if (bytes::GetU64(rec, offset) == forms::kBlankDoubleBits) return Plain("");
    Number(bytes::GetDouble(rec, offset), places);
  }
  void Date(std::int16_t day) { Plain(csv::IsoDate(day)); }
  void Empty(int count) {
    for (int i = 0; i < count; ++i) Sep();
  }
  void End() {
    out += "\r\n";
    first = true;
  }
};

}  // namespace

std::string StockCsv(std::string_view stock) {
  std::string out;
  const std::int64_t count = static_cast<std::int64_t>(stock.size() / kStockRecordSize);
  out.reserve(static_cast<std::size_t>(count) * 200 + 256);
  csv::AppendRow(out, {"number", "description", "vendor", "department", "purchase_unit", "pack_unit",
                       "packs_per_purchase_unit", "used_by", "usage_units_per_pack", "yield_percent", "purchase_cost",
                       "cost_date", "unit_cost", "note_1", "note_2", "note_3"});
  RowWriter w{out};
  for (std::int64_t n = 1; n <= count; ++n) {
    const std::string_view r = RecordAt(stock, kStockRecordSize, n);
    if (bytes::GetI32(r, so::INGRNUM) == 0) continue;
    w.Plain(std::to_string(n));
    w.Text(r.substr(so::ITMDESCR, 25));
    w.Text(r.substr(so::VENDOR, 10));
    w.Text(r.substr(so::DEPT, 8));
    w.Text(r.substr(so::PURCUNIT, 7));
    w.Text(r.substr(so::PACKUNIT, 7));
    w.Single(r, so::PACKCNT, 2);
    w.Text(r.substr(so::USEDBY, 7));
    w.Single(r, so::CNTPERPK, 2);
    w.Single(r, so::YIELD, 1);
    w.Double(r, so::PURCCOST, 2);
    w.Date(bytes::GetI16(r, so::COSTDATE));
    w.Double(r, so::UNITCOST, 4);
    w.Text(r.substr(so::INOTE1, 53));
    w.Text(r.substr(so::INOTE2, 53));
    w.Text(r.substr(so::INOTE3, 53));
    w.End();
  }
  return out;
}

std::string ArrangementsCsv(const CatalogueImage& image) {
  std::string out;
  const std::int64_t count = static_cast<std::int64_t>(image.arrangements.size() / kArrangementRecordLength);
  out.reserve(static_cast<std::size_t>(count) * 30 * 180 + 512);
  csv::AppendRow(out, {"arrangement_number", "description", "department", "used_by", "quantity", "yield_percent",
                       "net_quantity", "defined_cost", "cost_per_net_unit", "note_1", "note_2", "note_3", "line",
                       "stock_number", "stock_description", "stock_department", "line_quantity", "stock_used_by",
                       "stock_unit_cost", "line_cost"});
  std::string head;
  RowWriter h{head};
  RowWriter w{out};
  for (std::int64_t n = 1; n <= count; ++n) {
    const std::string_view rec = RecordAt(image.arrangements, kArrangementRecordLength, n);
    if (bytes::GetI32(rec, ao::Number) == 0) continue;
    const ArrangementRecord r = DecodeArrangementRecord(rec);
    const LineStockItems stock = LineStockOf(r, image);
    const ArrangementCosts c = CostArrangement(r, stock);
    head.clear();
    h.first = true;
    h.Plain(std::to_string(n));
    h.Text(r.RDescrip);
    h.Text(r.RDept);
    h.Text(r.RUsedBy);
    h.Number(r.RQty, 1);
    h.Number(r.RYield, 1);
    h.Number(c.netQuantity, 1);
    h.Number(c.definedCost, 4);
    h.Number(c.costPerNetUnit, 4);
    h.Text(r.Note1);
    h.Text(r.Note2);
    h.Text(r.Note3);
    int line = 0;
    for (int i = 0; i < kArrangementLines; ++i) {
      if (r.LineItem[i] == 0) continue;
      const LineStock& s = stock.Of(r.LineItem[i]);
      out += head;
      w.first = false;
      w.Plain(std::to_string(++line));
      w.Plain(std::to_string(r.LineItem[i]));
      w.Text(s.ITMDESCR);
      w.Text(s.DEPT);
      w.Number(r.LineQty[i], 2);
      w.Text(s.USEDBY);
      w.Number(s.UNITCOST, 4);
      w.Number(static_cast<double>(r.LineQty[i]) * s.UNITCOST, 4);
      w.End();
    }
    if (line == 0) {
      out += head;
      w.first = false;
      w.Empty(8);
      w.End();
    }
  }
  return out;
}

std::string ProductsCsv(std::string_view products, const CatalogueImage& image) {
  std::string out;
  const std::int64_t count = static_cast<std::int64_t>(products.size() / kProductRecordLength);
  out.reserve(static_cast<std::size_t>(count) * 30 * 260 + 512);
  csv::AppendRow(out, {"product_number", "description", "department", "price", "price_date", "defined_cost",
                       "cost_percent", "gross_profit", "gross_profit_percent", "desired_gross_profit",
                       "desired_gross_profit_percent", "required_price_at_desired_gross_profit",
                       "required_price_at_desired_gross_profit_percent", "note_1", "note_2", "note_3", "line",
                       "item_kind", "item_number", "item_description", "item_department", "quantity", "unit",
                       "unit_cost", "line_cost"});
  std::string head;
  RowWriter h{head};
  RowWriter w{out};
  for (std::int64_t n = 1; n <= count; ++n) {
    const std::string_view rec = RecordAt(products, kProductRecordLength, n);
    if (bytes::GetI32(rec, po::MNum) == 0) continue;
    const ProductRecord r = DecodeProductRecord(rec);
    const ProductCosting c = CostProduct(r, image);
    const ProductPricing p = PriceProduct(c.definedCost, r);
    head.clear();
    h.first = true;
    h.Plain(std::to_string(n));
    h.Text(r.MDescrip);
    h.Text(r.MDept);
    h.Number(r.CurrPrc, 2);
    h.Date(r.PriceDate);
    h.Number(c.definedCost, 4);
    h.Number(p.costPercent, 1);
    h.Number(p.grossProfit, 4);
    h.Number(p.grossProfitPercent, 1);
    h.Number(r.DGPDllar, 4);
    h.Number(r.DGPPrcnt, 1);
    h.Number(p.requiredAtDollar, 3);
    h.Number(p.requiredAtPercent, 3);
    h.Text(r.Note1);
    h.Text(r.Note2);
    h.Text(r.Note3);
    int line = 0;
    for (int i = 0; i < kProductLines; ++i) {
      if (r.MItem[i] == 0) continue;
      const LineItem& item = c.items[static_cast<std::size_t>(i)];
      out += head;
      w.first = false;
      w.Plain(std::to_string(++line));
      w.Plain(r.MSrc[i] == 1 ? "stock item" : "arrangement");
      w.Plain(std::to_string(r.MItem[i]));
      w.Text(item.description);
      w.Text(item.department);
      w.Number(r.MQty[i], 2);
      w.Text(item.usedBy);
      w.Number(item.unitCost, 4);
      w.Number(static_cast<double>(r.MQty[i]) * item.unitCost, 4);
      w.End();
    }
    if (line == 0) {
      out += head;
      w.first = false;
      w.Empty(9);
      w.End();
    }
  }
  return out;
}

std::string MixCsv(const MixFile& file, const std::vector<MixProduct>& products) {
  std::string out;
  csv::AppendRow(out, {"row", "product_number", "description", "quantity", "unit_revenue", "total_revenue",
                       "unit_cost", "total_cost", "gross_profit"});
  RowWriter w{out};
  for (std::size_t k = 0; k < file.entries.size() && k < products.size(); ++k) {
    const MixEntry& e = file.entries[k];
    const MixProduct& p = products[k];
    const double q = MixQuantity(e), price = p.record.CurrPrc, cost = p.definedCost;
    w.Plain("entry");
    w.Plain(std::to_string(e.number));
    w.Text(e.description);
    w.Number(q, 1);
    w.Number(price, 2);
    w.Number(q * price, 2);
    w.Number(cost, 3);
    w.Number(q * cost, 2);
    w.Number(q * (price - cost), 2);
    w.End();
  }
  const MixTotals t = ComputeMixTotals(file.entries, products);
  w.Plain("total");
  w.Empty(4);
  w.Number(t.revenue, 2);
  w.Empty(1);
  w.Number(t.cost, 2);
  w.Number(t.gross, 2);
  w.End();
  return out;
}

std::string MixCsvName(std::string_view name) {
  std::string_view base = name;
  if (base.size() > 4) {
    std::string ext(base.substr(base.size() - 4));
    for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (ext == kMixExtension) base.remove_suffix(4);
  }
  return "mix-" + cp437::TextToUtf8(base) + ".csv";
}

}  // namespace kalmira::data

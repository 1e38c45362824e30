#include "data/catalogue_export.h"

#include <charconv>

#include "console/cp437.h"
#include "data/arrangement_cost.h"
#include "data/csv.h"
#include "data/parallel_ranges.h"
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
    const std::string_view t = cp437Text.substr(0, n);
    bool plain = true;  // printable ASCII without a comma or quote: written as it stands
    for (const char c : t) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x20 || b >= 0x7F || b == ',' || b == '"') {
        plain = false;
        break;
      }
    }
    if (plain)
      out.append(t);
    else if (t.find_first_of(",\"\r\n") == std::string_view::npos)
      cp437::AppendTextUtf8(out, t);  // needs no quotes
    else
      csv::AppendField(out, cp437::TextToUtf8(t));
  }
  void Integer(std::int64_t v) {
    Sep();
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
  }
  void Plain(std::string_view text) {
    Sep();
    csv::AppendField(out, text);
  }
  template <class T>
  void Number(T value, int places) {
    Sep();
    csv::AppendDecimal(out, value, places);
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
  // A row that starts with the fields of its arrangement or product, written already.
  void StartWith(std::string_view head) {
    out += head;
    first = false;
  }
};

using LineView = CatalogueImage::ItemView;

// The end of a line's row, as the line windows show it: the item's description and
// department, the quantity, the item's unit and unit cost, the line's cost.
void LineFields(RowWriter& w, const LineView& item, float qty, double lineCost) {
  w.Text(item.description);
  w.Text(item.department);
  w.Number(qty, 2);
  w.Text(item.usedBy);
  w.Number(item.unitCost, 4);
  w.Number(lineCost, 4);
  w.End();
}

}  // namespace

std::string StockCsv(std::string_view stock) {
  std::string all;
  const std::int64_t count = static_cast<std::int64_t>(stock.size() / kStockRecordSize);
  csv::AppendRow(all, {"number", "description", "vendor", "department", "purchase_unit", "pack_unit",
                       "packs_per_purchase_unit", "used_by", "usage_units_per_pack", "yield_percent", "purchase_cost",
                       "cost_date", "unit_cost", "note_1", "note_2", "note_3"});
  AppendInRanges(all, count, 200, [stock](std::int64_t first, std::int64_t last, std::string& out) {
    RowWriter w{out};
    for (std::int64_t n = first; n <= last; ++n) {
      const std::string_view r = RecordAt(stock, kStockRecordSize, n);
      if (bytes::GetI32(r, so::INGRNUM) == 0) continue;
      w.Integer(n);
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
  });
  return all;
}

std::string ArrangementsCsv(const CatalogueImage& image) {
  std::string all;
  const std::int64_t count = static_cast<std::int64_t>(image.arrangements.size() / kArrangementRecordLength);
  csv::AppendRow(all, {"arrangement_number", "description", "department", "used_by", "quantity", "yield_percent",
                       "net_quantity", "defined_cost", "cost_per_net_unit", "note_1", "note_2", "note_3", "line",
                       "stock_number", "stock_description", "stock_department", "line_quantity", "stock_used_by",
                       "stock_unit_cost", "line_cost"});
  AppendInRanges(all, count, 5400, [&image](std::int64_t first, std::int64_t last, std::string& out) {
    std::string head;
    RowWriter h{head};
    RowWriter w{out};
    for (std::int64_t n = first; n <= last; ++n) {
      const std::string_view rec = RecordAt(image.arrangements, kArrangementRecordLength, n);
      if (bytes::GetI32(rec, ao::Number) == 0) continue;
      const ArrangementRecord r = DecodeArrangementRecord(rec);
      // The arrangement screen's figures: the lines' costs summed in line order.
      const std::size_t k = static_cast<std::size_t>(n);
      const float definedCost = k < image.tables.arrangements.size() ? image.tables.arrangements[k].s : 0.0f;
      head.clear();
      h.first = true;
      h.Integer(n);
      h.Text(r.RDescrip);
      h.Text(r.RDept);
      h.Text(r.RUsedBy);
      h.Number(r.RQty, 1);
      h.Number(r.RYield, 1);
      h.Number(NetQuantity(r.RQty, r.RYield), 1);
      h.Number(definedCost, 4);
      h.Number(CostPerNetUnit(definedCost, r.RQty, r.RYield), 4);
      h.Text(r.Note1);
      h.Text(r.Note2);
      h.Text(r.Note3);
      // The lines name records anywhere in STOCK.DAT: each is fetched into the cache ahead.
      for (int i = 0; i < kArrangementLines; ++i)
        bytes::Prefetch(RecordAt(image.stock, kStockRecordSize, r.LineItem[i]).substr(0, 64));
      int line = 0;
      for (int i = 0; i < kArrangementLines; ++i) {
        if (r.LineItem[i] == 0) continue;
        const LineView s = image.StockItemView(r.LineItem[i]);
        w.StartWith(head);
        w.Integer(++line);
        w.Integer(r.LineItem[i]);
        LineFields(w, s, r.LineQty[i], static_cast<double>(r.LineQty[i]) * s.unitCost);
      }
      if (line == 0) {
        w.StartWith(head);
        w.Empty(8);
        w.End();
      }
    }
  });
  return all;
}

std::string ProductsCsv(std::string_view products, const CatalogueImage& image) {
  std::string all;
  const std::int64_t count = static_cast<std::int64_t>(products.size() / kProductRecordLength);
  csv::AppendRow(all, {"product_number", "description", "department", "price", "price_date", "defined_cost",
                       "cost_percent", "gross_profit", "gross_profit_percent", "desired_gross_profit",
                       "desired_gross_profit_percent", "required_price_at_desired_gross_profit",
                       "required_price_at_desired_gross_profit_percent", "note_1", "note_2", "note_3", "line",
                       "item_kind", "item_number", "item_description", "item_department", "quantity", "unit",
                       "unit_cost", "line_cost"});
  AppendInRanges(all, count, 7800, [products, &image](std::int64_t first, std::int64_t last, std::string& out) {
    std::string head;
    RowWriter h{head};
    RowWriter w{out};
    for (std::int64_t n = first; n <= last; ++n) {
      const std::string_view rec = RecordAt(products, kProductRecordLength, n);
      if (bytes::GetI32(rec, po::MNum) == 0) continue;
      const ProductRecord r = DecodeProductRecord(rec);
      const double definedCost = ProductDefinedCost(rec, image.tables);
      const ProductPricing p = PriceProduct(definedCost, r);
      head.clear();
      h.first = true;
      h.Integer(n);
      h.Text(r.MDescrip);
      h.Text(r.MDept);
      h.Number(r.CurrPrc, 2);
      h.Date(r.PriceDate);
      h.Number(definedCost, 4);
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
      for (int i = 0; i < kProductLines; ++i) {
        const std::string_view item = r.MSrc[i] == 1 ? RecordAt(image.stock, kStockRecordSize, r.MItem[i])
                                                     : RecordAt(image.arrangements, kArrangementRecordLength, r.MItem[i]);
        bytes::Prefetch(item.substr(0, 64));
      }
      int line = 0;
      for (int i = 0; i < kProductLines; ++i) {
        if (r.MItem[i] == 0) continue;
        const LineView item = r.MSrc[i] == 1 ? image.StockItemView(r.MItem[i]) : image.ArrangementItemView(r.MItem[i]);
        w.StartWith(head);
        w.Integer(++line);
        w.Plain(r.MSrc[i] == 1 ? "stock item" : "arrangement");
        w.Integer(r.MItem[i]);
        LineFields(w, item, r.MQty[i], ShownProductLineCost(r.MSrc[i], r.MQty[i], item.unitCost));
      }
      if (line == 0) {
        w.StartWith(head);
        w.Empty(9);
        w.End();
      }
    }
  });
  return all;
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
    w.Integer(e.number);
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

#include "data/order_sheet.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "console/textlib.h"
#include "data/csv.h"
#include "data/record_bytes.h"
#include "data/record_scan.h"
#include "data/stock_file.h"

namespace kalmira::data {

namespace {

namespace so = stock_offsets;

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

bool Positive(double value) { return std::isfinite(value) && value > 0; }

// Usage units of each stock item, summed over every way the mix reaches it, and the
// notes on what could not be followed (each note once).
struct Explosion {
  const CatalogueImage& catalogue;
  std::unordered_map<std::int32_t, double> usage;
  std::vector<std::string> notes;
  std::unordered_set<std::string> noted;

  void Note(std::string text) {
    if (noted.insert(text).second) notes.push_back(std::move(text));
  }

  void AddStock(std::int32_t n, double amount, const std::string& where) {
    const std::string_view rec = RecordAt(catalogue.stock, kStockRecordSize, n);
    if (rec.empty() || bytes::GetI32(rec, so::INGRNUM) == 0) {
      Note(where + ": stock item " + std::to_string(n) + " is free or missing; not ordered.");
      return;
    }
    usage[n] += amount;
  }

  // The arrangement's lines scaled by the fraction of its recipe the amount takes:
  // amount / (RQty x RYield / 100), as the defined cost charges it.
  void AddArrangement(std::int32_t n, double amount, const std::string& where) {
    ArrangementRecord a;
    if (!catalogue.Arrangement(n, a) || a.Number == 0) {
      Note(where + ": arrangement " + std::to_string(n) + " is free or missing; not ordered.");
      return;
    }
    const std::string name = console::Trim(a.RDescrip) + " (arrangement " + std::to_string(n) + ")";
    if (a.RQty == 0 || a.RYield == 0) {
      Note(name + " has a quantity or yield of 0: it adds nothing.");
      return;
    }
    const double fraction = amount / (static_cast<double>(a.RQty) * static_cast<double>(a.RYield) / 100.0);
    int line = 0;
    for (int j = 0; j < kArrangementLines; ++j) {
      if (a.LineItem[j] == 0) continue;
      ++line;
      AddStock(a.LineItem[j], fraction * static_cast<double>(a.LineQty[j]), name + ", line " + std::to_string(line));
    }
  }
};

OrderItem ItemOf(std::int32_t n, double usage, std::string_view rec) {
  const StockRecord s = DecodeStockRecord(rec);
  OrderItem item;
  item.number = n;
  item.description = s.ITMDESCR;
  item.vendor = console::Trim(s.VENDOR);
  item.usedBy = s.USEDBY;
  item.packUnit = s.PACKUNIT;
  item.purchaseUnit = s.PURCUNIT;
  item.usage = usage;
  item.unitPrice = s.PURCCOST;
  item.unitCost = s.UNITCOST;
  item.usageCost = usage * s.UNITCOST;
  item.perPack = static_cast<double>(s.CNTPERPK) * static_cast<double>(s.YIELD) / 100.0;
  item.perPurchaseUnit = item.perPack * static_cast<double>(s.PACKCNT);
  item.packsKnown = Positive(s.CNTPERPK) && Positive(s.YIELD) && Positive(item.perPack);
  if (!item.packsKnown) {
    item.unconverted = "cannot be converted: usage per pack or yield 0";
    return item;
  }
  item.packs = WholeUnitsFor(usage, item.perPack);
  if (!Positive(s.PACKCNT) || !Positive(item.perPurchaseUnit)) {
    item.unconverted = "cannot be converted: packs per purchase unit 0";
    return item;
  }
  item.unitsKnown = true;
  item.purchaseUnits = WholeUnitsFor(usage, item.perPurchaseUnit);
  if (!std::isfinite(s.PURCCOST) || s.PURCCOST < 0) {
    item.unconverted = "no purchase cost";
    return item;
  }
  item.purchaseKnown = true;
  item.purchaseCost = item.purchaseUnits * s.PURCCOST;
  return item;
}

std::string Count(int n, std::string_view one) {
  return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
}

}  // namespace

double WholeUnitsFor(double need, double perUnit) {
  const double units = need / perUnit;
  return std::max(0.0, std::ceil(units - 1e-9 * std::max(1.0, std::fabs(units))));
}

OrderSheet BuildOrderSheet(const MixFile& mix, const ProductFileImage& products, const CatalogueImage& catalogue) {
  Explosion x{catalogue, {}, {}, {}};
  for (const MixEntry& e : mix.dropped) {
    const std::string entry = console::Trim(e.description) + " (product " + std::to_string(e.number) + ")";
    x.Note(products.Record(e.number).empty() ? entry + " is not in PROD.DAT; not ordered."
                                             : entry + " is deleted; not ordered.");
  }
  for (std::size_t i = 0; i < mix.entries.size(); ++i) {
    const MixEntry& e = mix.entries[i];
    const ProductRecord p = DecodeProductRecord(products.Record(e.number));
    const std::string name = console::Trim(p.MDescrip) + " (product " + std::to_string(e.number) + ")";
    const std::string entry = "Entry " + std::to_string(i + 1) + ", " + name;
    if (e.description == kConfirmText) x.Note(entry + ", is not confirmed in the mix; ordered as it is now.");
    if (!std::isfinite(e.quantity)) {
      x.Note(entry + ": the quantity is no number; nothing ordered.");
      continue;
    }
    if (e.quantity == 0) {
      x.Note(entry + ": quantity 0; nothing ordered.");
      continue;
    }
    const double q = e.quantity;
    int line = 0;
    for (int j = 0; j < kProductLines; ++j) {
      if (p.MItem[j] == 0) continue;
      ++line;
      const std::string where = name + ", line " + std::to_string(line);
      const double amount = q * static_cast<double>(p.MQty[j]);
      if (p.MSrc[j] == 1) x.AddStock(p.MItem[j], amount, where);
      else x.AddArrangement(p.MItem[j], amount, where);
    }
    if (line == 0) x.Note(name + " has no lines; nothing ordered.");
  }

  OrderSheet sheet;
  sheet.notes = std::move(x.notes);
  std::unordered_map<std::string, std::size_t> byVendor;
  for (const auto& [n, usage] : x.usage) {
    OrderItem item = ItemOf(n, usage, RecordAt(catalogue.stock, kStockRecordSize, n));
    const std::string key = Upper(item.vendor);
    auto [it, added] = byVendor.try_emplace(key, sheet.vendors.size());
    if (added) sheet.vendors.push_back(OrderVendor{item.vendor, {}, 0, 0, 0});
    sheet.vendors[it->second].items.push_back(std::move(item));
  }
  std::sort(sheet.vendors.begin(), sheet.vendors.end(), [](const OrderVendor& a, const OrderVendor& b) {
    if (a.name.empty() != b.name.empty()) return b.name.empty();
    const std::string ua = Upper(a.name), ub = Upper(b.name);
    return ua != ub ? ua < ub : a.name < b.name;
  });
  for (OrderVendor& v : sheet.vendors) {
    std::sort(v.items.begin(), v.items.end(), [](const OrderItem& a, const OrderItem& b) {
      const std::string ua = Upper(a.description), ub = Upper(b.description);
      if (ua != ub) return ua < ub;
      return a.description != b.description ? a.description < b.description : a.number < b.number;
    });
    // The vendor shows the spelling of its first item.
    v.name = v.items.front().vendor;
    for (const OrderItem& item : v.items) {
      v.usageCost += item.usageCost;
      if (item.purchaseKnown) v.purchaseCost += item.purchaseCost;
      else ++v.unconverted;
    }
    sheet.items += static_cast<int>(v.items.size());
    sheet.purchaseCost += v.purchaseCost;
    sheet.usageCost += v.usageCost;
    sheet.unconverted += v.unconverted;
  }
  const std::vector<MixProduct> costed = MixProducts(
      mix.entries, products, [&catalogue](const ProductRecord& r) { return ProductDefinedCost(r, catalogue.tables); });
  sheet.definedCost = ComputeMixTotals(mix.entries, costed).cost;
  return sheet;
}

OrderSheet LoadOrderSheet(std::string_view mixName, MixFile& mix) {
  const ProductFileImage products = ReadProductFileImage();
  mix = ReadMixFile(mixName, products);
  if (!mix.opened) return {};
  // The catalogues are read whole once, and only when there is something to explode.
  const CatalogueImage catalogue = mix.entries.empty() ? CatalogueImage{} : LoadCatalogueImage();
  return BuildOrderSheet(mix, products, catalogue);
}

std::string OrderSheetCsv(const OrderSheet& sheet) {
  using csv::Decimal;
  std::string out;
  csv::AppendRow(out, {"Record", "Vendor", "Description", "Usage unit", "Usage needed", "Pack unit", "Packs",
                    "Purchase unit", "Purchase units", "Purchase cost", "Usage cost", "Defined cost", "Note"});
  for (const OrderVendor& v : sheet.vendors) {
    for (const OrderItem& i : v.items) {
      csv::AppendRow(out, {"item", v.name, console::Trim(i.description), console::Trim(i.usedBy), Decimal(i.usage, 2),
                        console::Trim(i.packUnit), i.packsKnown ? Decimal(i.packs, 0) : "",
                        console::Trim(i.purchaseUnit), i.unitsKnown ? Decimal(i.purchaseUnits, 0) : "",
                        i.purchaseKnown ? Decimal(i.purchaseCost, 2) : "", Decimal(i.usageCost, 2), "", i.unconverted});
    }
    csv::AppendRow(out, {"vendor total", v.name, "", "", "", "", "", "", "", Decimal(v.purchaseCost, 2),
                      Decimal(v.usageCost, 2), "",
                      v.unconverted > 0 ? Count(v.unconverted, "item") + " without a purchase cost" : ""});
  }
  csv::AppendRow(out, {"grand total", "", "", "", "", "", "", "", "", Decimal(sheet.purchaseCost, 2),
                    Decimal(sheet.usageCost, 2), Decimal(sheet.definedCost, 2),
                    sheet.unconverted > 0 ? Count(sheet.unconverted, "item") + " without a purchase cost" : ""});
  for (const std::string& note : sheet.notes)
    csv::AppendRow(out, {"note", "", "", "", "", "", "", "", "", "", "", "", note});
  return out;
}

}  // namespace kalmira::data

#include "data/order_sheet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "console/textlib.h"
#include "data/arrangement_file.h"
#include "data/csv.h"
#include "data/record_bytes.h"
#include "data/record_file.h"
#include "data/product_cost.h"
#include "data/record_scan.h"
#include "data/stock_file.h"

namespace kalmira::data {

namespace {

namespace so = stock_offsets;
namespace ao = arrangement_offsets;

char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperChar(c);
  return out;
}

bool Positive(double value) { return std::isfinite(value) && value > 0; }

// Where an amount comes from, for a note on what could not be followed: a product's
// line, and the line of the arrangement on it. The texts are made only for a note.
struct Source {
  const std::string* product = nullptr;  // "Rose vase (product 3)"
  int productLine = 0;
  std::int32_t arrangement = 0;
  std::string_view arrangementRecord;
  int arrangementLine = 0;
};

std::string ArrangementName(std::int32_t n, std::string_view rec) {
  return console::Trim(rec.substr(ao::RDescrip, 25)) + " (arrangement " + std::to_string(n) + ")";
}

std::string Where(const Source& from) {
  if (from.arrangement != 0)
    return ArrangementName(from.arrangement, from.arrangementRecord) + ", line " + std::to_string(from.arrangementLine);
  return *from.product + ", line " + std::to_string(from.productLine);
}

// Walks the mix down to its stock items: stock(n, amount, source) for every stock line
// reached, directly or through an arrangement (whose lines are scaled by the fraction of
// its recipe the amount takes, amount / (RQty x RYield / 100), as the defined cost charges
// it), and note(make) for everything else worth a note; make() gives its text, so the
// texts are made only by a walk that keeps them.
template <typename Stock, typename Note>
void Walk(const MixFile& mix, const ProductFileImage& products, std::string_view arrangements, Stock&& stock,
          Note&& note) {
  for (const MixEntry& e : mix.dropped) {
    note([&] {
      const std::string entry = console::Trim(e.description) + " (product " + std::to_string(e.number) + ")";
      return products.Record(e.number).empty() ? entry + " is not in PROD.DAT; not ordered."
                                               : entry + " is deleted; not ordered.";
    });
  }
  for (std::size_t i = 0; i < mix.entries.size(); ++i) {
    const MixEntry& e = mix.entries[i];
    const std::string_view rec = products.Record(e.number);
    namespace po = product_offsets;
    const std::string name = console::Trim(rec.substr(po::MDescrip, 25)) + " (product " + std::to_string(e.number) + ")";
    const auto entry = [&] { return "Entry " + std::to_string(i + 1) + ", " + name; };
    if (e.description == kConfirmText) note([&] { return entry() + ", is not confirmed in the mix; ordered as it is now."; });
    if (!std::isfinite(e.quantity)) {
      note([&] { return entry() + ": the quantity is no number; nothing ordered."; });
      continue;
    }
    if (e.quantity == 0) {
      note([&] { return entry() + ": quantity 0; nothing ordered."; });
      continue;
    }
    const double q = e.quantity;
    Source from;
    from.product = &name;
    for (int j = 0; j < kProductLines; ++j) {
      const std::int32_t item = bytes::GetI32(rec, po::MItem + 4 * j);
      if (item == 0) continue;
      ++from.productLine;
      const double amount = q * static_cast<double>(bytes::GetSingle(rec, po::MQty + 4 * j));
      if (bytes::GetI16(rec, po::MSrc + 2 * j) == 1) {
        stock(item, amount, from);
        continue;
      }
      const std::string_view a = RecordAt(arrangements, kArrangementRecordLength, item);
      if (a.empty() || bytes::GetI32(a, ao::Number) == 0) {
        note([&] { return Where(from) + ": arrangement " + std::to_string(item) + " is free or missing; not ordered."; });
        continue;
      }
      const float qty = bytes::GetSingle(a, ao::RQty), yield = bytes::GetSingle(a, ao::RYield);
      if (qty == 0 || yield == 0) {
        note([&] { return ArrangementName(item, a) + " has a quantity or yield of 0: it adds nothing."; });
        continue;
      }
      const double fraction = amount / (static_cast<double>(qty) * static_cast<double>(yield) / 100.0);
      Source inner = from;
      inner.arrangement = item;
      inner.arrangementRecord = a;
      for (int k = 0; k < kArrangementLines; ++k) {
        const std::int32_t n = bytes::GetI32(a, ao::LineItem + 4 * k);
        if (n == 0) continue;
        ++inner.arrangementLine;
        stock(n, fraction * static_cast<double>(bytes::GetSingle(a, ao::LineQty + 4 * k)), inner);
      }
    }
    if (from.productLine == 0) note([&] { return name + " has no lines; nothing ordered."; });
  }
}

void FillItem(OrderItem& item, std::int32_t n, double usage, std::string_view rec, double unitCost) {
  item.number = n;
  std::memcpy(item.description.bytes.data(), rec.data() + so::ITMDESCR, 25);
  std::memcpy(item.usedBy.bytes.data(), rec.data() + so::USEDBY, 7);
  std::memcpy(item.packUnit.bytes.data(), rec.data() + so::PACKUNIT, 7);
  std::memcpy(item.purchaseUnit.bytes.data(), rec.data() + so::PURCUNIT, 7);
  const float packCnt = bytes::GetSingle(rec, so::PACKCNT), cntPerPk = bytes::GetSingle(rec, so::CNTPERPK),
              yield = bytes::GetSingle(rec, so::YIELD);
  const double purcCost = bytes::GetDouble(rec, so::PURCCOST);
  item.usage = usage;
  item.usageCost = usage * unitCost;
  item.perPack = static_cast<double>(cntPerPk) * static_cast<double>(yield) / 100.0;
  item.perPurchaseUnit = item.perPack * static_cast<double>(packCnt);
  item.packsKnown = Positive(cntPerPk) && Positive(yield) && Positive(item.perPack);
  if (!item.packsKnown) {
    item.unconverted = "cannot be converted: usage per pack or yield 0";
    return;
  }
  item.packs = WholeUnitsFor(usage, item.perPack);
  if (!Positive(packCnt) || !Positive(item.perPurchaseUnit)) {
    item.unconverted = "cannot be converted: packs per purchase unit 0";
    return;
  }
  item.unitsKnown = true;
  item.purchaseUnits = WholeUnitsFor(usage, item.perPurchaseUnit);
  if (!std::isfinite(purcCost) || purcCost < 0) {
    item.unconverted = "no purchase cost";
    return;
  }
  item.purchaseKnown = true;
  item.purchaseCost = item.purchaseUnits * purcCost;
}

// A description's sort key, four words compared as whole numbers: its 25 bytes
// upper-cased, big-endian; then, in the last word's spare bits, which of its bytes are
// lower-case letters (the bytes as stored, where the upper-cased ones tie: the first
// byte the two differ in is a letter, lower-case in the greater one), then the item
// number.
struct SortKey {
  std::array<std::uint64_t, 4> words;
  std::uint32_t index;
};

SortKey KeyOf(std::string_view description, std::int32_t number, std::uint32_t index) {
  SortKey key{{}, index};
  unsigned char bytes32[32] = {};
  std::uint64_t lower = 0;
  for (int c = 0; c < 25; ++c) {
    const char ch = description[c];
    bytes32[c] = static_cast<unsigned char>(UpperChar(ch));
    lower = lower << 1 | (ch >= 'a' && ch <= 'z' ? 1u : 0u);
  }
  for (int w = 0; w < 4; ++w)
    for (int b = 0; b < 8; ++b) key.words[w] = key.words[w] << 8 | bytes32[w * 8 + b];
  // Live item numbers run from 1 to the item count, well within 31 bits.
  key.words[3] |= lower << 31 | static_cast<std::uint32_t>(number);
  return key;
}

// The items reached, as the stock pass finds them: each one made while its record is
// at hand, with its sort key, its vendor and the vendor's bytes as stored.
struct FoundItems {
  std::vector<OrderItem> items;
  std::vector<SortKey> keysOf;
  std::vector<std::uint32_t> vendorOf;
  std::vector<std::array<char, 10>> vendorBytes;
  std::unordered_map<std::string, std::uint32_t> byKey;
  std::vector<std::string> keys;

  void Reserve(std::size_t n) {
    items.reserve(n);
    keysOf.reserve(n);
    vendorOf.reserve(n);
    vendorBytes.reserve(n);
  }
  void Add(std::int32_t n, double usage, std::string_view rec) {
    const auto i = static_cast<std::uint32_t>(items.size());
    FillItem(items.emplace_back(), n, usage, rec, bytes::GetDouble(rec, so::UNITCOST));
    keysOf.push_back(KeyOf(rec.substr(so::ITMDESCR, 25), n, i));
    std::memcpy(vendorBytes.emplace_back().data(), rec.data() + so::VENDOR, 10);
    vendorOf.push_back(VendorOf(rec.substr(so::VENDOR, 10)));
  }

  // The vendor of a VENDOR field, looked up by its bytes as stored first: the few
  // spellings of a vendor are folded and trimmed once each.
  struct Spelling {
    std::uint64_t head = 0;
    std::uint16_t tail = 0;
    std::uint32_t vendor = 0;
    bool used = false;
  };
  std::vector<Spelling> spellings = std::vector<Spelling>(1024);
  std::size_t spellingCount = 0;

  std::uint32_t VendorOf(std::string_view field) {
    std::uint64_t head;
    std::uint16_t tail;
    std::memcpy(&head, field.data(), 8);
    std::memcpy(&tail, field.data() + 8, 2);
    const std::size_t mask = spellings.size() - 1;
    std::size_t at = Slot(head, tail);
    for (; spellings[at].used; at = (at + 1) & mask)
      if (spellings[at].head == head && spellings[at].tail == tail) return spellings[at].vendor;
    auto [it, added] = byKey.try_emplace(Upper(console::Trim(field)), static_cast<std::uint32_t>(keys.size()));
    if (added) keys.push_back(it->first);
    spellings[at] = {head, tail, it->second, true};
    if (++spellingCount * 2 > spellings.size()) {
      std::vector<Spelling> old(spellings.size() * 2);
      old.swap(spellings);
      spellingCount = 0;
      for (const Spelling& sp : old)
        if (sp.used) Place(sp);
    }
    return it->second;
  }
  std::size_t Slot(std::uint64_t head, std::uint16_t tail) const {
    const std::uint64_t h = (head ^ (std::uint64_t{tail} << 48) ^ tail) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 32) & (spellings.size() - 1);
  }
  void Place(const Spelling& sp) {
    const std::size_t mask = spellings.size() - 1;
    std::size_t at = Slot(sp.head, sp.tail);
    while (spellings[at].used) at = (at + 1) & mask;
    spellings[at] = sp;
    ++spellingCount;
  }
};

// The items grouped by vendor (letter case aside; named vendors by name, the items
// without one last), each vendor's items by description, and the totals.
void GroupByVendor(FoundItems& f, OrderSheet& sheet) {
  const auto& keys = f.keys;
  std::vector<std::uint32_t> vendorOrder(keys.size());
  std::iota(vendorOrder.begin(), vendorOrder.end(), 0u);
  std::sort(vendorOrder.begin(), vendorOrder.end(), [&keys](std::uint32_t a, std::uint32_t b) {
    if (keys[a].empty() != keys[b].empty()) return keys[b].empty();
    return keys[a] < keys[b];
  });
  // The sort keys of each vendor's items side by side (a counting sort).
  std::vector<std::size_t> start(keys.size() + 1, 0);
  for (std::uint32_t v : f.vendorOf) ++start[v + 1];
  for (std::size_t v = 0; v < keys.size(); ++v) start[v + 1] += start[v];
  std::vector<SortKey> grouped(f.items.size());
  {
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (std::uint32_t i = 0; i < f.items.size(); ++i) grouped[next[f.vendorOf[i]]++] = f.keysOf[i];
  }
  const auto less = [](const SortKey& a, const SortKey& b) { return a.words < b.words; };
  sheet.vendors.resize(keys.size());
  for (std::size_t r = 0; r < vendorOrder.size(); ++r) {
    const std::uint32_t v = vendorOrder[r];
    OrderVendor& out = sheet.vendors[r];
    const auto first = grouped.begin() + static_cast<std::ptrdiff_t>(start[v]),
               last = grouped.begin() + static_cast<std::ptrdiff_t>(start[v + 1]);
    std::sort(first, last, less);
    out.items.reserve(static_cast<std::size_t>(last - first));
    for (auto k = first; k != last; ++k) {
      const OrderItem& item = out.items.emplace_back(f.items[k->index]);
      out.usageCost += item.usageCost;
      if (item.purchaseKnown) out.purchaseCost += item.purchaseCost;
      else ++out.unconverted;
    }
    // As its first item spells it.
    out.name = console::Trim(std::string_view(f.vendorBytes[first->index].data(), 10));
  }
  for (const OrderVendor& out : sheet.vendors) {
    sheet.items += static_cast<int>(out.items.size());
    sheet.purchaseCost += out.purchaseCost;
    sheet.usageCost += out.usageCost;
    sheet.unconverted += out.unconverted;
  }
}

std::string Count(int n, std::string_view one) {
  return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
}

}  // namespace

double WholeUnitsFor(double need, double perUnit) {
  const double units = need / perUnit;
  return std::max(0.0, std::ceil(units - 1e-9 * std::max(1.0, std::fabs(units))));
}

OrderSheet LoadOrderSheet(std::string_view mixName, MixFile& mix) {
  const ProductFileImage products = ReadProductFileImage();
  mix = ReadMixFile(mixName, products);
  if (!mix.opened) return {};
  // A catalogue that is there but cannot be read is named: its items would otherwise all
  // read as missing.
  std::vector<std::string> unreadable;
  const auto problem = [&unreadable](const RecordFile& file) {
    if (file.State() == FileState::Unreadable || file.State() == FileState::TooLarge)
      unreadable.push_back(file.Problem() + "; its items are not ordered.");
  };
  std::string arrangements;
  RecordFile stockFile(kStockFileName, kStockRecordSize);
  if (!mix.entries.empty()) {
    RecordFile arrFile(kArrangementFileName, kArrangementRecordLength);
    problem(arrFile);
    problem(stockFile);
    if (arrFile.Count() > 0 && !arrFile.ReadMany(1, arrFile.Count(), arrangements)) {
      arrangements.clear();
      unreadable.push_back(std::string(kArrangementFileName) + " cannot be read; its items are not ordered.");
    }
  }

  // The usage of every stock item reached, without a look at STOCK.DAT yet: a walk that
  // keeps no notes, only whether there is anything to note.
  const std::int32_t stockCount = mix.entries.empty() ? 0 : stockFile.Count();
  std::vector<double> usage(static_cast<std::size_t>(stockCount) + 1, 0.0);
  std::vector<char> reached(usage.size(), 0);
  std::size_t reachedCount = 0;
  bool noteworthy = !unreadable.empty(), stockMissing = false;
  Walk(
      mix, products, arrangements,
      [&](std::int32_t n, double amount, const Source&) {
        if (n < 1 || n > stockCount) {
          noteworthy = stockMissing = true;
          return;
        }
        const std::size_t k = static_cast<std::size_t>(n);
        if (!reached[k]) {
          reached[k] = 1;
          ++reachedCount;
        }
        usage[k] += amount;
      },
      [&](auto&&) { noteworthy = true; });

  // STOCK.DAT read once, in blocks: the items reached, and every live item's UNITCOST
  // for the defined costs.
  CostTables tables;
  tables.unitCost.assign(usage.size(), 0.0);
  std::vector<char> live(usage.size(), 0);
  FoundItems found;
  found.Reserve(reachedCount);
  if (stockCount > 0)
    ForEachLive(stockFile, so::INGRNUM, [&](std::int32_t n, std::string_view rec) {
      const std::size_t k = static_cast<std::size_t>(n);
      live[k] = 1;
      tables.unitCost[k] = bytes::GetDouble(rec, so::UNITCOST);
      if (reached[k]) found.Add(n, usage[k], rec);
    });
  stockMissing = stockMissing || found.items.size() != reachedCount;
  noteworthy = noteworthy || stockMissing;

  OrderSheet sheet;
  sheet.notes = std::move(unreadable);
  if (noteworthy) {
    std::unordered_set<std::string> noted;
    const auto note = [&](auto&& make) {
      std::string text = make();
      if (noted.insert(text).second) sheet.notes.push_back(std::move(text));
    };
    const auto missing = [&](std::int32_t n, double, const Source& from) {
      if (n < 1 || n > stockCount || !live[static_cast<std::size_t>(n)])
        note([&] { return Where(from) + ": stock item " + std::to_string(n) + " is free or missing; not ordered."; });
    };
    // Without a missing stock item the lines need no second look.
    if (stockMissing) Walk(mix, products, arrangements, missing, note);
    else Walk(mix, products, arrangements, [](std::int32_t, double, const Source&) {}, note);
  }
  GroupByVendor(found, sheet);

  // The mix's total defined cost, as the product mix screen totals it: the terms of the
  // arrangements its products name.
  const std::size_t count = arrangements.size() / kArrangementRecordLength;
  tables.arrangements.assign(count + 1, ArrangementTerms{});
  std::vector<char> termed(count + 1, 0);
  for (const MixEntry& e : mix.entries) {
    const std::string_view rec = products.Record(e.number);
    for (int j = 0; j < kProductLines; ++j) {
      const std::int32_t n = bytes::GetI32(rec, product_offsets::MItem + 4 * j);
      if (n < 1 || static_cast<std::size_t>(n) > count || termed[static_cast<std::size_t>(n)] ||
          bytes::GetI16(rec, product_offsets::MSrc + 2 * j) == 1)
        continue;
      termed[static_cast<std::size_t>(n)] = 1;
      tables.arrangements[static_cast<std::size_t>(n)] =
          TermsOfArrangement(RecordAt(arrangements, kArrangementRecordLength, n), tables.unitCost);
    }
  }
  const std::vector<MixProduct> costed = MixProducts(
      mix.entries, products, [&tables](const ProductRecord& r) { return ProductDefinedCost(r, tables); });
  sheet.definedCost = ComputeMixTotals(mix.entries, costed).cost;
  return sheet;
}

std::string OrderSheetCsv(const OrderSheet& sheet) {
  using csv::Decimal;
  // A text field without the blanks around it, as a view of the item's own bytes.
  const auto trimmed = [](std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\0'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
  };
  std::string out;
  out.reserve(static_cast<std::size_t>(sheet.items) * 96 + 1024);
  csv::AppendRow(out, {"Record", "Vendor", "Description", "Usage unit", "Usage needed", "Pack unit", "Packs",
                       "Purchase unit", "Purchase units", "Purchase cost", "Usage cost", "Defined cost", "Note"});
  for (const OrderVendor& v : sheet.vendors) {
    for (const OrderItem& i : v.items) {
      csv::AppendRow(out, {"item", v.name, trimmed(i.description), trimmed(i.usedBy), Decimal(i.usage, 2),
                           trimmed(i.packUnit), i.packsKnown ? Decimal(i.packs, 0) : "", trimmed(i.purchaseUnit),
                           i.unitsKnown ? Decimal(i.purchaseUnits, 0) : "",
                           i.purchaseKnown ? Decimal(i.purchaseCost, 2) : "", Decimal(i.usageCost, 2), "",
                           i.unconverted});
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

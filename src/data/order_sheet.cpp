#include "data/order_sheet.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "console/textlib.h"
#include "data/arrangement_file.h"
#include "data/csv.h"
#include "data/parallel_ranges.h"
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
// WalkEntries takes the entries begin .. end - 1 alone.
template <typename Stock, typename Note>
void WalkEntries(const MixFile& mix, const ProductFileImage& products, std::string_view arrangements,
                 std::size_t begin, std::size_t end, Stock&& stock, Note&& note) {
  for (std::size_t i = begin; i < end; ++i) {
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
  WalkEntries(mix, products, arrangements, 0, mix.entries.size(), stock, note);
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
// number, which the key thus carries. Beside it, where the item's bytes are held.
struct SortKey {
  std::array<std::uint64_t, 4> words;
  std::uint32_t held;
  std::int32_t Number() const { return static_cast<std::int32_t>(words[3] & 0x7FFFFFFF); }
  bool operator<(const SortKey& other) const { return words < other.words; }
};

SortKey KeyOf(std::string_view description, std::int32_t number, std::uint32_t held) {
  SortKey key{{}, held};
  unsigned char bytes32[32] = {};
  std::uint64_t lower = 0;
  for (int c = 0; c < 25; ++c) {
    const char ch = description[c];
    bytes32[c] = static_cast<unsigned char>(UpperChar(ch));
    lower = lower << 1 | (ch >= 'a' && ch <= 'z' ? 1u : 0u);
  }
  for (int w = 0; w < 4; ++w)
    for (int b = 0; b < 8; ++b) key.words[w] = key.words[w] << 8 | bytes32[w * 8 + b];
  // Item numbers run from 1 to the record count, well within 31 bits.
  key.words[3] |= lower << 31 | static_cast<std::uint32_t>(number);
  return key;
}

// The vendors of VENDOR fields (letter case and the blanks around them aside), looked
// up by the bytes as stored first: the few spellings of a vendor are folded and
// trimmed once each.
struct Vendors {
  std::unordered_map<std::string, std::uint32_t> byKey;
  std::vector<std::string> keys;  // folded and trimmed, by vendor

  struct Spelling {
    std::uint64_t head = 0;
    std::uint16_t tail = 0;
    std::uint32_t vendor = 0;
    bool used = false;
  };
  std::vector<Spelling> spellings = std::vector<Spelling>(1024);
  std::size_t spellingCount = 0;

  std::uint32_t Of(std::string_view field) {
    std::uint64_t head;
    std::uint16_t tail;
    std::memcpy(&head, field.data(), 8);
    std::memcpy(&tail, field.data() + 8, 2);
    const std::size_t mask = spellings.size() - 1;
    std::size_t at = Slot(head, tail);
    for (; spellings[at].used; at = (at + 1) & mask)
      if (spellings[at].head == head && spellings[at].tail == tail) return spellings[at].vendor;
    const std::uint32_t vendor = Named(Upper(console::Trim(field.substr(0, 10))));
    spellings[at] = {head, tail, vendor, true};
    if (++spellingCount * 2 > spellings.size()) {
      std::vector<Spelling> old(spellings.size() * 2);
      old.swap(spellings);
      spellingCount = 0;
      for (const Spelling& sp : old)
        if (sp.used) Place(sp);
    }
    return vendor;
  }
  // The vendor of a folded and trimmed name.
  std::uint32_t Named(const std::string& key) {
    if (const auto it = byKey.find(key); it != byKey.end()) return it->second;
    const auto vendor = static_cast<std::uint32_t>(keys.size());
    byKey.emplace(key, vendor);
    keys.push_back(key);
    return vendor;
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

// The bytes of a stock record that its item on the sheet is made from (ITMDESCR to
// PURCCOST, and UNITCOST), and the item's usage.
struct ItemBytes {
  std::array<char, so::PURCCOST + 8> head;
  double unitCost;
  double usage;
  // Copied from the record: nothing cleared first.
  ItemBytes(std::string_view rec, double unitCostOf, double usageOf) : unitCost(unitCostOf), usage(usageOf) {
    std::memcpy(head.data(), rec.data(), head.size());
  }
  std::string_view Head() const { return {head.data(), head.size()}; }
};

// What one thread finds in the pieces of STOCK.DAT it takes: the items the mix
// reaches, by the thread's own vendors; of each, the bytes it is made from and its
// sort key; then each vendor's items made and sorted on the same thread, their sort
// keys beside them.
struct alignas(64) StockFinds {
  std::size_t reached = 0;
  Vendors vendors;
  std::vector<ItemBytes> held;
  std::vector<std::vector<SortKey>> keysBy;  // by vendor, as found
  struct Sorted {
    std::vector<SortKey> keys;
    std::vector<OrderItem> items;
    std::array<char, 10> firstVendor{};  // VENDOR of the first item, as stored
  };
  std::vector<Sorted> byVendor;
};

// The threads' items grouped by vendor (letter case aside; named vendors by name, the
// items without one last), each vendor's items by description: the vendors are found
// once (Prepare), each vendor's rows merged from the threads' sorted lists as a task
// of its own (Merge, on any thread, the largest vendors first), and the totals
// summed when all are merged (Total).
struct VendorMerge {
  struct Part {
    std::vector<const StockFinds::Sorted*> lists;  // one from each thread that has any
    std::size_t size = 0;
  };
  std::vector<Part> parts;           // by the vendor's place on the sheet
  std::vector<std::uint32_t> bySize;  // places, the largest vendor first

  void Prepare(const std::vector<StockFinds>& finds, OrderSheet& sheet) {
    // The threads' vendors as one.
    Vendors all;
    std::vector<std::vector<std::uint32_t>> vendorOf(finds.size());
    for (std::size_t t = 0; t < finds.size(); ++t)
      for (const std::string& key : finds[t].vendors.keys) vendorOf[t].push_back(all.Named(key));
    const std::vector<std::string>& keys = all.keys;
    const std::size_t vendorCount = keys.size();
    std::vector<std::uint32_t> vendorOrder(vendorCount);
    std::iota(vendorOrder.begin(), vendorOrder.end(), 0u);
    std::sort(vendorOrder.begin(), vendorOrder.end(), [&keys](std::uint32_t a, std::uint32_t b) {
      if (keys[a].empty() != keys[b].empty()) return keys[b].empty();
      return keys[a] < keys[b];
    });
    std::vector<std::size_t> placeOf(vendorCount);
    for (std::size_t r = 0; r < vendorCount; ++r) placeOf[vendorOrder[r]] = r;
    parts.assign(vendorCount, Part{});
    for (std::size_t t = 0; t < finds.size(); ++t)
      for (std::size_t local = 0; local < finds[t].byVendor.size(); ++local) {
        const StockFinds::Sorted& list = finds[t].byVendor[local];
        Part& part = parts[placeOf[vendorOf[t][local]]];
        part.lists.push_back(&list);
        part.size += list.keys.size();
      }
    bySize.resize(vendorCount);
    std::iota(bySize.begin(), bySize.end(), 0u);
    std::sort(bySize.begin(), bySize.end(), [this](std::uint32_t a, std::uint32_t b) {
      return parts[a].size != parts[b].size ? parts[a].size > parts[b].size : a < b;
    });
    sheet.vendors.resize(vendorCount);
  }

  void Merge(std::size_t task, OrderSheet& sheet) const {
    const std::size_t place = bySize[task];
    const Part& part = parts[place];
    std::vector<OrderItem> rows;
    rows.reserve(part.size);
    // The next item of each list, the least key first; the vendor named as its first
    // item spells it.
    std::vector<std::size_t> next(part.lists.size(), 0);
    std::string_view name;
    for (;;) {
      std::size_t least = part.lists.size();
      for (std::size_t l = 0; l < part.lists.size(); ++l)
        if (next[l] < part.lists[l]->keys.size() &&
            (least == part.lists.size() || part.lists[l]->keys[next[l]] < part.lists[least]->keys[next[least]]))
          least = l;
      if (least == part.lists.size()) break;
      if (rows.empty()) name = std::string_view(part.lists[least]->firstVendor.data(), 10);
      rows.push_back(part.lists[least]->items[next[least]++]);
    }
    // The vendor's totals summed apart: the vendors lie side by side.
    double purchaseCost = 0, usageCost = 0;
    int unconverted = 0;
    for (const OrderItem& item : rows) {
      usageCost += item.usageCost;
      if (item.purchaseKnown) purchaseCost += item.purchaseCost;
      else ++unconverted;
    }
    OrderVendor& out = sheet.vendors[place];
    out.name = console::Trim(name);
    out.items = std::move(rows);
    out.purchaseCost = purchaseCost;
    out.usageCost = usageCost;
    out.unconverted = unconverted;
  }

  static void Total(OrderSheet& sheet) {
    for (const OrderVendor& out : sheet.vendors) {
      sheet.items += static_cast<int>(out.items.size());
      sheet.purchaseCost += out.purchaseCost;
      sheet.usageCost += out.usageCost;
      sheet.unconverted += out.unconverted;
    }
  }
};

std::string Count(int n, std::string_view one) {
  return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
}

// Piece `piece` of `pieces` pieces of an open file's records read into image (which
// holds the whole file); false when the read fails.
bool ReadPiece(const RecordFile& file, std::int64_t pieces, std::int64_t piece, char* image) {
  const auto [first, last] = RangeOf(file.Count(), pieces, piece);
  const std::int64_t offset = (first - 1) * file.length;
  const auto bytes = static_cast<int>((last - first + 1) * file.length);
  return bytes <= 0 || console::ReadAt(file.handle, offset, image + offset, bytes) == bytes;
}

}  // namespace

double WholeUnitsFor(double need, double perUnit) {
  const double units = need / perUnit;
  return std::max(0.0, std::ceil(units - 1e-9 * std::max(1.0, std::fabs(units))));
}

OrderSheet LoadOrderSheet(std::string_view mixName, MixFile& mix) {
  OrderSheet sheet;
  RecordFile productFile(kProductFileName, kProductRecordLength), stockFile(kStockFileName, kStockRecordSize),
      arrFile(kArrangementFileName, kArrangementRecordLength);
  // What the work shares, each part written by one thread at a time: the images of
  // PROD.DAT and ARRNG.DAT; by stock item, whether it is live, its UNITCOST, whether
  // the mix reaches it and its usage.
  const auto imageOf = [](const RecordFile& file) {
    return std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(file.Count()) * static_cast<std::size_t>(file.length));
  };
  const auto productImage = imageOf(productFile), arrangementImage = imageOf(arrFile);
  std::atomic<bool> productsUnread{false}, arrangementsUnread{false}, stockUnread{false};
  ProductFileImage products;
  std::string_view arrangements;  // the records read, none when a read failed
  std::int32_t stockCount = 0;    // the items looked at: none without entries
  std::vector<char> live, reached;
  std::vector<double> usage;
  CostTables tables;

  // The work in phases on one team of threads, each thread taking pieces of the files
  // and slices of the mix one after another until none are left (so that a thread held
  // up takes fewer):
  // 1. pieces of PROD.DAT and ARRNG.DAT read;
  // 2. (thread 0) the mix file read, the arrangements whose terms the defined cost needs;
  // 3. slices of the mix walked down to the stock lines, their amounts kept in the order
  //    of the walk by the piece of STOCK.DAT they fall in;
  // 4. pieces of STOCK.DAT: the usage of each item (its amounts added in the order of
  //    the walk), one read in blocks (UNITCOST of every live item; the items reached);
  //    then the thread's items made and sorted by vendor;
  // 5. (thread 0) what is missing, the vendors found;
  // 6. tasks taken in turn: the notes, the terms of some arrangements, one vendor's rows;
  // 7. its slice of the mix: the products' defined costs.
  // Only thread 0 opens files, and only while the others wait.
  const std::int64_t threads = RangesFor(std::max({stockFile.Count(), arrFile.Count(), productFile.Count()}));
  const std::int64_t pieces = threads == 1 ? 1 : 4 * threads;
  struct Take {  // the pieces of a phase, taken in turn
    std::atomic<std::int64_t> next{0};
    std::int64_t Next() { return next.fetch_add(1); }
  };
  Take readPieces, walkSlices, stockPieces;
  struct Use {
    std::int32_t item;
    double amount;
  };
  // By slice, then by the piece of STOCK.DAT the item lies in.
  std::vector<std::vector<std::vector<Use>>> uses(static_cast<std::size_t>(pieces));
  std::vector<char> beyond(uses.size(), 0);  // a slice names an item outside STOCK.DAT
  std::vector<std::int64_t> pieceEnd;         // the last item of each piece
  std::vector<StockFinds> finds;
  VendorMerge vendors;
  std::vector<std::int32_t> termed;  // the arrangements the mix's products name
  constexpr std::int64_t kTermTasks = 8;
  std::int64_t taskCount = 0;
  std::atomic<std::int64_t> nextTask{0};
  bool stockMissing = false;
  std::vector<std::string> notes;
  std::vector<MixProduct> costed;  // by entry: the defined cost alone
  const auto makeNotes = [&](bool checkStock) {
    std::unordered_set<std::string> noted;
    const auto note = [&](auto&& make) {
      std::string text = make();
      if (noted.insert(text).second) notes.push_back(std::move(text));
    };
    const auto missing = [&](std::int32_t n, double, const Source& from) {
      if (n < 1 || n > stockCount || !live[static_cast<std::size_t>(n)])
        note([&] { return Where(from) + ": stock item " + std::to_string(n) + " is free or missing; not ordered."; });
    };
    if (checkStock) Walk(mix, products, arrangements, missing, note);
    else Walk(mix, products, arrangements, [](std::int32_t, double, const Source&) {}, note);
  };

  RunInPhases(threads, {
    [&](std::int64_t t) {
      if (t == 0) {
        live.assign(static_cast<std::size_t>(stockFile.Count()) + 1, 0);
        reached.assign(live.size(), 0);
        usage.assign(live.size(), 0.0);
        tables.unitCost.assign(live.size(), 0.0);
      }
      for (std::int64_t piece; (piece = readPieces.Next()) < pieces;) {
        if (!ReadPiece(productFile, pieces, piece, productImage.get())) productsUnread = true;
        if (!ReadPiece(arrFile, pieces, piece, arrangementImage.get())) arrangementsUnread = true;
      }
    },
    [&](std::int64_t t) {
      if (t != 0) return;
      // A PROD.DAT that cannot be read in full reads as none, as the mix screen reads it.
      if (!productsUnread) {
        products.bytes = std::string_view(productImage.get(), static_cast<std::size_t>(productFile.Count()) * kProductRecordLength);
        products.count = productFile.Count();
      }
      mix = ReadMixFile(mixName, products);
      if (!mix.opened || mix.entries.empty()) return;
      // A catalogue that is there but cannot be read is named: its items would
      // otherwise all read as missing.
      for (const RecordFile* file : {&arrFile, &stockFile})
        if (file->State() == FileState::Unreadable || file->State() == FileState::TooLarge)
          sheet.notes.push_back(file->Problem() + "; its items are not ordered.");
      if (arrangementsUnread)
        sheet.notes.push_back(std::string(kArrangementFileName) + " cannot be read; its items are not ordered.");
      else
        arrangements = std::string_view(arrangementImage.get(), static_cast<std::size_t>(arrFile.Count()) * kArrangementRecordLength);
      stockCount = stockFile.Count();
      for (std::int64_t p = 0; p < pieces; ++p) pieceEnd.push_back(RangeOf(stockCount, pieces, p).second);
      finds.resize(static_cast<std::size_t>(stockCount > 0 ? threads : 0));
      // The arrangements whose terms the defined cost takes.
      const auto arrangementCount = static_cast<std::int32_t>(arrangements.size() / kArrangementRecordLength);
      tables.arrangements.assign(static_cast<std::size_t>(arrangementCount) + 1, ArrangementTerms{});
      std::vector<char> named(tables.arrangements.size(), 0);
      for (const MixEntry& e : mix.entries) {
        const std::string_view rec = products.Record(e.number);
        for (int j = 0; j < kProductLines; ++j) {
          const std::int32_t n = bytes::GetI32(rec, product_offsets::MItem + 4 * j);
          if (n >= 1 && n <= arrangementCount && bytes::GetI16(rec, product_offsets::MSrc + 2 * j) != 1)
            named[static_cast<std::size_t>(n)] = 1;
        }
      }
      // In number order, so that each task's terms lie together.
      for (std::int32_t n = 1; n <= arrangementCount; ++n)
        if (named[static_cast<std::size_t>(n)]) termed.push_back(n);
    },
    [&](std::int64_t) {
      if (stockCount == 0) return;
      const double perItem = static_cast<double>(pieces) / stockCount;  // pieces per stock item
      for (std::int64_t s; (s = walkSlices.Next()) < pieces;) {
        const auto [first, last] = RangeOf(static_cast<std::int64_t>(mix.entries.size()), pieces, s);
        std::vector<std::vector<Use>>& slice = uses[static_cast<std::size_t>(s)];
        slice.resize(pieceEnd.size());
        bool outside = false;
        WalkEntries(
            mix, products, arrangements, static_cast<std::size_t>(first - 1),
            static_cast<std::size_t>(std::max(first - 1, last)),
            [&](std::int32_t n, double amount, const Source&) {
              if (n < 1 || n > stockCount) {
                outside = true;
                return;
              }
              // The piece from the pieces' mean length, then put right.
              auto p = std::min(static_cast<std::size_t>((n - 1) * perItem), pieceEnd.size() - 1);
              while (n > pieceEnd[p]) ++p;
              while (p > 0 && n <= pieceEnd[p - 1]) --p;
              slice[p].push_back({n, amount});
            },
            [](auto&&) {});
        beyond[static_cast<std::size_t>(s)] = outside;
      }
    },
    [&](std::int64_t t) {
      if (finds.empty()) return;
      StockFinds& found = finds[static_cast<std::size_t>(t)];
      std::string block;
      for (std::int64_t piece; (piece = stockPieces.Next()) < pieces;) {
        const auto [first, last] = RangeOf(stockCount, pieces, piece);
        for (const std::vector<std::vector<Use>>& slice : uses) {
          if (slice.empty()) continue;
          for (const Use& use : slice[static_cast<std::size_t>(piece)]) {
            reached[static_cast<std::size_t>(use.item)] = 1;
            usage[static_cast<std::size_t>(use.item)] += use.amount;
          }
        }
        if (last < first) continue;
        const auto count = static_cast<std::size_t>(
            std::count(reached.begin() + first, reached.begin() + last + 1, static_cast<char>(1)));
        found.reached += count;
        if (found.held.capacity() < found.held.size() + count)
          found.held.reserve(std::max(found.held.size() + count, 2 * found.held.capacity()));
        constexpr std::int64_t kPerBlock = (64 << 10) / kStockRecordSize;
        for (std::int64_t at = first; at <= last; at += kPerBlock) {
          const auto k = static_cast<std::int32_t>(std::min(kPerBlock, last - at + 1));
          if (!stockFile.ReadMany(static_cast<std::int32_t>(at), k, block)) {
            stockUnread = true;
            break;
          }
          for (std::int32_t i = 0; i < k; ++i) {
            const std::string_view rec(block.data() + static_cast<std::size_t>(i) * kStockRecordSize, kStockRecordSize);
            if (bytes::GetI32(rec, so::INGRNUM) == 0) continue;
            const auto n = static_cast<std::size_t>(at + i);
            live[n] = 1;
            tables.unitCost[n] = bytes::GetDouble(rec, so::UNITCOST);
            if (!reached[n]) continue;
            const std::uint32_t v = found.vendors.Of(rec.substr(so::VENDOR, 10));
            if (v >= found.keysBy.size()) found.keysBy.resize(v + 1);
            found.keysBy[v].push_back(KeyOf(rec.substr(so::ITMDESCR, 25), static_cast<std::int32_t>(n),
                                            static_cast<std::uint32_t>(found.held.size())));
            found.held.emplace_back(rec, tables.unitCost[n], usage[n]);
          }
        }
      }
      // The thread's items, each vendor's in the order of its keys.
      const std::vector<ItemBytes>& held = found.held;
      found.byVendor.resize(found.keysBy.size());
      for (std::size_t v = 0; v < found.keysBy.size(); ++v) {
        StockFinds::Sorted& sorted = found.byVendor[v];
        sorted.keys = std::move(found.keysBy[v]);
        std::sort(sorted.keys.begin(), sorted.keys.end());
        sorted.items.resize(sorted.keys.size());
        for (std::size_t k = 0; k < sorted.keys.size(); ++k) {
          if (k + 8 < sorted.keys.size())
            bytes::Prefetch({reinterpret_cast<const char*>(&held[sorted.keys[k + 8].held]), sizeof(ItemBytes)});
          const ItemBytes& from = held[sorted.keys[k].held];
          FillItem(sorted.items[k], sorted.keys[k].Number(), from.usage, from.Head(), from.unitCost);
        }
        std::memcpy(sorted.firstVendor.data(), held[sorted.keys.front().held].head.data() + so::VENDOR, 10);
      }
    },
    [&](std::int64_t t) {
      if (t != 0) return;
      if (stockUnread) sheet.notes.push_back(std::string(kStockFileName) + " cannot be read; its items are not ordered.");
      stockMissing = stockCount == 0 && !mix.entries.empty();
      for (const char outside : beyond) stockMissing = stockMissing || outside;
      for (const StockFinds& found : finds) stockMissing = stockMissing || found.held.size() != found.reached;
      vendors.Prepare(finds, sheet);
      costed.resize(mix.entries.size());
      taskCount = static_cast<std::int64_t>(vendors.bySize.size()) + kTermTasks + 1;
    },
    [&](std::int64_t) {
      // The notes and the terms first, then the vendors from the largest down.
      for (std::int64_t task; (task = nextTask.fetch_add(1)) < taskCount;) {
        if (task == 0) {
          makeNotes(stockMissing);
        } else if (task <= kTermTasks) {
          const auto [first, last] = RangeOf(static_cast<std::int64_t>(termed.size()), kTermTasks, task - 1);
          for (std::int64_t i = first; i <= last; ++i) {
            const std::int32_t n = termed[static_cast<std::size_t>(i - 1)];
            tables.arrangements[static_cast<std::size_t>(n)] =
                TermsOfArrangement(RecordAt(arrangements, kArrangementRecordLength, n), tables.unitCost);
          }
        } else {
          vendors.Merge(static_cast<std::size_t>(task - 1 - kTermTasks), sheet);
        }
      }
    },
    [&](std::int64_t t) {
      // The products' defined costs, each thread a slice of the entries.
      const auto [first, last] = RangeOf(static_cast<std::int64_t>(mix.entries.size()), threads, t);
      for (std::int64_t i = first; i <= last; ++i) {
        MixProduct& product = costed[static_cast<std::size_t>(i - 1)];
        product.definedCost = ProductDefinedCost(products.Record(mix.entries[static_cast<std::size_t>(i - 1)].number), tables);
      }
    },
  });
  if (!mix.opened) return {};
  VendorMerge::Total(sheet);
  sheet.notes.insert(sheet.notes.end(), notes.begin(), notes.end());

  // The mix's total defined cost, as the product mix screen totals it.
  sheet.definedCost = ComputeMixTotals(mix.entries, costed).cost;
  return sheet;
}

std::string OrderSheetCsv(const OrderSheet& sheet) {
  using csv::Decimal;
  // A text field without its padding (the blanks and NULs it ends with), as a view of
  // the item's own bytes; a leading blank is part of the text, as the screen shows it.
  const auto trimmed = [](std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    return text;
  };
  std::string out;
  csv::AppendRow(out, {"Record", "Vendor", "Description", "Usage unit", "Usage needed", "Pack unit", "Packs",
                       "Purchase unit", "Purchase units", "Purchase cost", "Usage cost", "Defined cost", "Note"});
  // The rows of the vendors, each vendor's items and then its total, written straight
  // into the text in ranges of rows on several threads; each vendor's name as a field
  // once.
  std::vector<std::string> names(sheet.vendors.size());
  std::vector<std::size_t> firstRow(sheet.vendors.size() + 1, 0);
  for (std::size_t v = 0; v < sheet.vendors.size(); ++v) {
    csv::AppendField(names[v], sheet.vendors[v].name);
    firstRow[v + 1] = firstRow[v] + sheet.vendors[v].items.size() + 1;
  }
  const auto field = [](std::string& text, std::string_view value) {
    text += ',';
    csv::AppendField(text, value);
  };
  const auto figure = [](std::string& text, double value, int places) {
    text += ',';
    csv::AppendDecimal(text, value, places);
  };
  AppendInRanges(out, static_cast<std::int64_t>(firstRow.back()), 110,
                 [&](std::int64_t first, std::int64_t last, std::string& part) {
                   // Made in a text of this thread's own and added in one piece: the parts'
                   // texts lie side by side, and each append writes its text's length.
                   std::string text;
                   text.reserve(static_cast<std::size_t>(last - first + 1) * 110);
                   const auto from = static_cast<std::size_t>(first - 1), to = static_cast<std::size_t>(last);
                   std::size_t v = static_cast<std::size_t>(std::upper_bound(firstRow.begin(), firstRow.end(), from) -
                                                            firstRow.begin()) - 1;
                   for (std::size_t row = from; row < to; ++row) {
                     while (row >= firstRow[v + 1]) ++v;
                     const OrderVendor& vendor = sheet.vendors[v];
                     const std::size_t k = row - firstRow[v];
                     if (k == vendor.items.size()) {
                       text += "vendor total,";
                       text += names[v];
                       text += ",,,,,,,";
                       figure(text, vendor.purchaseCost, 2);
                       figure(text, vendor.usageCost, 2);
                       text += ',';
                       if (vendor.unconverted > 0) field(text, Count(vendor.unconverted, "item") + " without a purchase cost");
                       else text += ',';
                       text += "\r\n";
                       continue;
                     }
                     const OrderItem& i = vendor.items[k];
                     text += "item,";
                     text += names[v];
                     field(text, trimmed(i.description));
                     field(text, trimmed(i.usedBy));
                     figure(text, i.usage, 2);
                     field(text, trimmed(i.packUnit));
                     text += ',';
                     if (i.packsKnown) csv::AppendDecimal(text, i.packs, 0);
                     field(text, trimmed(i.purchaseUnit));
                     text += ',';
                     if (i.unitsKnown) csv::AppendDecimal(text, i.purchaseUnits, 0);
                     text += ',';
                     if (i.purchaseKnown) csv::AppendDecimal(text, i.purchaseCost, 2);
                     figure(text, i.usageCost, 2);
                     text += ',';
                     field(text, i.unconverted);
                     text += "\r\n";
                   }
                   part += text;
                 });
  csv::AppendRow(out, {"grand total", "", "", "", "", "", "", "", "", Decimal(sheet.purchaseCost, 2),
                       Decimal(sheet.usageCost, 2), Decimal(sheet.definedCost, 2),
                       sheet.unconverted > 0 ? Count(sheet.unconverted, "item") + " without a purchase cost" : ""});
  for (const std::string& note : sheet.notes)
    csv::AppendRow(out, {"note", "", "", "", "", "", "", "", "", "", "", "", note});
  return out;
}

}  // namespace kalmira::data

#include "data/catalogue_export.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <new>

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

// Room enough for any row of the catalogue files when every field takes the quick way
// (texts as they stand, numbers of few digits) besides the fields of its head; a field
// that takes the long way asks for its own room.
constexpr std::size_t kRowRoom = 4096;

// Text written into one buffer (a text, or a piece of a file) through a pointer, its
// room made ahead: no text made per field. Done() leaves the bytes written.
struct Buffer {
  std::string* s = nullptr;
  CsvPiece* piece = nullptr;
  char* p;
  explicit Buffer(std::string& into) : s(&into), p(into.data() + into.size()) {}
  explicit Buffer(CsvPiece& into) : piece(&into), p(into.memory.data() + into.size) {}
  char* Data() const { return s != nullptr ? s->data() : piece->memory.data(); }
  std::size_t Used() const { return static_cast<std::size_t>(p - Data()); }
  // Room for n more bytes at p. A text grows up to a megabyte at a time within the
  // capacity reserved for it; a piece moves to memory twice as large when full.
  void Room(std::size_t n) {
    const std::size_t used = Used();
    if (s != nullptr) {
      if (used + n <= s->size()) return;
      s->resize(std::max(used + n, std::min(s->capacity(), used + n + (std::size_t{1} << 20))));
      p = s->data() + used;
      return;
    }
    if (used + n <= piece->memory.size()) return;
    console::ImageBuffer larger(std::max(2 * piece->memory.size(), used + n + (std::size_t{1} << 20)));
    if (larger.empty()) throw std::bad_alloc();
    if (used > 0) std::memcpy(larger.data(), piece->memory.data(), used);
    piece->memory = std::move(larger);
    p = piece->memory.data() + used;
  }
  void Done() {
    if (s != nullptr)
      s->resize(Used());
    else
      piece->size = Used();
  }
};

// A piece of about bytes bytes, beginning with the header row.
void StartPiece(CsvPiece& piece, std::size_t bytes, std::string_view header) {
  piece.memory = console::ImageBuffer(std::max<std::size_t>(bytes, 4096) + header.size());
  if (piece.memory.empty()) throw std::bad_alloc();
  std::memcpy(piece.memory.data(), header.data(), header.size());
  piece.size = header.size();
}

// The class of a byte of the data files in a CSV field: as it stands (0), shown as a
// glyph (1, line ends included), or calling for quotes (2).
constexpr std::array<std::uint8_t, 256> kByteClass = [] {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = b < 0x20 || b >= 0x7F ? 1 : 0;
  for (int b : {',', '"'}) t[static_cast<std::size_t>(b)] = 2;
  return t;
}();

// Whether the text is printable ASCII without a comma or a quote, eight bytes at a time.
bool PlainText(std::string_view t) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  auto any = [](std::uint64_t w, std::uint64_t lanes) {  // some lane of w (each below 0x80) is zero
    return ((w - kOnes) & ~w & lanes) != 0;
  };
  std::size_t i = 0;
  for (; i + 8 <= t.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, t.data() + i, 8);
    if (w & kHighs) return false;                                        // 0x80 and above
    if (((w + 0x6060606060606060ull) & kHighs) != kHighs) return false;  // below 0x20
    if (((w + kOnes) & kHighs) != 0) return false;                       // 0x7F
    if (any(w ^ 0x2C2C2C2C2C2C2C2Cull, kHighs) || any(w ^ 0x2222222222222222ull, kHighs)) return false;
  }
  for (; i < t.size(); ++i)
    if (kByteClass[static_cast<unsigned char>(t[i])] != 0) return false;
  return true;
}

// The length of the text without its trailing blanks and NULs, eight bytes at a time.
std::size_t TrimmedLength(std::string_view t) {
  std::size_t n = t.size();
  for (; n >= 8; n -= 8) {
    std::uint64_t w;
    std::memcpy(&w, t.data() + n - 8, 8);
    // Every byte a blank or a NUL: with each blank made a NUL, the word is 0.
    const std::uint64_t blanks = w ^ 0x2020202020202020ull;
    const std::uint64_t zeros = ((blanks - 0x0101010101010101ull) & ~blanks & 0x8080808080808080ull) >> 7;  // blank lanes
    const std::uint64_t nuls = ((w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull) >> 7;
    if ((zeros | nuls) != 0x0101010101010101ull) break;
  }
  while (n > 0 && (t[n - 1] == ' ' || t[n - 1] == '\0')) --n;
  return n;
}

// The ISO texts of the days seen last, by day: the rows of a catalogue share the dates
// of a few years.
struct DayTexts {
  static constexpr std::size_t kDays = 4096;
  std::array<std::int16_t, kDays> day{};
  std::array<std::array<char, 10>, kDays> text{};
  std::array<std::uint8_t, kDays> length{};
  std::array<bool, kDays> filled{};
  std::string_view Of(std::int16_t d) {
    const auto k = static_cast<std::size_t>(static_cast<std::uint16_t>(d) % kDays);
    if (!filled[k] || day[k] != d) {
      const std::string iso = csv::IsoDate(d);
      std::copy(iso.begin(), iso.end(), text[k].begin());
      length[k] = static_cast<std::uint8_t>(iso.size());
      day[k] = d;
      filled[k] = true;
    }
    return {text[k].data(), length[k]};
  }
};

// Copies n bytes to p, the short texts of a row without a call: a word at a time, never
// reading past the source's end.
inline char* CopyBytes(char* p, const char* from, std::size_t n) {
  if (n > 64) {
    std::memcpy(p, from, n);
    return p + n;
  }
  for (; n >= 8; n -= 8, p += 8, from += 8) std::memcpy(p, from, 8);
  for (; n > 0; --n) *p++ = *from++;
  return p;
}

// The texts of the quantities seen last, by their bits: the lines of a catalogue use a
// few quantities over and over.
struct QuantityTexts {
  static constexpr std::size_t kSlots = 1024;
  struct Slot {
    std::uint32_t bits = 0;
    std::uint8_t length = 0;  // 0: empty
    char text[27];
  };
  std::array<Slot, kSlots> slots{};
};

// One row being written: fields separated by commas.
struct RowWriter {
  Buffer& out;
  DayTexts& days;
  bool first = true;
  std::string slow;  // a field that takes the long way

  RowWriter(Buffer& into, DayTexts& dayTexts) : out(into), days(dayTexts) {}

  void Sep() {
    if (!first) *out.p++ = ',';
    first = false;
  }
  void Put(std::string_view t) {
    out.Room(t.size() + kRowRoom);
    out.p = CopyBytes(out.p, t.data(), t.size());
  }
  // Text of the data files: UTF-8 as the screens show it, trailing blanks dropped.
  void Text(std::string_view cp437Text) {
    Sep();
    std::size_t n = TrimmedLength(cp437Text);
    const std::string_view t = cp437Text.substr(0, n);
    if (PlainText(t)) {  // printable ASCII without a comma or quote: written as it stands
      out.p = CopyBytes(out.p, t.data(), n);
      return;
    }
    unsigned kinds = 0;
    for (const char c : t) kinds |= kByteClass[static_cast<unsigned char>(c)];
    slow.clear();
    // A line feed or carriage return of a text is its glyph, as on the screen, not a line
    // break inside the field.
    if (kinds < 2)
      cp437::AppendTextUtf8(slow, t, false);  // needs no quotes
    else
      csv::AppendField(slow, cp437::TextToUtf8(t, false));
    Put(slow);
  }
  void Integer(std::int64_t v) {
    Sep();
    out.p = std::to_chars(out.p, out.p + 24, v).ptr;
  }
  void Plain(std::string_view text) {
    Sep();
    slow.clear();
    csv::AppendField(slow, text);
    Put(slow);
  }
  // A quantity of two places, from the texts of those seen last when it is one of them.
  void Quantity(QuantityTexts& seen, float value) {
    Sep();
    const auto bits = std::bit_cast<std::uint32_t>(value);
    QuantityTexts::Slot& slot = seen.slots[(bits ^ (bits >> 13)) % QuantityTexts::kSlots];
    if (slot.length != 0 && slot.bits == bits) {
      out.p = CopyBytes(out.p, slot.text, slot.length);
      return;
    }
    const std::size_t start = out.Used();
    Figure(value, 2);
    const std::size_t n = out.Used() - start;
    if (n <= sizeof slot.text) {
      std::memcpy(slot.text, out.Data() + start, n);
      slot.length = static_cast<std::uint8_t>(n);
      slot.bits = bits;
    }
  }
  template <class T>
  void Number(T value, int places) {
    Sep();
    Figure(value, places);
  }
  template <class T>
  void Figure(T value, int places) {
    if (csv::WriteDecimal(out.p, value, places)) return;
    slow.clear();
    csv::AppendDecimal(slow, value, places);
    Put(slow);
  }
  // A stored field that may hold the blank value of an empty form field.
  void Single(std::string_view rec, int offset, int places) {
    if (bytes::GetU32(rec, offset) == forms::kBlankSingleBits) return Sep();
    Number(bytes::GetSingle(rec, offset), places);
  }
  void Double(std::string_view rec, int offset, int places) {
    if (bytes::GetU64(rec, offset) == forms::kBlankDoubleBits) return Sep();
    Number(bytes::GetDouble(rec, offset), places);
  }
  void Date(std::int16_t day) {
    Sep();
    const std::string_view iso = days.Of(day);
    out.p = CopyBytes(out.p, iso.data(), iso.size());
  }
  void Empty(int count) {
    for (int i = 0; i < count; ++i) Sep();
  }
  // Starts a row; one that starts with the fields of its arrangement or product
  // (written already) gets them first.
  void Start(std::string_view head = {}) {
    out.Room(kRowRoom + head.size());
    std::memcpy(out.p, head.data(), head.size());
    out.p += head.size();
    first = head.empty();
  }
  void End() {
    *out.p++ = '\r';
    *out.p++ = '\n';
    first = true;
  }
};

using LineView = CatalogueImage::ItemView;

// The end of a line's row, as the line windows show it: the item's description and
// department, the quantity, the item's unit and unit cost, the line's cost.
// What the line rows show of each stock item or each arrangement, made once per item
// rather than once per line: the description and department, and the unit and unit
// cost, each as their fields stand in a row.
struct ItemTexts {
  struct Entry {
    std::uint32_t part = 0, at = 0;
    std::uint16_t names = 0, unit = 0;  // lengths of the two texts, side by side at at
  };
  std::vector<std::string> parts;
  std::vector<Entry> entries;  // by number, 0 unused
  std::string blank;           // those of a number that names no item
  std::uint16_t blankNames = 0;

  std::string_view Names(std::int32_t n) const {
    if (n < 1 || static_cast<std::size_t>(n) >= entries.size()) return std::string_view(blank).substr(0, blankNames);
    const Entry& e = entries[static_cast<std::size_t>(n)];
    return {parts[e.part].data() + e.at, e.names};
  }
  std::string_view Unit(std::int32_t n) const {
    if (n < 1 || static_cast<std::size_t>(n) >= entries.size()) return std::string_view(blank).substr(blankNames);
    const Entry& e = entries[static_cast<std::size_t>(n)];
    return {parts[e.part].data() + e.at + e.names, e.unit};
  }
};

// The texts of one item, added to the buffer: the lengths of the two.
std::pair<std::uint16_t, std::uint16_t> AppendItemTexts(Buffer& out, DayTexts& days, const LineView& item) {
  RowWriter w(out, days);
  w.Start();  // the room first: the offsets below stay where they are
  const std::size_t start = out.Used();
  w.Text(item.description);
  w.Text(item.department);
  const std::size_t unit = out.Used();
  w.first = true;
  w.Text(item.usedBy);
  w.Number(item.unitCost, 4);
  return {static_cast<std::uint16_t>(unit - start), static_cast<std::uint16_t>(out.Used() - unit)};
}

// The texts of items first .. last of part `part` (view(n) gives item n).
template <class View>
void MakeItemTexts(ItemTexts& texts, std::uint32_t part, std::int64_t first, std::int64_t last, const View& view) {
  std::string& into = texts.parts[part];
  into.reserve(static_cast<std::size_t>(last - first + 1) * 64);
  Buffer out(into);
  DayTexts days;
  for (std::int64_t n = first; n <= last; ++n) {
    const auto [names, unit] = AppendItemTexts(out, days, view(static_cast<std::int32_t>(n)));
    const auto at = static_cast<std::uint32_t>(out.Used() - names - unit);
    texts.entries[static_cast<std::size_t>(n)] = {part, at, names, unit};
  }
  out.Done();
}

void PrepareItemTexts(ItemTexts& texts, std::int64_t count, std::int64_t parts) {
  texts.parts.assign(static_cast<std::size_t>(parts), std::string());
  texts.entries.assign(static_cast<std::size_t>(count) + 1, ItemTexts::Entry{});
  Buffer out(texts.blank);
  DayTexts days;
  texts.blankNames = AppendItemTexts(out, days, LineView{{}, {}, {}, 0}).first;
  out.Done();
}

// The end of a line's row, as the line windows show it: the item's description and
// department (names), the quantity, the item's unit and unit cost (unit), the line's cost.
void LineFieldsOf(RowWriter& w, QuantityTexts& quantities, std::string_view names, std::string_view unit, float qty,
                  double lineCost) {
  w.Sep();
  w.Put(names);
  w.Quantity(quantities, qty);
  w.Sep();
  w.Put(unit);
  w.Number(lineCost, 4);
  w.End();
}

std::string StockHeader() {
  std::string out;
  csv::AppendRow(out, {"number", "description", "vendor", "department", "purchase_unit", "pack_unit",
                       "packs_per_purchase_unit", "used_by", "usage_units_per_pack", "yield_percent", "purchase_cost",
                       "cost_date", "unit_cost", "note_1", "note_2", "note_3"});
  return out;
}

std::string ArrangementsHeader() {
  std::string out;
  csv::AppendRow(out, {"arrangement_number", "description", "department", "used_by", "quantity", "yield_percent",
                       "net_quantity", "defined_cost", "cost_per_net_unit", "note_1", "note_2", "note_3", "line",
                       "stock_number", "stock_description", "stock_department", "line_quantity", "stock_used_by",
                       "stock_unit_cost", "line_cost"});
  return out;
}

std::string ProductsHeader() {
  std::string out;
  csv::AppendRow(out, {"product_number", "description", "department", "price", "price_date", "defined_cost",
                       "cost_percent", "gross_profit", "gross_profit_percent", "desired_gross_profit",
                       "desired_gross_profit_percent", "required_price_at_desired_gross_profit",
                       "required_price_at_desired_gross_profit_percent", "note_1", "note_2", "note_3", "line",
                       "item_kind", "item_number", "item_description", "item_department", "quantity", "unit",
                       "unit_cost", "line_cost"});
  return out;
}

// The rows of stock items first .. last.
void AppendStockRows(CsvPiece& into, std::string_view stock, std::int64_t first, std::int64_t last) {
  Buffer out(into);
  DayTexts days;
  RowWriter w(out, days);
  for (std::int64_t n = first; n <= last; ++n) {
    const std::string_view r = RecordAt(stock, kStockRecordSize, n);
    if (bytes::GetI32(r, so::INGRNUM) == 0) continue;
    w.Start();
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
  out.Done();
}

// Rows that each begin with the fields of their arrangement or product: the head made
// once per record, then copied into each row of its lines.
struct HeadedRows {
  Buffer out;
  DayTexts days;
  std::string headBytes;
  Buffer headOut{headBytes};
  RowWriter head{headOut, days}, row{out, days};
  QuantityTexts quantities;
  explicit HeadedRows(CsvPiece& into) : out(into) {}
  void StartHead() { headOut.p = headBytes.data(); }  // the head's room stays for the next one
  std::string_view Head() const { return {headOut.Data(), headOut.Used()}; }
  void Done() { out.Done(); }
};

double StockUnitCost(const CostTables& t, std::int32_t n) {
  return n > 0 && static_cast<std::size_t>(n) < t.unitCost.size() ? t.unitCost[static_cast<std::size_t>(n)] : 0.0;
}
double ArrangementUnitCost(const CostTables& t, std::int32_t n) {
  return n > 0 && static_cast<std::size_t>(n) < t.arrangements.size() ? t.arrangements[static_cast<std::size_t>(n)].unitCost
                                                                        : 0.0;
}

// The rows of the lines of arrangements first .. last.
void AppendArrangementRows(CsvPiece& into, const CatalogueImage& image, const ItemTexts& stockTexts,
                           std::int64_t first, std::int64_t last) {
  HeadedRows rows(into);
  RowWriter &h = rows.head, &w = rows.row;
  for (std::int64_t n = first; n <= last; ++n) {
    const std::string_view rec = RecordAt(image.arrangements, kArrangementRecordLength, n);
    if (bytes::GetI32(rec, ao::Number) == 0) continue;
    const float qty = bytes::GetSingle(rec, ao::RQty), yield = bytes::GetSingle(rec, ao::RYield);
    // The arrangement screen's figures: the lines' costs summed in line order.
    const std::size_t k = static_cast<std::size_t>(n);
    const float definedCost = k < image.tables.arrangements.size() ? image.tables.arrangements[k].s : 0.0f;
    rows.StartHead();
    h.Start();
    h.Integer(n);
    h.Text(rec.substr(ao::RDescrip, 25));
    h.Text(rec.substr(ao::RDept, 8));
    h.Text(rec.substr(ao::RUsedBy, 7));
    h.Number(qty, 1);
    h.Number(yield, 1);
    h.Number(NetQuantity(qty, yield), 1);
    h.Number(definedCost, 4);
    h.Number(CostPerNetUnit(definedCost, qty, yield), 4);
    h.Text(rec.substr(ao::Note1, 74));
    h.Text(rec.substr(ao::Note2, 74));
    h.Text(rec.substr(ao::Note3, 74));
    const std::string_view head = rows.Head();
    int line = 0;
    for (int i = 0; i < kArrangementLines; ++i) {
      const std::int32_t item = bytes::GetI32(rec, ao::LineItem + 4 * i);
      if (item == 0) continue;
      const float lineQty = bytes::GetSingle(rec, ao::LineQty + 4 * i);
      w.Start(head);
      w.Integer(++line);
      w.Integer(item);
      LineFieldsOf(w, rows.quantities, stockTexts.Names(item), stockTexts.Unit(item), lineQty,
                   static_cast<double>(lineQty) * StockUnitCost(image.tables, item));
    }
    if (line == 0) {
      w.Start(head);
      w.Empty(8);
      w.End();
    }
  }
  rows.Done();
}

// The rows of the lines of products first .. last.
void AppendProductRows(CsvPiece& into, std::string_view products, const CatalogueImage& image,
                       const ItemTexts& stockTexts, const ItemTexts& arrangementTexts, std::int64_t first,
                       std::int64_t last) {
  HeadedRows rows(into);
  RowWriter &h = rows.head, &w = rows.row;
  ProductRecord r;
  for (std::int64_t n = first; n <= last; ++n) {
    const std::string_view rec = RecordAt(products, kProductRecordLength, n);
    if (bytes::GetI32(rec, po::MNum) == 0) continue;
    DecodeProductRecordInto(rec, r);
    const double definedCost = ProductDefinedCost(rec, image.tables);
    const ProductPricing p = PriceProduct(definedCost, r);
    rows.StartHead();
    h.Start();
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
    const std::string_view head = rows.Head();
    int line = 0;
    for (int i = 0; i < kProductLines; ++i) {
      const std::int32_t item = r.MItem[i];
      if (item == 0) continue;
      const bool stock = r.MSrc[i] == 1;
      const ItemTexts& texts = stock ? stockTexts : arrangementTexts;
      const double unitCost = stock ? StockUnitCost(image.tables, item) : ArrangementUnitCost(image.tables, item);
      w.Start(head);
      w.Integer(++line);
      w.Sep();
      w.Put(stock ? "stock item" : "arrangement");
      w.Integer(item);
      LineFieldsOf(w, rows.quantities, texts.Names(item), texts.Unit(item), r.MQty[i],
                   ShownProductLineCost(r.MSrc[i], r.MQty[i], unitCost));
    }
    if (line == 0) {
      w.Start(head);
      w.Empty(9);
      w.End();
    }
  }
  rows.Done();
}

std::int64_t Records(std::string_view bytes, int length) { return static_cast<std::int64_t>(bytes.size() / static_cast<std::size_t>(length)); }

}  // namespace

namespace {

// Runs task(0 .. count - 1) on the calling thread and, unless threads is 0, on those of
// the team kept for the run, each task taken by the first thread free.
template <class Task>
void RunTasks(std::int64_t count, std::int64_t threads, const Task& task) {
  if (threads <= 0) {
    for (std::int64_t t = 0; t < count; ++t) task(t);
    return;
  }
  WorkTeam::Shared().Run(count, task);
}

}  // namespace

CatalogueCsvs MakeCatalogueCsvs(CatalogueImage& image, std::string_view products, std::int64_t pieces,
                                std::int64_t threads) {
  CatalogueCsvs files;
  MakeCatalogueCsvs(image, products, pieces, threads, files, {});
  return files;
}

void MakeCatalogueCsvs(CatalogueImage& image, std::string_view products, std::int64_t pieces, std::int64_t threads,
                       CatalogueCsvs& files, const std::function<void(CsvFile, std::int64_t)>& made) {
  pieces = std::max<std::int64_t>(pieces, 1);
  auto done = [&made](CsvFile file, std::int64_t r) {
    if (made) made(file, r);
  };
  const std::int64_t stockCount = Records(image.stock, kStockRecordSize),
                     arrangementCount = Records(image.arrangements, kArrangementRecordLength),
                     productCount = Records(products, kProductRecordLength);
  auto first = [pieces](std::int64_t count, std::int64_t r) { return 1 + count * r / pieces; };
  auto last = [pieces](std::int64_t count, std::int64_t r) { return count * (r + 1) / pieces; };
  files.stock.resize(static_cast<std::size_t>(pieces));
  files.arrangements.resize(static_cast<std::size_t>(pieces));
  files.products.resize(static_cast<std::size_t>(pieces));
  const std::string headers[3] = {StockHeader(), ArrangementsHeader(), ProductsHeader()};
  ItemTexts stockTexts, arrangementTexts;
  PrepareItemTexts(stockTexts, stockCount, pieces);
  PrepareItemTexts(arrangementTexts, arrangementCount, pieces);

  // The memory of every piece had before the work starts: mapping memory while other
  // threads fill theirs makes them wait.
  for (std::int64_t r = 0; r < pieces; ++r) {
    StartPiece(files.stock[static_cast<std::size_t>(r)],
               static_cast<std::size_t>(last(stockCount, r) - first(stockCount, r) + 1) * 160, r == 0 ? headers[0] : "");
    StartPiece(files.products[static_cast<std::size_t>(r)],
               static_cast<std::size_t>(last(productCount, r) - first(productCount, r) + 1) * 8192, r == 0 ? headers[2] : "");
    StartPiece(files.arrangements[static_cast<std::size_t>(r)],
               static_cast<std::size_t>(last(arrangementCount, r) - first(arrangementCount, r) + 1) * 4096,
               r == 0 ? headers[1] : "");
  }
  // stock.csv and the stock items' texts need no costs: they are made while the cost
  // tables are worked out. The arrangements' texts need the tables, their rows and
  // those of the products the texts.
  Aside tables([&image] { image.tables = CostTablesOf(image.stock, image.arrangements); });
  RunTasks(2 * pieces, threads, [&](std::int64_t t) {
    const std::int64_t r = t % pieces;
    if (t < pieces) {
      CsvPiece& out = files.stock[static_cast<std::size_t>(r)];
      AppendStockRows(out, image.stock, first(stockCount, r), last(stockCount, r));
      done(CsvFile::Stock, r);
    } else {
      MakeItemTexts(stockTexts, static_cast<std::uint32_t>(r), first(stockCount, r), last(stockCount, r),
                    [&image](std::int32_t n) { return image.StockItemView(n); });
    }
  });
  tables.get();
  RunTasks(pieces, threads, [&](std::int64_t r) {
    MakeItemTexts(arrangementTexts, static_cast<std::uint32_t>(r), first(arrangementCount, r), last(arrangementCount, r),
                  [&image](std::int32_t n) { return image.ArrangementItemView(n); });
  });
  // The two files' pieces taken in turn, so that each file's come in order while both
  // are written.
  RunTasks(2 * pieces, threads, [&](std::int64_t t) {
    const std::int64_t r = t / 2;
    if (t % 2 == 0) {
      CsvPiece& out = files.products[static_cast<std::size_t>(r)];
      AppendProductRows(out, products, image, stockTexts, arrangementTexts, first(productCount, r), last(productCount, r));
      done(CsvFile::Products, r);
    } else {
      CsvPiece& out = files.arrangements[static_cast<std::size_t>(r)];
      AppendArrangementRows(out, image, stockTexts, first(arrangementCount, r), last(arrangementCount, r));
      done(CsvFile::Arrangements, r);
    }
  });
}

std::string MixCsv(const MixFile& file, const std::vector<MixProduct>& products) {
  std::string out;
  csv::AppendRow(out, {"row", "product_number", "description", "quantity", "unit_revenue", "total_revenue",
                       "unit_cost", "total_cost", "gross_profit"});
  Buffer b(out);
  DayTexts days;
  RowWriter w(b, days);
  for (std::size_t k = 0; k < file.entries.size() && k < products.size(); ++k) {
    const MixEntry& e = file.entries[k];
    const MixProduct& p = products[k];
    const double q = MixQuantity(e), price = p.record.CurrPrc, cost = p.definedCost;
    w.Start();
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
  w.Start();
  w.Plain("total");
  w.Empty(4);
  w.Number(t.revenue, 2);
  w.Empty(1);
  w.Number(t.cost, 2);
  w.Number(t.gross, 2);
  w.End();
  b.Done();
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

#include "data/cost_import.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <charconv>
#include <cstring>
#include <iterator>
#include <span>
#include <unordered_map>

#include "console/cp437.h"
#include "console/dates.h"
#include "console/masks.h"
#include "data/arrangement_file.h"
#include "data/catalogue_image.h"
#include "data/csv.h"
#include "data/parallel_ranges.h"
#include "data/product_cost.h"
#include "data/product_file.h"
#include "data/record_bytes.h"
#include "data/record_scan.h"
#include "data/stock_file.h"

namespace kalmira::data {

namespace {

namespace so = stock_offsets;
namespace ao = arrangement_offsets;
namespace po = product_offsets;

constexpr int kDescriptionWidth = 25, kVendorWidth = 10, kKeyWidth = kDescriptionWidth + kVendorWidth;

// Letter case folded as the screens pair their letters: a-z and the accented letters of
// the code page that have a capital there.
constexpr std::array<unsigned char, 256> kFold = [] {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c);
  for (int c = 'a'; c <= 'z'; ++c) t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - 32);
  const unsigned char pairs[][2] = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
                                    {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
  for (const auto& p : pairs) t[p[0]] = p[1];
  t[0] = ' ';  // a NUL shows as a blank
  return t;
}();

std::string_view TrimView(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

std::string TrimRightBlank(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return std::string(s.substr(0, n));
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

// UTF-8 text as code page 437; false (why set) when a character has no place there.
bool ToCodePage(std::string_view utf8, std::string_view column, std::string& out, std::string& why) {
  out.clear();
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t at = pos;
    const char32_t c = cp437::DecodeUtf8(utf8, pos);
    const int b = cp437::FromUnicode(c);
    if (b < 0) {
      if (c == 0xFFFD && utf8.substr(at, pos - at) != "\xEF\xBF\xBD") {
        why = "the " + std::string(column) + " is not UTF-8 text";
      } else {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        why = "the " + std::string(column) + " holds " + code +
              ", a character the data files' code page 437 cannot hold";
      }
      return false;
    }
    out += static_cast<char>(b);
  }
  return true;
}

// A cost as a price list writes it: an optional "$", digits with or without thousands
// commas, an optional "." and decimals. text receives the number as it would be typed.
bool ParseCost(std::string_view raw, std::string& text) {
  std::string_view s = TrimView(raw);
  if (!s.empty() && s[0] == '$') s = TrimView(s.substr(1));
  const std::size_t point = s.find('.');
  std::string_view whole = s.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : s.substr(point + 1);
  if (whole.empty() && fraction.empty()) return false;
  if (fraction.find_first_not_of("0123456789") != std::string_view::npos) return false;
  std::string digits;
  if (whole.find(',') != std::string_view::npos) {
    // Groups of three after the first group of one to three digits.
    std::size_t first = whole.find(',');
    if (first == 0 || first > 3) return false;
    for (std::size_t i = first; i < whole.size(); i += 4)
      if (whole[i] != ',' || i + 4 > whole.size()) return false;
  }
  for (char c : whole) {
    if (c == ',') continue;
    if (c < '0' || c > '9') return false;
    digits += c;
  }
  text = digits.empty() ? "0" : digits;
  if (point != std::string_view::npos) text.append(1, '.').append(fraction);
  return true;
}

// The calendar of the day numbers: every year divisible by four has a February 29, 1900
// included, as the stock item form counts it.
int DaysInMonth(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// MM-DD-YYYY, a real calendar date; kNoDate otherwise.
int ParseDate(std::string_view raw) {
  const std::string_view s = TrimView(raw);
  if (s.size() != 10 || s[2] != '-' || s[5] != '-') return console::kNoDate;
  for (int i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (s[static_cast<std::size_t>(i)] < '0' || s[static_cast<std::size_t>(i)] > '9') return console::kNoDate;
  auto digits = [&s](std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
    return v;
  };
  const int month = digits(0, 2), day = digits(3, 2), year = digits(6, 4);
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(month, year)) return console::kNoDate;
  return console::DateToDay(s);
}

// Text of the price list echoed in a message: control characters shown as the screens
// show them, never raw; bytes that are no UTF-8 as U+FFFD.
std::string Shown(std::string_view utf8) {
  std::string out;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t c = cp437::DecodeUtf8(utf8, pos);
    if (c < 0x20 || c == 0x7F)
      cp437::AppendUtf8(out, cp437::kGlyph[c]);
    else if (c >= 0x80 && c < 0xA0)
      cp437::AppendUtf8(out, 0xFFFD);
    else
      cp437::AppendUtf8(out, c);
  }
  return out;
}

std::string Quoted(std::string_view cp437Text) {
  return "\"" + cp437::TextToUtf8(TrimRightBlank(cp437Text), false) + "\"";
}

struct Columns {
  int description = -1, vendor = -1, number = -1, cost = -1, date = -1;
};

bool ReadHeader(const csv::Row& header, Columns& c, std::string& why) {
  if (!header.error.empty()) {
    why = "line " + std::to_string(header.line) + ": the header row cannot be read: " + header.error;
    return false;
  }
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    const std::string name = Lower(Trim(header.fields[i]));
    int* slot = name == "description" ? &c.description
                : name == "vendor"    ? &c.vendor
                : name == "number"    ? &c.number
                : name == "cost"      ? &c.cost
                : name == "date"      ? &c.date
                                      : nullptr;
    if (slot == nullptr) continue;
    if (*slot >= 0) {
      why = "line " + std::to_string(header.line) + ": the header names the column \"" + name + "\" twice";
      return false;
    }
    *slot = static_cast<int>(i);
  }
  if (c.cost < 0 || (c.number < 0 && (c.description < 0 || c.vendor < 0))) {
    why = "line " + std::to_string(header.line) +
          " is no header row: it must name the columns cost and either description and vendor or number";
    return false;
  }
  return true;
}

std::string Padded(std::string s, std::size_t width) {
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

std::string RightAligned(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

}  // namespace

namespace {

// The key of a row or record: description and vendor folded and padded, side by side.
using Key = std::array<char, kKeyWidth>;

// The 35 bytes of description and vendor folded into key: eight at a time where all
// eight are plain ASCII other than NUL (a-z made capitals by clearing their 0x20 bit),
// through the table otherwise.
void FoldKey(const char* text, Key& key) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  std::size_t at = 0;
  for (; at + 8 <= key.size(); at += 8) {
    std::uint64_t w;
    std::memcpy(&w, text + at, 8);
    // A byte of 0 or of 0x80 and above takes the table.
    if (((w - kOnes) & ~w & kHigh) != 0 || (w & kHigh) != 0) {
      for (std::size_t i = at; i < at + 8; ++i) key[i] = static_cast<char>(kFold[static_cast<unsigned char>(text[i])]);
      continue;
    }
    // Bytes 0x61 .. 0x7A: adding 0x80 - 0x61 sets the high bit from 'a' on, adding
    // 0x80 - 0x7B sets it from '{' on; the letters are those with the first and not the second.
    const std::uint64_t fromA = w + kOnes * (0x80 - 0x61), pastZ = w + kOnes * (0x80 - 0x7B);
    const std::uint64_t letters = fromA & ~pastZ & kHigh;
    w &= ~(letters >> 2);
    std::memcpy(key.data() + at, &w, 8);
  }
  for (; at < key.size(); ++at) key[at] = static_cast<char>(kFold[static_cast<unsigned char>(text[at])]);
}

std::uint64_t HashOf(const Key& k) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  for (std::size_t at = 0; at + 8 <= k.size(); at += 8) {
    std::uint64_t w;
    std::memcpy(&w, k.data() + at, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  for (std::size_t at = k.size() / 8 * 8; at < k.size(); ++at) h = (h ^ static_cast<unsigned char>(k[at])) * 0x100000001B3ull;
  return h ^ (h >> 31);
}

// The distinct keys of the list, found by open addressing: a slot holds a key's index
// plus one, 0 when free.
struct KeyTable {
  std::vector<Key> keys;
  std::vector<std::int32_t> slots;
  std::size_t mask = 0;

  explicit KeyTable(std::size_t expected) {
    std::size_t size = 16;
    while (size < expected * 2) size *= 2;
    slots.assign(size, 0);
    mask = size - 1;
  }
  // The index of the key, -1 when it is not in the table.
  std::int32_t Find(const Key& k) const {
    for (std::size_t at = HashOf(k) & mask;; at = (at + 1) & mask) {
      const std::int32_t s = slots[at];
      if (s == 0) return -1;
      if (std::memcmp(keys[static_cast<std::size_t>(s - 1)].data(), k.data(), kKeyWidth) == 0) return s - 1;
    }
  }
  std::int32_t Add(const Key& k) {
    for (std::size_t at = HashOf(k) & mask;; at = (at + 1) & mask) {
      const std::int32_t s = slots[at];
      if (s == 0) {
        keys.push_back(k);
        slots[at] = static_cast<std::int32_t>(keys.size());
        return slots[at] - 1;
      }
      if (std::memcmp(keys[static_cast<std::size_t>(s - 1)].data(), k.data(), kKeyWidth) == 0) return s - 1;
    }
  }
};

std::string_view FieldView(const csv::Row& row, int column) {
  return column >= 0 && static_cast<std::size_t>(column) < row.fields.size()
             ? std::string_view(row.fields[static_cast<std::size_t>(column)])
             : std::string_view();
}

// The description and vendor of a row in the code page of the data files, trailing
// blanks dropped; false (why set) when a character has no place there.
bool NamesOf(const csv::Row& row, const Columns& col, std::string& description, std::string& vendor, std::string& why) {
  if (!ToCodePage(FieldView(row, col.description), "description", description, why) ||
      !ToCodePage(FieldView(row, col.vendor), "vendor", vendor, why))
    return false;
  std::size_t n = description.size();
  while (n > 0 && (description[n - 1] == ' ' || description[n - 1] == '\0')) --n;
  description.resize(n);
  n = vendor.size();
  while (n > 0 && (vendor[n - 1] == ' ' || vendor[n - 1] == '\0')) --n;
  vendor.resize(n);
  return true;
}

void AppendRightAligned(std::string& out, std::int64_t v, std::size_t width) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  const auto n = static_cast<std::size_t>(end - digits);
  if (n < width) out.append(width - n, ' ');
  out.append(digits, n);
}

}  // namespace

CostImportPlan PlanCostImport(std::string_view csvText, const CostImportBytes& files, std::int16_t today,
                              const std::function<StockRepricing()>& newRepricing) {
  CostImportPlan plan = PlanStockChanges(csv::Parse(csvText), files, today, newRepricing);
  if (plan.anyChange) AddRipple(plan, files);
  return plan;
}

namespace {

// The rows read and checked as far as they can be without STOCK.DAT: a row naming an
// item by number keeps a problem of its cost or date until the number is looked up, so
// that a number that names no item is the row's problem first.
struct Pending {
  int line = 0;
  std::size_t row = 0;      // in rows
  std::int64_t number = 0;  // 0: matched by key
  std::string numberText;   // as the list writes it
  std::string later;        // a problem of the numbered row's cost or date
  bool keyed = false;       // a key of texts that fit the fields
  Key key{};
  std::string costText;
  std::int16_t day = 0;
  bool dated = false;
};

}  // namespace

struct PriceList::Rows {
  std::vector<csv::Row> rows;
  Columns col;
  std::string fileProblem;
  std::vector<Pending> pending;
  std::vector<RowProblem> problems;
};

PriceList::PriceList() = default;
PriceList::~PriceList() = default;
PriceList::PriceList(PriceList&&) noexcept = default;
PriceList& PriceList::operator=(PriceList&&) noexcept = default;

CostImportPlan PlanStockChanges(std::vector<csv::Row> rows, const CostImportBytes& files, std::int16_t today,
                                const std::function<StockRepricing()>& newRepricing) {
  return PlanStockChanges(ReadPriceList(std::move(rows), today), files, newRepricing);
}

PriceList ReadPriceList(std::vector<csv::Row> parsed, std::int16_t today) {
  PriceList list;
  list.rows = std::make_unique<PriceList::Rows>();
  PriceList::Rows& read = *list.rows;
  read.rows = std::move(parsed);
  const std::vector<csv::Row>& rows = read.rows;
  if (rows.empty()) {
    read.fileProblem = "the price list is empty: it needs a header row and a row per stock item";
    return list;
  }
  Columns& col = read.col;
  if (!ReadHeader(rows[0], col, read.fileProblem)) return list;

  // 1. Each row read: the item it names (a number, or a key of description and vendor),
  // its cost as typed and its date. In ranges of rows on several threads, joined in
  // the order of the list.
  const std::int64_t listed = static_cast<std::int64_t>(rows.size()) - 1;
  const std::int64_t rowRanges = RangesFor(listed, 2000);
  std::vector<std::vector<Pending>> pendingParts(static_cast<std::size_t>(rowRanges));
  std::vector<std::vector<RowProblem>> problemParts(static_cast<std::size_t>(rowRanges));
  ForEachRange(listed, rowRanges, [&](std::int64_t r, std::int64_t first, std::int64_t last) {
    std::vector<Pending>& pending = pendingParts[static_cast<std::size_t>(r)];
    std::vector<RowProblem>& problems = problemParts[static_cast<std::size_t>(r)];
    pending.reserve(static_cast<std::size_t>(last - first + 1));
    auto problem = [&problems](int line, std::string why) { problems.push_back({line, std::move(why)}); };
    // A problem of the cost or date: a numbered row's waits for its number.
    auto costProblem = [&problem, &pending](Pending& p, std::string why) {
      if (p.number == 0) return problem(p.line, std::move(why));
      p.later = std::move(why);
      pending.push_back(std::move(p));
    };
    std::string description, vendor, why;
    std::string lastDate;  // the date text of the row before, and its day: lists give most rows one date
    int lastDay = console::kNoDate;
    for (std::int64_t k = first; k <= last; ++k) {
      const csv::Row& row = rows[static_cast<std::size_t>(k)];
      if (!row.error.empty()) {
        problem(row.line, "cannot be read: " + row.error);
        continue;
      }
      if (std::all_of(row.fields.begin(), row.fields.end(), [](const std::string& f) { return TrimView(f).empty(); }))
        continue;  // a row of empty fields, as spreadsheets leave them
      Pending p;
      p.line = row.line;
      p.row = static_cast<std::size_t>(k);
      const std::string_view number = col.number >= 0 ? TrimView(FieldView(row, col.number)) : std::string_view();
      if (!number.empty()) {
        std::int64_t v = 0;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
        if (ec != std::errc() || end != number.data() + number.size() || v < 1) {
          problem(row.line, "the number \"" + Shown(number) + "\" is no stock item number");
          continue;
        }
        p.number = v;  // looked up in STOCK.DAT later
        p.numberText.assign(number);
      } else if (col.description >= 0 && col.vendor >= 0) {
        if (!NamesOf(row, col, description, vendor, why)) {
          problem(row.line, why);
          continue;
        }
        if (description.size() <= kDescriptionWidth && vendor.size() <= kVendorWidth) {
          p.keyed = true;
          for (std::size_t i = 0; i < kDescriptionWidth; ++i)
            p.key[i] = static_cast<char>(kFold[i < description.size() ? static_cast<unsigned char>(description[i]) : ' ']);
          for (std::size_t i = 0; i < kVendorWidth; ++i)
            p.key[kDescriptionWidth + i] = static_cast<char>(kFold[i < vendor.size() ? static_cast<unsigned char>(vendor[i]) : ' ']);
        }  // a longer text matches nothing
      } else {
        problem(row.line, "no stock item number");
        continue;
      }
      const std::string_view rawCost = FieldView(row, col.cost);
      if (TrimView(rawCost).empty()) {
        costProblem(p, "no cost");
        continue;
      }
      if (!ParseCost(rawCost, p.costText)) {
        costProblem(p, "the cost \"" + Shown(TrimView(rawCost)) + "\" is no amount of dollars");
        continue;
      }
      const std::string_view rawDate = col.date >= 0 ? TrimView(FieldView(row, col.date)) : std::string_view();
      int day = today;
      if (!rawDate.empty()) {
        if (rawDate != lastDate || lastDay == console::kNoDate) {
          lastDate.assign(rawDate);
          lastDay = ParseDate(rawDate);
        }
        day = lastDay;
        if (day == console::kNoDate) {
          costProblem(p, "the date \"" + Shown(rawDate) + "\" is no date written as MM-DD-YYYY");
          continue;
        }
        // 11-18-2065 to 12-31-2065 have day numbers but no date text: the form, typed one,
        // can never store it. Named as typed, not as the ten "%" its day shows.
        if (day > console::kLastShownDay) {
          costProblem(p, "the date " + Shown(rawDate) + " is outside what the stock item form accepts");
          continue;
        }
      }
      p.day = static_cast<std::int16_t>(day);
      p.dated = !rawDate.empty();
      pending.push_back(std::move(p));
    }
  });
  for (auto& part : pendingParts) std::move(part.begin(), part.end(), std::back_inserter(read.pending));
  for (auto& part : problemParts) std::move(part.begin(), part.end(), std::back_inserter(read.problems));
  return list;
}

CostImportPlan PlanStockChanges(const PriceList& list, const CostImportBytes& files,
                                const std::function<StockRepricing()>& newRepricing) {
  CostImportPlan plan;
  const PriceList::Rows& read = *list.rows;
  if (!read.fileProblem.empty()) {
    plan.fileProblem = read.fileProblem;
    return plan;
  }
  const std::vector<csv::Row>& rows = read.rows;
  const Columns& col = read.col;
  const std::vector<Pending>& pending = read.pending;
  plan.problems = read.problems;
  auto problem = [&plan](int line, std::string why) { plan.problems.push_back({line, std::move(why)}); };
  const std::string_view stock = files.stock;
  const std::int32_t count = static_cast<std::int32_t>(stock.size() / kStockRecordSize);

  // 2. The items of the keys: STOCK.DAT scanned once against the keys of the list, in
  // ranges on several threads; each range's finds join in record order.
  KeyTable table(pending.size());
  std::vector<std::int32_t> keyOf(pending.size(), -1);
  for (std::size_t i = 0; i < pending.size(); ++i)
    if (pending[i].number == 0 && pending[i].keyed) keyOf[i] = table.Add(pending[i].key);
  // The items of key k: matched[start[k] .. start[k + 1] - 1], in record order (one
  // block for all keys, not a vector each).
  std::vector<std::int32_t> start(table.keys.size() + 1, 0), matched;
  if (!table.keys.empty()) {
    const std::int64_t ranges = RangesFor(count, 20000);
    std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> found(static_cast<std::size_t>(ranges));
    ForEachRange(count, ranges, [&](std::int64_t r, std::int64_t first, std::int64_t last) {
      Key key;
      for (std::int64_t n = first; n <= last; ++n) {
        const std::string_view rec = RecordAt(stock, kStockRecordSize, n);
        // Description and vendor lie side by side in the record; a free record
        // (INGRNUM 0) is looked at only when its key is one of the list's.
        FoldKey(rec.data() + so::ITMDESCR, key);
        if (const std::int32_t k = table.Find(key); k >= 0 && bytes::GetI32(rec, so::INGRNUM) != 0)
          found[static_cast<std::size_t>(r)].emplace_back(k, static_cast<std::int32_t>(n));
      }
    });
    for (const auto& part : found)
      for (const auto& [k, n] : part) ++start[static_cast<std::size_t>(k) + 1];
    for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    matched.resize(static_cast<std::size_t>(start.back()));
    std::vector<std::int32_t> next(start.begin(), start.end() - 1);
    for (const auto& part : found)
      for (const auto& [k, n] : part) matched[static_cast<std::size_t>(next[static_cast<std::size_t>(k)]++)] = n;
  }

  // 3. One item per row, each item priced once.
  struct Job {
    int line = 0;
    std::int32_t number = 0;
    std::string_view costText;
    std::int16_t day = 0;
    bool dated = false;
  };
  std::vector<Job> jobs;
  jobs.reserve(pending.size());
  std::vector<int> lineOfItem(static_cast<std::size_t>(count) + 1, 0);
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const Pending& p = pending[i];
    if (p.number != 0) {
      if (p.number > count || bytes::GetI32(RecordAt(stock, kStockRecordSize, p.number), so::INGRNUM) == 0) {
        problem(p.line, "there is no stock item number " + p.numberText);
        continue;
      }
      if (!p.later.empty()) {
        problem(p.line, p.later);
        continue;
      }
    }
    auto n = static_cast<std::int32_t>(p.number);
    if (n == 0) {
      std::span<const std::int32_t> found;
      if (const std::int32_t k = keyOf[i]; k >= 0)
        found = std::span<const std::int32_t>(matched).subspan(static_cast<std::size_t>(start[static_cast<std::size_t>(k)]),
                                                               static_cast<std::size_t>(start[static_cast<std::size_t>(k) + 1] -
                                                                                        start[static_cast<std::size_t>(k)]));
      if (found.size() != 1) {
        std::string description, vendor, why;
        NamesOf(rows[p.row], col, description, vendor, why);
        const std::string named = "description " + Quoted(description) + ", vendor " + Quoted(vendor);
        if (found.empty()) {
          problem(p.line, "no stock item has " + named);
          continue;
        }
        std::string numbers;
        for (std::size_t k = 0; k < found.size(); ++k) numbers += (k ? ", " : "") + std::to_string(found[k]);
        problem(p.line, std::to_string(found.size()) + " stock items have " + named + " (numbers " + numbers +
                            "): give the number instead");
        continue;
      }
      n = found[0];
    }
    if (const int seen = lineOfItem[static_cast<std::size_t>(n)]; seen != 0) {
      problem(p.line, "stock item " + std::to_string(n) + " is priced on line " + std::to_string(seen) + " already");
      continue;
    }
    lineOfItem[static_cast<std::size_t>(n)] = p.line;
    jobs.push_back({p.line, n, p.costText, p.day, p.dated});
  }

  // 4. The new records, as the stock item form makes them, and the items of the plan; a
  // long list in ranges on several threads, each with a form of its own.
  std::vector<RepricedItem> made(jobs.size());
  std::vector<std::string> refused(jobs.size());  // why the form refuses, for each refused
  std::vector<char> ok(jobs.size(), 1), changed(jobs.size(), 0);
  {
    const std::int64_t count = static_cast<std::int64_t>(jobs.size());
    const std::int64_t ranges = RangesFor(count, 2000);
    std::vector<StockRepricing> forms;
    for (std::int64_t r = 0; r < ranges; ++r) forms.push_back(newRepricing());
    ForEachRange(count, ranges, [&](std::int64_t r, std::int64_t first, std::int64_t last) {
      std::string record;
      for (std::int64_t k = first; k <= last; ++k) {
        const auto at = static_cast<std::size_t>(k - 1);
        const Job& j = jobs[at];
        const std::string_view old = RecordAt(stock, kStockRecordSize, j.number);
        record.assign(old);
        double value = 0;
        std::from_chars(j.costText.data(), j.costText.data() + j.costText.size(), value);
        const bool costChanged = value != bytes::GetDouble(old, so::PURCCOST);
        if (costChanged || j.dated) {  // the same cost and no date: nothing to do
          if (!forms[static_cast<std::size_t>(r)](j.number, record, j.costText, costChanged, j.day, refused[at])) {
            ok[at] = 0;
            continue;
          }
        }
        RepricedItem& item = made[at];
        item.line = j.line;
        item.number = j.number;
        item.description = bytes::GetText(old, so::ITMDESCR, kDescriptionWidth);
        item.vendor = bytes::GetText(old, so::VENDOR, kVendorWidth);
        item.oldCost = bytes::GetDouble(old, so::PURCCOST);
        item.newCost = bytes::GetDouble(record, so::PURCCOST);
        item.oldUnitCost = bytes::GetDouble(old, so::UNITCOST);
        item.newUnitCost = bytes::GetDouble(record, so::UNITCOST);
        item.oldDate = bytes::GetI16(old, so::COSTDATE);
        item.newDate = bytes::GetI16(record, so::COSTDATE);
        item.changed = record != old;
        if (item.changed) {
          changed[at] = 1;
          item.record = record;
        }
      }
    });
  }

  // 5. The plan, in the order of the list.
  plan.items.reserve(jobs.size());
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    if (!ok[k]) {
      problem(jobs[k].line, std::move(refused[k]));
      continue;
    }
    plan.anyChange = plan.anyChange || changed[k] != 0;
    plan.items.push_back(std::move(made[k]));
  }
  std::stable_sort(plan.problems.begin(), plan.problems.end(),
                   [](const RowProblem& a, const RowProblem& b) { return a.line < b.line; });
  return plan;
}

CostsBefore CostsBeforeImport(const CostImportBytes& files) {
  CostsBefore costs;
  costs.tables = CostTablesOf(files.stock, files.arrangements);
  const CostTables& before = costs.tables;
  const std::int64_t products = static_cast<std::int64_t>(files.products.size() / kProductRecordLength);
  costs.productCost.assign(static_cast<std::size_t>(products) + 1, 0.0);
  ForEachRange(products, RangesFor(products, 2000), [&](std::int64_t, std::int64_t first, std::int64_t last) {
    for (std::int64_t p = first; p <= last; ++p) {
      const std::string_view rec = RecordAt(files.products, kProductRecordLength, p);
      if (bytes::GetI32(rec, po::MNum) != 0) costs.productCost[static_cast<std::size_t>(p)] = ProductDefinedCost(rec, before);
    }
  });
  return costs;
}

void AddRipple(CostImportPlan& plan, const CostImportBytes& files) {
  if (plan.anyChange) AddRipple(plan, files, CostsBeforeImport(files));
}

void AddRipple(CostImportPlan& plan, const CostImportBytes& files, const CostsBefore& costsBefore) {
  if (!plan.anyChange) return;
  const CostTables& before = costsBefore.tables;
  // The ripple: the products whose lines reach a changed stock item, directly or through
  // an arrangement, costed from the old unit costs and from the new ones. The others
  // keep their defined cost.
  CostTables after;
  after.unitCost = before.unitCost;
  std::vector<char> changedItem(after.unitCost.size(), 0);
  for (const RepricedItem& i : plan.items)
    if (i.changed) {
      after.unitCost[static_cast<std::size_t>(i.number)] = i.newUnitCost;
      changedItem[static_cast<std::size_t>(i.number)] = 1;
    }
  const std::int64_t arrangementCount = static_cast<std::int64_t>(before.arrangements.size()) - 1;
  after.arrangements = before.arrangements;
  std::vector<char> changedArrangement(before.arrangements.size(), 0);
  auto reaches = [](const std::vector<char>& changed, std::int32_t n) {
    return n > 0 && static_cast<std::size_t>(n) < changed.size() && changed[static_cast<std::size_t>(n)] != 0;
  };
  ForEachRange(arrangementCount, RangesFor(arrangementCount, 2000), [&](std::int64_t, std::int64_t first, std::int64_t last) {
    for (std::int64_t n = first; n <= last; ++n) {
      const std::string_view rec = RecordAt(files.arrangements, kArrangementRecordLength, n);
      if (bytes::GetI32(rec, ao::Number) == 0) continue;
      bool reached = false;
      for (int i = 0; i < kArrangementLines && !reached; ++i) reached = reaches(changedItem, bytes::GetI32(rec, ao::LineItem + 4 * i));
      if (!reached) continue;
      after.arrangements[static_cast<std::size_t>(n)] = TermsOfArrangement(rec, after.unitCost);
      changedArrangement[static_cast<std::size_t>(n)] = 1;
    }
  });
  const std::int64_t products = static_cast<std::int64_t>(files.products.size() / kProductRecordLength);
  const std::int64_t ranges = RangesFor(products, 2000);
  std::vector<std::vector<RippledProduct>> parts(static_cast<std::size_t>(ranges));
  ForEachRange(products, ranges, [&](std::int64_t r, std::int64_t first, std::int64_t last) {
    for (std::int64_t p = first; p <= last; ++p) {
      const std::string_view rec = RecordAt(files.products, kProductRecordLength, p);
      if (bytes::GetI32(rec, po::MNum) == 0) continue;
      bool reached = false;
      for (int i = 0; i < kProductLines && !reached; ++i) {
        const std::int32_t item = bytes::GetI32(rec, po::MItem + 4 * i);
        reached = reaches(bytes::GetI16(rec, po::MSrc + 2 * i) == 1 ? changedItem : changedArrangement, item);
      }
      if (!reached) continue;
      const double oldCost = costsBefore.productCost[static_cast<std::size_t>(p)], newCost = ProductDefinedCost(rec, after);
      if (std::bit_cast<std::uint64_t>(oldCost) == std::bit_cast<std::uint64_t>(newCost)) continue;
      ProductRecord record;
      record.CurrPrc = bytes::GetDouble(rec, po::CurrPrc);
      record.DGPDllar = bytes::GetDouble(rec, po::DGPDllar);
      record.DGPPrcnt = bytes::GetSingle(rec, po::DGPPrcnt);
      const ProductPricing pricing = PriceProduct(newCost, record);
      RippledProduct c;
      c.number = static_cast<std::int32_t>(p);
      c.description = bytes::GetText(rec, po::MDescrip, 25);
      c.oldCost = oldCost;
      c.newCost = newCost;
      c.price = record.CurrPrc;
      c.grossProfitPercent = pricing.grossProfitPercent;
      c.desiredPercent = record.DGPPrcnt;
      c.belowDesired = pricing.grossProfitPercent < record.DGPPrcnt;
      parts[static_cast<std::size_t>(r)].push_back(std::move(c));
    }
  });
  for (auto& part : parts) std::move(part.begin(), part.end(), std::back_inserter(plan.products));
}

std::string NewStockImage(const CostImportPlan& plan, std::string_view stock) {
  std::string image(stock);
  for (const RepricedItem& i : plan.items)
    if (i.changed) image.replace(static_cast<std::size_t>(i.number - 1) * kStockRecordSize, kStockRecordSize, i.record);
  return image;
}

std::string CostImportReport(const CostImportPlan& plan) { return StockItemsTable(plan) + RippleTable(plan); }

std::string StockItemsTable(const CostImportPlan& plan) {
  std::string out;
  const std::size_t changed =
      static_cast<std::size_t>(std::count_if(plan.items.begin(), plan.items.end(), [](const RepricedItem& i) { return i.changed; }));
  out += "Stock items: " + std::to_string(plan.items.size()) + " matched, " + std::to_string(changed) + " changed\n";
  if (!plan.items.empty()) {
    out += RightAligned("Line", 4) + "  " + RightAligned("Number", 7) + "  " + Padded("Description", 25) + "  " +
           Padded("Vendor", 10) + "  " + RightAligned("Cost", 8) + "    " + RightAligned("new", 8) + "       " +
           RightAligned("Unit cost", 10) + "    " + RightAligned("new", 10) + "  Cost date\n";
    AppendInRanges(out, static_cast<std::int64_t>(plan.items.size()), 130,
                   [&plan](std::int64_t first, std::int64_t last, std::string& text) {
                     static const console::NumberMask cost = console::ParseNumberMask("$$###.##"),
                                                      unit = console::ParseNumberMask("$$###.####");
                     for (std::int64_t k = first; k <= last; ++k) {
                       const RepricedItem& i = plan.items[static_cast<std::size_t>(k - 1)];
                       AppendRightAligned(text, i.line, 4);
                       text += "  ";
                       AppendRightAligned(text, i.number, 7);
                       text += "  ";
                       cp437::AppendTextUtf8(text, i.description, false);
                       text += "  ";
                       cp437::AppendTextUtf8(text, i.vendor, false);
                       text += "  ";
                       console::AppendMask(text, i.oldCost, cost);
                       text += " -> ";
                       console::AppendMask(text, i.newCost, cost);
                       text += "       ";
                       console::AppendMask(text, i.oldUnitCost, unit);
                       text += " -> ";
                       console::AppendMask(text, i.newUnitCost, unit);
                       text += "  ";
                       text += console::DayToDate(i.newDate);
                       if (!i.changed) text += "  unchanged";
                       text += '\n';
                     }
                   });
  }
  return out;
}

std::string RippleTable(const CostImportPlan& plan) {
  std::string out;
  out += "\nProducts whose defined cost changes: " + std::to_string(plan.products.size()) + "\n";
  if (!plan.products.empty()) {
    out += RightAligned("Number", 7) + "  " + Padded("Description", 25) + "  " + RightAligned("Defined cost", 12) +
           "    " + RightAligned("new", 12) + "  " + RightAligned("Price", 10) + RightAligned("GP %", 7) + "  Desired\n";
    AppendInRanges(out, static_cast<std::int64_t>(plan.products.size()), 120,
                   [&plan](std::int64_t first, std::int64_t last, std::string& text) {
                     static const console::NumberMask cost = console::ParseNumberMask("$$####,.####"),
                                                      price = console::ParseNumberMask("$$####,.##"),
                                                      percent = console::ParseNumberMask("####,.#"),
                                                      desired = console::ParseNumberMask("###.#");
                     for (std::int64_t k = first; k <= last; ++k) {
                       const RippledProduct& p = plan.products[static_cast<std::size_t>(k - 1)];
                       AppendRightAligned(text, p.number, 7);
                       text += "  ";
                       cp437::AppendTextUtf8(text, p.description, false);
                       text += "  ";
                       console::AppendMask(text, p.oldCost, cost);
                       text += " -> ";
                       console::AppendMask(text, p.newCost, cost);
                       text += "  ";
                       console::AppendMask(text, p.price, price);
                       console::AppendMask(text, p.grossProfitPercent, percent);
                       text += "  ";
                       console::AppendMask(text, p.desiredPercent, desired);
                       text += '%';
                       if (p.belowDesired) text += "  BELOW DESIRED";
                       text += '\n';
                     }
                   });
  }
  out += "\nRows not used: " + std::to_string(plan.problems.size()) + "\n";
  for (const RowProblem& p : plan.problems) out += "line " + std::to_string(p.line) + ": " + p.why + "\n";
  return out;
}

}  // namespace kalmira::data

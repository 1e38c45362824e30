#include "data/cost_import.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <charconv>
#include <iterator>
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

// The field folded and padded with blanks to width, appended to key: equal keys are
// equal texts once trailing blanks and case are set aside.
void AppendKey(std::string& key, std::string_view text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i)
    key += static_cast<char>(kFold[i < text.size() ? static_cast<unsigned char>(text[i]) : ' ']);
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
  std::string s = Trim(raw);
  if (!s.empty() && s[0] == '$') s = Trim(std::string_view(s).substr(1));
  const std::size_t point = s.find('.');
  std::string_view whole = std::string_view(s).substr(0, point);
  const std::string_view fraction = point == std::string::npos ? std::string_view() : std::string_view(s).substr(point + 1);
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
  text = (digits.empty() ? "0" : digits) + (point == std::string::npos ? "" : "." + std::string(fraction));
  return true;
}

int DaysInMonth(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// MM-DD-YYYY, a real calendar date; kNoDate otherwise.
int ParseDate(std::string_view raw) {
  const std::string s = Trim(raw);
  if (s.size() != 10 || s[2] != '-' || s[5] != '-') return console::kNoDate;
  for (int i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (s[static_cast<std::size_t>(i)] < '0' || s[static_cast<std::size_t>(i)] > '9') return console::kNoDate;
  const int month = std::stoi(s.substr(0, 2)), day = std::stoi(s.substr(3, 2)), year = std::stoi(s.substr(6, 4));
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

std::string Quoted(std::string_view cp437Text) { return "\"" + cp437::TextToUtf8(TrimRightBlank(cp437Text)) + "\""; }

struct Columns {
  int description = -1, vendor = -1, number = -1, cost = -1, date = -1;
};

std::string FieldOf(const csv::Row& row, int column) {
  return column >= 0 && static_cast<std::size_t>(column) < row.fields.size() ? row.fields[static_cast<std::size_t>(column)]
                                                                            : std::string();
}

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

CostImportPlan PlanCostImport(std::string_view csvText, const CostImportFiles& files, std::int16_t today,
                              const std::function<StockRepricing()>& newRepricing) {
  CostImportPlan plan;
  const std::vector<csv::Row> rows = csv::Parse(csvText);
  if (rows.empty()) {
    plan.fileProblem = "the price list is empty: it needs a header row and a row per stock item";
    return plan;
  }
  Columns col;
  if (!ReadHeader(rows[0], col, plan.fileProblem)) return plan;

  const std::string_view stock = files.stock;
  const std::int32_t count = static_cast<std::int32_t>(stock.size() / kStockRecordSize);
  auto problem = [&plan](int line, std::string why) { plan.problems.push_back({line, std::move(why)}); };

  // 1. Each row read: the item it names (a number, or a key of description and vendor),
  // its cost as typed and its date.
  struct Pending {
    int line = 0;
    std::int32_t number = 0;  // 0: matched by key
    std::string key;          // 35 folded bytes
    std::string description, vendor;  // as the data files hold them, for messages
    std::string costText;
    std::int16_t day = 0;
    bool dated = false;
  };
  std::vector<Pending> pending;
  pending.reserve(rows.size());
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const csv::Row& row = rows[r];
    if (!row.error.empty()) {
      problem(row.line, "cannot be read: " + row.error);
      continue;
    }
    if (std::all_of(row.fields.begin(), row.fields.end(), [](const std::string& f) { return Trim(f).empty(); }))
      continue;  // a row of empty fields, as spreadsheets leave them
    Pending p;
    p.line = row.line;
    const std::string number = col.number >= 0 ? Trim(FieldOf(row, col.number)) : std::string();
    if (!number.empty()) {
      std::int64_t v = 0;
      const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
      if (ec != std::errc() || end != number.data() + number.size() || v < 1) {
        problem(row.line, "the number \"" + Shown(number) + "\" is no stock item number");
        continue;
      }
      if (v > count || bytes::GetI32(RecordAt(stock, kStockRecordSize, v), so::INGRNUM) == 0) {
        problem(row.line, "there is no stock item number " + number);
        continue;
      }
      p.number = static_cast<std::int32_t>(v);
    } else if (col.description >= 0 && col.vendor >= 0) {
      std::string description, vendor, why;
      if (!ToCodePage(FieldOf(row, col.description), "description", description, why) ||
          !ToCodePage(FieldOf(row, col.vendor), "vendor", vendor, why)) {
        problem(row.line, why);
        continue;
      }
      p.description = TrimRightBlank(description);
      p.vendor = TrimRightBlank(vendor);
      if (p.description.size() <= kDescriptionWidth && p.vendor.size() <= kVendorWidth) {
        AppendKey(p.key, p.description, kDescriptionWidth);
        AppendKey(p.key, p.vendor, kVendorWidth);
      }  // a longer text matches nothing: the key stays empty
    } else {
      problem(row.line, "no stock item number");
      continue;
    }
    const std::string rawCost = FieldOf(row, col.cost);
    if (Trim(rawCost).empty()) {
      problem(row.line, "no cost");
      continue;
    }
    if (!ParseCost(rawCost, p.costText)) {
      problem(row.line, "the cost \"" + Shown(Trim(rawCost)) + "\" is no amount of dollars");
      continue;
    }
    const std::string rawDate = col.date >= 0 ? Trim(FieldOf(row, col.date)) : std::string();
    int day = today;
    if (!rawDate.empty()) {
      day = ParseDate(rawDate);
      if (day == console::kNoDate) {
        problem(row.line, "the date \"" + Shown(rawDate) + "\" is no date written as MM-DD-YYYY");
        continue;
      }
    }
    p.day = static_cast<std::int16_t>(day);
    p.dated = !rawDate.empty();
    pending.push_back(std::move(p));
  }

  // 2. The items of the keys: STOCK.DAT scanned once against the keys of the list.
  std::unordered_map<std::string_view, std::vector<std::int32_t>> matches;
  for (const Pending& p : pending)
    if (p.number == 0 && !p.key.empty()) matches.emplace(p.key, std::vector<std::int32_t>());
  if (!matches.empty()) {
    // In ranges on several threads; each range's finds join in record order.
    const std::int64_t ranges = RangesFor(count, 20000);
    std::vector<std::vector<std::pair<std::vector<std::int32_t>*, std::int32_t>>> found(static_cast<std::size_t>(ranges));
    ForEachRange(count, ranges, [&](std::int64_t r, std::int64_t first, std::int64_t last) {
      char key[kKeyWidth];
      for (std::int64_t n = first; n <= last; ++n) {
        const std::string_view rec = RecordAt(stock, kStockRecordSize, n);
        if (bytes::GetI32(rec, so::INGRNUM) == 0) continue;
        // Description and vendor lie side by side in the record.
        for (int i = 0; i < kKeyWidth; ++i)
          key[i] = static_cast<char>(kFold[static_cast<unsigned char>(rec[so::ITMDESCR + i])]);
        if (const auto it = matches.find(std::string_view(key, kKeyWidth)); it != matches.end())
          found[static_cast<std::size_t>(r)].emplace_back(&it->second, static_cast<std::int32_t>(n));
      }
    });
    for (const auto& part : found)
      for (const auto& [numbers, n] : part) numbers->push_back(n);
  }

  // 3. One item per row, each item priced once.
  struct Job {
    int line = 0;
    std::int32_t number = 0;
    std::string record, costText, why;
    std::int16_t day = 0;
    bool costChanged = false, reprice = false, ok = true;
  };
  std::vector<Job> jobs;
  jobs.reserve(pending.size());
  std::unordered_map<std::int32_t, int> lineOfItem;
  for (const Pending& p : pending) {
    std::int32_t n = p.number;
    if (n == 0) {
      auto named = [&p] { return "description " + Quoted(p.description) + ", vendor " + Quoted(p.vendor); };
      const auto it = p.key.empty() ? matches.end() : matches.find(p.key);
      const std::vector<std::int32_t> none;
      const std::vector<std::int32_t>& found = it == matches.end() ? none : it->second;
      if (found.empty()) {
        problem(p.line, "no stock item has " + named());
        continue;
      }
      if (found.size() > 1) {
        std::string numbers;
        for (std::size_t k = 0; k < found.size(); ++k) numbers += (k ? ", " : "") + std::to_string(found[k]);
        problem(p.line, std::to_string(found.size()) + " stock items have " + named() + " (numbers " + numbers +
                            "): give the number instead");
        continue;
      }
      n = found[0];
    }
    if (const auto seen = lineOfItem.find(n); seen != lineOfItem.end()) {
      problem(p.line, "stock item " + std::to_string(n) + " is priced on line " + std::to_string(seen->second) +
                          " already");
      continue;
    }
    lineOfItem.emplace(n, p.line);
    Job job;
    job.line = p.line;
    job.number = n;
    job.record.assign(RecordAt(stock, kStockRecordSize, n));
    job.costText = p.costText;
    job.day = p.day;
    double value = 0;
    std::from_chars(p.costText.data(), p.costText.data() + p.costText.size(), value);
    job.costChanged = value != bytes::GetDouble(job.record, so::PURCCOST);
    job.reprice = job.costChanged || p.dated;  // the same cost and no date: nothing to do
    jobs.push_back(std::move(job));
  }

  // 4. The new records, as the stock item form makes them; a long list in ranges on
  // several threads, each with a form of its own.
  {
    const std::int64_t count = static_cast<std::int64_t>(jobs.size());
    const std::int64_t ranges = RangesFor(count, 2000);
    std::vector<StockRepricing> forms;
    for (std::int64_t r = 0; r < ranges; ++r) forms.push_back(newRepricing());
    ForEachRange(count, ranges, [&](std::int64_t r, std::int64_t first, std::int64_t last) {
      for (std::int64_t k = first; k <= last; ++k) {
        Job& j = jobs[static_cast<std::size_t>(k - 1)];
        if (j.reprice) j.ok = forms[static_cast<std::size_t>(r)](j.number, j.record, j.costText, j.costChanged, j.day, j.why);
      }
    });
  }

  // 5. The plan, in the order of the list.
  for (Job& j : jobs) {
    if (!j.ok) {
      problem(j.line, j.why);
      continue;
    }
    const std::string_view old = RecordAt(stock, kStockRecordSize, j.number);
    RepricedItem item;
    item.line = j.line;
    item.number = j.number;
    item.description = bytes::GetText(old, so::ITMDESCR, kDescriptionWidth);
    item.vendor = bytes::GetText(old, so::VENDOR, kVendorWidth);
    item.oldCost = bytes::GetDouble(old, so::PURCCOST);
    item.newCost = bytes::GetDouble(j.record, so::PURCCOST);
    item.oldUnitCost = bytes::GetDouble(old, so::UNITCOST);
    item.newUnitCost = bytes::GetDouble(j.record, so::UNITCOST);
    item.oldDate = bytes::GetI16(old, so::COSTDATE);
    item.newDate = bytes::GetI16(j.record, so::COSTDATE);
    item.changed = j.record != old;
    if (item.changed) {
      plan.anyChange = true;
      item.record = std::move(j.record);
    }
    plan.items.push_back(std::move(item));
  }
  std::stable_sort(plan.problems.begin(), plan.problems.end(),
                   [](const RowProblem& a, const RowProblem& b) { return a.line < b.line; });
  if (!plan.anyChange) return plan;

  // The ripple: every product costed from the old unit costs and from the new ones.
  const CostTables before = CostTablesOf(files.stock, files.arrangements);
  CostTables after;
  after.unitCost = before.unitCost;
  for (const RepricedItem& i : plan.items)
    if (i.changed) after.unitCost[static_cast<std::size_t>(i.number)] = i.newUnitCost;
  after.arrangements.assign(before.arrangements.size(), ArrangementTerms{});
  for (std::size_t n = 1; n < after.arrangements.size(); ++n)
    after.arrangements[n] = TermsOfArrangement(
        RecordAt(files.arrangements, kArrangementRecordLength, static_cast<std::int64_t>(n)), after.unitCost);
  const std::int64_t products = static_cast<std::int64_t>(files.products.size() / kProductRecordLength);
  const std::int64_t ranges = RangesFor(products);
  std::vector<std::vector<RippledProduct>> parts(static_cast<std::size_t>(ranges));
  ForEachRange(products, ranges, [&](std::int64_t r, std::int64_t first, std::int64_t last) {
    for (std::int64_t p = first; p <= last; ++p) {
      const std::string_view rec = RecordAt(files.products, kProductRecordLength, p);
      if (bytes::GetI32(rec, po::MNum) == 0) continue;
      const double oldCost = ProductDefinedCost(rec, before), newCost = ProductDefinedCost(rec, after);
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
  return plan;
}

std::string NewStockImage(const CostImportPlan& plan, std::string_view stock) {
  std::string image(stock);
  for (const RepricedItem& i : plan.items)
    if (i.changed) image.replace(static_cast<std::size_t>(i.number - 1) * kStockRecordSize, kStockRecordSize, i.record);
  return image;
}

std::string CostImportReport(const CostImportPlan& plan) {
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
                     for (std::int64_t k = first; k <= last; ++k) {
                       const RepricedItem& i = plan.items[static_cast<std::size_t>(k - 1)];
                       text += RightAligned(std::to_string(i.line), 4) + "  " +
                               RightAligned(std::to_string(i.number), 7) + "  ";
                       cp437::AppendTextUtf8(text, i.description);
                       text += "  ";
                       cp437::AppendTextUtf8(text, i.vendor);
                       text += "  " + console::FormatMask(i.oldCost, "$$###.##") + " -> " + console::FormatMask(i.newCost, "$$###.##") +
                               "       " + console::FormatMask(i.oldUnitCost, "$$###.####") + " -> " +
                               console::FormatMask(i.newUnitCost, "$$###.####") + "  " + console::DayToDate(i.newDate) +
                               (i.changed ? "" : "  unchanged") + "\n";
                     }
                   });
  }
  out += "\nProducts whose defined cost changes: " + std::to_string(plan.products.size()) + "\n";
  if (!plan.products.empty()) {
    out += RightAligned("Number", 7) + "  " + Padded("Description", 25) + "  " + RightAligned("Defined cost", 12) +
           "    " + RightAligned("new", 12) + "  " + RightAligned("Price", 10) + RightAligned("GP %", 7) + "  Desired\n";
    AppendInRanges(out, static_cast<std::int64_t>(plan.products.size()), 120,
                   [&plan](std::int64_t first, std::int64_t last, std::string& text) {
                     for (std::int64_t k = first; k <= last; ++k) {
                       const RippledProduct& p = plan.products[static_cast<std::size_t>(k - 1)];
                       text += RightAligned(std::to_string(p.number), 7) + "  ";
                       cp437::AppendTextUtf8(text, p.description);
                       text += "  " + console::FormatMask(p.oldCost, "$$####,.####") + " -> " + console::FormatMask(p.newCost, "$$####,.####") +
                               "  " + console::FormatMask(p.price, "$$####,.##") + console::FormatMask(p.grossProfitPercent, "####,.#") + "  " +
                               console::FormatMask(p.desiredPercent, "###.#") + "%" + (p.belowDesired ? "  BELOW DESIRED" : "") +
                               "\n";
                     }
                   });
  }
  out += "\nRows not used: " + std::to_string(plan.problems.size()) + "\n";
  for (const RowProblem& p : plan.problems) out += "line " + std::to_string(p.line) + ": " + p.why + "\n";
  return out;
}

}  // namespace kalmira::data

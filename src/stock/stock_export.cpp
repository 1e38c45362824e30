#include "stock/stock_export.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "console/dates.h"
#include "console/files.h"
#include "console/input.h"
#include "console/numtext.h"
#include "data/parallel_ranges.h"
#include "data/record_bytes.h"
#include "data/record_scan.h"
#include "data/stock_file.h"
#include "forms/msgbox.h"
#include "forms/recordio.h"
#include "forms/report.h"

namespace kalmira::stock {

namespace {

using namespace console;
namespace so = data::stock_offsets;
namespace bytes = data::bytes;

// One line of the file, put together in place and then added to the text at once. The
// longest line (every text byte a doubled quote, every number at its longest) is under
// 700 bytes.
struct Line {
  char bytes[1024];
  std::size_t size = 0;
  Line& operator+=(char c) {
    bytes[size++] = c;
    return *this;
  }
  Line& operator+=(std::string_view text) { return append(text); }
  Line& append(std::string_view text) {
    std::memcpy(bytes + size, text.data(), text.size());
    size += text.size();
    return *this;
  }
  Line& append(std::size_t n, char c) {
    std::memset(bytes + size, c, n);
    size += n;
    return *this;
  }
  std::string_view view() const { return {bytes, size}; }
};

// A text field in double quotes at its full width, a double quote inside it doubled;
// a record that is not there reads blank. quotes: whether the record holds a double
// quote anywhere (most hold none, and their fields need no search).
void Quoted(Line& out, std::string_view rec, int offset, int width, bool quotes) {
  out += '"';
  if (rec.size() < static_cast<std::size_t>(offset + width)) {
    out.append(static_cast<std::size_t>(width), ' ');
  } else {
    std::string_view text = rec.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(width));
    if (quotes)
      for (std::size_t q; (q = text.find('"')) != std::string_view::npos; text.remove_prefix(q + 1))
        out.append(text.substr(0, q + 1)).append(1, '"');
    out.append(text);
  }
  out += '"';
}

bool IsBlankDouble(std::string_view rec, int offset) {
  return bytes::GetU64(rec, offset) == forms::kBlankDoubleBits;
}

// A count of ten-thousandths as the shortest decimal text: 36.5, .0001, -2, 0.
void AppendCurrency(Line& out, std::int64_t units) {
  const bool negative = units < 0;
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  const std::uint64_t whole = magnitude / 10000;
  std::uint64_t frac = magnitude % 10000;
  char b[32];
  char* p = b;
  if (negative) *p++ = '-';
  if (whole != 0 || frac == 0) p = std::to_chars(p, b + sizeof b, whole).ptr;
  if (frac != 0) {
    *p++ = '.';
    int places = 4;
    while (frac % 10 == 0) {
      frac /= 10;
      --places;
    }
    for (int k = places - 1; k >= 0; --k, frac /= 10) p[k] = static_cast<char>('0' + frac % 10);
    p += places;
  }
  out.append(std::string_view(b, static_cast<std::size_t>(p - b)));
}

// PURCCOST to the nearest ten-thousandth, through a 64-bit count of them. A value the
// count cannot hold (the blank value among them) is written as its number text.
void AppendPurchaseCost(Line& out, std::string_view rec) {
  const double v = bytes::GetDouble(rec, so::PURCCOST);
  if (std::isnan(v)) {
    out += '0';
    return;
  }
  const double units = std::round(v * 10000.0);
  if (IsBlankDouble(rec, so::PURCCOST) || !(std::fabs(units) < 9.2e18)) {
    out += TrimmedNumberText(v);
    return;
  }
  AppendCurrency(out, static_cast<std::int64_t>(units));
}

// UNITCOST to the nearest 0.0000001, then as a single.
void AppendUnitCost(Line& out, std::string_view rec) {
  const double v = bytes::GetDouble(rec, so::UNITCOST);
  if (IsBlankDouble(rec, so::UNITCOST)) {
    out += TrimmedNumberText(v);
    return;
  }
  const double rounded = std::fabs(v) < 1e15 ? std::round(v * 1e7) / 1e7 : v;
  out += TrimmedNumberText(ToSingle(rounded));  // number texts are short: no heap text
}

void ShowFor(std::string_view text, int width, int ticks, const ColourSet& colours) {
  Locate(11, 1);
  forms::MessageBox(text, width, colours);
  PauseTicks(ticks);
  forms::MessageBox("", width, colours);
}

void SettleMouse() {
  WaitButtonsUp();
  int status = 0, count = 0, x = 0, y = 0;
  MousePresses(1, status, count, x, y);
  MousePresses(2, status, count, x, y);
}

}  // namespace

namespace {

// The 15 fields of a line, in their order.
enum class As { Text, Single, PurchaseCost, UnitCost, Date };
struct ExportField {
  As as;
  int offset, width;
};
constexpr std::array<ExportField, 15> kFields{{
    {As::Text, so::ITMDESCR, 25},   {As::Text, so::VENDOR, 10},   {As::Text, so::DEPT, 8},
    {As::Text, so::PURCUNIT, 7},    {As::Text, so::PACKUNIT, 7},  {As::Single, so::PACKCNT, 4},
    {As::Text, so::USEDBY, 7},      {As::Single, so::CNTPERPK, 4}, {As::Single, so::YIELD, 4},
    {As::PurchaseCost, so::PURCCOST, 8}, {As::UnitCost, so::UNITCOST, 8}, {As::Date, so::COSTDATE, 2},
    {As::Text, so::INOTE1, 53},     {As::Text, so::INOTE2, 53},   {As::Text, so::INOTE3, 53},
}};

void AppendLine(std::string& text, std::string_view rec) {
  Line out;
  const bool quotes = rec.find('"') != std::string_view::npos;
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    const ExportField& f = kFields[i];
    if (i > 0) out += ',';
    switch (f.as) {
      case As::Text: Quoted(out, rec, f.offset, f.width, quotes); break;
      case As::Single: out += TrimmedNumberText(bytes::GetSingle(rec, f.offset)); break;
      case As::PurchaseCost: AppendPurchaseCost(out, rec); break;
      case As::UnitCost: AppendUnitCost(out, rec); break;
      case As::Date: out.append(1, '"').append(DayToDate(bytes::GetI16(rec, f.offset))).append(1, '"'); break;
    }
  }
  out += "\r\n";
  text.append(out.view());
}

}  // namespace

std::string StockExportLine(std::string_view rec) {
  std::string out;
  AppendLine(out, rec);
  return out;
}

namespace {

// STOCK.DAT in one read (none when it cannot be read) and the record numbers of the
// listing's entries in listing order; a record that is not in the file reads blank, as
// a record read would give it.
struct ExportSource {
  console::ImageBuffer image;
  std::vector<std::int32_t> numbers;
  explicit ExportSource(const StockListing& listing) : numbers(static_cast<std::size_t>(std::max(listing.shown, 0))) {
    data::ReadAllRecords(data::kStockFileName, data::kStockRecordSize, image);
    for (std::int32_t i = 1; i <= listing.shown; ++i) numbers[static_cast<std::size_t>(i - 1)] = EntryNumber(listing.Entry(i));
  }
  std::int64_t Count() const { return static_cast<std::int64_t>(numbers.size()); }
  // The lines of entries first to last (from 1).
  void AppendLines(std::int64_t first, std::int64_t last, std::string& text) const {
    const std::string_view all = image.view();
    auto record = [all](std::int32_t n) { return data::RecordAt(all, data::kStockRecordSize, n); };
    for (std::int64_t i = first - 1; i < last; ++i) {
      if (i + 8 < last) bytes::Prefetch(record(numbers[static_cast<std::size_t>(i + 8)]));
      AppendLine(text, record(numbers[static_cast<std::size_t>(i)]));
    }
  }
};

// The file is written in pieces of this many entries as they are made, a ring of a few
// pieces' memory used over again: the disk is busy from the first piece on, and the
// text is never all in memory at once.
constexpr std::int64_t kEntriesPerPiece = 2048;
constexpr std::size_t kBytesPerLine = 300;  // a usual line; longer ones grow the piece

}  // namespace

std::string StockExportText(const StockListing& listing) {
  const ExportSource source(listing);
  std::string out;
  data::AppendInRanges(out, source.Count(), kBytesPerLine, [&](std::int64_t first, std::int64_t last, std::string& text) {
    source.AppendLines(first, last, text);
  });
  return out;
}

bool WriteStockExport(const StockListing& listing, std::string* why) {
  const ExportSource source(listing);
  const std::int64_t count = source.Count();
  const std::int64_t pieces = (count + kEntriesPerPiece - 1) / kEntriesPerPiece;
  auto range = [count](std::int64_t k) {
    return std::pair{1 + k * kEntriesPerPiece, std::min(count, (k + 1) * kEntriesPerPiece)};
  };
  // The calling thread writes; the others make the pieces after the one being written.
  const std::int64_t makers = std::min<std::int64_t>(data::RangesFor(count, 2 * kEntriesPerPiece), pieces);
  // One maker makes every piece before the writing starts, so it needs memory for all.
  const std::int64_t slots = makers <= 1 ? pieces : std::min<std::int64_t>(pieces, 2 * makers + 2);
  std::vector<std::string> ring(static_cast<std::size_t>(std::max<std::int64_t>(slots, 0)));
  PiecesInOrder order(
      pieces, [&ring, slots](std::int64_t k) { return std::string_view(ring[static_cast<std::size_t>(k % slots)]); }, slots);
  std::atomic<std::int64_t> next{0};
  std::atomic<bool> outOfMemory{false};
  auto make = [&] {
    for (std::int64_t k; (k = next++) < pieces && order.WaitForSlot(k);) {
      try {
        std::string& text = ring[static_cast<std::size_t>(k % slots)];
        const auto [first, last] = range(k);
        text.clear();
        text.reserve(static_cast<std::size_t>(last - first + 1) * kBytesPerLine);
        source.AppendLines(first, last, text);
        order.Made(k);
      } catch (...) {
        outOfMemory = true;
        order.Failed();
        return;
      }
    }
  };
  bool written;
  if (makers <= 1) {
    make();  // a small listing (or one thread): every piece made before the writing
    written = ReplaceFile(kExportFileName, order.Source());
  } else {
    // The pieces made beside on the team of threads kept for the run, this thread
    // writing. Makers still waiting for a slot are released before they are joined,
    // however the writing ends.
    struct StopOnExit {
      PiecesInOrder& order;
      ~StopOnExit() { order.Stop(); }
    };
    std::optional<data::Aside<void>> making;
    const StopOnExit stop{order};
    try {
      making.emplace([&] { data::WorkTeam::Shared().Run(makers, [&](std::int64_t) { make(); }); });
    } catch (...) {
      // No thread to be had: nothing is written.
      outOfMemory = true;
    }
    written = !outOfMemory && ReplaceFile(kExportFileName, order.Source());
  }
  if (written) return true;
  if (why != nullptr) *why = outOfMemory ? std::string(std::strerror(ENOMEM)) : LastFailureText(kExportFileName);
  return false;
}

void ExportStockItems(const StockListing& listing, const ColourSet& colours) {
  const std::string question =
      std::string("Export all stock items to the \"STOCK.TXT\" file (comma delimited) ") +
      "in the current subdirectory.  If the STOCK.TXT file already exists, it will be overwritten.  No" +
      " other file will be modified.  Stock items will be exported using the current sort order." +
      "  Import the file to a spreadsheet or other program for custom report creation or analysis." +
      "                            Continue? (Y / N)";
  Locate(10, 1);
  forms::MessageBox(question, 68, colours);
  int row = 0, col = 0;
  const int code = WaitKeyOrClick(row, col);
  const bool clicked = code == kLeftButton && row == 16 && col == 44;
  const bool yes = code == 'Y' || code == 'y' || clicked;
  forms::MessageBox("", 68, colours);
  if (!yes) {
    ShowFor("You chose to NOT export the stock items.", 40, 36, colours);
    SettleMouse();
    return;
  }
  Locate(11, 1);
  forms::MessageBox("Writing stock items to file.  Please wait ....", 46, colours);
  PauseTicks(18);
  std::string why;
  const bool written = WriteStockExport(listing, &why);
  forms::MessageBox("", 46, colours);
  if (written) {
    ShowFor("Stock items were written to STOCK.TXT in the current subdirectory.", 67, clicked ? 72 : 54, colours);
  } else {
    // A full disk or a read-only STOCK.TXT must not look like a finished export.
    ErrorTone();
    ShowFor("The stock items could not be written to STOCK.TXT (" + why + ").  The file is as it was.", 51, 72,
            colours);
  }
  SettleMouse();
}

}  // namespace kalmira::stock

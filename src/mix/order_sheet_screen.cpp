/*
 * Turns a computed order sheet into lines of text and shows them in a window or prints them. Both
 * ways use the same line and block functions, so screen and paper agree. A block is a group of
 * lines that belongs on one page: printing asks for room block by block, while the window simply
 * strings the blocks together. The lines are laid out in 76 columns, and printing drops the blanks
 * at their ends.
 */
#include "mix/order_sheet_screen.h"

#include "console/dates.h"
#include "console/files.h"
#include "console/masks.h"
#include "console/textlib.h"
#include "forms/report.h"
#include "mix/mix_window.h"

namespace kalmira::mix {

namespace {

using namespace console;

// Window rows: frame on 1 and 25; column header 2 and 3, rule 4, the sheet 5 to 20,
// rule 21, grand total 22, defined cost 23, keys 24.
constexpr int kTextCol = 3;
constexpr std::size_t kWidth = 76;
constexpr int kFirstRow = 5, kRows = 16;
// Indent and text take 52 columns, and two amounts of 12 bring the line to the 76 of kWidth.
constexpr std::size_t kIndent = 4, kTextWidth = 48;  // the second line of an item

// The mask is 12 characters wide, the same width CostLine gives to the purchase cost.
std::string Money(double value) { return FormatMask(value, "$$######,.##"); }

// Trimmed for use inside a sentence, where Money keeps its column width.
std::string Figure(double value) { return Trim(FormatMask(value, "######,.##")); }

std::string VendorLabel(const data::OrderVendor& v) { return v.name.empty() ? "(no vendor)" : v.name; }

// Gives "1 item", but "0 items" and "3 items".
std::string Count(int n, std::string_view one) {
  return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
}

// Left part of a second line, the purchase cost and the usage cost in their columns.
std::string CostLine(std::string_view text, const std::string& purchase, double usage) {
  // An empty purchase text becomes 12 blanks, so the usage cost keeps its column. Text beyond 48
  // characters is cut rather than pushing the amounts to the right.
  return FitText(std::string(kIndent, ' ') + std::string(text), kIndent + kTextWidth) + RightText(purchase, 12) +
         Money(usage);
}

void Add(OrderBlock& block, std::string text, bool heading = false) {
  block.push_back(OrderLine{std::move(text), heading});
}

}  // namespace

// The widths 25, 10, 7, 6, 7 and 5 with single blanks between them must match the first line built
// in OrderItemLines.
std::string OrderColumnHeader() {
  return FitText(FitText("DESCRIPTION", 25) + ' ' + RightText("USAGE", 10) + ' ' + FitText("UNIT", 7) + ' ' +
                     RightText("PACKS", 6) + ' ' + FitText("UNIT", 7) + ' ' + RightText("BUY", 5) + ' ' + "UNIT",
                 kWidth);
}

std::string OrderColumnHeader2() {
  return FitText(std::string(kIndent, ' ') + "USABLE IN ONE PACK, ONE PURCHASE UNIT", kIndent + kTextWidth) +
         RightText("PURCH COST", 12) + RightText("USAGE COST", 12);
}

std::vector<std::string> OrderItemLines(const data::OrderItem& i) {
  std::string first = FitText(i.description, 25) + ' ' + FormatMask(i.usage, "######,.##") + ' ' +
                      FitText(i.usedBy, 7) + ' ';
  // Unknown packs leave 14 blanks, the 6 + 1 + 7 of number, blank and unit, so the purchase units
  // stay under their heading.
  first += (i.packsKnown ? FormatMask(i.packs, "######") + ' ' + FitText(i.packUnit, 7) : std::string(14, ' ')) + ' ';
  first += i.unitsKnown ? FormatMask(i.purchaseUnits, "#####") + ' ' + FitText(i.purchaseUnit, 7) : std::string();
  // With 12 to a BOX and 48 to a CASE this reads "1 BOX = 12.00, 1 CASE = 48.00". If the item has
  // an unconverted text, that text is shown instead.
  const std::string conversion =
      i.unconverted.empty() ? "1 " + Trim(i.packUnit) + " = " + Figure(i.perPack) + ", 1 " + Trim(i.purchaseUnit) +
                                  " = " + Figure(i.perPurchaseUnit)
                            : std::string(i.unconverted);
  // An unknown purchase cost is left blank, so it cannot be mistaken for a cost of zero.
  return {FitText(first, kWidth), CostLine(conversion, i.purchaseKnown ? Money(i.purchaseCost) : "", i.usageCost)};
}

std::string OrderVendorTotalLine(const data::OrderVendor& v) {
  std::string text = "Total " + VendorLabel(v);
  if (v.unconverted > 0) text += ", " + Count(v.unconverted, "item") + " without purchase cost";
  return CostLine(text, Money(v.purchaseCost), v.usageCost);
}

std::string OrderGrandTotalLine(const data::OrderSheet& s) {
  std::string text = "GRAND TOTAL  " + Count(s.items, "item") + " from " +
                     Count(static_cast<int>(s.vendors.size()), "vendor");
  if (s.unconverted > 0) text += ", " + std::to_string(s.unconverted) + " without cost";
  return FitText(text, kIndent + kTextWidth) + Money(s.purchaseCost) + Money(s.usageCost);
}

std::string OrderDefinedCostLine(const data::OrderSheet& s) {
  // The label fills 64 columns, which puts the amount in the usage cost column it is to be
  // compared with.
  return FitText("Total defined cost of the mix, to compare with the usage cost", kWidth - 12) +
         Money(s.definedCost);
}

// Makes one block per item. The vendor's heading joins the first item and the total the last, so
// neither can stand alone on a page. A vendor with one item gives a block of five lines: heading,
// two item lines, total and a blank line.
std::vector<OrderBlock> OrderVendorBlocks(const data::OrderSheet& s) {
  std::vector<OrderBlock> blocks;
  if (s.vendors.empty()) blocks.push_back({OrderLine{"Nothing to order.", false}});
  for (const data::OrderVendor& v : s.vendors) {
    for (std::size_t k = 0; k < v.items.size(); ++k) {
      OrderBlock block;
      if (k == 0) Add(block, "VENDOR  " + VendorLabel(v), true);
      for (std::string& line : OrderItemLines(v.items[k])) Add(block, std::move(line));
      if (k + 1 == v.items.size()) {
        Add(block, OrderVendorTotalLine(v));
        Add(block, "");
      }
      blocks.push_back(std::move(block));
    }
  }
  return blocks;
}

std::vector<OrderBlock> OrderNoteBlocks(const data::OrderSheet& s) {
  std::vector<OrderBlock> blocks;
  for (std::size_t k = 0; k < s.notes.size(); ++k) {
    OrderBlock block;
    if (k == 0) Add(block, "NOT ON THE ORDER", true);
    // A long note goes on over more lines, indented.
    std::string_view rest = s.notes[k];
    std::string indent;
    while (!rest.empty()) {
      // The first line has room for 76 characters, the later ones for 74 after their indent.
      const std::size_t room = kWidth - indent.size();
      std::size_t cut = rest.size();
      if (cut > room) {
        // The search may stop at the blank just after the last column, so a word that ends exactly
        // at the edge still fits. Without a usable blank the text is cut at the full width.
        cut = rest.rfind(' ', room);
        if (cut == std::string_view::npos || cut == 0) cut = room;
      }
      Add(block, indent + std::string(rest.substr(0, cut)));
      rest.remove_prefix(cut);
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      indent = "  ";
    }
    blocks.push_back(std::move(block));
  }
  return blocks;
}

bool PrintOrderSheet(const std::string& fileName, const data::OrderSheet& sheet, const ColourSet& colours) {
  forms::Report r(colours);
  SetUpMixWindowReport(r);
  const std::string title = "ORDER SHEET  " + fileName + "  " + forms::ShortDate(TodayDay());
  const std::string header = PrintedLine(OrderColumnHeader()), header2 = PrintedLine(OrderColumnHeader2());
  const std::string rule(kWidth, '-');
  const auto heading = [&] { return forms::Heading(r, title, {header, header2, rule}); };
  const auto print = [&](const std::vector<OrderBlock>& blocks) {
    for (const OrderBlock& block : blocks) {
      // Asks for room for the whole block before its first line is printed, and passes the heading
      // along for a new page.
      if (!forms::PageCheck(r, static_cast<int>(block.size()), heading)) return false;
      for (const OrderLine& line : block)
        if (!forms::PrintLine(r, PrintedLine(line.text))) return false;
    }
    return true;
  };
  // The rule and both totals form one block, so they stay together.
  const OrderBlock total = {{rule}, {OrderGrandTotalLine(sheet)}, {OrderDefinedCostLine(sheet)}};
  std::vector<OrderBlock> notes = OrderNoteBlocks(sheet);
  // The blank line goes inside the first block, so it is counted when room is checked.
  if (!notes.empty()) notes.front().insert(notes.front().begin(), OrderLine{});  // a blank line before
  if (!forms::StartReport(r)) return false;
  // The chain stops at the first step that fails or is cancelled.
  const bool ok = forms::TopMargin(r) && heading() && print(OrderVendorBlocks(sheet)) && print({total}) &&
                  print(notes) && forms::FinishPage(r);
  // EndReport stands first so that it runs after a failed or cancelled printout too. It is skipped
  // only when StartReport itself failed.
  return forms::EndReport(r) && ok;
}

void ShowOrderSheet(const std::string& fileName, const data::OrderSheet& sheet, const ColourSet& colours) {
  std::vector<OrderLine> lines;
  // The order blocks come before the notes, as on paper. Each line keeps its heading flag, which
  // the window uses to choose the colour.
  for (const auto& blocks : {OrderVendorBlocks(sheet), OrderNoteBlocks(sheet)})
    for (const OrderBlock& block : blocks) lines.insert(lines.end(), block.begin(), block.end());
  // The callbacks refer to the local lines and to the sheet, which is sound because ShowMixWindow
  // returns only after the window is closed.
  MixWindow w{.title = "Order sheet (F8): ",
              .fileName = fileName,
              .rules = {4, 21},
              .textCol = kTextCol,
              .width = static_cast<int>(kWidth),
              .firstRow = kFirstRow,
              .rows = kRows,
              .count = lines.size(),
              .line = [&lines](std::size_t k) { return lines[k].text; },
              .emphasised = [&lines](std::size_t k) { return lines[k].heading; }};
  w.drawFixed = [&] {
    PrintAt(OrderColumnHeader(), 2, kTextCol, colours.Attr5);
    PrintAt(OrderColumnHeader2(), 3, kTextCol, colours.Attr5);
    PrintAt(OrderGrandTotalLine(sheet), 22, kTextCol, colours.Attr3);
    PrintAt(OrderDefinedCostLine(sheet), 23, kTextCol, colours.Attr3);
  };
  // Printing builds its blocks anew from the sheet, so the scroll position has no effect on it.
  w.print = [&] { PrintOrderSheet(fileName, sheet, colours); };
  ShowMixWindow(w, colours);
}

}  // namespace kalmira::mix

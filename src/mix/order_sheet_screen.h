// The order sheet of the open product mix (F8 on the product mix screen): a framed
// window over the mix screen with what to buy from each vendor, the packs and purchase
// units, what the purchase and the usage cost, the vendor and grand totals beside the
// mix's defined cost, and what cannot be ordered; F10 prints it.
#pragma once

#include <string>
#include <vector>

#include "console/video.h"
#include "data/order_sheet.h"

namespace kalmira::mix {

// A line of the sheet (76 characters) and whether it is a heading.
struct OrderLine {
  std::string text;
  bool heading = false;
};
// Lines that stay on one page together: a vendor's heading with its first item, an
// item's two lines, the last item with the vendor's total; the grand total; a note.
using OrderBlock = std::vector<OrderLine>;

// The two column header lines.
std::string OrderColumnHeader();
std::string OrderColumnHeader2();
// An item's two lines: what to buy, then what one pack and one purchase unit give (or
// why the usage cannot be converted) with the purchase and the usage cost.
std::vector<std::string> OrderItemLines(const data::OrderItem& item);
std::string OrderVendorTotalLine(const data::OrderVendor& vendor);
std::string OrderGrandTotalLine(const data::OrderSheet& sheet);
// The mix's total defined cost, its figure under the usage cost.
std::string OrderDefinedCostLine(const data::OrderSheet& sheet);
// The vendors' blocks (or one line saying there is nothing to order), and the notes'
// blocks under their heading (none without notes).
std::vector<OrderBlock> OrderVendorBlocks(const data::OrderSheet& sheet);
std::vector<OrderBlock> OrderNoteBlocks(const data::OrderSheet& sheet);

// Prints the sheet on the printer port of SETUP.DAT with the product mix report's page
// layout: a title on page 1, the column header on every page, the vendors, the grand
// total and the notes, no block split across pages. False when the user cancelled at
// the not-ready prompt.
bool PrintOrderSheet(const std::string& fileName, const data::OrderSheet& sheet, const console::ColourSet& colours);

// Shows the window until Esc (or the right button); the screen under it is restored.
void ShowOrderSheet(const std::string& fileName, const data::OrderSheet& sheet, const console::ColourSet& colours);

}  // namespace kalmira::mix

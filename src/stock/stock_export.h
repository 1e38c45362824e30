// The STOCK.TXT export (F8 of the listing): every stock item of the listing, in listing
// order, as one comma-delimited line of 15 fields.
#pragma once

#include <string>
#include <string_view>

#include "console/video.h"
#include "stock/stock_listing.h"

namespace kalmira::stock {

inline constexpr const char* kExportFileName = "STOCK.TXT";

// One line of the export for a 257-byte STOCK.DAT record, CR LF included. Text fields
// are quoted at their full width, a double quote inside doubled; numbers in their
// shortest form.
std::string StockExportLine(std::string_view record);
// The file's contents for the listing's entries 1 to n, reading STOCK.DAT once.
std::string StockExportText(const StockListing& listing);
// Writes STOCK.TXT with those contents, each part written as soon as it is made while
// other threads make the next ones; false (the old file left as it was) when that
// fails, why (when given) saying why.
bool WriteStockExport(const StockListing& listing, std::string* why = nullptr);

// F8 of the listing: the question, the export and its messages.
void ExportStockItems(const StockListing& listing, const console::ColourSet& colours);

}  // namespace kalmira::stock

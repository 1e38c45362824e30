// Every catalogue as CSV for spreadsheets and accountants: the stock items, the
// arrangements and the products one row per line, and a product mix file with its rows
// and totals. UTF-8, a header row, RFC 4180 quoting, CR LF line ends; numbers in plain
// decimal with the places the screens show them with, dates as YYYY-MM-DD. The figures
// come from the costing routines of the screens, so each equals what its screen shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/catalogue_image.h"
#include "data/mix_file.h"

namespace kalmira::data {

// stock.csv: every field of every live stock item, in record order.
std::string StockCsv(std::string_view stockRecords);
// arrangements.csv: one row per line of every live arrangement (a row with empty line
// fields for one without lines), with the arrangement's fields and figures.
std::string ArrangementsCsv(const CatalogueImage& image);
// products.csv: one row per line of every live product, with the product's fields and
// the figures of the product view.
std::string ProductsCsv(std::string_view productRecords, const CatalogueImage& image);
// mix-NAME.csv: the mix screen's rows, then its totals.
std::string MixCsv(const MixFile& file, const std::vector<MixProduct>& products);

// The export name of a mix file: "mix-" + its name without ".MMX" + ".csv", UTF-8.
std::string MixCsvName(std::string_view mixFileName);

}  // namespace kalmira::data

// Every catalogue as CSV for spreadsheets and accountants: the stock items, the
// arrangements and the products one row per line, and a product mix file with its rows
// and totals. UTF-8, a header row, RFC 4180 quoting, CR LF line ends; numbers in plain
// decimal with the places the screens show them with, dates as YYYY-MM-DD. The figures
// come from the costing routines of the screens, so each equals what its screen shows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/files.h"
#include "data/catalogue_image.h"
#include "data/mix_file.h"

namespace kalmira::data {

// stock.csv (every field of every live stock item, in record order), arrangements.csv
// (one row per line of every live arrangement, a row with empty line fields for one
// without lines, with the arrangement's fields and figures) and products.csv (one row
// per line of every live product, with the product's fields and the figures of the
// product view). Each is made in pieces of about the same number of records (their
// bytes one after another are the file; the first piece holds the header row) on the
// calling thread and threads more. The cost tables are worked out into image.tables.
inline constexpr std::int64_t kCsvPieces = 24, kCsvThreads = 7;  // as --export makes them
struct CsvPiece {
  console::ImageBuffer memory;  // on large pages where the system has them
  std::size_t size = 0;
  std::string_view View() const { return {memory.data(), size}; }
};
struct CatalogueCsvs {
  std::vector<CsvPiece> stock, arrangements, products;
};
CatalogueCsvs MakeCatalogueCsvs(CatalogueImage& image, std::string_view productRecords, std::int64_t pieces,
                                std::int64_t threads);
// The same into files, made(file, piece) called as each piece is complete (on the thread
// that made it, never again for that piece), so that a writer can take it at once. The
// pieces are there (empty) before the first call.
enum class CsvFile { Stock, Arrangements, Products };
void MakeCatalogueCsvs(CatalogueImage& image, std::string_view productRecords, std::int64_t pieces, std::int64_t threads,
                       CatalogueCsvs& files, const std::function<void(CsvFile, std::int64_t)>& made);

// mix-NAME.csv: the mix screen's rows, then its totals.
std::string MixCsv(const MixFile& file, const std::vector<MixProduct>& products);

// The export name of a mix file: "mix-" + its name without ".MMX" + ".csv", UTF-8.
std::string MixCsvName(std::string_view mixFileName);

}  // namespace kalmira::data

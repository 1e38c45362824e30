/*
 * Writes the stock, arrangement and product catalogues and the mix files of the current directory
 * as CSV into another folder. The target folder is checked first, then the three data files are
 * read into buffers that the later steps only view. One task makes the CSV text in pieces while
 * the calling thread writes the three catalogue files, with one PiecesInOrder per file as the
 * meeting point of maker and writer. Once both have ended, the mix files follow one by one from
 * the same product bytes. The first failure adds a message and ends the run with status 1.
 */
#include "shell/export.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "console/cp437.h"
#include "console/files.h"
#include "data/arrangement_file.h"
#include "data/catalogue_export.h"
#include "data/catalogue_image.h"
#include "data/mix_file.h"
#include "data/parallel_ranges.h"
#include "data/product_file.h"
#include "data/record_file.h"
#include "data/record_scan.h"
#include "data/stock_file.h"

namespace kalmira::shell {

int ExportCommand(const std::string& folder, std::vector<std::string>& messages) {
  const std::string shown = cp437::TextToUtf8(folder);
  if (folder.empty()) {
    messages.push_back("--export needs a folder (kalmira --export FOLDER)");
    return 1;
  }
  // The stat below decides whether the folder can be used, not this call; ec only supplies the
  // reason when stat fails, with errno as the fallback.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  struct stat target {}, here {};
  if (::stat(folder.c_str(), &target) != 0) {
    messages.push_back(shown + ": the folder cannot be made: " + (ec ? ec.message() : std::strerror(errno)));
    return 1;
  }
  if (!S_ISDIR(target.st_mode)) {
    messages.push_back(shown + " is not a folder");
    return 1;
  }
  // Device and inode are compared instead of names, so ".", a full path or a link that leads to
  // the current directory is caught as well.
  if (::stat(".", &here) == 0 && here.st_dev == target.st_dev && here.st_ino == target.st_ino) {
    messages.push_back(shown + " is the data folder itself: export into another folder");
    return 1;
  }

  data::CatalogueImage image;
  console::ImageBuffer products;
  std::string why;
  // Reading stops at the first file that fails, so why speaks of that file. Nothing has been
  // written into the folder yet.
  if (!data::ReadCatalogueFile(data::kStockFileName, data::kStockRecordSize, image.stockImage, why) ||
      !data::ReadCatalogueFile(data::kArrangementFileName, data::kArrangementRecordLength, image.arrangementImage, why) ||
      !data::ReadCatalogueFile(data::kProductFileName, data::kProductRecordLength, products, why)) {
    messages.push_back(cp437::TextToUtf8(why) + "; nothing was exported");
    return 1;
  }
  image.stock = image.stockImage.view();
  image.arrangements = image.arrangementImage.view();

  // The catalogues made in pieces on several threads beside, and the three files written
  // side by side (faster than one after another) while they are made, each piece as soon
  // as it and those before it are made, each file renamed once complete.
  data::CatalogueCsvs csvs;
  // Turns a pointer to one of the vectors in csvs into a getter for its piece k. csvs is held by
  // reference, so the getter sees pieces made after this line.
  auto viewOf = [&csvs](std::vector<data::CsvPiece> data::CatalogueCsvs::*file) {
    return [&csvs, file](std::int64_t k) { return (csvs.*file)[static_cast<std::size_t>(k)].View(); };
  };
  console::PiecesInOrder stock(data::kCsvPieces, viewOf(&data::CatalogueCsvs::stock)),
      arrangements(data::kCsvPieces, viewOf(&data::CatalogueCsvs::arrangements)),
      productRows(data::kCsvPieces, viewOf(&data::CatalogueCsvs::products));
  auto orderOf = [&](data::CsvFile file) -> console::PiecesInOrder& {
    return file == data::CsvFile::Stock ? stock : file == data::CsvFile::Arrangements ? arrangements : productRows;
  };
  data::Aside making([&] {
    try {
      data::MakeCatalogueCsvs(image, products.view(), data::kCsvPieces, data::kCsvThreads, csvs,
                              [&](data::CsvFile file, std::int64_t k) { orderOf(file).Made(k); });
      return true;
    } catch (...) {
      // Memory ran out: the writers of pieces not made stop without renaming.
      for (console::PiecesInOrder* order : {&stock, &arrangements, &productRows}) order->Failed();
      return false;
    }
  });
  // The order matters below: failed is an index into this list.
  const std::vector<console::FileInPieces> catalogues = {{"stock.csv", {}, stock.Source()},
                                                         {"arrangements.csv", {}, arrangements.Source()},
                                                         {"products.csv", {}, productRows.Source()}};
  std::size_t failed = 0;
  const bool written = console::ReplaceFilesInFolder(folder, catalogues, failed);
  // Waits for the maker even when writing failed, because its task still uses image, products and
  // csvs of this function.
  const bool made = making.get();
  if (!written || !made) {
    // The index is capped at the last entry, so a value of 3 or more names products.csv. When the
    // making failed, that reason is given even if writing failed too.
    const std::string& name = catalogues[std::min(failed, catalogues.size() - 1)].name;
    messages.push_back(shown + "/" + name + " could not be " +
                       (made ? "written (" + cp437::TextToUtf8(console::LastFailureText(name)) + ")"
                             : std::string("made (not enough memory)")));
    return 1;
  }

  auto write = [&folder, &shown, &messages](const std::string& name, const std::vector<std::string_view>& pieces) {
    if (console::ReplaceFileInFolder(folder, name, pieces)) return true;
    messages.push_back(shown + "/" + name + " could not be written (" +
                       cp437::TextToUtf8(console::LastFailureText(name)) + ")");
    return false;
  };

  // Each mix file as its screen shows it, PROD.DAT read once for all of them.
  int mixes = 0;
  const std::vector<console::DirectoryEntry> mixFiles = console::ListDirectory(data::kMixPattern);
  if (!mixFiles.empty()) {
    data::ProductFileImage productImage;
    productImage.bytes = products.view();
    productImage.count = static_cast<std::int32_t>(products.size() / data::kProductRecordLength);
    // A mix file that cannot be read or written ends the run at once: the CSV files finished
    // before it stay in the folder and the later ones are not tried.
    for (const console::DirectoryEntry& entry : mixFiles) {
      const std::string& name = entry.name;
      const data::MixFile file = data::ReadMixFile(name, productImage);
      if (!file.opened) {
        messages.push_back(cp437::TextToUtf8(file.problem.empty() ? name + " cannot be read" : file.problem) +
                           "; it was not exported");
        return 1;
      }
      // Each product is costed from image.tables. The maker's task was handed the same image, so
      // this has to stay after making.get().
      const std::vector<data::MixProduct> mixProducts = data::MixProducts(
          file.entries, productImage,
          [&image](const data::ProductRecord& p) { return data::ProductDefinedCost(p, image.tables); });
      const std::string csv = data::MixCsv(file, mixProducts);
      if (!write(data::MixCsvName(name), {csv})) return 1;
      ++mixes;
    }
  }
  messages.push_back("stock.csv, arrangements.csv, products.csv and " + std::to_string(mixes) +
                     (mixes == 1 ? " mix file" : " mix files") + " written to " + shown);
  return 0;
}

}  // namespace kalmira::shell

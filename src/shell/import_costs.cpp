/*
 * Reads a supplier's price list, plans the new stock item costs and their effect on products, and
 * replaces STOCK.DAT only when asked to. Parsing, planning, writing and table making run as tasks
 * beside the calling thread and hand over through futures, all working on buffers and a plan owned
 * by the one function here. With --apply the folder lock is taken before any data file is read and
 * kept until the function returns. The table of changes is filled in before the decision to
 * refuse, preview or report, so a refusal over bad rows still shows it.
 */
#include "shell/import_costs.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "console/cp437.h"
#include "console/files.h"
#include "data/arrangement_file.h"
#include "data/cost_import.h"
#include "data/csv.h"
#include "data/product_file.h"
#include "data/record_file.h"
#include "data/record_scan.h"
#include "data/stock_file.h"
#include "stock/stock_reprice.h"

namespace kalmira::shell {

int ImportCostsCommand(const std::vector<std::string>& args, std::int16_t today, std::string& out,
                       std::vector<std::string>& messages) {
  std::string file;
  bool apply = false, skipBadRows = false;
  // Options may stand before or after the file name. Any other word starting with "--" and a
  // second file name are refused alike.
  for (const std::string& a : args) {
    if (a == "--apply") {
      apply = true;
    } else if (a == "--skip-bad-rows") {
      skipBadRows = true;
    } else if (a.rfind("--", 0) == 0 || !file.empty()) {
      messages.push_back("--import-costs takes one price list and the options --apply and --skip-bad-rows, not " +
                         cp437::TextToUtf8(a));
      return 1;
    } else {
      file = a;
    }
  }
  if (file.empty()) {
    messages.push_back("--import-costs needs a price list (kalmira --import-costs FILE.CSV [--apply])");
    return 1;
  }
  const std::string shownName = cp437::TextToUtf8(file);

  // Opening a folder as a stream can succeed and fail only on reading, so it is refused here by
  // name. An error in this test itself is left for the open below to report.
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    messages.push_back(shownName + ": cannot be read: it is a folder");
    return 1;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    messages.push_back(shownName + ": cannot be read: " + std::strerror(errno));
    return 1;
  }
  std::string csvText;
  try {
    // The last read usually comes up short and fails, yet gcount() still tells how much arrived: a
    // list of 70000 bytes gives 65536, then 4464 with the stream failed, then 0, which ends the
    // loop.
    std::vector<char> block(1 << 16);
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
      csvText.append(block.data(), static_cast<std::size_t>(in.gcount()));
  } catch (const std::exception&) {
    // Running out of memory is turned into a bad stream, so it takes the same way out as a read
    // error. Reaching the end of the file sets other bits, not this one.
    in.setstate(std::ios::badbit);
  }
  if (in.bad()) {
    messages.push_back(shownName + ": cannot be read");
    return 1;
  }
  // The list is read into rows while the catalogue files are read.
  auto parsed = std::async(std::launch::async, [&csvText, today] { return data::ReadPriceList(data::csv::Parse(csvText), today); });

  // Applying holds the folder as the program does, for the whole read, plan and write.
  console::FolderLock lock;
  // Without --apply no lock is taken, as nothing is written. The lock object lives outside this
  // block so that it lasts until the function returns.
  if (apply) {
    lock = console::LockDataFolder();
    if (lock.inUse) {
      messages.push_back("this data folder is in use by another kalmira" +
                         (lock.holderPid > 0 ? " (process " + std::to_string(lock.holderPid) + ")" : std::string()) +
                         "; nothing was changed");
      return 1;
    }
    if (!lock.held) {
      const std::string why = !lock.refusal.empty() ? lock.refusal : std::strerror(lock.error != 0 ? lock.error : EIO);
      messages.push_back("the data folder cannot be locked (" + cp437::TextToUtf8(why) + "); nothing was changed");
      return 1;
    }
  }

  // These buffers are declared before the tasks that view them. A future from std::async waits in
  // its destructor, and locals go in reverse order, so an early return below ends the tasks before
  // their bytes vanish. Keep that order when moving declarations.
  console::ImageBuffer stockImage, arrangementImage, productImage;
  std::string why;
  if (!data::FileExistsNamed(data::kStockFileName)) {
    messages.push_back("there is no STOCK.DAT in this folder: no stock items to price");
    return 1;
  }
  if (!data::ReadCatalogueFile(data::kStockFileName, data::kStockRecordSize, stockImage, why)) {
    messages.push_back(cp437::TextToUtf8(why));
    return 1;
  }
  data::CostImportBytes files;
  files.stock = stockImage.view();

  // The stock items are priced while ARRNG.DAT and PROD.DAT are read, for the ripple.
  // One stock item form per thread that reprices, each set up before the threads start.
  std::vector<std::unique_ptr<stock::StockRepricer>> forms;
  // The task gets its own copy of files, because this thread fills in the arrangements and
  // products members while it runs.
  auto planned = std::async(std::launch::async, [&parsed, &forms, stockOnly = files] {
    return data::PlanStockChanges(parsed.get(), stockOnly, [&forms] {
      // The first form read from its definition, the others copies of it.
      forms.push_back(forms.empty() ? std::make_unique<stock::StockRepricer>()
                                    : std::make_unique<stock::StockRepricer>(*forms.front()));
      // The reference stays good when forms grows: the vector moves its pointers, not the forms
      // they own.
      stock::StockRepricer& form = *forms.back();
      return data::StockRepricing([&form](std::int32_t n, std::string& record, std::string_view cost, bool costChanged,
                                          std::int16_t day, std::string& why) {
        return stock::RepriceStockRecordQuick(form, n, record, cost, costChanged, day, why);
      });
    });
  });
  if (!data::ReadCatalogueFile(data::kArrangementFileName, data::kArrangementRecordLength, arrangementImage, why) ||
      !data::ReadCatalogueFile(data::kProductFileName, data::kProductRecordLength, productImage, why)) {
    messages.push_back(cp437::TextToUtf8(why));
    return 1;
  }
  files.arrangements = arrangementImage.view();
  files.products = productImage.view();
  const data::CostTables before = data::CostsBeforeImport(files);  // for the ripple, meanwhile
  // Also rethrows whatever the parsing or planning threw, since parsed.get() is called inside this
  // task.
  data::CostImportPlan plan = planned.get();
  if (!plan.fileProblem.empty()) {
    messages.push_back(shownName + ": " + plan.fileProblem);
    return 1;
  }
  const std::size_t bad = plan.problems.size();
  const std::string badRows = std::to_string(bad) + (bad == 1 ? " row" : " rows") + " of " + shownName;

  // The new STOCK.DAT is written while the products are costed and the table is made,
  // the table of the stock items while the products are costed.
  std::optional<data::RecordFile> stockFile;
  // Opened only if something will be written; in all other cases the optional stays empty, and the
  // next line tests that before asking Writable().
  if (apply && (bad == 0 || skipBadRows) && plan.anyChange) stockFile.emplace(data::kStockFileName, data::kStockRecordSize);
  const bool write = stockFile && stockFile->Writable();
  std::future<bool> written;
  if (write)
    written = std::async(std::launch::async, [&plan, &files] {
      return console::ReplaceFile(data::kStockFileName, data::NewStockImage(plan, files.stock));
    });
  auto itemsTable = std::async(std::launch::async, [&plan] { return data::StockItemsTable(plan); });
  // Runs while the tasks above may still be reading plan, so it must leave alone the parts they
  // use. RippleTable comes after it for its results.
  data::AddRipple(plan, files, before);
  out = itemsTable.get() + data::RippleTable(plan);
  if (!apply) {
    if (bad > 0) {
      messages.push_back(badRows + " cannot be used; nothing was written");
      return 1;
    }
    messages.push_back("nothing was written: --apply writes these changes");
    return 0;
  }
  if (bad > 0 && !skipBadRows) {
    messages.push_back(badRows + " cannot be used; nothing was changed (--skip-bad-rows applies the other rows)");
    return 1;
  }
  // With --apply and the bad rows dealt with, a change means stockFile was opened above, so
  // Problem() has an object to ask. Likewise written holds a task only when write is true, which
  // the first test ensures before get().
  if (plan.anyChange) {
    if (!write) {
      messages.push_back(cp437::TextToUtf8(stockFile->Problem()) + "; nothing was changed");
      return 1;
    }
    if (!written.get()) {
      messages.push_back("STOCK.DAT could not be written (" +
                         cp437::TextToUtf8(console::LastFailureText(data::kStockFileName)) + "); it is as it was");
      return 1;
    }
  }
  // Counts the items that differ, not the rows of the list.
  std::size_t changed = 0;
  for (const auto& i : plan.items) changed += i.changed ? 1 : 0;
  messages.push_back(std::to_string(changed) + (changed == 1 ? " stock item" : " stock items") +
                     " written to STOCK.DAT" + (bad > 0 ? "; " + badRows + " skipped" : std::string()));
  return 0;
}

}  // namespace kalmira::shell

// libFuzzer target: any bytes as a price list, read as CSV and planned against three
// stock items (the new record made by a stand-in for the stock item form that stores the
// cost and the date). Rows written back read the same; every row is used or named with
// its line; the table carries no control byte but line ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "data/cost_import.h"
#include "data/csv.h"
#include "data/stock_file.h"
#include "data/record_bytes.h"

using namespace kalmira;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<data::csv::Row> rows = data::csv::Parse(text);
  for (const auto& row : rows) {
    if (!row.error.empty()) continue;
    std::string again = "first\r\n";  // the row is not at the start, where a byte-order mark is dropped
    data::csv::AppendRow(again, row.fields);
    const auto back = data::csv::Parse(again);
    const bool allEmpty = row.fields.size() == 1 && row.fields[0].empty();
    if (!allEmpty && (back.size() != 2 || back[1].fields != row.fields)) std::abort();
  }

  static const data::CostImportFiles files = [] {
    data::CostImportFiles f;
    for (int n = 1; n <= 3; ++n) {
      data::StockRecord r;
      r.INGRNUM = n;
      r.ITMDESCR = n == 3 ? "Rose" : "Tulip";
      r.VENDOR = "ACME";
      r.PACKCNT = 1;
      r.CNTPERPK = 10;
      r.YIELD = 100;
      f.stock += data::EncodeStockRecord(r);
    }
    return f;
  }();
  const data::CostImportPlan plan = data::PlanCostImport(text, files, 16000, [] {
    return data::StockRepricing([](std::int32_t, std::string& record, std::string_view cost, bool changed,
                                   std::int16_t day, std::string& why) {
      if (cost.size() > 7) {
        why = "refused";
        return false;
      }
      if (changed) data::bytes::PutDouble(record, 76, std::stod(std::string(cost)));
      data::bytes::PutI16(record, 84, day);
      return true;
    });
  });
  for (const auto& item : plan.items)
    if (item.number < 1 || item.number > 3 || (item.changed && item.record.size() != 257)) std::abort();
  for (const auto& p : plan.problems)
    if (p.line < 1 || p.why.empty()) std::abort();
  const std::string table = data::CostImportReport(plan);
  for (unsigned char c : table)
    if ((c < 0x20 && c != '\n') || c == 0x7F) std::abort();
  return 0;
}

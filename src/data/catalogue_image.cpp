/*
 * Builds cost tables from whole stock and arrangement images, then answers from memory what a line
 * shows and costs. LoadCatalogueImage fills the buffers, then the views over them, then the
 * tables, and the lookups depend on that order. The ItemView lookups point into the image or at
 * constant blanks; the LineItem ones copy such a view into strings. CostProduct and LineStockOf
 * use the copying lookups for the lines that name an item.
 */
#include "data/catalogue_image.h"

#include "data/parallel_ranges.h"
#include "data/record_bytes.h"
#include "data/record_scan.h"
#include "data/stock_file.h"

namespace kalmira::data {

namespace {

namespace so = stock_offsets;
namespace ao = arrangement_offsets;

}  // namespace

// The UNITCOST of each live stock item and the terms of each live arrangement by position.
CostTables CostTablesOf(std::string_view stock, std::string_view arrangements) {
  // Each table in ranges on the team's threads, the arrangements' from the unit costs.
  CostTables t;
  const auto items = static_cast<std::int64_t>(stock.size() / kStockRecordSize);
  // Record numbers start at 1, so 3 records give 4 slots and slot 0 stays 0. Free records also
  // keep 0.
  t.unitCost.assign(static_cast<std::size_t>(items) + 1, 0.0);
  ForEachRange(items, RangesFor(items, 20000), [&](std::int64_t, std::int64_t first, std::int64_t last) {
    for (std::int64_t n = first; n <= last; ++n) {
      const std::string_view rec = RecordAt(stock, kStockRecordSize, n);
      if (bytes::GetI32(rec, so::INGRNUM) != 0) t.unitCost[static_cast<std::size_t>(n)] = bytes::GetDouble(rec, so::UNITCOST);
    }
  });
  const auto count = static_cast<std::int64_t>(arrangements.size() / kArrangementRecordLength);
  t.arrangements.assign(static_cast<std::size_t>(count) + 1, ArrangementTerms{});
  // Runs after the stock loop because the terms read t.unitCost. Each range writes only the slots
  // of its own records, so the threads need no lock.
  ForEachRange(count, RangesFor(count, 2000), [&](std::int64_t, std::int64_t first, std::int64_t last) {
    for (std::int64_t n = first; n <= last; ++n) {
      const std::string_view rec = RecordAt(arrangements, kArrangementRecordLength, n);
      if (bytes::GetI32(rec, ao::Number) != 0) t.arrangements[static_cast<std::size_t>(n)] = TermsOfArrangement(rec, t.unitCost);
    }
  });
  return t;
}

namespace {

constexpr std::string_view kBlanks = "                         ";  // 25

// The widths equal those cut from a real record, so a blank item fills the same columns.
CatalogueImage::ItemView BlankItem() { return {kBlanks.substr(0, 25), kBlanks.substr(0, 8), kBlanks.substr(0, 7), 0}; }

LineItem ItemOf(const CatalogueImage::ItemView& v) {
  LineItem item;
  item.description.assign(v.description);
  item.department.assign(v.department);
  item.usedBy.assign(v.usedBy);
  item.unitCost = v.unitCost;
  return item;
}

}  // namespace

CatalogueImage::ItemView CatalogueImage::StockItemView(std::int32_t n) const {
  const std::string_view rec = RecordAt(stock, kStockRecordSize, n);
  // The empty test comes first: a record that is not there has no bytes to read a number from.
  if (rec.empty() || bytes::GetI32(rec, so::INGRNUM) == 0) return BlankItem();
  return {rec.substr(so::ITMDESCR, 25), rec.substr(so::DEPT, 8), rec.substr(so::USEDBY, 7),
          bytes::GetDouble(rec, so::UNITCOST)};
}

CatalogueImage::ItemView CatalogueImage::ArrangementItemView(std::int32_t n) const {
  const std::string_view rec = RecordAt(arrangements, kArrangementRecordLength, n);
  if (rec.empty() || bytes::GetI32(rec, ao::Number) == 0) return BlankItem();
  ItemView v{rec.substr(ao::RDescrip, 25), rec.substr(ao::RDept, 8), rec.substr(ao::RUsedBy, 7), 0};
  // An arrangement's unit cost comes from the tables, not from its record; it stays 0 when they do
  // not reach n.
  if (n > 0 && static_cast<std::size_t>(n) < tables.arrangements.size())
    v.unitCost = tables.arrangements[static_cast<std::size_t>(n)].unitCost;
  return v;
}

LineItem CatalogueImage::StockItem(std::int32_t n) const { return ItemOf(StockItemView(n)); }

bool CatalogueImage::Arrangement(std::int32_t n, ArrangementRecord& record) const {
  const std::string_view rec = RecordAt(arrangements, kArrangementRecordLength, n);
  // The caller's record is overwritten even on false. A free record still gives true here, unlike
  // in ArrangementItemView.
  record = rec.empty() ? ArrangementRecord{} : DecodeArrangementRecord(rec);
  return !rec.empty();
}

LineItem CatalogueImage::ArrangementItem(std::int32_t n) const { return ItemOf(ArrangementItemView(n)); }

CatalogueImage LoadCatalogueImage() {
  CatalogueImage image;
  ReadAllRecords(kStockFileName, kStockRecordSize, image.stockImage);
  ReadAllRecords(kArrangementFileName, kArrangementRecordLength, image.arrangementImage);
  image.stock = image.stockImage.view();
  image.arrangements = image.arrangementImage.view();
  image.tables = CostTablesOf(image.stock, image.arrangements);
  return image;
}

ProductCosting CostProduct(const ProductRecord& record, const CatalogueImage& image) {
  ProductCosting c;
  c.definedCost = ProductDefinedCost(record, image.tables);
  for (int i = 0; i < kProductLines; ++i) {
    if (record.MItem[i] == 0) continue;
    ++c.lines;
    c.items[static_cast<std::size_t>(i)] =
        record.MSrc[i] == 1 ? image.StockItem(record.MItem[i]) : image.ArrangementItem(record.MItem[i]);
  }
  return c;
}

LineStockItems LineStockOf(const ArrangementRecord& record, const CatalogueImage& image) {
  LineStockItems stock;
  for (std::int32_t n : record.LineItem) {
    if (n == 0 || stock.items.count(n) != 0) continue;
    const LineItem item = image.StockItem(n);
    stock.items[n] = LineStock{item.description, item.department, item.usedBy, item.unitCost};
  }
  return stock;
}

}  // namespace kalmira::data

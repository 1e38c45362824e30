#include "data/catalogue_image.h"

#include "data/record_bytes.h"
#include "data/record_scan.h"
#include "data/stock_file.h"

namespace kalmira::data {

namespace {

namespace so = stock_offsets;
namespace ao = arrangement_offsets;

// The cost tables from the images, as LoadCostTables builds them from the files: the
// UNITCOST of each live stock item and the terms of each live arrangement by position.
CostTables CostTablesOf(std::string_view stock, std::string_view arrangements) {
  CostTables t;
  const std::size_t items = stock.size() / kStockRecordSize;
  t.unitCost.assign(items + 1, 0.0);
  for (std::size_t n = 1; n <= items; ++n) {
    const std::string_view rec = RecordAt(stock, kStockRecordSize, static_cast<std::int64_t>(n));
    if (bytes::GetI32(rec, so::INGRNUM) != 0) t.unitCost[n] = bytes::GetDouble(rec, so::UNITCOST);
  }
  const std::size_t count = arrangements.size() / kArrangementRecordLength;
  t.arrangements.assign(count + 1, ArrangementTerms{});
  for (std::size_t n = 1; n <= count; ++n) {
    const std::string_view rec = RecordAt(arrangements, kArrangementRecordLength, static_cast<std::int64_t>(n));
    if (bytes::GetI32(rec, ao::Number) != 0) t.arrangements[n] = TermsOfArrangement(rec, t.unitCost);
  }
  return t;
}

}  // namespace

LineItem CatalogueImage::StockItem(std::int32_t n) const {
  LineItem item;
  const std::string_view rec = RecordAt(stock, kStockRecordSize, n);
  if (rec.empty() || bytes::GetI32(rec, so::INGRNUM) == 0) return item;
  item.description = bytes::GetText(rec, so::ITMDESCR, 25);
  item.department = bytes::GetText(rec, so::DEPT, 8);
  item.usedBy = bytes::GetText(rec, so::USEDBY, 7);
  item.unitCost = bytes::GetDouble(rec, so::UNITCOST);
  return item;
}

bool CatalogueImage::Arrangement(std::int32_t n, ArrangementRecord& record) const {
  const std::string_view rec = RecordAt(arrangements, kArrangementRecordLength, n);
  record = rec.empty() ? ArrangementRecord{} : DecodeArrangementRecord(rec);
  return !rec.empty();
}

LineItem CatalogueImage::ArrangementItem(std::int32_t n) const {
  LineItem item;
  ArrangementRecord a;
  if (!Arrangement(n, a) || a.Number == 0) return item;
  item.description = a.RDescrip;
  item.department = a.RDept;
  item.usedBy = a.RUsedBy;
  if (n > 0 && static_cast<std::size_t>(n) < tables.arrangements.size())
    item.unitCost = tables.arrangements[static_cast<std::size_t>(n)].unitCost;
  return item;
}

CatalogueImage LoadCatalogueImage() {
  CatalogueImage image;
  if (!ReadAllRecords(kStockFileName, kStockRecordSize, image.stock)) image.stock.clear();
  if (!ReadAllRecords(kArrangementFileName, kArrangementRecordLength, image.arrangements))
    image.arrangements.clear();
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

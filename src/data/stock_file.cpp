/*
 * Turns stock items into fixed 257-byte images and back, and passes those images, with the file
 * name and record length, to the shared record-file helpers. Reading decodes the bytes a helper
 * supplies, writing and freeing encode a struct first, and saving takes an image its caller has
 * already built. Encoder and decoder rely on the same offsets and widths, so a layout change must
 * reach both or stored records are misread.
 */
#include "data/stock_file.h"

#include "data/record_bytes.h"
#include "data/record_file.h"

namespace kalmira::data {

namespace o = stock_offsets;

// The fields lie end to end without padding: VENDOR starts at 25, right after the 25 bytes of
// ITMDESCR, and UNITCOST takes the last 8 bytes, 249 to 256.
std::string EncodeStockRecord(const StockRecord& r) {
  std::string b(kStockRecordSize, '\0');
  bytes::PutText(b, o::ITMDESCR, 25, r.ITMDESCR);
  bytes::PutText(b, o::VENDOR, 10, r.VENDOR);
  bytes::PutText(b, o::DEPT, 8, r.DEPT);
  bytes::PutText(b, o::PURCUNIT, 7, r.PURCUNIT);
  bytes::PutText(b, o::PACKUNIT, 7, r.PACKUNIT);
  bytes::PutSingle(b, o::PACKCNT, r.PACKCNT);
  bytes::PutText(b, o::USEDBY, 7, r.USEDBY);
  bytes::PutSingle(b, o::CNTPERPK, r.CNTPERPK);
  bytes::PutSingle(b, o::YIELD, r.YIELD);
  bytes::PutDouble(b, o::PURCCOST, r.PURCCOST);
  bytes::PutI16(b, o::COSTDATE, r.COSTDATE);
  bytes::PutText(b, o::INOTE1, 53, r.INOTE1);
  bytes::PutText(b, o::INOTE2, 53, r.INOTE2);
  bytes::PutText(b, o::INOTE3, 53, r.INOTE3);
  bytes::PutI32(b, o::INGRNUM, r.INGRNUM);
  bytes::PutDouble(b, o::UNITCOST, r.UNITCOST);
  return b;
}

StockRecord DecodeStockRecord(std::string_view b) {
  StockRecord r;
  r.ITMDESCR = bytes::GetText(b, o::ITMDESCR, 25);
  r.VENDOR = bytes::GetText(b, o::VENDOR, 10);
  r.DEPT = bytes::GetText(b, o::DEPT, 8);
  r.PURCUNIT = bytes::GetText(b, o::PURCUNIT, 7);
  r.PACKUNIT = bytes::GetText(b, o::PACKUNIT, 7);
  r.PACKCNT = bytes::GetSingle(b, o::PACKCNT);
  r.USEDBY = bytes::GetText(b, o::USEDBY, 7);
  r.CNTPERPK = bytes::GetSingle(b, o::CNTPERPK);
  r.YIELD = bytes::GetSingle(b, o::YIELD);
  r.PURCCOST = bytes::GetDouble(b, o::PURCCOST);
  r.COSTDATE = bytes::GetI16(b, o::COSTDATE);
  r.INOTE1 = bytes::GetText(b, o::INOTE1, 53);
  r.INOTE2 = bytes::GetText(b, o::INOTE2, 53);
  r.INOTE3 = bytes::GetText(b, o::INOTE3, 53);
  r.INGRNUM = bytes::GetI32(b, o::INGRNUM);
  r.UNITCOST = bytes::GetDouble(b, o::UNITCOST);
  return r;
}

std::int32_t StockRecordCount() { return RecordCountOf(kStockFileName, kStockRecordSize); }

bool ReadStockRecord(std::int32_t n, StockRecord& record) {
  return ReadDecodedRecord(kStockFileName, kStockRecordSize, n, DecodeStockRecord, record);
}

bool WriteStockRecord(std::int32_t n, const StockRecord& record) {
  return WriteRecordOf(kStockFileName, kStockRecordSize, n, EncodeStockRecord(record));
}

bool SaveStockRecord(std::int32_t n, const std::string& bytes, std::string* why) {
  return SaveNumberedRecord(kStockFileName, kStockRecordSize, o::INGRNUM, n, bytes, why);
}

// Nothing is reserved, so two calls without a save between them give the same number.
std::int32_t NewStockRecordNumber() {
  return LowestFreeRecord(kStockFileName, kStockRecordSize, o::INGRNUM);
}

// A default StockRecord has blank texts and INGRNUM 0, the mark of a free record, so its image
// serves to free one.
bool FreeStockRecord(std::int32_t n, std::string* why) {
  return FreeRecordOf(kStockFileName, kStockRecordSize, n, EncodeStockRecord(StockRecord{}), "the item is not in STOCK.DAT", why);
}

// Records are numbered from 1, so 0 can only mean that none matched.
bool AnyLiveStockItem() {
  return FirstRecordWhere(kStockFileName, kStockRecordSize, o::INGRNUM, true) != 0;
}

}  // namespace kalmira::data

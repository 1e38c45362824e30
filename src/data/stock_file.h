// STOCK.DAT: 257-byte stock item records, numbered from 1; INGRNUM 0 marks a free record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kalmira::data {

inline constexpr int kStockRecordSize = 257;
inline constexpr const char* kStockFileName = "STOCK.DAT";

struct StockRecord {
  std::string ITMDESCR = std::string(25, ' ');
  std::string VENDOR = std::string(10, ' ');
  std::string DEPT = std::string(8, ' ');
  std::string PURCUNIT = std::string(7, ' ');
  std::string PACKUNIT = std::string(7, ' ');
  float PACKCNT = 0;
  std::string USEDBY = std::string(7, ' ');
  float CNTPERPK = 0;
  float YIELD = 0;
  double PURCCOST = 0;
  std::int16_t COSTDATE = 0;
  std::string INOTE1 = std::string(53, ' ');
  std::string INOTE2 = std::string(53, ' ');
  std::string INOTE3 = std::string(53, ' ');
  std::int32_t INGRNUM = 0;
  double UNITCOST = 0;
};

// Field offsets in the record.
namespace stock_offsets {
inline constexpr int ITMDESCR = 0, VENDOR = 25, DEPT = 35, PURCUNIT = 43, PACKUNIT = 50,
                     PACKCNT = 57, USEDBY = 61, CNTPERPK = 68, YIELD = 72, PURCCOST = 76,
                     COSTDATE = 84, INOTE1 = 86, INOTE2 = 139, INOTE3 = 192, INGRNUM = 245,
                     UNITCOST = 249;
}

std::string EncodeStockRecord(const StockRecord& record);   // exactly 257 bytes
StockRecord DecodeStockRecord(std::string_view bytes);      // missing bytes read as zero

// Record count of STOCK.DAT: size / 257, 0 when the file is missing.
std::int32_t StockRecordCount();
// Reads record n. False (and a blank record: blank texts, zero numbers) when the file is
// missing or n is not a whole record of it.
bool ReadStockRecord(std::int32_t n, StockRecord& record);
// Writes record n in place (n = count + 1 appends at count * 257). Creates no file.
bool WriteStockRecord(std::int32_t n, const StockRecord& record);
// Saves the 257-byte record image as item n: INGRNUM is set to n, a missing file is
// created, and a failed write is undone. why receives the reason on failure.
bool SaveStockRecord(std::int32_t n, const std::string& bytes, std::string* why = nullptr);
// The record a new item takes: the lowest free record, else count + 1. Writes nothing.
std::int32_t NewStockRecordNumber();
// Blanks record n in place (texts spaces, numbers 0, INGRNUM 0). False when n is not a
// record of the file or the write fails (why, when given, says why).
bool FreeStockRecord(std::int32_t n, std::string* why = nullptr);
// True when at least one record is live (reads from record 1 to the first live one).
bool AnyLiveStockItem();

}  // namespace kalmira::data

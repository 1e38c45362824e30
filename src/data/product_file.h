// PROD.DAT: 581-byte final product records, numbered from 1; MNum 0 marks a free record.
// Line i is (MSrc, MItem, MQty): kind 1 a stock item, any other kind an arrangement;
// a line is in use when MItem is not 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalmira::data {

inline constexpr int kProductRecordLength = 581;
inline constexpr int kProductLines = 30;
inline constexpr const char* kProductFileName = "PROD.DAT";

struct ProductRecord {
  std::string MDescrip = std::string(25, ' ');
  std::string MDept = std::string(8, ' ');
  float DGPPrcnt = 0;
  double DGPDllar = 0;
  double CurrPrc = 0;
  std::int16_t PriceDate = 0;
  std::string Note1 = std::string(74, ' ');
  std::string Note2 = std::string(74, ' ');
  std::string Note3 = std::string(74, ' ');
  std::int32_t MNum = 0;
  std::array<std::int16_t, kProductLines> MSrc{};
  std::array<std::int32_t, kProductLines> MItem{};
  std::array<float, kProductLines> MQty{};
};

namespace product_offsets {
inline constexpr int MDescrip = 0, MDept = 25, DGPPrcnt = 33, DGPDllar = 37, CurrPrc = 45,
                     PriceDate = 53, Note1 = 55, Note2 = 129, Note3 = 203, MNum = 277,
                     MSrc = 281, MItem = 341, MQty = 461;
}

std::string EncodeProductRecord(const ProductRecord& record);  // exactly 581 bytes
ProductRecord DecodeProductRecord(std::string_view bytes);
// The same into record, whose texts keep their memory: for loops over many records.
void DecodeProductRecordInto(std::string_view bytes, ProductRecord& record);

std::int32_t ProductRecordCount();
bool ReadProductRecord(std::int32_t n, ProductRecord& record);
bool WriteProductRecord(std::int32_t n, const ProductRecord& record);
// Saves the record as product n: MNum is set to n, a missing file is created, and a
// failed write is undone. why receives the reason on failure.
bool SaveProductRecord(std::int32_t n, const ProductRecord& record, std::string* why = nullptr);
// The lowest free record, else count + 1; a missing file is created empty and gives 1.
std::int32_t NewProductRecordNumber();
// Blanks record n in place; false when n is not a record of the file or the write fails
// (why, when given, says why).
bool FreeProductRecord(std::int32_t n, std::string* why = nullptr);
// At least one live product (reads from record 1 and stops at the first live one).
bool AnyLiveProduct();

int ProductLineCount(const ProductRecord& record);

}  // namespace kalmira::data

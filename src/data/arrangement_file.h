// ARRNG.DAT: 514-byte arrangement records, numbered from 1; arrangement number 0 marks a
// free record. Each of the 30 lines names a stock item by its INGRNUM (0 = no line).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalmira::data {

inline constexpr int kArrangementRecordLength = 514;
inline constexpr int kArrangementLines = 30;
inline constexpr const char* kArrangementFileName = "ARRNG.DAT";

struct ArrangementRecord {
  std::string RDescrip = std::string(25, ' ');
  std::string RDept = std::string(8, ' ');
  std::string RUsedBy = std::string(7, ' ');
  float RQty = 0;
  float RYield = 0;
  std::string Note1 = std::string(74, ' ');
  std::string Note2 = std::string(74, ' ');
  std::string Note3 = std::string(74, ' ');
  std::int32_t Number = 0;                                // arrangement number
  std::array<std::int32_t, kArrangementLines> LineItem{};  // stock numbers
  std::array<float, kArrangementLines> LineQty{};          // quantities
};

namespace arrangement_offsets {
inline constexpr int RDescrip = 0, RDept = 25, RUsedBy = 33, RQty = 40, RYield = 44, Note1 = 48,
                     Note2 = 122, Note3 = 196, Number = 270, LineItem = 274, LineQty = 394;
}

std::string EncodeArrangementRecord(const ArrangementRecord& record);  // exactly 514 bytes
ArrangementRecord DecodeArrangementRecord(std::string_view bytes);

std::int32_t ArrangementRecordCount();
// False (and a blank record) when the file is missing or n is not a whole record of it.
bool ReadArrangementRecord(std::int32_t n, ArrangementRecord& record);
bool WriteArrangementRecord(std::int32_t n, const ArrangementRecord& record);
// Saves the record as arrangement n: its number is set to n, a missing file is created,
// and a failed write is undone. why receives the reason on failure.
bool SaveArrangementRecord(std::int32_t n, const ArrangementRecord& record, std::string* why = nullptr);
// The lowest free record, else count + 1; a missing file is created empty and gives 1.
std::int32_t NewArrangementRecordNumber();
// Blanks record n in place; false when n is not a record of the file or the write fails
// (why, when given, says why).
bool FreeArrangementRecord(std::int32_t n, std::string* why = nullptr);

// Number of lines (line stock numbers that are not 0).
int ArrangementLineCount(const ArrangementRecord& record);

}  // namespace kalmira::data

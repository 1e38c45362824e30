// SETUP.DAT: the user's choices between runs, one 54-byte record (record 1). There is
// one settings record in memory, all zero at start; a screen that uses a setting loads
// the whole record, applies the defaults of its own fields, and saves the whole record
// back when it changes one of them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalmira::data {

inline constexpr std::string_view kSettingsFile = "SETUP.DAT";
inline constexpr int kSettingsLength = 54;
using SettingsBytes = std::array<std::uint8_t, kSettingsLength>;

// The record, field by field; the comment gives the byte offset. Letters are one CP437
// byte; the price-change minimums are currency (amount x 10000).
struct Settings {
  std::int16_t StockSort = 0;               //  0  1-16
  std::int16_t StockTopMargin = 0;          //  2
  std::int16_t StockBottomMargin = 0;       //  4
  std::int16_t StockLinesPerPage = 0;       //  6
  char StockNotes = 0;                      //  8  "Y" / "N"
  char StockHeadings = 0;                   //  9  "F" / "A"
  std::int16_t ArrangementSort = 0;         // 10  1-3
  std::int16_t ArrangementTopMargin = 0;    // 12
  std::int16_t ArrangementBottomMargin = 0; // 14
  std::int16_t ArrangementLinesPerPage = 0; // 16
  char ArrangementSummary = 0;              // 18  "S" / "D"
  std::array<std::uint8_t, 4> Unused19 = {};// 19  carried along unchanged
  char ArrangementNotes = 0;                // 23
  char ArrangementHeadings = 0;             // 24
  std::int16_t ProductSort = 0;             // 25  1-3
  std::int16_t ProductTopMargin = 0;        // 27  also the price-change printout
  std::int16_t ProductBottomMargin = 0;     // 29  also the price-change printout
  std::int16_t ProductLinesPerPage = 0;     // 31  also price change and product mix
  char ProductSummary = 0;                  // 33
  char ProductNotes = 0;                    // 34
  char ProductHeadings = 0;                 // 35
  std::int64_t PriceChangeMinPercent = 0;   // 36  minimum change, price at desired GP %
  std::int64_t PriceChangeMinDollar = 0;    // 44  minimum change, price at desired GP $
  std::int16_t PrinterPort = 0;             // 52  LPT 1-3

  bool operator==(const Settings&) const = default;
};

// Defaults that replace a stored 0 (or a zero byte) when a screen loads the record.
struct SettingsDefaults {
  std::int16_t Sort = 2;
  std::int16_t TopMargin = 0;
  std::int16_t BottomMargin = 0;
  std::int16_t LinesPerPage = 60;
  std::int16_t MixReportLinesPerPage = 66;
  std::int16_t PriceChangeMargin = 2;      // top and bottom margin of the price-change printout
  char Notes = 'Y';
  char Headings = 'A';
  char Summary = 'S';
  std::int64_t PriceChangeMin = 100;       // 0.01
  std::int16_t PrinterPort = 1;
};
inline constexpr SettingsDefaults kSettingsDefaults{};

// The record shared by all screens.
Settings& CurrentSettings();

SettingsBytes EncodeSettings(const Settings& settings);
Settings DecodeSettings(const SettingsBytes& bytes);

// Reads record 1 of SETUP.DAT into settings. When the file is missing or shorter than
// 54 bytes the record is left exactly as it was and the result is false.
bool LoadSettings(Settings& settings);
inline bool LoadSettings() { return LoadSettings(CurrentSettings()); }

// Writes the whole record as record 1 of an existing SETUP.DAT, synced; false when the
// file is missing or cannot be written, or the write fails (the file is then put back as
// it was). why, when given, receives the reason.
bool SaveSettings(const Settings& settings, std::string* why = nullptr);
inline bool SaveSettings() { return SaveSettings(CurrentSettings()); }

// Creates an empty SETUP.DAT when none exists (the printing dialogs, the sort selections
// and the price change criteria do this before they load).
void CreateSettingsFileIfMissing();

// Creates SETUP.DAT when missing, loads the shared record from it (a short file leaves
// the record as it was) and applies the given defaults to it; returns the record.
Settings& LoadOrCreateSettings(void (*applyDefaults)(Settings&) = nullptr);

// A sort choice of a list of count orders; anything outside 1..count is taken as 2.
inline int ValidSortChoice(int choice, int count) { return choice >= 1 && choice <= count ? choice : 2; }

// The sort choice kept in one of the sort fields (StockSort, ArrangementSort,
// ProductSort): 2 when SETUP.DAT is missing, else the field of the record just loaded,
// with 0 and anything outside 1..count taken as 2.
int StoredSortChoice(std::int16_t Settings::*field, int count);

// A stored value, or the default when it is 0.
inline std::int16_t OrDefault(std::int16_t value, std::int16_t fallback) {
  return value == 0 ? fallback : value;
}
inline char OrDefault(char value, char fallback) { return value == 0 ? fallback : value; }
inline std::int64_t OrDefault(std::int64_t value, std::int64_t fallback) {
  return value == 0 ? fallback : value;
}

// The defaults each screen applies to its own fields (and the shared printer port)
// right after loading.
void ApplyStockPrintDefaults(Settings& settings);
void ApplyArrangementPrintDefaults(Settings& settings);
void ApplyProductPrintDefaults(Settings& settings);
void ApplyPriceChangeDefaults(Settings& settings);  // the two minimums

// Page layout of a printout that reads the product report's settings without saving
// them: the price-change printout (margins 2, 60 lines) and the product mix report
// (66 lines).
struct PageLayout {
  int TopMargin = 0;
  int BottomMargin = 0;
  int LinesPerPage = 0;
  int PrinterPort = 1;
};
PageLayout PriceChangePageLayout(const Settings& settings);
PageLayout MixReportPageLayout(const Settings& settings);

}  // namespace kalmira::data
